// The haptic feedback manager: switches, the saved user choice, priorities,
// durations and the time coverage countdown on a stepped clock.
#include "core/haptics/HapticFeedbackManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/time/Time.h"
#include "tests/core/haptics/HapticTestSupport.h"

namespace core {
namespace {

using T = EHapticFeedbackType;
// Checks which haptic requests reach the plug-in and how long each then holds the manager's single
// slot. A test builds a manager through the fixture, sends requests through the static entry
// point, moves the clock in frames of 1/60 s, then reads both the plug-in's record and the
// manager's slot. Playing and holding the slot are separate results, since a request can play
// without taking it. The slot empties faster or slower with recent coverage, so tests that count
// frames first make the manager quiet or busy. The key below must match the one the manager reads.
constexpr const char* kKey = "HapticFeedbackUserEnable";

class HapticFeedbackManagerTest : public testing::HapticTest {
protected:
    // With canIgnore left false, a playable request sounds even without priority. Tests that
    // expect silence from this default therefore prove that a switch refused it, not the priority
    // rule.
    static void Trigger(T type, bool canIgnore = false) {
        HapticFeedbackManager::TriggerHapticFeedback(type, canIgnore);
    }
    // Heavy of `duration` seconds, the rest at their defaults.
    HapticFeedbackManager* MakeManagerWithHeavy(float duration, float maxCoverage = 0.5f) {
        return MakeManager([&](HapticFeedbackManager& m) {
            // Index 3 is Heavy's place in the default durations list. Reordering that list would
            // silently change another type's duration here.
            m.feedbackDurations[3].feedbackDuration = duration;
            m.maxHapticTimeCoverage = maxCoverage;
        });
    }
    // A Heavy of 0.2 s triggered now, undilated: in progress for its 12
    // frames, over by the second frame after.
    void ExpectAHeavyHoldsItsFullDuration(HapticFeedbackManager& m) {
        Trigger(T::Heavy);
        // The two checks stand on either side of frame 12, where 12/60 equals 0.2 and rounding
        // could go either way: 11 frames are about 0.183 s, and 11 + 2 = 13 frames about 0.217 s.
        world.Step(11);
        EXPECT_TRUE(m.FeedbackInProgress());
        // A dilatation of 1 means the slot loses plain frame time. Callers must arrange that
        // first, with a coverage at its maximum or a maximum of 0.
        EXPECT_FLOAT_EQ(m.debug_hapticTimeDilatation, 1.0f);
        world.Step(2);
        EXPECT_FALSE(m.FeedbackInProgress());
    }
    // The same in a new run, after half a second without feedback.
    HapticFeedbackManager* QuietManagerWithHeavy(float duration, float maxCoverage = 0.5f) {
        engine::TestWorld::NewApplicationRun();
        HapticFeedbackManager* m = MakeManagerWithHeavy(duration, maxCoverage);
        // 30 frames at 1/60 s make the half second of quiet. The first frames after a request then
        // take more than their own length off the slot, unless the maximum coverage is 0.
        world.Step(30);
        return m;
    }
};

TEST_F(HapticFeedbackManagerTest, RunsFirstAmongLateWorkAndNamesItsTypes) {
    EXPECT_EQ(engine::TypeRegistry::Get<HapticFeedbackManager>().executionOrder(), -32000);
    EXPECT_EQ(HapticFeedbackTypeName(T::SelectionChange), "SelectionChange");
    EXPECT_EQ(HapticFeedbackTypeName(T::None), "None");
    // None follows the seven playable types, 0 to 6. Played() casts the plug-in's type numbers
    // straight to this enum, so renumbering it would change what the tests read back.
    EXPECT_EQ(static_cast<int>(T::None), 7);
}

// One row of the switch table: what the store holds, what is changed on the manager before it
// wakes, and whether a Heavy then plays. An empty configure keeps the set-up that MakeManager
// gives.
struct SwitchCase {
    const char* name;
    // No value leaves the key unwritten, which differs from a saved 0: an unwritten choice counts
    // as on, a saved 0 as off.
    std::optional<int> saved;
    std::function<void(HapticFeedbackManager&)> configure;
    bool plays;
};

TEST_F(HapticFeedbackManagerTest, RequestsNeedAnActiveManagerWithEverySwitchOn) {
    // Each row after the first departs from the defaults in one respect, so a failure points at
    // one switch. Of the saved numbers, 1 plays while 0 and 2 do not: being nonzero is not enough.
    const SwitchCase cases[] = {
        {"defaults, nothing saved", std::nullopt, {}, true},
        {"saved 1", 1, {}, true},
        {"saved 0", 0, {}, false},
        {"saved 2", 2, {}, false},
        {"master switch off", std::nullopt,
         [](HapticFeedbackManager& m) { m.hapticFeedbackEnabled = false; }, false},
        {"not supported", std::nullopt,
         [](HapticFeedbackManager& m) { m.simulateHapticWithVibrationOnAndroid = false; }, false},
        {"manager disabled", std::nullopt, [](HapticFeedbackManager& m) { m.SetEnabled(false); },
         false},
        {"manager inactive", std::nullopt,
         [](HapticFeedbackManager& m) { m.sceneObject().SetActive(false); }, false},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.name);
        engine::TestWorld::NewApplicationRun();
        // The value has to be stored before the manager is made, because the manager reads the
        // choice only when it is created.
        if (c.saved)
            engine::KeyValueStore::Main().SetInt(kKey, *c.saved);
        HapticFeedbackManager* m = MakeManager(c.configure);
        Trigger(T::Heavy);
        EXPECT_EQ(HapticFeedbackManager::HapticFeedbackEnabled(), c.plays);
        // Each row starts a new run with an empty plug-in record, so the count covers this one
        // request. A refused request must also leave the slot free, as the next check shows.
        EXPECT_EQ(Played().size(), c.plays ? 1u : 0u);
        EXPECT_EQ(m->FeedbackInProgress(), c.plays);
    }
    engine::TestWorld::NewApplicationRun();
    Trigger(T::Heavy);  // no manager at all
    EXPECT_TRUE(Played().empty());
}

TEST_F(HapticFeedbackManagerTest, TheUserChoiceIsSavedAndTakesEffectForTheNextRequest) {
    HapticFeedbackManager* m = MakeManager();
    EXPECT_TRUE(m->UserHapticFeedbackEnable());
    Trigger(T::Light);
    m->SetUserHapticFeedbackEnable(false);
    EXPECT_EQ(engine::KeyValueStore::Main().GetInt(kKey, -1), 0);
    EXPECT_FALSE(HapticFeedbackManager::UserHapticFeedbackEnable_Save());
    // The feedback already in progress keeps its slot.
    EXPECT_TRUE(m->FeedbackInProgress());
    // Failure is not ignorable here and would play over the Light if haptics were on, so its
    // absence comes from the user choice alone.
    Trigger(T::Failure);
    EXPECT_EQ(Played(), (std::vector<T>{T::Light}));
    m->SetUserHapticFeedbackEnable(true);
    EXPECT_EQ(engine::KeyValueStore::Main().GetInt(kKey, -1), 1);

    // The master switch is separate from the user choice: the choice was just set back to 1, yet
    // the next Failure is refused and the record stays at the one Light.
    HapticFeedbackManager::SetHapticFeedbackEnabled(false);
    EXPECT_FALSE(m->hapticFeedbackEnabled);
    Trigger(T::Failure);
    EXPECT_EQ(Played().size(), 1u);

    // The static setter writes the store and leaves the living manager alone, which still holds
    // the true set through the instance setter above.
    HapticFeedbackManager::SetUserHapticFeedbackEnable_Save(false);
    EXPECT_EQ(engine::KeyValueStore::Main().GetInt(kKey, -1), 0);
    EXPECT_TRUE(m->UserHapticFeedbackEnable());  // read only when created
}

// One row of the priority table: the state before the request, the request itself, and the
// expected answer, playback and slot.
struct PriorityCase {
    std::optional<T> inProgress;
    T request;
    bool canIgnore;
    // What HavePriority() answers for the request. It takes no account of canIgnore, which matters
    // only without priority: the request is then dropped if ignorable, or played without taking
    // the slot if not.
    bool priority;
    bool plays;
    std::optional<T> slotAfter;  // none: free
};

TEST_F(HapticFeedbackManagerTest, PriorityTable) {
    // Light during Heavy is dropped when ignorable; otherwise it plays while Heavy keeps the slot.
    // Heavy during Light has priority, plays and takes the slot over. An equal type has no
    // priority, so a second Heavy does not restart the first one's time. None never plays or gains
    // priority, even with the slot free.
    const PriorityCase cases[] = {
        {T::Heavy, T::Light, true, false, false, T::Heavy},
        {T::Heavy, T::Light, false, false, true, T::Heavy},
        {T::Light, T::Heavy, true, true, true, T::Heavy},
        {T::Heavy, T::Heavy, true, false, false, T::Heavy},
        {T::Heavy, T::Heavy, false, false, true, T::Heavy},
        {T::Failure, T::Success, false, false, true, T::Failure},
        {T::SelectionChange, T::Failure, true, true, true, T::Failure},
        {std::nullopt, T::Light, true, true, true, T::Light},
        {std::nullopt, T::None, false, false, false, std::nullopt},
        {std::nullopt, T::None, true, false, false, std::nullopt},
        {T::Heavy, T::None, false, false, false, T::Heavy},
    };
    for (const PriorityCase& c : cases) {
        SCOPED_TRACE((c.inProgress ? HapticFeedbackTypeName(*c.inProgress) : "nothing") +
                     " in progress, " + HapticFeedbackTypeName(c.request) +
                     (c.canIgnore ? " ignorable" : " not ignorable"));
        engine::TestWorld::NewApplicationRun();
        // Every playable type lasts 0.3 s: one frame after a quiet spell
        // leaves 0.05 s in the slot.
        HapticFeedbackManager* m = MakeManager([](HapticFeedbackManager& hm) {
            for (auto& d : hm.feedbackDurations)
                d.feedbackDuration = 0.3f;
        });
        if (c.inProgress) {
            Trigger(*c.inProgress);
            // One frame leaves 0.3 - 0.25 = 0.05 s, so a slot that restarts at 0.3 s can be told
            // from one left untouched.
            world.Step();
            ASSERT_TRUE(m->FeedbackInProgress());
        }
        const float remainingBefore = m->FeedbackRemainingTime();
        // Drops the feedback that filled the slot from the record, so that Played() lists only the
        // request under test.
        ClearPlayed();

        // Asked before the trigger, because a request that takes the slot changes the answer: an
        // equal type no longer has priority.
        EXPECT_EQ(m->HavePriority(c.request), c.priority);
        Trigger(c.request, c.canIgnore);
        EXPECT_EQ(Played(), c.plays ? std::vector<T>{c.request} : std::vector<T>{});
        EXPECT_EQ(m->FeedbackInProgress(), c.slotAfter.has_value());
        if (!c.slotAfter)
            continue;
        EXPECT_EQ(m->ActiveFeedbackType(), *c.slotAfter);
        // Priority restarts the slot with the new type's full 0.3 s, in dilated and undilated time
        // alike. Without it the remaining time must not move, even when the request played.
        if (c.priority) {
            EXPECT_FLOAT_EQ(m->FeedbackRemainingTime(), 0.3f);
            EXPECT_FLOAT_EQ(m->UndilatedFeedbackRemainingTime(), 0.3f);
        } else {
            EXPECT_FLOAT_EQ(m->FeedbackRemainingTime(), remainingBefore);
        }
    }
}

TEST_F(HapticFeedbackManagerTest, ThePlayLogLineIsWrittenOnlyWhenEnabled) {
    HapticFeedbackManager* m = MakeManager();
    engine::LogCapture log;
    Trigger(T::Heavy);
    EXPECT_EQ(log.Count(engine::LogLevel::Info), 0u);
    m->debug_logEnabled = true;
    Trigger(T::Failure);
    // Light loses to the Failure in progress but still plays, not being ignorable, so its line is
    // written with priority False.
    Trigger(T::Light);
    EXPECT_TRUE(
        log.Contains(engine::LogLevel::Info, "PlayHapticFeedback : Failure, have priority = True"));
    EXPECT_TRUE(
        log.Contains(engine::LogLevel::Info, "PlayHapticFeedback : Light, have priority = False"));
}

TEST_F(HapticFeedbackManagerTest, ABadDurationsListWarnsAndFallsBack) {
    engine::LogCapture log;
    HapticFeedbackManager* m = MakeManager([](HapticFeedbackManager& hm) {
        hm.feedbackDurations = {
            {T::Heavy, 0.3f}, {T::Light, 0.25f}, {T::Heavy, 0.4f}, {T::None, 1}};
    });
    // The first of two entries for a type wins: 0.3, not the later 0.4. Medium and Failure are not
    // listed and get the fallbacks 0.15 and 0.5.
    EXPECT_FLOAT_EQ(m->FeedbackDuration(T::Heavy), 0.3f);
    EXPECT_FLOAT_EQ(m->FeedbackDuration(T::Light), 0.25f);
    EXPECT_FLOAT_EQ(m->FeedbackDuration(T::Medium), 0.15f);
    EXPECT_FLOAT_EQ(m->FeedbackDuration(T::Failure), 0.5f);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "names Heavy twice"), 1u);
    // Seven playable types less the two listed, Heavy and Light, leave five warnings. The repeated
    // Heavy and the None entry do not fill a gap.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "has no entry for"), 5u);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "holds None"), 1u);

    // The code default list is complete.
    log.Clear();
    engine::TestWorld::NewApplicationRun();
    MakeManager();
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u);
}

