// The haptic feedback components: UI controls, animation events, contacts,
// loops and timers, and the removal of haptics-only UI.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/haptics/AnimationEventHapticFeedback.h"
#include "core/haptics/ButtonHapticFeedback.h"
#include "core/haptics/CollisionHapticFeedback.h"
#include "core/haptics/DestroyWhenHapticNotSupported.h"
#include "core/haptics/HapticLoop.h"
#include "engine/base/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Invoke.h"
#include "engine/scene/Transform.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/ui/Selectable.h"
#include "tests/core/haptics/HapticTestSupport.h"

namespace core {
namespace {

using T = EHapticFeedbackType;

// The manager is not created here, because some tests must write the stored setting first or
// choose the manager's options case by case.
class HapticFeedbackComponentsTest : public testing::HapticTest {};

TEST_F(HapticFeedbackComponentsTest, ButtonClicksAndToggleChangesTrigger) {
    MakeManager();
    engine::Button* button = nullptr;
    engine::Toggle* toggle = nullptr;
    world.Load([&] {
        engine::SceneObject* b = engine::SceneObject::Create("Button");
        // The control is added before the feedback component on the same object, where that
        // component expects to find it.
        button = b->AddComponent<engine::Button>();
        b->AddComponent<ButtonHapticFeedback>()->feedbackType = T::Medium;
        engine::SceneObject* t = engine::SceneObject::Create("Toggle");
        toggle = t->AddComponent<engine::Toggle>();
        auto* f = t->AddComponent<ToggleButtonHapticFeedback>();
        f->feedbackTypeOn = T::Success;
        f->feedbackTypeOff = T::Warning;
    });
    button->onClick.Raise();
    // The toggle starts on, so the first change is to off and plays the off type. Setting it to on
    // first would not be a change.
    toggle->SetIsOn(false);
    toggle->SetIsOn(true);
    EXPECT_EQ(Played(), (std::vector<T>{T::Medium, T::Warning, T::Success}));
}

TEST_F(HapticFeedbackComponentsTest, TheSettingsToggleShowsAndSavesTheUserChoice) {
    // Written before the manager exists, so that the manager starts from the stored choice. The
    // toggle must then show off, although a plain toggle starts on.
    engine::KeyValueStore::Main().SetInt("HapticFeedbackUserEnable", 0);
    HapticFeedbackManager* m = MakeManager();
    engine::Toggle* toggle = nullptr;
    world.Load([&] {
        engine::SceneObject* t = engine::SceneObject::Create("Settings");
        toggle = t->AddComponent<engine::Toggle>();
        t->AddComponent<ToggleEnableHapticFeedbackButton>();
    });
    EXPECT_FALSE(toggle->isOn());
    toggle->SetIsOn(true);
    EXPECT_TRUE(m->UserHapticFeedbackEnable());
    // The default of -1 tells a missing key from a stored 0 or 1.
    EXPECT_EQ(engine::KeyValueStore::Main().GetInt("HapticFeedbackUserEnable", -1), 1);
    toggle->SetIsOn(false);
    EXPECT_EQ(engine::KeyValueStore::Main().GetInt("HapticFeedbackUserEnable", -1), 0);
}

TEST_F(HapticFeedbackComponentsTest, UiComponentsWithoutTheirControlWarn) {
    MakeManager();
    // Opened before loading, because the warnings are logged while the components go live.
    engine::LogCapture log;
    world.Load([&] {
        engine::SceneObject* o = engine::SceneObject::Create("Bare");
        o->AddComponent<ButtonHapticFeedback>();
        o->AddComponent<ToggleButtonHapticFeedback>();
        o->AddComponent<ToggleEnableHapticFeedbackButton>();
    });
    for (const char* line :
         {"ButtonHapticFeedback : no button", "ToggleButtonHapticFeedback : no toggle",
          "ToggleEnableHapticFeedbackButton : no toggle"}) {
        EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, line)) << line;
    }
}

TEST_F(HapticFeedbackComponentsTest, AnimationEventsCallTheRegisteredMethod) {
    MakeManager();
    AnimationEventHapticFeedback* f = nullptr;
    world.Load([&] {
        f = engine::SceneObject::Create("Anim")->AddComponent<AnimationEventHapticFeedback>();
        f->feedbackType = T::Heavy;
    });
    // The method is called by its text name, as an animation event does it, so renaming or
    // unregistering it breaks clips without a compile error.
    engine::SendMessage(f->sceneObject(), "HapticFeedback");
    // Muting blocks the second message, which leaves a single Heavy in the list.
    f->mute = true;
    engine::SendMessage(f->sceneObject(), "HapticFeedback");
    EXPECT_EQ(Played(), (std::vector<T>{T::Heavy}));
}

