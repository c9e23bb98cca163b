// Events and callbacks: owners that go away, changes during a raise, nested
// raises, the exception guard, and the end-of-test check on subscriptions.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "WorldReporter.h"
#include "engine/base/Log.h"
#include "engine/scene/AppStatic.h"
#include "engine/scene/Event.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/TestWorld.h"

namespace engine::testing {

// Tests how an event treats its subscribers when owners are destroyed, the list changes during a
// raise, raises nest or a handler throws. Handlers append to a list of strings, so one comparison
// checks both who was called and in what order. Listener is the component used as an owner, while
// plain lambdas stand for subscribers without one. The event belongs to the fixture and outlives
// each test body, so tests with ownerless lambdas that capture locals clear it before they return.
class Listener : public Behaviour {
public:
    std::string label;
    std::vector<std::string>* heard = nullptr;
    void Hear(int value) { heard->push_back(label + std::to_string(value)); }
};

ENGINE_REGISTER_COMPONENT(engine::testing::Listener, engine::Behaviour);

namespace {

using Strings = std::vector<std::string>;

class EventTest : public ::testing::Test {
protected:
    Listener* MakeListener(const std::string& label) {
        auto* l = SceneObject::Create(label)->AddComponent<Listener>();
        l->label = label;
        l->heard = &heard;
        return l;
    }
    // Declared before the world, so it is destroyed after it and the listeners' pointers to it
    // stay valid while the world goes away.
    Strings heard;
    TestWorld world;
    // Declared after the world, so it is gone before the world checks.
    Event<int> event;
};

TEST_F(EventTest, SubscriberWhoseOwnerIsRemovedIsNeverCalled) {
    struct Case {
        const char* name;
        std::function<void(Listener&, TestWorld&)> remove;
        // Destroy leaves the object in place until the frame ends, so the raise before Step still
        // reaches it; DestroyImmediate does not.
        bool calledBeforeRemoval;  // a raise between the request and the removal
    };
    const Case cases[] = {
        {"DestroyImmediate component", [](Listener& l, TestWorld&) { DestroyImmediate(&l); },
         false},
        {"DestroyImmediate object",
         [](Listener& l, TestWorld&) { DestroyImmediate(&l.sceneObject()); }, false},
        {"Destroy, then the end of the frame",
         [](Listener& l, TestWorld&) { Destroy(&l.sceneObject()); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        Listener* l = MakeListener("l");
        event.Subscribe(l, &Listener::Hear);
        c.remove(*l, world);
        event.Raise(1);
        world.Step();
        event.Raise(2);
        EXPECT_EQ(heard, c.calledBeforeRemoval ? Strings{"l1"} : Strings{});
        // Nothing here unsubscribes, so a count of zero shows that the removal of the owner
        // dropped the subscription.
        EXPECT_EQ(event.subscriberCount(), 0u);
    }
}

TEST_F(EventTest, ChangesDuringARaiseShowInTheNextRaiseOnly) {
    EventToken b;
    // The handler captures the tokens by reference because they are assigned only after Subscribe
    // returns; by the time of the raise they are filled in.
    EventToken self;
    bool added = false;
    self = event.Subscribe([&](int v) {
        heard.push_back("a" + std::to_string(v));
        if (v == 1) {
            event.Unsubscribe(b);     // not yet reached: still called now
            event.Unsubscribe(self);  // itself: this call goes on
            if (!added) {
                added = true;
                event.Subscribe([&](int w) { heard.push_back("added" + std::to_string(w)); });
            }
        }
    });
    b = event.Subscribe([&](int v) { heard.push_back("b" + std::to_string(v)); });
    event.Subscribe([&](int v) { heard.push_back("c" + std::to_string(v)); });
    event.Raise(1);
    event.Raise(2);
    // The first raise calls a, b and c although a and b are unsubscribed during it. The second
    // calls c, then the handler added meanwhile, which stands at the end.
    EXPECT_EQ(heard, (Strings{"a1", "b1", "c1", "c2", "added2"}));
    // The token was already used up inside the first raise, so a second removal reports false.
    EXPECT_FALSE(event.Unsubscribe(b));
    event.Clear();
}

TEST_F(EventTest, RemovedOwnerIsSkippedEvenWhenRemovedDuringTheRaise) {
    Listener* second = MakeListener("second");
    event.Subscribe([&](int) {
        heard.push_back("first");
        // Unlike an unsubscribed token, which is still called in the current raise, a destroyed
        // owner is skipped at once, since its method would run on a dead object.
        DestroyImmediate(second);
    });
    event.Subscribe(second, &Listener::Hear);
    event.Raise(1);
    EXPECT_EQ(heard, (Strings{"first"}));
    event.Clear();
}

TEST_F(EventTest, NestedRaiseWalksTheListAsItStoodWhenItBegan) {
    EventToken late;
    event.Subscribe([&](int depth) {
        heard.push_back("outer-first" + std::to_string(depth));
        // Only the outer raise, at depth 0, raises again; without this check the handler would
        // recurse without end.
        if (depth == 0) {
            // The outer raise began with two subscribers and will not reach this one; the nested
            // raise starts after it was added and walks three.
            late = event.Subscribe([&](int d) { heard.push_back("late" + std::to_string(d)); });
            event.Raise(1);
        }
    });
    EventToken second = event.Subscribe([&](int d) {
        heard.push_back("second" + std::to_string(d));
        if (d == 1)
            event.Unsubscribe(late);  // the nested raise already passed it
    });
    event.Raise(0);
    // The nested raise saw "late" (added before it began) and still called
    // "second" afterwards; the outer raise sees neither change.
    EXPECT_EQ(heard, (Strings{"outer-first0", "outer-first1", "second1", "late1", "second0"}));
    event.Unsubscribe(second);
    event.Clear();
}

TEST_F(EventTest, HandlerThatDestroysTheObjectDoesNotKeepTheNextHandlerFromIt) {
    // Two components of one item handle its arrival; the destruction waits
    // for the end of the frame, so the order of the two does not matter. Only
    // an immediate destroy keeps a later handler of the item from running.
    struct Case {
        const char* name;
        bool killerFirst;
        bool immediate;
        Strings expected;
    };
    const Case cases[] = {
        {"killer first", true, false, {"kill", "give"}},
        {"giver first", false, false, {"give", "kill"}},
        {"killer first, immediate", true, true, {"kill"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        SceneObject* item = SceneObject::Create("Item");
        auto* giver = item->AddComponent<Listener>();
        auto* killer = item->AddComponent<Listener>();
        auto subscribeKiller = [&] {
            event.Subscribe(killer, [&, killer](int) {
                heard.push_back("kill");
                if (c.immediate) {
                    // Takes the whole item with it, and so the giver too, whose handler must then
                    // be skipped if it comes later.
                    DestroyImmediate(&killer->sceneObject());
                } else {
                    Destroy(&killer->sceneObject());
                }
            });
        };
        auto subscribeGiver = [&] {
            event.Subscribe(giver, [&](int) { heard.push_back("give"); });
        };
        if (c.killerFirst) {
            subscribeKiller();
            subscribeGiver();
        } else {
            subscribeGiver();
            subscribeKiller();
        }
        event.Raise(0);
        world.Step();
        // The item is gone after the step, so this raise must add nothing to the expected list.
        event.Raise(0);
        EXPECT_EQ(heard, c.expected);
        EXPECT_EQ(event.subscriberCount(), 0u);
    }
}

TEST_F(EventTest, ThrowingSubscriberIsLoggedAndTheNextOneStillRuns) {
    Listener* owner = MakeListener("owner");
    event.Subscribe(owner, [](int) { throw std::runtime_error("subscriber failed"); });
    // Without an owner there is no component or object to name, so the log entry says "static
    // code" instead.
    event.Subscribe([](int) { throw std::runtime_error("static failed"); });
    event.Subscribe([&](int v) { heard.push_back("next" + std::to_string(v)); });
    LogCapture log;
    event.Raise(3);
    // Both throwing handlers come first, so this entry shows that each exception was caught
    // separately and the walk went on.
    EXPECT_EQ(heard, (Strings{"next3"}));
    EXPECT_TRUE(log.Contains(LogLevel::Error,
                             "engine::testing::Listener.event subscriber on owner : "
                             "subscriber failed"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "static code : static failed"));
    event.Clear();
}

TEST_F(EventTest, UnsubscribeByOwnerAndRemovedOwnerGetsNoSubscription) {
    Listener* l = MakeListener("l");
    event.Subscribe(l, &Listener::Hear);
    event.Subscribe(l, [&](int) { heard.push_back("lambda"); });
    // Removing by owner drops both of its subscriptions, the method and the lambda, without
    // needing their tokens.
    event.Unsubscribe(l);
    event.Raise(1);
    EXPECT_TRUE(heard.empty());
    DestroyImmediate(l);
    EXPECT_FALSE(event.Subscribe(l, [&](int) { heard.push_back("late"); }).IsValid());
    EXPECT_EQ(event.subscriberCount(), 0u);
}

TEST_F(EventTest, CallbackDoesNothingOnceItsOwnerIsGone) {
    Listener* l = MakeListener("l");
    int calls = 0;
    Callback<bool> owned(l, [&](bool) { ++calls; });
    Callback<bool> ownerless([&](bool) { ++calls; });
    // Calling a callback that holds no function is allowed and does nothing, so the count after
    // the three calls is 2.
    Callback<bool> empty;
    owned(true);
    ownerless(true);
    empty(true);
    EXPECT_EQ(calls, 2);
    DestroyImmediate(&l->sceneObject());
    // Converts to false once the owner is destroyed, so callers can test it first; calling it
    // anyway does nothing, and only the ownerless one brings the count to 3.
    EXPECT_FALSE(owned);
    owned(true);
    ownerless(true);
    EXPECT_EQ(calls, 3);
}

TEST_F(EventTest, EndOfTestCheckReportsSubscriptionsThatOutliveTheRun) {
    std::string report;
    // Collects the report in a string, as the failure is what this test expects; the failing
    // reporter is put back before the checks.
    TestWorld::SetFailureReporter([&](const std::string& m) { report = m; });
    static AppStatic<Event<>> perRun;
    // Declared outside the inner scope, so its subscriptions are still there when the inner world
    // ends.
    Event<> outlives;
    {
        TestWorld inner;
        perRun->Subscribe([] {});
        outlives.Subscribe([] {});
        // Three subscriptions are made but one is reported: the per-run event is reset with its
        // run, and this one goes with its owner. What remains is the ownerless lambda on the event
        // that outlives the run.
        outlives.Subscribe(MakeListener("gone"), [] {});
    }
    InstallFailingReporter();
    EXPECT_NE(report.find("1 event subscription(s)"), std::string::npos) << report;
    EXPECT_EQ(perRun->subscriberCount(), 0u);
    EXPECT_EQ(outlives.subscriberCount(), 0u);  // dropped after the report
}

}  // namespace
}  // namespace engine::testing
