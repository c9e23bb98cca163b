// The menu, toggle and radio button bases: binding once, dispatching to the
// most derived hook, unbinding on destroy, and the radio selection rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../engine/ui/UiTestSupport.h"
#include "core/activation/Activator.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "engine/ui/Selectable.h"
#include "input_ui/widgets/MenuButton.h"
#include "input_ui/widgets/RadioButton.h"

namespace UniUI {
namespace {

// Collects in one list the hooks that menu and toggle buttons run, so a test can compare their
// exact order and number. The small subclasses below append to it from their overrides. The list
// is static and outlives a test, so SetUp empties it each time. Tests drive the buttons by taps,
// by raising onClick or by SetIsOn; the radio test counts selections in its own probes and reads
// the activator's index instead.
std::vector<std::string>& Journal() {
    static std::vector<std::string> j;
    return j;
}

// The click entry carries the class's level, so the journal shows which override ran and not just
// that one did.
class CountingButton : public MenuButton {
protected:
    void OnClick() override { Journal().push_back("base.OnClick"); }
    void OnAwake() override { Journal().push_back("OnAwake"); }
    void OnAwakeEnd() override { Journal().push_back("OnAwakeEnd"); }
};

// Overrides the click alone; the awake hooks still come from the base and write the same entries.
class DerivedButton : public CountingButton {
protected:
    void OnClick() override { Journal().push_back("derived.OnClick"); }
};

class RecordingToggle : public ToggleButton {
protected:
    void OnValueChange(bool value) override { Journal().push_back(value ? "on" : "off"); }
    void OnAwake() override { Journal().push_back("OnAwake"); }
};

class ButtonBasesTest : public engine::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        Journal().clear();
    }
};

TEST_F(ButtonBasesTest, OneClickReachesTheMostDerivedHookOnce) {
    engine::Button* button = nullptr;
    DerivedButton* menu = nullptr;
    world.Load([&] {
        engine::Canvas* canvas = engine::testing::MakeCanvas();
        button = engine::testing::MakeButton("Button", *canvas, {100, 100, 200, 100});
        menu = button->sceneObject().AddComponent<DerivedButton>();
    });
    // The button is already found when Load returns, before a frame has been stepped.
    EXPECT_EQ(menu->Button(), button);
    // {150, 150} lies inside the button, which spans 100 to 300 across and 100 to 200 down.
    engine::testing::Tap(world, {150, 150});
    EXPECT_EQ(Journal(), (std::vector<std::string>{"OnAwake", "derived.OnClick"}));

    // Going live again never binds a second time.
    engine::SceneObject& o = button->sceneObject();
    // If going live subscribed again, the next tap would write "derived.OnClick" twice.
    o.SetActive(false);
    o.SetActive(true);
    Journal().clear();
    engine::testing::Tap(world, {150, 150});
    EXPECT_EQ(Journal(), (std::vector<std::string>{"derived.OnClick"}));

    Journal().clear();
    // Only the menu component is destroyed, at once. The button stays alive, so the tap below
    // still reaches it and would expose a listener left behind.
    engine::DestroyImmediate(menu);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"OnAwakeEnd"}));
    engine::testing::Tap(world, {150, 150});
    EXPECT_EQ(Journal(), (std::vector<std::string>{"OnAwakeEnd"})) << "no click after destroy";
    EXPECT_EQ(button->onClick.subscriberCount(), 0u);
}

TEST_F(ButtonBasesTest, WithoutAButtonNothingIsBound) {
    engine::SceneObject* o = engine::SceneObject::Create("Plain");
    // The awake hook runs even though there is no button to bind to.
    auto* menu = o->AddComponent<CountingButton>();
    EXPECT_EQ(menu->Button(), nullptr);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"OnAwake"}));
}

TEST_F(ButtonBasesTest, ToggleReportsEachValueChange) {
    engine::SceneObject* o = engine::SceneObject::Create("Toggle");
    auto* toggle = o->AddComponent<engine::Toggle>();
    o->AddComponent<RecordingToggle>();
    // The toggle starts on, so the three calls hold two changes: on to off, off to off, off to on.
    // The middle one must report nothing.
    toggle->SetIsOn(false);
    toggle->SetIsOn(false);
    toggle->SetIsOn(true);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"OnAwake", "off", "on"}));
    engine::DestroyImmediate(o->GetComponent<RecordingToggle>());
    toggle->SetIsOn(false);
    // Still the three entries from before; a listener that survived the destroy would add a
    // fourth.
    EXPECT_EQ(Journal().size(), 3u);
}

// Counts selections, so a test can tell none from one or a repeat. It sits beside an
// ActivatorRadioButton on the same object and finds it through radioButton().
class SelectionProbe : public UniActivation::RadioButtonBase {
public:
    int selected = 0;

protected:
    void OnSelect() override { ++selected; }
};

TEST_F(ButtonBasesTest, RadioButtonsSelectTheirIndexOnce) {
    ::UniActivation::Activator* activator = nullptr;
    std::vector<UniActivation::ActivatorRadioButton*> radios;
    std::vector<SelectionProbe*> probes;
    std::vector<engine::SceneObject*> pages;
    world.Load([&] {
        activator =
            engine::SceneObject::Create("Pages")->AddComponent<::UniActivation::Activator>();
        for (int i = 0; i < 3; ++i) {
            pages.push_back(engine::SceneObject::Create("Page" + std::to_string(i)));
            // Group i holds page i alone, so the active page mirrors the selected index.
            activator->activationGroups.push_back({});
            activator->activationGroups.back().gameObjects.push_back(pages.back());
            engine::SceneObject* o = engine::SceneObject::Create("Radio" + std::to_string(i));
            o->AddComponent<engine::Button>();
            auto* radio = o->AddComponent<UniActivation::ActivatorRadioButton>();
            radio->radioButtonsActivator = activator;
            // The third radio gets 7, past the last group index 2, for the out-of-range case
            // further down.
            radio->radioIndex = i == 2 ? 7 : i;
            radios.push_back(radio);
            probes.push_back(o->AddComponent<SelectionProbe>());
        }
    });
    activator->SetFirstActiveState(0);
    EXPECT_EQ(probes[0]->radioButton(), radios[0]);

    // These buttons stand on plain objects outside a canvas, so the event is raised directly
    // instead of tapping.
    radios[0]->Button()->onClick.Raise();
    EXPECT_EQ(probes[0]->selected, 0) << "the selected index clicked: nothing";
    radios[1]->Button()->onClick.Raise();
    EXPECT_EQ(activator->SelectedIndex(), 1);
    EXPECT_EQ(probes[1]->selected, 1);
    EXPECT_TRUE(pages[1]->activeSelf());
    EXPECT_FALSE(pages[0]->activeSelf());

    // Index 7 on three groups: 2, at once and without onSelect.
    probes[2]->SetInitialRadioButton();
    EXPECT_EQ(activator->SelectedIndex(), 2);
    EXPECT_TRUE(pages[2]->activeSelf());
    EXPECT_FALSE(pages[1]->activeSelf());
    EXPECT_EQ(probes[2]->selected, 0);

    // With its probe gone the radio still moves the index from 2 to 1: the radio does the
    // selecting and the probe only listens.
    engine::DestroyImmediate(probes[1]);
    radios[1]->Button()->onClick.Raise();
    EXPECT_EQ(activator->SelectedIndex(), 1);
}

}  // namespace
}  // namespace UniUI