// Calls the contact handler directly, so speed and collider are exact and no physics runs. The
// scene offers a tagged wall, an untagged part under a tagged body, and an untagged tree. Light
// covers speeds from 0 up to 5, Heavy from 5 up to 10.
class CollisionHapticFeedbackTest : public testing::HapticTest {
protected:
    void SetUp() override {
        MakeManager();
        world.Load([&] {
            feedback = engine::SceneObject::Create("Self")->AddComponent<CollisionHapticFeedback>();
            feedback->active = true;
            feedback->tags = {"Car"};
            feedback->feedbackTypesByVelocity = {{T::Light, 0, 5}, {T::Heavy, 5, 10}};
            engine::SceneObject* wall = engine::SceneObject::Create("Wall");
            wall->SetTag("Car");
            taggedCollider = wall->AddComponent<engine::BoxCollider>();
            engine::SceneObject* body = engine::SceneObject::Create("Body");
            body->SetTag("Car");
            body->AddComponent<engine::Rigidbody>();
            // The part has no tag of its own. A contact with it can match only through the
            // rigidbody on its parent.
            engine::SceneObject* part = engine::SceneObject::Create("Part", &body->transform());
            bodyPartCollider = part->AddComponent<engine::BoxCollider>();
            otherCollider =
                engine::SceneObject::Create("Tree")->AddComponent<engine::BoxCollider>();
        });
    }
    // One axis is used, so the length of the vector is simply the absolute value of v.
    static engine::Vector3 Speed(float v) { return engine::Vector3(0, v, 0); }

    CollisionHapticFeedback* feedback = nullptr;
    engine::Collider* taggedCollider = nullptr;
    engine::Collider* bodyPartCollider = nullptr;
    engine::Collider* otherCollider = nullptr;
};

TEST_F(CollisionHapticFeedbackTest, TheSpeedPicksTheFirstRangeThatHoldsIt) {
    // The speeds are negated to show that the length of the velocity counts, not its sign. Five
    // contacts come in one frame and four play, so by default no wait applies between triggers.
    for (float speed : {0.0f, 4.9f, 5.0f, 9.9f, 10.0f})
        feedback->OnContactEnter(taggedCollider, Speed(-speed));
    // A speed at a range's maximum belongs to the next range; past every
    // range nothing plays.
    EXPECT_EQ(Played(), (std::vector<T>{T::Light, T::Light, T::Heavy, T::Heavy}));
    // The last contact, at 10, fits no range and plays nothing, yet its speed is still recorded.
    EXPECT_FLOAT_EQ(feedback->debug_collisionVelocity, 10.0f);
}

TEST_F(CollisionHapticFeedbackTest, TagsOfTheColliderOrItsBodyFilterContacts) {
    feedback->OnContactEnter(bodyPartCollider, Speed(1));  // the body's tag counts
    feedback->OnContactEnter(otherCollider, Speed(1));
    // A contact can arrive without a collider; it is ignored and must not crash.
    feedback->OnContactEnter(nullptr, Speed(1));
    EXPECT_EQ(Played().size(), 1u);

    ClearPlayed();
    // Exclusion turns the filter round: the listed "Car" is now refused and the untagged tree
    // plays.
    feedback->excludeTag = true;
    feedback->OnContactEnter(taggedCollider, Speed(1));
    feedback->OnContactEnter(otherCollider, Speed(1));
    EXPECT_EQ(Played().size(), 1u);

    ClearPlayed();
    feedback->excludeTag = false;
    // An empty list without exclusion matches nothing, so even the tagged wall is silent.
    feedback->tags.clear();
    feedback->OnContactEnter(taggedCollider, Speed(1));
    // An empty list with exclusion would let the tree through, so the silence here comes from the
    // active flag alone.
    feedback->active = false;
    feedback->excludeTag = true;
    feedback->OnContactEnter(otherCollider, Speed(1));
    EXPECT_TRUE(Played().empty());
}

