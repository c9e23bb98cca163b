// The button hub: the controlled button follows the OR of its inputs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "input_ui/buttons/ButtonHubController.h"
#include "tests/input_ui/TouchTestSupport.h"

namespace UniButton {
namespace {

using Lines = std::vector<std::string>;

// Loads a hub with two input buttons and one controlled button, operates the inputs directly and
// checks what reaches the controlled one. Only the controlled button is recorded, under the name
// c, so the log shows the hub's effect and not the inputs' own events. The empty slot between the
// inputs makes every test also cover a null entry. Recording starts after the load.
class ButtonHubControllerTest : public ::testing::Test {
protected:
    void Build(Button::EButtonType controlledType) {
        world.Load([&] {
            controlled = engine::SceneObject::Create("Controlled")->AddComponent<Button>();
            controlled->buttonType = controlledType;
            first = engine::SceneObject::Create("First")->AddComponent<Button>();
            second = engine::SceneObject::Create("Second")->AddComponent<Button>();
            hub = engine::SceneObject::Create("Hub")->AddComponent<ButtonHubController>();
            hub->controlledButton = controlled;
            hub->inputButtons = {first, nullptr, second};
        });
        input_ui::test::RecordButton(*controlled, log, "c");
    }

    Lines log;
    engine::TestWorld world;
    Button* controlled = nullptr;
    Button* first = nullptr;
    Button* second = nullptr;
    ButtonHubController* hub = nullptr;
};

TEST_F(ButtonHubControllerTest, TheLastInputReleasedClicksTheControlledButton) {
    Build(Button::EButtonType::ClickButton);
    first->Press();
    second->Press();
    EXPECT_EQ(log, (Lines{"c.down", "c.state"}));
    log.clear();
    // The second input is still down, so the OR of the inputs stays true and the controlled button
    // hears nothing.
    first->Release();
    EXPECT_TRUE(log.empty());
    second->Release();
    EXPECT_EQ(log, (Lines{"c.click", "c.up", "c.state"}));
}

TEST_F(ButtonHubControllerTest, ACancelledLastInputCancelsTheControlledButton) {
    Build(Button::EButtonType::ClickButton);
    first->Press();
    log.clear();
    // The way the last input ends is passed on: a cancel gives up and cancel without the click
    // that a release would give.
    first->Cancel();
    EXPECT_EQ(log, (Lines{"c.up", "c.cancel"}));
}

TEST_F(ButtonHubControllerTest, AToggleStaysDownUntilACancelledChange) {
    Build(Button::EButtonType::ToggleButton);
    first->Press();
    first->Release();
    EXPECT_TRUE(controlled->Pressed());
    first->Press();
    // This round ends in a cancel where the first ended in a release, and the toggle is up
    // afterwards.
    first->Cancel();
    EXPECT_FALSE(controlled->Pressed());
}

TEST_F(ButtonHubControllerTest, IgnoresInputsWhileTheControlledButtonIsDisabled) {
    Build(Button::EButtonType::ClickButton);
    controlled->SetEnabled(false);
    // The press is never released, so the input is still down when the controlled button is
    // enabled again and has something to catch up with.
    first->Press();
    EXPECT_FALSE(controlled->Pressed());
    // Enabling the controlled button brings it in line with its inputs.
    controlled->SetEnabled(true);
    EXPECT_TRUE(controlled->Pressed());
}

TEST_F(ButtonHubControllerTest, ADestroyedHubNoLongerListens) {
    Build(Button::EButtonType::ClickButton);
    engine::DestroyImmediate(&hub->sceneObject());
    first->Press();
    EXPECT_FALSE(controlled->Pressed());
    // The log subscribes only to the controlled button, so zero subscribers here means the hub
    // took its own subscription back.
    EXPECT_EQ(first->onStateChange.subscriberCount(), 0u);
}

}  // namespace
}  // namespace UniButton
