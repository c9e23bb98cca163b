// The animator utilities on small controllers: a trigger reset late in the
// frame that set it, the forced evaluation on enable, parameters set on
// enable, and the three state-enter behaviours.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/activation/Activator.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/assets/Resources.h"
#include "engine/scene/Invoke.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "engine/scene/Transform.h"
#include "input_ui/widgets/AnimatorUtilities.h"

namespace UniAnimator {
namespace {

namespace fs = std::filesystem;

// Idle is the default state; each other state holds one of the behaviours.
constexpr const char* kController = R"({
  "parameters": [{"name": "go", "type": "trigger"}, {"name": "ready", "type": "bool"},
                 {"name": "parameter", "type": "float"}],
  "states": [
    {"name": "Idle"},
    {"name": "Moved"},
    {"name": "Select", "behaviours": [
      {"type": "UniAnimator::StateMachineBehaviour_SelectActivatorIndexByAnimator",
       "fields": {"activatorIndex": 2}}]},
    {"name": "Off", "behaviours": [
      {"type": "UniAnimator::StateMachineBehaviour_DeactivateAnimator",
       "fields": {"forceUpdateBeforeDeactivation": true}}]},
    {"name": "Gone", "behaviours": [{"type": "UniAnimator::StateMachineBehaviour_SelfDestroy"}]}
  ],
  "transitions": [
    {"from": "Idle", "to": "Moved", "conditions": [{"parameter": "go"}, {"parameter": "ready"}]}
  ]
})";

