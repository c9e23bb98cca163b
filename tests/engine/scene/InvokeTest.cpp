// Delayed calls (when they fire, what cancels them, repeating without drift,
// their order) and SendMessage.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Log.h"
#include "engine/scene/Invoke.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/TestWorld.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"

namespace engine::testing {

// Tests delayed and repeating calls by name, and SendMessage, by logging each call with the frame
// it ran in. Probe components append to one shared list, which the tests compare whole, so an
// extra, missing or misplaced call fails. Most tests build a probe, schedule calls, step the world
// by a fixed number of frames and read the list. Since Awake and OnEnable are logged too, the list
// has to be cleared after a probe is created and before the part under test.
struct Fired {
    std::string what;
    int64_t frame;
    friend bool operator==(const Fired&, const Fired&) = default;
};

inline std::vector<Fired>& Calls() {
    static std::vector<Fired> calls;
    return calls;
}

class InvokeProbe : public Behaviour {
public:
    // Runs once: Update takes it out before calling it, so a test can schedule from inside exactly
    // one frame.
    std::function<void(InvokeProbe&)> onUpdate;
    std::function<void(InvokeProbe&)> onDisable;
    int total = 0;

    void Tick() { Note("Tick"); }
    void Tock() { Note("Tock"); }
    void Third() { Note("Third"); }
    void Reactivate() {
        // Logged before the activation, so the Awake and OnEnable it causes come after it in the
        // list.
        Note("Reactivate");
        sceneObject().SetActive(true);
    }
    void Throw() { throw std::runtime_error("thrown on purpose"); }
    void Add(int n) { total += n; }

    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void OnDisable() override {
        if (onDisable)
            onDisable(*this);
    }
    void Update() override {
        if (auto fn = std::exchange(onUpdate, nullptr))
            fn(*this);
    }

