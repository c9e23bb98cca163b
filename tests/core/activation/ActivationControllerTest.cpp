// Activation controllers on a stepped clock: delays, requests within a
// delay, cancelling on disable, delayed calls on inactive objects; and the
// hub's child counting.
#include "core/activation/ActivationControllerBase.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/base/Log.h"
#include "engine/scene/TestWorld.h"
#include "tests/core/activation/ActivationTestSupport.h"

// The first test looks this type up in the registry, and the other tests add it to scene objects
// as a component.
ENGINE_REGISTER_COMPONENT(core::testing::RecordingController,
                          UniActivation::ActivationControllerBase);

namespace core {
namespace {

using testing::RecordingController;
using UniActivation::ActivationControllerBase;
using UniActivation::ActivationControllerHub;

class ActivationControllerTest : public ::testing::Test {
protected:
    // A controller whose fields are set before it wakes.
    RecordingController* MakeController(const char* name, bool active, float activeDelay,
                                        float deactiveDelay) {
        RecordingController* c = nullptr;
        // The component is created and filled inside the load callback; setting the fields after
        // Load would be too late for the state that is requested on waking.
        world.Load([&] {
            c = engine::SceneObject::Create(name)->AddComponent<RecordingController>();
            c->active = active;
            c->activeDelay = activeDelay;
            c->deactiveDelay = deactiveDelay;
        });
        return c;
    }
    // A hub on its own object with `children` controllers on objects of their
    // own; children that end at once when told.
    ActivationControllerHub* MakeHub(const char* name, std::vector<RecordingController*>& children,
                                     int count, bool endAtOnce) {
        ActivationControllerHub* hub = nullptr;
        world.Load([&] {
            hub = engine::SceneObject::Create(name)->AddComponent<ActivationControllerHub>();
            hub->active = true;
            for (int i = 0; i < count; ++i) {
                auto* c = engine::SceneObject::Create("Child")->AddComponent<RecordingController>();
                c->active = true;
                c->endDeactivationAtOnce = endAtOnce;
                // The order of this list matters: a hub tells its children in turn, and a child
                // that ends at once can close the hub before the next one is told.
                hub->controllers.emplace_back(c);
                children.push_back(c);
            }
        });
        return hub;
    }
    static void Count(engine::Event<ActivationControllerBase*>& event, const engine::Object* owner,
                      int& counter) {
        // The lambda holds a reference to the caller's counter, so that counter has to outlive
        // each raise of the event.
        event.Subscribe(owner, [&counter](ActivationControllerBase*) { ++counter; });
    }