TEST_F(HapticFeedbackManagerTest, AfterAQuietSpellAShortFeedbackFreesTheSlotEarly) {
    // With the defaults the first frame takes 0.25 s off the slot.
    for (float duration : {0.2f, 0.3f}) {
        SCOPED_TRACE(duration);
        HapticFeedbackManager* m = QuietManagerWithHeavy(duration);
        Trigger(T::Heavy);
        world.Step();
        // 0.2 - 0.25 is below zero, so the slot is free after one frame; 0.3 - 0.25 leaves 0.05 s.
        // A plain frame of about 0.017 s would not use that up, so the second frame must be
        // dilated as well.
        EXPECT_EQ(m->FeedbackInProgress(), duration > 0.25f);
        world.Step();
        EXPECT_FALSE(m->FeedbackInProgress());
        EXPECT_GT(m->HapticTimeCoverage(), 0.0f);
    }
}

TEST_F(HapticFeedbackManagerTest, OnceHapticsAreBusyAFeedbackHoldsItsFullDuration) {
    HapticFeedbackManager* m = MakeManagerWithHeavy(0.2f);
    Trigger(T::Failure);  // 0.5 s of feedback time: the coverage climbs
    // 20 frames are only 0.33 s, less than Failure's 0.5 s, but dilation at low coverage has freed
    // the slot by then. The coverage has meanwhile reached the 0.5 maximum, and the Heavy that
    // follows runs undilated.
    world.Step(20);
    ASSERT_FALSE(m->FeedbackInProgress());
    ASSERT_GE(m->HapticTimeCoverage(), 0.5f);
    ExpectAHeavyHoldsItsFullDuration(*m);
    // Quiet again: the coverage falls.
    world.StepSeconds(2);
    EXPECT_FLOAT_EQ(m->HapticTimeCoverage(), 0.0f);
}