    template <class M>
    static void Methods(M& m) {
        // Calling the base first passes its names on; DerivedProbe declares no Methods of its own
        // and uses this one.
        Behaviour::Methods(m);
        m("Tick", &InvokeProbe::Tick);
        m("Tock", &InvokeProbe::Tock);
        m("Third", &InvokeProbe::Third);
        m("Reactivate", &InvokeProbe::Reactivate);
        m("Throw", &InvokeProbe::Throw);
        m("Add", &InvokeProbe::Add);
    }

private:
    void Note(const char* what) { Calls().push_back({what, Time::frameCount()}); }
};

// Inherits its base's methods.
class DerivedProbe : public InvokeProbe {};

// Has none of them.
class SilentProbe : public Behaviour {};

ENGINE_REGISTER_COMPONENT(engine::testing::InvokeProbe, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(engine::testing::DerivedProbe, engine::testing::InvokeProbe);
ENGINE_REGISTER_COMPONENT(engine::testing::SilentProbe, engine::Behaviour);

namespace {

using Names = std::vector<std::string>;

Names CalledNames() {
    Names out;
    for (const Fired& f : Calls())
        out.push_back(f.what);
    return out;
}

class InvokeTest : public ::testing::Test {
protected:
    void SetUp() override { Calls().clear(); }
    // A fresh run with one live probe on an active root object.
    static InvokeProbe* FreshProbe() {
        // Starting a new run lets each table case begin at frame 0 with no objects or pending
        // calls from the case before.
        TestWorld::NewApplicationRun();
        Calls().clear();
        auto* p = SceneObject::Create("Probe")->AddComponent<InvokeProbe>();
        // Drops the Awake and OnEnable entries that creating the probe has just logged.
        Calls().clear();
        return p;
    }
    TestWorld world;
};

TEST_F(InvokeTest, FiresInTheFirstFrameWhoseTimeReachesTheDueTimeNeverTheCurrentOne) {
    struct Case {
        const char* name;
        double delay;
        bool fromUpdate;  // scheduled inside frame 3, else between frames 2 and 3
        int framesLater;
    };
    // Frames last 1/60 s, so 0.05 s is exactly 3 frames, while 0.051 s is 3.06 and waits for the
    // 4th. Zero and negative delays still wait for the next frame.
    const Case cases[] = {
        {"zero", 0, false, 1},
        {"negative", -1, false, 1},
        {"zero from Update", 0, true, 1},
        {"one frame", 1.0 / 60.0, false, 1},
        {"three frames", 0.05, false, 3},
        {"just over three frames", 0.051, false, 4},
        {"three frames from Update", 0.05, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InvokeProbe* p = FreshProbe();
        world.Step(2);
        int64_t scheduledIn = 2;
        if (c.fromUpdate) {
            p->onUpdate = [&](InvokeProbe& self) { self.Invoke("Tick", c.delay); };
            world.Step();
            scheduledIn = 3;
        } else {
            p->Invoke("Tick", c.delay);
        }
        EXPECT_TRUE(p->IsInvoking("Tick"));
        // Steps well past the longest case, so a call that fired twice would show as a second
        // entry.
        world.Step(8);
        EXPECT_EQ(Calls(), (std::vector<Fired>{{"Tick", scheduledIn + c.framesLater}}));
        EXPECT_FALSE(p->IsInvoking());
    }
}

TEST_F(InvokeTest, FiresWhateverTheActivityEvenBeforeAwake) {
    // An object made inactive: its component never woke.
    SceneObject* o = SceneObject::Create("Sleeper");
    // Switched off before the probe is added, so the probe's Awake has not run when the call is
    // scheduled.
    o->SetActive(false);
    auto* p = o->AddComponent<InvokeProbe>();
    p->Invoke("Reactivate", 0.1);
    // A disabled component on an active object.
    auto* disabled = SceneObject::Create("Disabled")->AddComponent<InvokeProbe>();
    disabled->SetEnabled(false);
    Calls().clear();
    disabled->Invoke("Tick", 0.05);

    world.StepSeconds(0.2);
    EXPECT_TRUE(o->activeInHierarchy());
    // Tick is due at 0.05 s on a disabled component, Reactivate at 0.1 s on one that never woke.
    // Awake and OnEnable follow because the reactivation runs them.
    EXPECT_EQ(CalledNames(), (Names{"Tick", "Reactivate", "Awake", "OnEnable"}));
}

TEST_F(InvokeTest, RemovedComponentNeverFires) {
    struct Case {
        const char* name;
        std::function<void(InvokeProbe&)> remove;
    };
    const Case cases[] = {
        {"DestroyImmediate component", [](InvokeProbe& p) { DestroyImmediate(&p); }},
        {"Destroy component", [](InvokeProbe& p) { Destroy(&p); }},
        {"Destroy object", [](InvokeProbe& p) { Destroy(&p.sceneObject()); }},
        {"DestroyImmediate parent",
         [](InvokeProbe& p) {
             SceneObject* parent = SceneObject::Create("Parent");
             // The probe's object becomes a child, so destroying the parent must remove its
             // pending calls as well.
             p.transform().SetParent(&parent->transform());
             DestroyImmediate(parent);
         }},
        {"new application run", [](InvokeProbe&) { TestWorld::NewApplicationRun(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InvokeProbe* p = FreshProbe();
        p->Invoke("Tick", 0.1);
        p->InvokeRepeating("Tock", 0.1, 0.01);
        c.remove(*p);
        // Twenty frames are a third of a second, well past the 0.1 s at which both calls were due.
        world.Step(20);
        EXPECT_TRUE(Calls().empty());
        // An empty log could also mean calls that are kept but skipped; the count shows that they
        // are gone from the queue.
        EXPECT_EQ(detail::PendingInvokeCount(), 0u);
    }
}

TEST_F(InvokeTest, CancelInvokeFromOnDisableDropsPendingCalls) {
    struct Case {
        const char* name;
        std::function<void(InvokeProbe&, bool)> switchTo;
    };
    const Case cases[] = {
        {"disable component", [](InvokeProbe& p, bool on) { p.SetEnabled(on); }},
        {"deactivate object", [](InvokeProbe& p, bool on) { p.sceneObject().SetActive(on); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InvokeProbe* p = FreshProbe();
        // Disabling alone keeps pending calls, so it is this explicit cancel that drops them.
        p->onDisable = [](InvokeProbe& self) { self.CancelInvoke(); };
        p->Invoke("Tick", 0.05);
        p->InvokeRepeating("Tock", 0, 0.02);
        world.Step();
        // After one frame, about 0.017 s, only the repeating call with zero delay is due.
        EXPECT_EQ(CalledNames(), (Names{"Tock"}));
        Calls().clear();
        c.switchTo(*p, false);
        EXPECT_FALSE(p->IsInvoking());
        c.switchTo(*p, true);
        world.Step(10);
        // Ten more frames pass both due times, so the lone OnEnable shows that enabling again does
        // not bring the calls back.
        EXPECT_EQ(CalledNames(), (Names{"OnEnable"}));
    }
}

TEST_F(InvokeTest, CancelInvokeByNameKeepsTheOthers) {
    InvokeProbe* p = FreshProbe();
    p->Invoke("Tick", 0.05);
    p->Invoke("Tick", 0.1);
    p->Invoke("Tock", 0.05);
    // Removes both pending Tick calls, not just the first one found.
    p->CancelInvoke("Tick");
    EXPECT_FALSE(p->IsInvoking("Tick"));
    EXPECT_TRUE(p->IsInvoking("Tock"));
    world.StepSeconds(0.2);
    EXPECT_EQ(CalledNames(), (Names{"Tock"}));
}

TEST_F(InvokeTest, RepeatingFiresAtMostOnceAFrameAndDoesNotDrift) {
    struct Case {
        const char* name;
        double delay;
        double interval;
    };
    const Case cases[] = {
        {"interval below the frame delta", 0, 0.01},
        {"interval between one and two frames", 0.025, 0.025},
        {"interval of two frames", 0, 2.0 / 60.0},
    };
    const int frames = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InvokeProbe* p = FreshProbe();
        p->InvokeRepeating("Tick", c.delay, c.interval);  // at time 0
        world.Step(frames);
        // Due k at delay + k x interval; one firing a frame at most, in the
        // first frame whose time reaches the due time.
        std::vector<Fired> expected;
        int64_t lastFrame = 0;
        for (int k = 0;; ++k) {
            // Each due time is counted from the start and not from the last firing, so rounding up
            // to a frame does not add up. At 0.025 s the due times are 1.5, 3, 4.5 and 6 frames,
            // which gives frames 2, 3, 5 and 6.
            double due = c.delay + k * c.interval;
            // Taking at least lastFrame + 1 allows one firing a frame: at 0.01 s several calls
            // fall due together and the late ones move to later frames. The small subtraction
            // keeps a due time that falls on a frame from being rounded up to the next by
            // floating-point error.
            auto frame = std::max<int64_t>(lastFrame + 1,
                                           static_cast<int64_t>(std::ceil(due * 60.0 - 1e-6)));
            frame = std::max<int64_t>(frame, 1);
            if (frame > frames)
                break;
            expected.push_back({"Tick", frame});
            lastFrame = frame;
        }
        EXPECT_EQ(Calls(), expected);
    }
}

TEST_F(InvokeTest, DueCallsRunByDueTimeThenSchedulingOrder) {
    // One long frame makes all three calls due in the same step, so only their order is tested.
    world.SetFrameDelta(0.1);
    InvokeProbe* p = FreshProbe();
    auto* other = SceneObject::Create("Other")->AddComponent<InvokeProbe>();
    Calls().clear();
    p->Invoke("Tock", 0.05);
    p->Invoke("Tick", 0.02);
    other->Invoke("Third", 0.02);
    world.Step();
    // Tick and Third share a due time and run in the order they were scheduled, even across
    // objects. Tock was scheduled first but is due later, so it runs last.
    EXPECT_EQ(Calls(), (std::vector<Fired>{{"Tick", 1}, {"Third", 1}, {"Tock", 1}}));
}

TEST_F(InvokeTest, TimeScaleZeroHoldsCalls) {
    InvokeProbe* p = FreshProbe();
    Time::SetTimeScale(0);
    p->Invoke("Tick", 0.05);
    // Half a second of frames passes, but scaled time stands still and the call does not come due.
    world.Step(30);
    EXPECT_TRUE(Calls().empty());
    Time::SetTimeScale(1);
    // The full 0.05 s is still left, which takes three frames at normal speed.
    world.Step(3);
    EXPECT_EQ(CalledNames(), (Names{"Tick"}));
}

TEST_F(InvokeTest, UnknownMethodWarnsWhenScheduledAndThrowingCallIsContained) {
    InvokeProbe* p = FreshProbe();
    LogCapture log;
    p->Invoke("Missing", 0);
    // The name is looked up when the call is scheduled, so the warning comes before any step and
    // nothing is queued.
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"Missing\""));
    EXPECT_FALSE(p->IsInvoking());

    p->Invoke("Throw", 0);
    // Due together with Throw and scheduled after it, so it shows that the exception does not stop
    // the remaining calls of the frame.
    p->Invoke("Tick", 0);
    world.Step();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "thrown on purpose"));
    EXPECT_EQ(CalledNames(), (Names{"Tick"}));
}

TEST_F(InvokeTest, SendMessageReachesEveryComponentThatHasTheMethod) {
    SceneObject* o = SceneObject::Create("Target");
    auto* base = o->AddComponent<InvokeProbe>();
    o->AddComponent<SilentProbe>();
    auto* derived = o->AddComponent<DerivedProbe>();
    // Messages reach disabled components too, so the derived probe is still expected to answer.
    derived->SetEnabled(false);
    Calls().clear();

    SendMessage(*o, "Tick");
    // One entry from the base probe and one from the derived one; the component without the method
    // is passed over without an entry.
    EXPECT_EQ(CalledNames(), (Names{"Tick", "Tick"}));
    SendMessage(*o, "Add", 5);
    EXPECT_EQ(base->total, 5);
    EXPECT_EQ(derived->total, 5);

    LogCapture log;
    // The warning is for a message that no component on the object can take.
    SendMessage(*o, "Missing");
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "SendMessage Missing has no receiver"));
}

}  // namespace
}  // namespace engine::testing
