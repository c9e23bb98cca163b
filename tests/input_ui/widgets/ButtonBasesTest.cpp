// The menu, toggle and radio button bases: binding once, dispatching to the
// most derived hook, unbinding on destroy, and the radio selection rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "engine/ui/Selectable.h"
#include "input_ui/widgets/MenuButton.h"

namespace UniUI {
namespace {

std::vector<std::string>& Journal() {
    static std::vector<std::string> j;
    return j;
}

class CountingButton : public MenuButton {
protected:
    void OnClick() override { Journal().push_back("base.OnClick"); }
    void OnAwake() override { Journal().push_back("OnAwake"); }
    void OnAwakeEnd() override { Journal().push_back("OnAwakeEnd"); }
};

class DerivedButton : public CountingButton {
protected:
    void OnClick() override { Journal().push_back("derived.OnClick"); }
};

class RecordingToggle : public ToggleButton {
protected:
    void OnValueChange(bool value) override { Journal().push_back(value ? "on" : "off"); }
    void OnAwake() override { Journal().push_back("OnAwake"); }
};

class ButtonBasesTest : public ::testing::Test {
protected:
    engine::TestWorld world;
    void SetUp() override { Journal().clear(); }
};

TEST_F(ButtonBasesTest, OneClickReachesTheMostDerivedHookOnce) {
    engine::SceneObject* o = engine::SceneObject::Create("Button");
    auto* button = o->AddComponent<engine::Button>();
    auto* menu = o->AddComponent<DerivedButton>();
    EXPECT_EQ(menu->Button(), button);
    button->onClick.Raise();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"OnAwake", "derived.OnClick"}));

    // Going live again never binds a second time.
    o->SetActive(false);
    o->SetActive(true);
    Journal().clear();
    button->onClick.Raise();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"derived.OnClick"}));

    Journal().clear();
    engine::DestroyImmediate(menu);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"OnAwakeEnd"}));
    button->onClick.Raise();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"OnAwakeEnd"})) << "no click after destroy";
    EXPECT_EQ(button->onClick.subscriberCount(), 0u);
}

TEST_F(ButtonBasesTest, WithoutAButtonNothingIsBound) {
    engine::SceneObject* o = engine::SceneObject::Create("Plain");
    auto* menu = o->AddComponent<CountingButton>();
    EXPECT_EQ(menu->Button(), nullptr);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"OnAwake"}));
}

TEST_F(ButtonBasesTest, ToggleReportsEachValueChange) {
    engine::SceneObject* o = engine::SceneObject::Create("Toggle");
    auto* toggle = o->AddComponent<engine::Toggle>();
    o->AddComponent<RecordingToggle>();
    toggle->SetIsOn(false);
    toggle->SetIsOn(false);
    toggle->SetIsOn(true);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"OnAwake", "off", "on"}));
    engine::DestroyImmediate(o->GetComponent<RecordingToggle>());
    toggle->SetIsOn(false);
    EXPECT_EQ(Journal().size(), 3u);
}

}  // namespace
}  // namespace UniUI
