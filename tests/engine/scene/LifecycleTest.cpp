// Going live, Start, passes, destroy and the exception guard, as call-order
// tables over the shared journal.
#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/base/Log.h"
#include "engine/time/Time.h"

namespace engine::testing {

// Builds small scenes of recorder components, drives them through TestWorld and compares the
// journal with expected lists of label.hook entries. All recorders write to one static journal,
// which SetUp empties before a test and which tests clear again to drop set-up entries. Callbacks
// placed in a recorder's on member change the scene from inside a hook. The registrations tie an
// execution order to a recorder type, and lower orders wake and update earlier.
ENGINE_REGISTER_COMPONENT(engine::testing::RecorderBase, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(engine::testing::Recorder<0>, engine::testing::RecorderBase, 0);
ENGINE_REGISTER_COMPONENT(engine::testing::Recorder<-1000>, engine::testing::RecorderBase, -1000);
ENGINE_REGISTER_COMPONENT(engine::testing::Recorder<-2000>, engine::testing::RecorderBase, -2000);
ENGINE_REGISTER_COMPONENT(engine::testing::Recorder<-3000>, engine::testing::RecorderBase, -3000);
ENGINE_REGISTER_COMPONENT(engine::testing::QuietRecorder<0>, engine::testing::RecorderBase, 0);
ENGINE_REGISTER_COMPONENT(engine::testing::QuietRecorder<-1000>, engine::testing::RecorderBase,
                          -1000);
ENGINE_REGISTER_COMPONENT(engine::testing::QuietRecorder<-2000>, engine::testing::RecorderBase,
                          -2000);
ENGINE_REGISTER_COMPONENT(engine::testing::QuietRecorder<-3000>, engine::testing::RecorderBase,
                          -3000);

namespace {

using Strings = std::vector<std::string>;

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override { Journal().clear(); }
    TestWorld world;
};

// Builds parent "P" (inactive) holding four quiet recorders with orders 0,
// -1000, -3000, -2000, two on P and two on its child.
SceneObject* BuildMixedOrders() {
    SceneObject* p = SceneObject::Create("P");
    // AddRecorder assigns the label after AddComponent returns. Keeping P inactive holds back
    // Awake until a caller activates it, so nothing is recorded under an empty label.
    p->SetActive(false);
    SceneObject* c = SceneObject::Create("C", &p->transform());
    AddRecorder<QuietRecorder<0>>(*p, "o0");
    AddRecorder<QuietRecorder<-1000>>(*p, "o-1000");
    // Neither the order of adding nor the tree gives the wake order: the child holds -3000 and
    // -2000, the parent 0 and -1000. The table below is met only if the whole subtree is sorted by
    // execution order.
    AddRecorder<QuietRecorder<-3000>>(*c, "o-3000");
    AddRecorder<QuietRecorder<-2000>>(*c, "o-2000");
    return p;
}

const Strings kMixedOrderWake = {
    "o-3000.Awake", "o-3000.OnEnable", "o-2000.Awake", "o-2000.OnEnable",
    "o-1000.Awake", "o-1000.OnEnable", "o0.Awake",     "o0.OnEnable",
};

TEST_F(LifecycleTest, LoadWakesEachComponentThenEnablesItAllBeforeAnyStart) {
    // The recorders wake after the callback has built everything: b-2000, added last, comes first
    // in the journal with its label set.
    world.Load([] {
        SceneObject* a = SceneObject::Create("A");
        AddRecorder<QuietRecorder<0>>(*a, "a0");
        AddRecorder<QuietRecorder<-1000>>(*a, "a-1000");
        SceneObject* b = SceneObject::Create("B", &a->transform());
        // Disabled before it wakes, b0 still gets Awake, but no OnEnable and no Start in the next
        // Step.
        AddRecorder<QuietRecorder<0>>(*b, "b0", /*enabled=*/false);
        AddRecorder<QuietRecorder<-2000>>(*b, "b-2000");
    });
    EXPECT_EQ(Journal(), (Strings{"b-2000.Awake", "b-2000.OnEnable", "a-1000.Awake",
                                  "a-1000.OnEnable", "a0.Awake", "a0.OnEnable", "b0.Awake"}));
    Journal().clear();
    world.Step();
    EXPECT_EQ(Journal(), (Strings{"b-2000.Start", "a-1000.Start", "a0.Start"}));
}

// Three ways of going live have to give the same table, across parent and child alike. The cases
// share the fixture's world, but only FromStart uses the parameter, because it has to run a frame.
TEST_F(LifecycleTest, ActivationOrderFollowsExecutionOrderInEveryOperation) {
    struct Case {
        const char* name;
        std::function<void(TestWorld&)> run;
    };
    const Case cases[] = {
        {"SetActive", [](TestWorld&) { BuildMixedOrders()->SetActive(true); }},
        {"Instantiate",
         [](TestWorld&) {
             // An active original under an inactive holder: the copy, made
             // at the root, goes live inside Instantiate.
             SceneObject* holder = SceneObject::Create("Holder");
             holder->SetActive(false);
             SceneObject* original = BuildMixedOrders();
             original->transform().SetParent(&holder->transform());
             original->SetActive(true);
             // Only the copy's entries count from here. They must bear the original labels, so the
             // copy has to carry label, which RecorderBase lists in Fields.
             Journal().clear();
             Instantiate(*original);
         }},
        {"FromStart",
         [](TestWorld& w) {
             SceneObject* holder = SceneObject::Create("H");
             auto* starter = holder->AddComponent<QuietRecorder<0>>();
             SceneObject* p = BuildMixedOrders();
             Ref<SceneObject> target = p;
             starter->on = [target](RecorderBase&, const std::string& hook) {
                 if (hook == "Start")
                     target->SetActive(true);
             };
             Journal().clear();
             w.Step();
             // The starter was added without a label, so its entries look like ".Start". Dropping
             // those that begin with a dot leaves the entries of the mixed recorders.
             std::erase_if(Journal(), [](const std::string& e) { return e.rfind(".", 0) == 0; });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld::NewApplicationRun();
        Journal().clear();
        c.run(world);
        EXPECT_EQ(Filter(Journal(), {"Awake", "OnEnable"}), kMixedOrderWake);
    }
}

TEST_F(LifecycleTest, ObjectDeactivatedInAwakeWakesNothingElseUntilActiveAgain) {
    Ref<SceneObject> p;
    world.Load([&] {
        p = SceneObject::Create("P");
        auto* first = AddRecorder<QuietRecorder<-1000>>(*p, "first");
        // first (-1000) wakes after child (-2000) and before second (0). Turning P off here cuts
        // the wake short: first gets no OnEnable, second gets no Awake, and the already enabled
        // child is disabled at once.
        first->on = [](RecorderBase& self, const std::string& hook) {
            if (hook == "Awake")
                self.sceneObject().SetActive(false);
        };
        AddRecorder<QuietRecorder<0>>(*p, "second");
        SceneObject* child = SceneObject::Create("C", &p->transform());
        AddRecorder<QuietRecorder<-2000>>(*child, "child");
    });
    // The child's order is lower, so it woke before the deactivation.
    EXPECT_EQ(Journal(),
              (Strings{"child.Awake", "child.OnEnable", "first.Awake", "child.OnDisable"}));
    Journal().clear();
    p->GetComponent<QuietRecorder<-1000>>()->on = nullptr;
    p->SetActive(true);
    // Awake is not repeated: child and first, already awake, get just OnEnable, while second now
    // gets both calls. The order is again -2000, -1000, 0.
    EXPECT_EQ(Journal(),
              (Strings{"child.OnEnable", "first.OnEnable", "second.Awake", "second.OnEnable"}));
}

TEST_F(LifecycleTest, DeactivationDisablesInReverseExecutionOrder) {
    SceneObject* p = BuildMixedOrders();
    p->SetActive(true);
    Journal().clear();
    p->SetActive(false);
    // The exact reverse of kMixedOrderWake, across both objects, so the component that was enabled
    // first is disabled last.
    EXPECT_EQ(Journal(), (Strings{"o0.OnDisable", "o-1000.OnDisable", "o-2000.OnDisable",
                                  "o-3000.OnDisable"}));
}

TEST_F(LifecycleTest, StartComesBeforeTheFirstFixedUpdateAndUpdate) {
    world.Load([] { AddRecorder<Recorder<0>>(*SceneObject::Create("A"), "a"); });
    Journal().clear();
    world.Step();
    ASSERT_GE(Journal().size(), 2u);
    EXPECT_EQ(Journal()[0], "a.Start");
    EXPECT_EQ(Journal().back(), "a.LateUpdate");
}

TEST_F(LifecycleTest, ComponentsMadeLiveInsideStartStartInTheSamePhase) {
    world.Load([] {
        auto* a = AddRecorder<QuietRecorder<0>>(*SceneObject::Create("A"), "a");
        a->on = [](RecorderBase&, const std::string& hook) {
            // The callback also runs for Awake and OnEnable, which come before Start; without this
            // test B would be built more than once.
            if (hook != "Start")
                return;
            SceneObject* b = SceneObject::Create("B");
            b->SetActive(false);
            AddRecorder<QuietRecorder<0>>(*b, "b");
            // Wakes b inside this call, so its Awake and OnEnable follow a.Start, which Note
            // records before it runs the callback. b.Start then comes within the same Step.
            b->SetActive(true);
        };
    });
    Journal().clear();
    world.Step();
    EXPECT_EQ(Journal(), (Strings{"a.Start", "b.Awake", "b.OnEnable", "b.Start"}));
}

// The recorder is enabled by Load but disabled before its first frame. The Start it is owed is
// held over, not dropped: two frames pass without it, and the first Step after enabling delivers
// it once.
TEST_F(LifecycleTest, DisabledBeforeItsStartPointStartsWhenNextEnabled) {
    Ref<QuietRecorder<0>> a;
    world.Load([&] { a = AddRecorder<QuietRecorder<0>>(*SceneObject::Create("A"), "a"); });
    a->SetEnabled(false);
    world.Step(2);
    EXPECT_EQ(Filter(Journal(), {"Start"}), Strings{});
    a->SetEnabled(true);
    world.Step();
    EXPECT_EQ(Filter(Journal(), {"Start"}), Strings{"a.Start"});
}

TEST_F(LifecycleTest, DeferredDestroyLetsThePassFinishAndRemovesAtTheEndOfTheFrame) {
    Ref<SceneObject> victim;
    Ref<Recorder<0>> victimComponent;
    bool refDuringFrame = false;
    world.Load([&] {
        auto* killer = AddRecorder<Recorder<-1000>>(*SceneObject::Create("K"), "k");
        victim = SceneObject::Create("V");
        victimComponent = AddRecorder<Recorder<0>>(*victim, "v");
        killer->on = [&](RecorderBase&, const std::string& hook) {
            // The first Step is frame 1, so this fires in the second. k has the lower order, so
            // Destroy is called before v's turn in the same pass, and v must still get its Update.
            if (hook == "Update" && Time::frameCount() == 2)
                Destroy(victim.Get());
            // LateUpdate follows the Update pass, so a Ref that is still true here shows that the
            // object outlasts the pass in which Destroy was called.
            if (hook == "LateUpdate" && Time::frameCount() == 2)
                refDuringFrame = bool(victim);
        };
    });
    world.Step();
    Journal().clear();
    world.Step();
    EXPECT_TRUE(refDuringFrame);
    EXPECT_FALSE(victim);
    EXPECT_FALSE(victimComponent);
    EXPECT_EQ(Filter(Journal(), {"Update", "OnDisable", "OnDestroy"}),
              (Strings{"k.Update", "v.Update", "v.OnDisable", "v.OnDestroy"}));
}

TEST_F(LifecycleTest, DelayedDestroyHoldsAtTimeScaleZero) {
    Ref<SceneObject> victim;
    world.Load([&] { victim = SceneObject::Create("V"); });
    Destroy(victim.Get(), 0.1);
    Time::SetTimeScale(0);
    world.Step(30);
    EXPECT_TRUE(victim);
    Time::SetTimeScale(1);
    // The delay counts scaled time, so the 30 frames at scale 0 added nothing. At 60 frames a
    // second five frames make about 0.083 s, short of 0.1, and the two below bring it to about
    // 0.117 s.
    world.Step(5);
    EXPECT_TRUE(victim);
    world.Step(2);
    EXPECT_FALSE(victim);
}

TEST_F(LifecycleTest, DestroyImmediateInsideAPass) {
    struct Case {
        const char* name;
        // Which component the killer removes: "later" or "self".
        std::string target;
        Strings expectedUpdates;
    };
    const Case cases[] = {
        {"a later component gets no Update", "later", {"k.Update"}},
        {"the running component finishes its call", "self", {"k.Update", "v.Update"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld::NewApplicationRun();
        Journal().clear();
        Ref<SceneObject> victim;
        bool finished = false;
        world.Load([&] {
            auto* killer = AddRecorder<Recorder<-1000>>(*SceneObject::Create("K"), "k");
            victim = SceneObject::Create("V");
            AddRecorder<Recorder<0>>(*victim, "v");
            killer->on = [&](RecorderBase& self, const std::string& hook) {
                if (hook != "Update")
                    return;
                if (c.target == "later") {
                    // The killer's order is -1000, so V is gone before the Update pass reaches v.
                    DestroyImmediate(victim.Get());
                } else {
                    DestroyImmediate(&self.sceneObject());
                    // The component is dead while its Update is still on the stack, so its memory
                    // must stay readable: IsAlive is false, yet label still holds "k". The lambda
                    // itself runs from the copy that Note takes before calling it.
                    finished = !self.IsAlive() && self.label == "k";
                }
            };
        });
        world.Step();
        EXPECT_EQ(Filter(Journal(), {"Update"}), c.expectedUpdates);
        EXPECT_EQ(bool(victim), c.target == "self");
        if (c.target == "self") {
            EXPECT_TRUE(finished);
        }
    }
}

TEST_F(LifecycleTest, DestroyImmediateInsideOnEnable) {
    Ref<SceneObject> o;
    world.Load([&] {
        o = SceneObject::Create("O");
        auto* a = AddRecorder<QuietRecorder<-1000>>(*o, "a");
        AddRecorder<QuietRecorder<0>>(*o, "b");
        // a comes before b, so O is destroyed before b wakes. a gets OnDisable and OnDestroy
        // inside the call; b, which was never awake, gets no hook at all, not even OnDestroy.
        a->on = [](RecorderBase& self, const std::string& hook) {
            if (hook == "OnEnable")
                DestroyImmediate(&self.sceneObject());
        };
    });
    EXPECT_FALSE(o);
    EXPECT_EQ(Journal(), (Strings{"a.Awake", "a.OnEnable", "a.OnDisable", "a.OnDestroy"}));
    world.Step();
    EXPECT_EQ(Filter(Journal(), {"Start"}), Strings{});
}

TEST_F(LifecycleTest, AThrowingUpdateIsLoggedAndThePassGoesOn) {
    world.Load([] {
        auto* a = AddRecorder<Recorder<-1000>>(*SceneObject::Create("Root"), "a");
        a->on = [](RecorderBase&, const std::string& hook) {
            if (hook == "Update")
                throw std::runtime_error("boom");
        };
        // b sits under another root object and has the higher order, so its Update shows that the
        // pass went on beyond the component that threw.
        SceneObject* child = SceneObject::Create("Child", &SceneObject::Create("Car")->transform());
        AddRecorder<Recorder<0>>(*child, "b");
    });
    LogCapture log;
    world.Step();
    EXPECT_EQ(Filter(Journal(), {"Update"}), (Strings{"a.Update", "b.Update"}));
    // One frame with one throw gives one error, which must name both the registered type and the
    // object.
    ASSERT_EQ(log.Count(LogLevel::Error, "boom"), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "engine::testing::Recorder<-1000>"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Root"));
}

}  // namespace
}  // namespace engine::testing