TEST_F(CollisionHapticFeedbackTest, CodeDefaultsNeverTrigger) {
    auto* defaults =
        engine::SceneObject::Create("Defaults")->AddComponent<CollisionHapticFeedback>();
    EXPECT_FALSE(defaults->active);
    ASSERT_EQ(defaults->feedbackTypesByVelocity.size(), 1u);
    EXPECT_EQ(defaults->feedbackTypesByVelocity[0].feedbackType, T::Light);
    // The default range takes in even an extreme speed. The silence in this test is therefore due
    // to the active flag and the tags, not to the speed.
    EXPECT_TRUE(defaults->feedbackTypesByVelocity[0].IsInRange(1e30f));
    defaults->OnContactEnter(taggedCollider, Speed(1));
    // Active, but with no tags and no exclusion nothing counts.
    defaults->active = true;
    defaults->OnContactEnter(taggedCollider, Speed(1));
    defaults->OnContactEnter(otherCollider, Speed(1));
    EXPECT_TRUE(Played().empty());
}

TEST_F(CollisionHapticFeedbackTest, TriggersWaitTheMinimumDurationAndAreLogged) {
    feedback->minDurationBetweenTrigger = 0.5f;
    feedback->debug_logTriggerFeedback = true;
    engine::LogCapture log;
    // A speed of 6 falls in the Heavy range. The second contact comes within the 0.5 s wait, so it
    // neither plays nor writes a log line.
    feedback->OnContactEnter(taggedCollider, Speed(6));
    feedback->OnContactEnter(taggedCollider, Speed(6));
    EXPECT_EQ(Played().size(), 1u);
    EXPECT_EQ(
        log.Count(engine::LogLevel::Info, "CollisionHapticFeedback : TryTriggerFeedback : Heavy"),
        1u);
    // The refused contact at 0.4 s must not restart the wait. It ends 0.5 s after the first
    // trigger, so 0.4 + 0.2 = 0.6 s is enough; a restart would put it off to 0.9 s.
    world.StepSeconds(0.4);
    feedback->OnContactEnter(taggedCollider, Speed(6));
    EXPECT_EQ(Played().size(), 1u);
    world.StepSeconds(0.2);
    EXPECT_TRUE(feedback->canTrigger);
    feedback->OnContactEnter(taggedCollider, Speed(6));
    EXPECT_EQ(Played().size(), 2u);
}

TEST_F(HapticFeedbackComponentsTest, ABodyLandingOnTheGroundTriggersOnce) {
    MakeManager();
    CollisionHapticFeedback* feedback = nullptr;
    world.Load([&] {
        engine::SceneObject* ground = engine::SceneObject::Create("Ground");
        ground->SetTag("Ground");
        // The box is 1 high and centred on the origin, so its top is at 0.5. The ball's lowest
        // point starts at 2 - 0.5 = 1.5, which gives the fall of 1 m that the speed ranges below
        // rely on.
        ground->AddComponent<engine::BoxCollider>()->SetSize(engine::Vector3(10, 1, 10));
        engine::SceneObject* ball = engine::SceneObject::Create("Ball");
        ball->transform().SetPosition(engine::Vector3(0, 2, 0));
        ball->AddComponent<engine::Rigidbody>();
        ball->AddComponent<engine::SphereCollider>()->SetRadius(0.5f);
        feedback = ball->AddComponent<CollisionHapticFeedback>();
        feedback->active = true;
        feedback->tags = {"Ground"};
        // Falling 1 m lands at about 4.4 m/s.
        feedback->feedbackTypesByVelocity = {{T::Light, 0, 3}, {T::Heavy, 3, 100}};
    });
    // The fall takes about 0.45 s. The remaining time lets the ball rest on the ground and shows
    // that a lasting contact does not trigger again.
    world.StepSeconds(1.5);
    EXPECT_EQ(Played(), (std::vector<T>{T::Heavy}));
    EXPECT_GT(feedback->debug_collisionVelocity, 3.0f);
}

TEST_F(HapticFeedbackComponentsTest, HapticLoopTriggersEveryPeriodScaledBySpeed) {
    MakeManager();
    HapticLoop* slow = nullptr;
    HapticLoop* fast = nullptr;
    world.Load([&] {
        // Looping over the addresses of the two pointers lets one body create both loops and still
        // fill the named variables.
        for (HapticLoop** loop : {&slow, &fast}) {
            *loop = engine::SceneObject::Create("Loop")->AddComponent<HapticLoop>();
            (*loop)->period = 0.11f;  // 7 frames; 4 at double speed
            (*loop)->ignoreIfNeedTo = false;
        }
        slow->feedbackType = T::Light;
        fast->feedbackType = T::Heavy;
        // The multiplier scales the time that is counted, not the period: 0.11 s is reached in
        // half the time, rounded up to whole frames.
        fast->SetSpeedMultiplicator(2);
    });
    // 28 frames hold 28 / 7 = 4 slow and 28 / 4 = 7 fast triggers. The count starts from zero
    // after each trigger; carrying the remainder over would give the fast loop 28 / 3.3, so 8.
    world.Step(28);
    std::vector<T> played = Played();
    EXPECT_EQ(std::count(played.begin(), played.end(), T::Light), 4);
    EXPECT_EQ(std::count(played.begin(), played.end(), T::Heavy), 7);

    // Enabling restarts the count.
    world.Step(5);
    // Five frames have built up about 0.08 s, less than the period, so a zero afterwards can only
    // come from enabling again.
    slow->SetEnabled(false);
    slow->SetEnabled(true);
    EXPECT_FLOAT_EQ(slow->elapsedTime, 0.0f);
}