TEST_F(HapticFeedbackManagerTest, AtTimeScaleZeroTheSlotIsKeptUntilTimeRunsAgain) {
    for (float duration : {0.2f, 0.3f}) {
        SCOPED_TRACE(duration);
        HapticFeedbackManager* m = QuietManagerWithHeavy(duration);
        engine::Time::SetTimeScale(0);
        Trigger(T::Heavy);
        world.Step(5);
        EXPECT_TRUE(m->FeedbackInProgress());
        // Five frames of zero length must take nothing off the slot and add nothing to the
        // coverage.
        EXPECT_FLOAT_EQ(m->FeedbackRemainingTime(), duration);
        EXPECT_FLOAT_EQ(m->HapticTimeCoverage(), 0.0f);
        // A lower request is still refused.
        Trigger(T::Light, true);
        EXPECT_EQ(Played().size(), 1u);

        engine::Time::SetTimeScale(1);
        world.Step();
        EXPECT_EQ(m->FeedbackInProgress(), duration > 0.25f);
        world.Step();
        EXPECT_FALSE(m->FeedbackInProgress());
        // A zero frame time or coverage used as a divisor would leave infinity or NaN here.
        EXPECT_TRUE(std::isfinite(m->FeedbackRemainingTime()));
    }
}

TEST_F(HapticFeedbackManagerTest, TheSlotFreesWhateverTheMaximumCoverage) {
    // A frame longer than the feedback leaves the coverage at 0: the slot
    // frees in that frame, with a maximum of 0 too.
    for (float maxCoverage : {0.0f, 0.5f}) {
        SCOPED_TRACE(maxCoverage);
        engine::TestWorld::NewApplicationRun();
        HapticFeedbackManager* m = MakeManagerWithHeavy(0.2f, maxCoverage);
        // One frame of 0.25 s outlasts the 0.2 s feedback, so even undilated time frees the slot
        // in a single step.
        world.SetFrameDelta(0.25);
        Trigger(T::Heavy);
        world.Step();
        EXPECT_FALSE(m->FeedbackInProgress());
        EXPECT_FLOAT_EQ(m->HapticTimeCoverage(), 0.0f);
        // The world is shared by the whole test, and the part after the loop counts frames of the
        // normal length.
        world.SetFrameDelta(engine::TestWorld::kFrameDelta);
    }
    // A maximum of 0 never dilates: the full duration, after a quiet spell
    // too.
    HapticFeedbackManager* m = QuietManagerWithHeavy(0.2f, 0.0f);
    ExpectAHeavyHoldsItsFullDuration(*m);
}

}  // namespace
}  // namespace core
