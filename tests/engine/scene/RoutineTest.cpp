// Routines: when each awaitable resumes, what stops a routine, routines that
// remove their own owner, and the lifetime of captures and arguments.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Log.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/Routine.h"
#include "engine/scene/TestWorld.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"

namespace engine::testing {

// Starts coroutines on a RoutineHost, advances TestWorld frame by frame and compares a shared list
// of steps with the expected one. Entries end in the frame number, which is 0 before the first
// Step and 1 during it. Routines and the host's own hooks write to the same static list, so it
// also shows where in a frame a routine resumes. StartRoutine runs the body up to its first wait
// inside the call and returns a handle that can be asked later whether the routine still runs.
inline std::vector<std::string>& Steps() {
    static std::vector<std::string> steps;
    return steps;
}

inline void Note(const std::string& what) {
    Steps().push_back(what + "@" + std::to_string(Time::frameCount()));
}

class RoutineHost : public Behaviour {
public:
    std::function<void(RoutineHost&)> onStart;
    std::function<void(RoutineHost&)> onFixedUpdate;
    bool noteUpdates = false;
    bool noteFixedUpdates = false;

    void Start() override {
        if (onStart)
            onStart(*this);
    }
    void FixedUpdate() override {
        if (noteFixedUpdates)
            Note("FixedUpdate");
        // The exchange empties the member before the call, so the callback runs in one fixed step
        // and not in those after it. The local fn keeps the callable alive during the call, and a
        // callback may set a new one for the next step.
        if (auto fn = std::exchange(onFixedUpdate, nullptr))
            fn(*this);
    }
    void Update() override {
        if (noteUpdates)
            Note("Update");
    }