    engine::TestWorld world;
};

// Delayed changes are looked up by method name, as the IsInvoking checks below do too. Both
// methods must therefore be found through the derived types, not just on the base class.
TEST_F(ActivationControllerTest, DelayedCallsAreRegisteredMethodsOfEveryController) {
    for (const engine::TypeInfo* type : {&engine::TypeRegistry::Get<RecordingController>(),
                                         &engine::TypeRegistry::Get<ActivationControllerHub>()}) {
        EXPECT_NE(type->FindMethod("DoRuntimeActive"), nullptr) << type->name();
        EXPECT_NE(type->FindMethod("DoRuntimeDeactive"), nullptr) << type->name();
        EXPECT_EQ(type->executionOrder(), 0) << type->name();
    }
}

// Only the delay of the requested direction counts. On waits its 0.5 s activeDelay: nothing has
// changed at 0.4 s, and it has at 0.6 s. Off has the same activeDelay but a deactiveDelay of 0, so
// its change is done by the end of the load.
TEST_F(ActivationControllerTest, TheCreationStateIsCarriedOutWithTheDelayOfItsDirection) {
    RecordingController* on = MakeController("On", true, 0.5f, 0);
    RecordingController* off = MakeController("Off", false, 0.5f, 0);
    // The authored state is requested, not yet carried out.
    EXPECT_EQ(on->changes, 0);
    EXPECT_TRUE(on->IsInvoking("DoRuntimeActive"));
    // The request itself clears FirstActive, even while the change is still waiting for its delay.
    EXPECT_FALSE(on->FirstActive());
    // Off equals the initial value, yet the first request is carried out.
    EXPECT_EQ(off->changes, 1);
    world.StepSeconds(0.4);
    EXPECT_EQ(on->changes, 0);
    world.StepSeconds(0.2);
    EXPECT_EQ(on->changes, 1);
    EXPECT_TRUE(on->Active());
    // Carrying out the change does not finish it. The activation stays in progress until the
    // controller reports its end.
    EXPECT_TRUE(on->ActivationInProgress());
    on->NotifyRuntimeActivationEnd();
    EXPECT_FALSE(on->ActivationInProgress());
}

// A request is compared with the state already carried out, not with the pending one. In the first
// half the state is still inactive at 0.2 s, so SetActive(false) equals it and is dropped, and the
// activation goes through by 0.7 s. The second half mirrors this with a pending deactivation.
TEST_F(ActivationControllerTest, ARequestWithinTheDelayThatEqualsTheStateIsIgnored) {
    // Activation pending, deactivation requested: ends active.
    RecordingController* a = MakeController("A", false, 0.5f, 0);
    a->SetActive(true);
    world.StepSeconds(0.2);
    a->SetActive(false);
    EXPECT_TRUE(a->IsInvoking("DoRuntimeActive"));
    world.StepSeconds(0.5);
    EXPECT_TRUE(a->Active());

    // Deactivation pending, activation requested: ends inactive.
    RecordingController* b = MakeController("B", true, 0, 0.5f);
    b->SetActive(false);
    world.StepSeconds(0.2);
    b->SetActive(true);
    world.StepSeconds(0.5);
    EXPECT_FALSE(b->Active());
}

TEST_F(ActivationControllerTest, DisablingCancelsPendingChanges) {
    RecordingController* c = MakeController("C", false, 0.5f, 0);
    c->SetActive(true);
    c->SetEnabled(false);
    EXPECT_FALSE(c->IsInvoking());
    // One second is well past the 0.5 s delay, so a call that had survived the disabling would
    // have run by now.
    world.StepSeconds(1.0);
    EXPECT_FALSE(c->Active());
    // The request is lost: asking again is a new request.
    c->SetEnabled(true);
    c->SetActive(true);
    world.StepSeconds(0.6);
    EXPECT_TRUE(c->Active());
}

// With controlObject on, the scene object follows the state, so the undelayed deactivation
// switches it off. The delayed activation must then still run on an inactive object, because
// nothing else would switch it on again: off at 0.4 s, on at 0.6 s.
TEST_F(ActivationControllerTest, ADelayedActivationScheduledWhileInactiveBringsTheObjectBack) {
    RecordingController* c = MakeController("C", true, 0, 0);
    c->controlObject = true;
    c->SetActive(false);
    ASSERT_FALSE(c->sceneObject().activeSelf());
    c->activeDelay = 0.5f;
    c->SetActive(true);
    EXPECT_TRUE(c->IsInvoking("DoRuntimeActive"));
    world.StepSeconds(0.4);
    EXPECT_FALSE(c->sceneObject().activeSelf());
    world.StepSeconds(0.2);
    EXPECT_TRUE(c->Active());
    EXPECT_TRUE(c->sceneObject().activeSelf());
}

TEST_F(ActivationControllerTest, AFirstStateLeavesPendingCallsAndFirstActiveAlone) {
    RecordingController* c = nullptr;
    world.Load([&] {
        c = engine::SceneObject::Create("C")->AddComponent<RecordingController>();
        c->activeDelay = 0.5f;
    });
    c->SetActive(true);
    // The first state is applied at once, against the pending activation. The activation must
    // survive and win at 0.6 s.
    c->SetFirstActiveState(false);
    EXPECT_EQ(c->firstStates, 1);
    EXPECT_TRUE(c->IsInvoking("DoRuntimeActive"));
    world.StepSeconds(0.6);
    EXPECT_TRUE(c->Active());

    // Before any request, a first state leaves FirstActive set, so the next
    // request is carried out even though it equals the state.
    RecordingController* d = nullptr;
    world.Load([&] {
        d = engine::SceneObject::Create("D")->AddComponent<RecordingController>();
        // Switched off during the load, the object does not wake, so no creation request uses up
        // FirstActive before the test looks at it.
        d->sceneObject().SetActive(false);
    });
    d->SetFirstActiveState(true);
    EXPECT_TRUE(d->FirstActive());
    // Taken after the first state, so the check below counts only what SetActive adds.
    int changes = d->changes;
    d->SetActive(true);
    EXPECT_EQ(d->changes, changes + 1);
    EXPECT_FALSE(d->FirstActive());
}

// SetActive wakes the component in the middle of its own call, and waking normally requests the
// creation state. If both were carried out, changes and raised would each be 2.
TEST_F(ActivationControllerTest, AControllerWokenByItsOwnChangeAppliesItOnce) {
    RecordingController* c = nullptr;
    world.Load([&] {
        engine::SceneObject* o = engine::SceneObject::Create("C");
        o->SetActive(false);
        c = o->AddComponent<RecordingController>();
        c->controlObject = true;
    });
    int raised = 0;
    Count(c->onActiveChange, c, raised);
    c->SetActive(true);  // activates its own object, which wakes it
    EXPECT_TRUE(c->sceneObject().activeSelf());
    EXPECT_EQ(c->changes, 1);
    EXPECT_EQ(raised, 1);
}

TEST_F(ActivationControllerTest, AHubClosesWhenItsLastCountedChildEnds) {
    std::vector<RecordingController*> children;
    // These children do not end by themselves, so the test decides when each one reports and can
    // look at the count in between.
    ActivationControllerHub* hub = MakeHub("Hub", children, 2, false);
    EXPECT_EQ(children[0]->activationControllerHub(), hub);
    int ends = 0;
    Count(hub->onDeactivationEnd, hub, ends);

    // Both children are told and counted, giving 2. The reports take the count to 1 and then 0,
    // and only 0 switches the hub's object off and raises its end event.
    hub->SetActive(false);
    EXPECT_EQ(hub->ActivatedChildrenCount(), 2);
    EXPECT_FALSE(children[0]->Active());
    children[0]->NotifyRuntimeDeactivationEnd();
    children[0]->NotifyRuntimeDeactivationEnd();  // a repeated report counts once
    EXPECT_EQ(hub->ActivatedChildrenCount(), 1);
    EXPECT_TRUE(hub->sceneObject().activeSelf());
    children[1]->NotifyRuntimeDeactivationEnd();
    EXPECT_FALSE(hub->sceneObject().activeSelf());
    EXPECT_EQ(ends, 1);

    // Activation switches the object on at once and the children with it.
    hub->SetActive(true);
    EXPECT_TRUE(hub->sceneObject().activeSelf());
    EXPECT_TRUE(children[1]->Active());
    // An end reported while the hub is on does not close it.
    children[1]->NotifyRuntimeDeactivationEnd();
    // The count reaching zero is not enough by itself; the hub must also be in its inactive state
    // to close.
    EXPECT_TRUE(hub->sceneObject().activeSelf());
}

// The inner hub counts its first child, which ends during the call, so 1 falls back to 0 and the
// hub closes. Its second child ends the same way but must not raise a second end event. The outer
// hub goes through the same steps with the inner hub as its first child.
TEST_F(ActivationControllerTest, TheFirstChildThatEndsAtOnceClosesTheHubOnce) {
    std::vector<RecordingController*> children;
    ActivationControllerHub* inner = MakeHub("Inner", children, 2, true);
    RecordingController* slow = nullptr;
    ActivationControllerHub* outer = nullptr;
    world.Load([&] {
        outer = engine::SceneObject::Create("Outer")->AddComponent<ActivationControllerHub>();
        outer->active = true;
        slow = engine::SceneObject::Create("Slow")->AddComponent<RecordingController>();
        slow->active = true;
        // The inner hub has to come first: the outer count then goes from 1 to 0 before the slow
        // child is told.
        outer->controllers = {inner, slow};
    });
    int innerEnds = 0, outerEnds = 0;
    Count(inner->onDeactivationEnd, inner, innerEnds);
    Count(outer->onDeactivationEnd, outer, outerEnds);

    outer->SetActive(false);
    EXPECT_FALSE(inner->sceneObject().activeSelf());
    EXPECT_EQ(innerEnds, 1);
    // The inner hub closed after its first child and reported once, which
    // already closed the outer hub before the slow child was counted.
    EXPECT_FALSE(outer->sceneObject().activeSelf());
    EXPECT_EQ(outerEnds, 1);
    // The slow child is still told and counted after the close. It never reports an end here, so
    // the count stays at 1.
    EXPECT_EQ(outer->ActivatedChildrenCount(), 1);
    EXPECT_EQ(inner->ActivatedChildrenCount(), 0);
}

// A hub closes in answer to a child's end report. With no child there is no report, so the state
// turns inactive while the object stays on, also after three more steps.
TEST_F(ActivationControllerTest, AHubWithNoChildrenNeverCloses) {
    std::vector<RecordingController*> none;
    ActivationControllerHub* hub = MakeHub("Hub", none, 0, true);
    hub->SetActive(false);
    world.Step(3);
    EXPECT_FALSE(hub->Active());
    EXPECT_TRUE(hub->sceneObject().activeSelf());
}

TEST_F(ActivationControllerTest, AHubFirstStateSwitchesItsObjectAndChildrenInstantly) {
    std::vector<RecordingController*> children;
    ActivationControllerHub* hub = MakeHub("Hub", children, 2, false);
    // A delay on one child shows that a first state does not wait: the child must be inactive
    // below although the clock is never stepped.
    children[0]->deactiveDelay = 1;
    hub->SetFirstActiveState(false);
    EXPECT_FALSE(hub->sceneObject().activeSelf());
    EXPECT_FALSE(children[0]->Active());
    EXPECT_EQ(children[0]->firstStates, 1);
    // The children are counted here as well, but the hub's object goes off without waiting for
    // their reports, so the count stays at 2.
    EXPECT_EQ(hub->ActivatedChildrenCount(), 2);
    hub->SetFirstActiveState(true);
    EXPECT_TRUE(hub->sceneObject().activeSelf());
    EXPECT_TRUE(children[1]->Active());
}

TEST_F(ActivationControllerTest, HubsListingEachOtherAreCutOff) {
    std::vector<RecordingController*> none;
    ActivationControllerHub* a = MakeHub("A", none, 0, false);
    ActivationControllerHub* b = MakeHub("B", none, 0, false);
    a->controlGameObjectActivation = false;
    b->controlGameObjectActivation = false;
    // The lists are filled after both hubs have woken, so the first walk through the loop is the
    // call under test. They hold both kinds of loop: a hub that lists itself, and two that list
    // each other.
    a->controllers = {b, a};
    b->controllers = {a};
    engine::LogCapture log;
    a->SetFirstActiveState(false);
    // Reaching this line already shows that the recursion ended; the message shows that it was cut
    // off on purpose.
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "controllers form a loop"));
}

}  // namespace
}  // namespace core