TEST_F(HapticFeedbackComponentsTest, HapticPlayTimeWaitsThenRepeatsOrPlaysOnce) {
    MakeManager();
    HapticPlayTime* repeat = nullptr;
    HapticPlayTime* once = nullptr;
    world.Load([&] {
        repeat = engine::SceneObject::Create("Repeat")->AddComponent<HapticPlayTime>();
        repeat->waitTime = 0.51f;  // frame 31 on
        repeat->feedbackType = T::Light;
        once = engine::SceneObject::Create("Once")->AddComponent<HapticPlayTime>();
        once->waitTime = 0.51f;
        // Without the loop check the component plays once and is then destroyed, while the other
        // one keeps repeating.
        once->loopCheck = false;
        once->feedbackType = T::Heavy;
    });
    // The raw pointer must not be used once the component is destroyed. The reference turns false
    // instead, so it is taken before the first step.
    engine::Ref<HapticPlayTime> onceRef = once;
    world.Step(30);
    EXPECT_TRUE(Played().empty());
    world.Step(10);
    std::vector<T> played = Played();
    // At 60 frames per second, 0.51 s is 30.6 frames, so frame 31 is the first to play. With no
    // loop wait, frames 31 to 40 each play, which makes 10.
    EXPECT_EQ(std::count(played.begin(), played.end(), T::Light), 10);
    EXPECT_EQ(std::count(played.begin(), played.end(), T::Heavy), 1);
    EXPECT_FALSE(onceRef);

    // A loop wait spaces the repeats.
    ClearPlayed();
    repeat->loopWaitTime = 0.09f;  // every 6 frames
    // The first frame still plays at once and starts the new spacing. The next 12 frames bring two
    // more, so 1 + 2 = 3.
    world.Step(1);
    world.Step(12);
    EXPECT_EQ(Played().size(), 3u);
}

TEST_F(HapticFeedbackComponentsTest, HapticsOnlyUiIsRemovedWithoutSupport) {
    struct Case {
        bool manager;
        bool supported;
        bool enabled;
        bool kept;
    };
    // The object is kept in the one case where a manager exists, haptics are supported and
    // feedback is enabled. Each other row switches off one of the three.
    for (const Case& c : {Case{true, true, true, true}, Case{true, false, true, false},
                          Case{true, true, false, false}, Case{false, true, true, false}}) {
        SCOPED_TRACE(::testing::Message() << c.manager << c.supported << c.enabled);
        // Starts each case as a new application run, so that the manager of one case does not
        // carry over into the next, above all into the row without a manager.
        engine::TestWorld::NewApplicationRun();
        if (c.manager) {
            MakeManager([&](HapticFeedbackManager& m) {
                // The vibration fallback stands in for device support here: switching it off makes
                // haptics count as unsupported.
                m.simulateHapticWithVibrationOnAndroid = c.supported;
                m.hapticFeedbackEnabled = c.enabled;
            });
        }
        engine::Ref<engine::SceneObject> target;
        world.Load([&] {
            engine::SceneObject* o = engine::SceneObject::Create("HapticsSetting");
            target = o;
            o->AddComponent<DestroyWhenHapticNotSupported>()->gameObjectToDestroy = o;
            // This component has nothing assigned to destroy and must get through the unsupported
            // cases without failing.
            engine::SceneObject::Create("Empty")->AddComponent<DestroyWhenHapticNotSupported>();
        });
        // The object outlives loading in each case; its removal shows after the first step. Code
        // that runs during loading can still meet it.
        EXPECT_TRUE(target);
        world.Step();
        EXPECT_EQ(static_cast<bool>(target), c.kept);
    }
}

}  // namespace
}  // namespace core