    // A member routine with a by-value parameter.
    Routine Count(std::string label, int times) {
        // label is taken by value because the body outlives the call that starts it; the coroutine
        // frame keeps its own copy. With times 2 it notes 0 at the start and 1 a frame later, then
        // waits one more frame before it ends.
        for (int i = 0; i < times; ++i) {
            Note(label + std::to_string(i));
            co_await NextFrame{};
        }
    }
};

ENGINE_REGISTER_COMPONENT(engine::testing::RoutineHost, engine::Behaviour);

namespace {

using Strings = std::vector<std::string>;

// Notes "step" every frame, forever.
Routine Forever(std::string label) {
    // The loop has no exit, so the routine ends only when something stops it. The first note comes
    // before the first wait, and so inside StartRoutine.
    for (;;) {
        Note(label);
        co_await NextFrame{};
    }
}

class RoutineTest : public ::testing::Test {
protected:
    void SetUp() override { Steps().clear(); }
    // Gives a table case its own start: the new run sets the frame count back to 0, and the clear
    // after it drops what earlier cases noted. The scene owns the returned host, so callers don't
    // delete it.
    static RoutineHost* FreshHost(const char* name = "Host") {
        TestWorld::NewApplicationRun();
        Steps().clear();
        return SceneObject::Create(name)->AddComponent<RoutineHost>();
    }
    TestWorld world;
};

TEST_F(RoutineTest, NextFrameLoopRunsOneStepAFrameTheFirstInsideTheStartingCall) {
    struct Case {
        const char* name;
        bool fromFixedStep;
    };
    for (const Case& c : {Case{"from Start", false}, Case{"from a fixed step", true}}) {
        SCOPED_TRACE(c.name);
        RoutineHost* host = FreshHost();
        host->noteUpdates = true;
        auto start = [](RoutineHost& h) {
            Note("starting");
            h.StartRoutine(&Forever, std::string("step"));
        };
        if (c.fromFixedStep) {
            host->onFixedUpdate = start;
        } else {
            host->onStart = start;
        }
        // NextFrame resumes after the Update pass, so Update@2 stands before step@2 when the
        // routine began in Start. The starting frame is the exception: Start and fixed steps come
        // before Update, so the first step does too.
        world.Step(5);
        // At 60 frames a second the first fixed step (0.02 s) is in frame 2.
        const Strings expected =
            c.fromFixedStep
                ? Strings{"Update@1", "starting@2", "step@2", "Update@2", "Update@3",
                          "step@3",   "Update@4",   "step@4", "Update@5", "step@5"}
                : Strings{"starting@1", "step@1",   "Update@1", "Update@2", "step@2", "Update@3",
                          "step@3",     "Update@4", "step@4",   "Update@5", "step@5"};
        EXPECT_EQ(Steps(), expected);
    }
}

TEST_F(RoutineTest, WaitsResumeInTheFirstLaterFrameThatReachesTheirTime) {
    struct Case {
        const char* name;
        std::function<Routine()> make;
        int64_t expectedFrame;  // awaited between frames 2 and 3
    };
    const Case cases[] = {
        {"NextFrame",
         []() -> Routine {
             co_await NextFrame{};
             Note("resumed");
         },
         3},
        {"WaitForSeconds 0",
         []() -> Routine {
             co_await WaitForSeconds{0};
             Note("resumed");
         },
         3},
        {"WaitForSeconds -1",
         []() -> Routine {
             // A zero or negative wait still suspends and resumes one frame later, just as
             // NextFrame does; it doesn't carry on within the same call.
             co_await WaitForSeconds{-1};
             Note("resumed");
         },
         3},
        {"WaitForSeconds 0.05",
         []() -> Routine {
             // Three frames of 1/60 s make 0.05 s, so a wait begun in frame 2 ends in frame 5.
             co_await WaitForSeconds{0.05};
             Note("resumed");
         },
         5},
        {"WaitForSeconds 0.051",
         []() -> Routine {
             // Just over three frames, so the wait is rounded up to a fourth and ends in frame 6.
             co_await WaitForSeconds{0.051f};
             Note("resumed");
         },
         6},
        {"WaitForSecondsRealtime 0.05",
         []() -> Routine {
             co_await WaitForSecondsRealtime{0.05};
             Note("resumed");
         },
         5},
        {"WaitUntil true",
         []() -> Routine {
             co_await WaitUntil{[] { return true; }};
             Note("resumed");
         },
         3},
        {"WaitUntil frame 7",
         []() -> Routine {
             co_await WaitUntil{[] { return Time::frameCount() >= 7; }};
             Note("resumed");
         },
         7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoutineHost* host = FreshHost();
        world.Step(2);
        // Frame 2 is over, so the waits count from there. The eight steps below reach frame 10,
        // past the latest expected frame, 7.
        RoutineHandle h = host->StartRoutine(c.make);
        EXPECT_TRUE(h.IsRunning());
        world.Step(8);
        EXPECT_EQ(Steps(), (Strings{"resumed@" + std::to_string(c.expectedFrame)}));
        EXPECT_FALSE(h.IsRunning());
    }
}

TEST_F(RoutineTest, ScaledWaitHoldsAtTimeScaleZeroWhileRealtimeWaitGoesOn) {
    RoutineHost* host = FreshHost();
    host->StartRoutine([]() -> Routine {
        co_await WaitForSeconds{0.1};
        Note("scaled");
    });
    host->StartRoutine([]() -> Routine {
        co_await WaitForSecondsRealtime{0.1};
        Note("realtime");
    });
    Time::SetTimeScale(0);
    world.Step(30);
    // Both waits began in frame 0 and need six frames of 1/60 s. The realtime one ends in frame 6
    // despite the zero scale; the scaled one has gained nothing by frame 30 and ends six frames
    // after the scale returns, in frame 36.
    EXPECT_EQ(Steps(), (Strings{"realtime@6"}));
    Time::SetTimeScale(1);
    world.Step(6);
    EXPECT_EQ(Steps(), (Strings{"realtime@6", "scaled@36"}));
}

TEST_F(RoutineTest, WaitUntilTestsOncePerFrameFromTheNextFrame) {
    RoutineHost* host = FreshHost();
    int tests = 0;
    host->StartRoutine([&tests]() -> Routine {
        co_await WaitUntil{[&tests] { return ++tests == 3; }};
        Note("resumed");
    });
    // Starting the routine doesn't call the predicate. It is called in frames 1, 2 and 3, and not
    // again in frames 4 and 5 once it has returned true.
    EXPECT_EQ(tests, 0);
    world.Step(5);
    EXPECT_EQ(tests, 3);
    EXPECT_EQ(Steps(), (Strings{"resumed@3"}));
}

TEST_F(RoutineTest, WaitUntilPredicateThatStopsItsOwnRoutineEndsIt) {
    RoutineHost* host = FreshHost();
    auto guard = std::make_shared<int>(0);
    RoutineHandle handle = host->StartRoutine([host, guard]() -> Routine {
        auto ready = [host, guard] {
            // Stops the routine while its own predicate is running. The predicate then returns
            // true, yet the body must not resume. The use count of 1 at the end shows that the
            // callable, the coroutine frame and the predicate have all let go of guard.
            host->sceneObject().SetActive(false);
            return *guard == 0;  // the predicate's captures are still intact here
        };
        co_await WaitUntil{ready};
        Note("never");
    });
    world.Step(2);
    EXPECT_FALSE(handle.IsRunning());
    EXPECT_TRUE(Steps().empty());
    EXPECT_EQ(guard.use_count(), 1);
}

TEST_F(RoutineTest, WaitForFixedUpdateResumesAfterTheNextFixedStepsPass) {
    // 0.05 s frames hold two or three fixed steps of 0.02 s each.
    world.SetFrameDelta(0.05);
    // FreshHost begins a new run after the frame delta was set; the expected steps rely on the
    // 0.05 s surviving that.
    RoutineHost* host = FreshHost();
    host->noteFixedUpdates = true;
    // Frame 1 has 0.05 s, enough for two steps with 0.01 s left over; frame 2 then has 0.06 s,
    // enough for three. The routine starts in step 1, resumes after the pass of step 2 and again
    // after the first step of frame 2.
    host->onFixedUpdate = [](RoutineHost& h) {
        h.StartRoutine([]() -> Routine {
            Note("started");
            co_await WaitForFixedUpdate{};
            Note(std::string("resumed in fixed step ") + (Time::inFixedTimeStep() ? "yes" : "no"));
            co_await WaitForFixedUpdate{};
            Note("again");
        });
    };
    world.Step(2);
    // Frame 1 runs two steps; each wait skips the step it was made in.
    EXPECT_EQ(Steps(),
              (Strings{"FixedUpdate@1", "started@1", "FixedUpdate@1", "resumed in fixed step yes@1",
                       "FixedUpdate@2", "again@2", "FixedUpdate@2", "FixedUpdate@2"}));
}

TEST_F(RoutineTest, ResumedRoutinesRunInStartOrder) {
    RoutineHost* a = FreshHost("A");
    RoutineHost* b = SceneObject::Create("B")->AddComponent<RoutineHost>();
    // The starts alternate between the hosts, and A was created first. The expected b1, a, b2
    // therefore shows one start order across all components, not one grouped by host or by
    // creation.
    b->StartRoutine(&Forever, std::string("b1"));
    a->StartRoutine(&Forever, std::string("a"));
    b->StartRoutine(&Forever, std::string("b2"));
    Steps().clear();
    world.Step();
    EXPECT_EQ(Steps(), (Strings{"b1@1", "a@1", "b2@1"}));
}

TEST_F(RoutineTest, WhatStopsARoutine) {
    struct Case {
        const char* name;
        std::function<void(RoutineHost&, RoutineHandle)> act;
        bool keepsRunning;
    };
    const Case cases[] = {
        {"disabling the component", [](RoutineHost& h, RoutineHandle) { h.SetEnabled(false); },
         true},
        {"deactivating its object",
         [](RoutineHost& h, RoutineHandle) { h.sceneObject().SetActive(false); }, false},
        {"deactivating a parent",
         [](RoutineHost& h, RoutineHandle) {
             // The host's own active flag stays on here; losing activity through a parent is
             // enough to stop the routine.
             SceneObject* parent = SceneObject::Create("Parent");
             h.transform().SetParent(&parent->transform());
             parent->SetActive(false);
         },
         false},
        {"StopRoutine", [](RoutineHost& h, RoutineHandle r) { h.StopRoutine(r); }, false},
        {"StopAllRoutines", [](RoutineHost& h, RoutineHandle) { h.StopAllRoutines(); }, false},
        {"Destroy component", [](RoutineHost& h, RoutineHandle) { Destroy(&h); }, false},
        {"DestroyImmediate object",
         [](RoutineHost& h, RoutineHandle) { DestroyImmediate(&h.sceneObject()); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoutineHost* host = FreshHost();
        RoutineHandle handle = host->StartRoutine(&Forever, std::string("step"));
        world.Step();
        c.act(*host, handle);
        world.Step();  // a Destroy takes effect at the end of this frame
        Steps().clear();
        world.Step(2);
        EXPECT_EQ(handle.IsRunning(), c.keepsRunning);
        EXPECT_EQ(Steps().size(), c.keepsRunning ? 2u : 0u);
        // This counts routines everywhere, not just this host's. The first case leaves its routine
        // running, so the zeros after it also depend on the new run in FreshHost ending what is
        // left.
        EXPECT_EQ(detail::LiveRoutineCount(), c.keepsRunning ? 1u : 0u);
    }
}

TEST_F(RoutineTest, ReactivationDoesNotRestartAStoppedRoutine) {
    RoutineHost* host = FreshHost();
    RoutineHandle handle = host->StartRoutine(&Forever, std::string("step"));
    // No frame passes between the two calls, so the stop must happen inside SetActive(false) and
    // not at some later check.
    host->sceneObject().SetActive(false);
    host->sceneObject().SetActive(true);
    Steps().clear();
    world.Step(2);
    EXPECT_FALSE(handle.IsRunning());
    EXPECT_TRUE(Steps().empty());
}

TEST_F(RoutineTest, RoutineThatRemovesItsOwnerEndsAtItsNextSuspension) {
    struct Case {
        const char* name;
        std::function<void(RoutineHost&)> removeOwner;
    };
    const Case cases[] = {
        {"deactivates its object", [](RoutineHost& h) { h.sceneObject().SetActive(false); }},
        {"destroys its object at once", [](RoutineHost& h) { DestroyImmediate(&h.sceneObject()); }},
        {"stops itself", [](RoutineHost& h) { h.StopAllRoutines(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoutineHost* host = FreshHost();
        auto guard = std::make_shared<std::string>("a string long enough to live on the heap");
        RoutineHandle handle = host->StartRoutine(
            [&c, guard](RoutineHost* self) -> Routine {
                co_await NextFrame{};
                std::string local = *guard;
                // The owner goes away while this body is running, so the coroutine frame can't be
                // freed yet. Freeing it inside this call would leave local, guard and c dangling
                // for the next line.
                c.removeOwner(*self);
                // Still on the stack: the locals and captures are intact.
                Note(local.substr(0, 8));
                // The stop takes effect here: the routine suspends and is dropped instead of being
                // queued for the next frame.
                co_await NextFrame{};
                Note("never");
            },
            host);
        world.Step(3);
        EXPECT_EQ(Steps(), (Strings{"a string@1"}));
        EXPECT_FALSE(handle.IsRunning());
        EXPECT_EQ(guard.use_count(), 1);  // the frame and the callable are gone
    }
}

TEST_F(RoutineTest, CapturesAndArgumentsLiveAsLongAsTheRoutine) {
    RoutineHost* host = FreshHost();
    {
        // These locals die at the end of the block, before the first Step. A lambda coroutine
        // reads its captures from the closure object, not from the coroutine frame, so
        // StartRoutine has to keep the callable itself alive until the routine ends.
        std::string text = "a capture long enough to be allocated on the heap";
        auto shared = std::make_shared<int>(42);
        host->StartRoutine([text, shared]() -> Routine {
            co_await NextFrame{};
            Note(text.substr(0, 9) + std::to_string(*shared));
        });
        host->StartRoutine(
            [](std::string argument, int n) -> Routine {
                co_await NextFrame{};
                Note(argument.substr(0, 10) + std::to_string(n));
            },
            std::string("an argument long enough to be allocated on the heap"), 7);
        // For a member routine the object is passed as the first argument. Its first note falls in
        // frame 0, inside this call; its second comes last in frame 1, since it was started last.
        host->StartRoutine(&RoutineHost::Count, host, std::string("member"), 2);
    }
    world.Step(2);
    EXPECT_EQ(Steps(), (Strings{"member0@0", "a capture42@1", "an argumen7@1", "member1@1"}));
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectWarnsAndDoesNotRun) {
    RoutineHost* host = FreshHost();
    host->sceneObject().SetActive(false);
    // The capture must exist before StartRoutine, because the warning is logged during that call.
    LogCapture log;
    RoutineHandle handle = host->StartRoutine(&Forever, std::string("step"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "not active in hierarchy"));
    EXPECT_FALSE(handle.IsRunning());
    EXPECT_TRUE(Steps().empty());
}

TEST_F(RoutineTest, ThrowingRoutineIsLoggedAndEndsWhileOthersGoOn) {
    RoutineHost* host = FreshHost();
    LogCapture log;
    RoutineHandle throwing = host->StartRoutine([]() -> Routine {
        co_await NextFrame{};
        throw std::runtime_error("routine failed on purpose");
    });
    // Started after the throwing routine, so it resumes later in the same frame. other@1 shows
    // that the exception didn't cut that frame's resumptions short, and other@2 that the following
    // frame is unaffected.
    RoutineHandle other = host->StartRoutine(&Forever, std::string("other"));
    world.Step(2);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "routine failed on purpose"));
    EXPECT_FALSE(throwing.IsRunning());
    EXPECT_TRUE(other.IsRunning());
    EXPECT_EQ(Steps(), (Strings{"other@0", "other@1", "other@2"}));
}

}  // namespace
}  // namespace engine::testing