// Plays a small JSON animator graph in a stepped world and checks the components and state
// behaviours that drive it. The constructor writes the controller file and points Resources at its
// folder, which MakeAnimator relies on when it loads "ui". Tests then use Play and Evaluate(0) to
// enter a state at once, or world.Step() for work that belongs to a frame. The destructor ends the
// application run before it restores the earlier resource directory and deletes the folder.
class AnimatorUtilitiesTest : public ::testing::Test {
protected:
    AnimatorUtilitiesTest() {
        // The test's name is part of the path, so different tests running in parallel processes do
        // not overwrite or delete each other's controller.
        dir_ = fs::temp_directory_path() /
               ("getaway-animutil-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(dir_ / "resources");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // a Load reads it.
        std::ofstream(dir_ / "resources" / "ui.animator.json") << kController;
        previous_ = engine::Resources::GameDirectory();
        engine::Resources::Reset();
        engine::Resources::SetGameDirectory(dir_);
    }
    ~AnimatorUtilitiesTest() override {
        engine::TestWorld::NewApplicationRun();
        engine::Resources::SetGameDirectory(previous_);
        // With an error code remove_all reports a failure instead of throwing; an exception
        // leaving a destructor would end the process.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // An object with an animator playing the controller.
    engine::Animator* MakeAnimator(engine::SceneObject* o) {
        auto* a = o->AddComponent<engine::Animator>();
        a->controller = engine::Resources::Load<engine::AnimatorController>("ui");
        // EXPECT and not ASSERT, because ASSERT returns without a value and this method must
        // return a pointer. A failed load is reported and the test carries on.
        EXPECT_NE(a->controller.Get(), nullptr);
        return a;
    }

    // Built before the constructor body runs and destroyed after the destructor body, so the world
    // exists during both.
    engine::TestWorld world;

private:
    fs::path dir_, previous_;
};

TEST_F(AnimatorUtilitiesTest, ATriggerToResetIsGoneAfterItsFrame) {
    engine::SceneObject* o = engine::SceneObject::Create("Anim");
    engine::Animator* animator = MakeAnimator(o);
    auto* enhanced = o->AddComponent<EnhancedAnimatorController>();
    enhanced->animator = animator;
    world.Step();

    // The transition needs both "go" and "ready". With "ready" still false nothing consumes the
    // trigger, so only the requested reset can clear it.
    enhanced->SetTrigger("go", true);
    EXPECT_TRUE(animator->GetBool("go"));
    world.Step();
    EXPECT_FALSE(animator->GetBool("go")) << "reset late in the frame";
    EXPECT_TRUE(enhanced->triggerToResetNames.empty());
    // Still in Idle, so the trigger went through the reset and was not used up by the transition.
    EXPECT_EQ(animator->currentStateName(), "Idle");

    enhanced->SetTrigger("go", false);
    world.Step();
    EXPECT_TRUE(animator->GetBool("go")) << "kept without resetOnNextFrame";
    // Cleared by hand, or this leftover trigger would fire the transition below and hide whether
    // one with a pending reset can do it.
    animator->ResetTrigger("go");

    // The animators advance before the reset, so the frame still takes it.
    enhanced->SetBool("ready", true);
    enhanced->SetTrigger("go", true);
    world.Step();
    EXPECT_EQ(animator->currentStateName(), "Moved");
    enhanced->SetFloat("parameter", 0.25f);
    EXPECT_FLOAT_EQ(animator->GetFloat("parameter"), 0.25f);
}

TEST_F(AnimatorUtilitiesTest, EnablingEvaluatesAtOnceAndSetsParameters) {
    engine::SceneObject* forced = engine::SceneObject::Create("Forced");
    // Kept inactive while it is built, so the work done on enable finds the animator and the value
    // already assigned.
    forced->SetActive(false);
    engine::Animator* a = MakeAnimator(forced);
    forced->AddComponent<ForceAnimatorUpdateOnEnable>();
    auto* fixed = forced->AddComponent<SetAnimatorParameter_Float_OnEnable>();
    fixed->animator = a;
    fixed->value = 0.75f;

    engine::SceneObject* plain = engine::SceneObject::Create("Plain");
    plain->SetActive(false);
    engine::Animator* b = MakeAnimator(plain);
    auto* random = plain->AddComponent<SetAnimatorParameter_Float_Random_OnEnable>();
    random->animator = b;
    random->valueMin = 2.0f;
    random->valueMax = 3.0f;

    // Both objects go live without a world step in between, so the forced evaluation can only come
    // from the extra component on the first one.
    forced->SetActive(true);
    plain->SetActive(true);
    EXPECT_TRUE(a->isInitialized()) << "evaluated with a step of 0 when enabled";
    EXPECT_EQ(a->currentStateName(), "Idle");
    EXPECT_FALSE(b->isInitialized()) << "waits for the frame's animator step";
    EXPECT_FLOAT_EQ(a->GetFloat("parameter"), 0.75f);
    // The value is random, so only its range is checked, both ends included. It is there although
    // this animator has not been evaluated yet.
    float drawn = b->GetFloat("parameter");
    EXPECT_GE(drawn, 2.0f);
    EXPECT_LE(drawn, 3.0f);
}

TEST_F(AnimatorUtilitiesTest, StateBehavioursSelectDeactivateAndDestroy) {
    engine::SceneObject* o = engine::SceneObject::Create("Anim");
    engine::Animator* animator = MakeAnimator(o);
    // Held through a Ref, which reads null once the object is destroyed; a raw pointer would
    // dangle.
    engine::Ref<engine::SceneObject> root = engine::SceneObject::Create("Popup");
    auto* activator = root->AddComponent<UniActivation::Activator>();
    // Three groups make 2, the index in the controller's JSON, the last valid one.
    activator->activationGroups.resize(3);
    o->AddComponent<SelectActivatorIndexByAnimator>()->activator = activator;
    o->AddComponent<SelfDestroyByAnimator>()->rootToDestroy = root;
    world.Step();

    // No transition leads to this state, so it is entered with Play; the evaluation of 0 runs its
    // behaviour without advancing time.
    animator->Play("Select");
    animator->Evaluate(0);
    EXPECT_EQ(activator->SelectedIndex(), 2);
    engine::SendMessage(*o, "SelectActivatorIndex", 1);
    EXPECT_EQ(activator->SelectedIndex(), 1) << "callable by name, as animation events do";

    animator->Play("Off");
    animator->Evaluate(0);
    EXPECT_FALSE(animator->enabled()) << "disabled after its forced evaluation";
    // The behaviour in "Off" left the animator disabled, and the next state is played on the same
    // one.
    animator->SetEnabled(true);

    animator->Play("Gone");
    animator->Evaluate(0);
    EXPECT_NE(root.Get(), nullptr) << "destroyed at the end of the frame";
    // The activator sits on the destroyed root, so its raw pointer must not be used after this
    // step.
    world.Step();
    EXPECT_EQ(root.Get(), nullptr);
}

TEST_F(AnimatorUtilitiesTest, StartSelfDestroyAndTheTransformResetOnDisable) {
    engine::SceneObject* o = engine::SceneObject::Create("Marker");
    o->transform().SetLocalPosition({1, 2, 3});
    // The position to restore is the one held when the component is added: {1, 2, 3}, not the {5,
    // 5, 5} set afterwards. Scale and rotation are still at their defaults here.
    auto* reset = o->AddComponent<ResetTransformToInitialValuesOnDisable>();
    o->transform().SetLocalPosition({5, 5, 5});
    o->transform().SetLocalScale({2, 2, 2});
    o->transform().SetLocalEulerAngles({0, 45, 0});
    reset->SetEnabled(false);
    EXPECT_EQ(o->transform().localPosition(), (engine::Vector3{1, 2, 3}));
    EXPECT_EQ(o->transform().localScale(), (engine::Vector3{1, 1, 1}));
    EXPECT_NEAR(o->transform().localEulerAngles().y, 0.0f, 1e-3f);

    engine::Ref<engine::SceneObject> target = engine::SceneObject::Create("Target");
    auto* destroyer = o->AddComponent<SelfDestroyByAnimator>();
    destroyer->StartSelfDestroy();  // nothing to destroy yet
    destroyer->rootToDestroy = target;
    // The second request goes by name and must still work, so the earlier call without a target
    // has not used the component up.
    engine::SendMessage(*o, "StartSelfDestroy");
    world.Step();
    EXPECT_EQ(target.Get(), nullptr);
}

}  // namespace
}  // namespace UniAnimator
