// The prop contact chain: which contacts react, the push, lift, ignore and
// drags of ApplyContact, a start asleep, and the kinematic velocity probe.
#include <gtest/gtest.h>

#include <memory>

#include "driving/level/PhysicalProp.h"
#include "tests/driving/DrivingTestSupport.h"

namespace driving {
namespace {

using engine::SceneObject;
using engine::Vector3;
using testing::Layers;

// Feeds hand-made contacts to a prop's handler and reads the effect on its rigidbody. BuildProp
// wires the chain: the handler passes a contact to the reaction, which filters it by layer and by
// the first-contact flag, then applies the settings to the body behind PhysicalProp. Drags and the
// collision ignore can be read as soon as Contact returns, while velocities are read after a
// physics step. The tests for sleeping and for the velocity probe build smaller scenes of their
// own.
class PhysicalPropTest : public testing::DrivingTest {
protected:
    PhysicalPropTest() : settings(std::make_unique<PhysicalPropContactSettings>()) {
        settings->drag = 0;  // so the velocities after one step are the changes
        settings->angularDrag = 0.5f;
    }

    // Gravity is off for both bodies, so a change in the crate's velocity comes from the reaction
    // alone. With measured set, the car also carries a RigidbodyVelocity, from which the reaction
    // can take the speed of a kinematic hitter.
    void BuildProp(bool hitterKinematic, bool measured) {
        BuildScene([&] {
            SceneObject* p = SceneObject::Create("Crate");
            p->SetLayer(Layers::Prop);
            p->transform().SetPosition({0, 5, 0});
            propCollider = p->AddComponent<engine::BoxCollider>();
            prop = p->AddComponent<engine::Rigidbody>();
            prop->SetUseGravity(false);
            auto* body = p->AddComponent<PhysicalProp_Body>();
            body->rigidbodyComponent = prop;
            handler = p->AddComponent<PhysicalProp_ContactHandler>();
            auto* chain = p->AddComponent<PhysicalProp>();
            chain->body = body;
            chain->contactHandler = handler;
            react = p->AddComponent<PhysicalProp_OnContact_ApplyContact>();
            react->physicalProp = chain;
            // The mask holds one bit, that of the vehicle layer, so a hitter on another layer is
            // passed over.
            react->layer = engine::LayerMask{1 << Layers::Vehicle};
            // The reaction gets only a plain address. The fixture owns the settings and must keep
            // them while the prop can still hear contacts, though a test may change their values
            // between scenes.
            react->settings = settings.get();

            SceneObject* h = SceneObject::Create("Car");
            h->SetLayer(Layers::Vehicle);
            // Ten units behind the crate, so the contacts under test are the ones passed in by
            // hand and not a real collision.
            h->transform().SetPosition({0, 5, -10});
            hitterCollider = h->AddComponent<engine::BoxCollider>();
            hitter = h->AddComponent<engine::Rigidbody>();
            hitter->SetUseGravity(false);
            hitter->SetIsKinematic(hitterKinematic);
            if (measured)
                h->AddComponent<RigidbodyVelocity>()->rigidbodyComponent = hitter;
        });
    }
    // A contact of the hitter at the prop's centre (or without points).
    engine::Collision Contact(bool withPoints = true) const {
        engine::Collision c;
        c.collider = hitterCollider;
        c.rigidbody = hitter;
        c.sceneObject = &hitterCollider->sceneObject();
        // The point lies at the centre of mass, so the push has no lever arm and must not turn the
        // crate. Without a point the collision still names the hitter, which is the case where
        // only the lift is applied.
        if (withPoints)
            c.contacts.push_back(
                {prop->worldCenterOfMass(), {0, 0, -1}, 0, propCollider, hitterCollider});
        return c;
    }

    std::unique_ptr<PhysicalPropContactSettings> settings;
    engine::Rigidbody* prop = nullptr;
    engine::Rigidbody* hitter = nullptr;
    engine::BoxCollider* propCollider = nullptr;
    engine::BoxCollider* hitterCollider = nullptr;
    PhysicalProp_ContactHandler* handler = nullptr;
    PhysicalProp_OnContact_ApplyContact* react = nullptr;
};

TEST_F(PhysicalPropTest, AReactedContactPushesLiftsIgnoresAndSetsTheDrags) {
    struct Case {
        const char* name;
        bool kinematic;
        bool measured;
        float multiplier;
        bool points;
        Vector3 expected;  // the prop's velocity after the step
        bool ignored;
    };
    // The push is the hitter's velocity times the multiplier: 10 * 0.5 gives 5 along z. The lift
    // of 1 along y comes in each case, even with multiplier 0 or no contact points. A kinematic
    // hitter pushes only through its probe, here 7, and without points the pair is not ignored
    // either.
    const Case cases[] = {
        {"a dynamic hitter", false, false, 1, true, {0, 1, 10}, true},
        {"half the push", false, false, 0.5f, true, {0, 1, 5}, true},
        {"a kinematic hitter without a probe", true, false, 1, true, {0, 1, 0}, true},
        {"a kinematic hitter with a probe", true, true, 1, true, {0, 1, 7}, true},
        {"multiplier 0", false, false, 0, true, {0, 1, 0}, true},
        {"no contact points", false, false, 1, false, {0, 1, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new run for each case, so that an ignored pair or a velocity left by the case before
        // cannot pass for a result of this one.
        engine::TestWorld::NewApplicationRun();
        settings->contactVelocityMultiplier = c.multiplier;
        BuildProp(c.kinematic, c.measured);
        if (c.measured)
            hitter->sceneObject().GetComponent<RigidbodyVelocity>()->SetVelocity({0, 0, 7});
        else if (!c.kinematic)
            hitter->SetVelocity({0, 0, 10});
        handler->Contact(Contact(c.points), true);
        // Read before the step on purpose: the ignore has to hold by the time physics next looks
        // at the pair, or the two bodies would also collide in the ordinary way.
        EXPECT_EQ(engine::Physics::GetIgnoreCollision(propCollider, hitterCollider), c.ignored);
        EXPECT_FLOAT_EQ(prop->drag(), 0);
        EXPECT_FLOAT_EQ(prop->angularDrag(), 0.5f);
        world.Step();
        EXPECT_TRUE(testing::Near(prop->velocity().y, c.expected.y, 1e-3f));
        EXPECT_TRUE(testing::Near(prop->velocity().z, c.expected.z, 1e-3f));
        EXPECT_NEAR(prop->angularVelocity().magnitude(), 0, 1e-4f) << "pushed at its centre";
        // Together with the step above this is more than the 0.1 s of the ignore, so the pair must
        // be able to collide again, including in the case that never ignored it.
        StepSeconds(0.12);
        EXPECT_FALSE(engine::Physics::GetIgnoreCollision(propCollider, hitterCollider))
            << "the ignore lasts 0.1 s";
    }
}

TEST_F(PhysicalPropTest, ContactsOutsideTheLayersOrPastTheFirstOnlyDoNothing) {
    BuildProp(false, false);
    hitter->SetVelocity({0, 0, 10});
    // The layer is looked up when the contact arrives, so moving the car to another layer is
    // enough to have its contact dropped. It goes back to the vehicle layer below, so that the
    // next contact can fail only on the first-contact flag.
    hitter->sceneObject().SetLayer(Layers::Ground);
    handler->Contact(Contact(), true);
    hitter->sceneObject().SetLayer(Layers::Vehicle);
    react->onlyFirstContact = true;
    handler->Contact(Contact(), false);
    world.Step();
    EXPECT_EQ(prop->velocity(), Vector3::zero());
    // The value 0.05 is the crate's angular drag before any reaction, and 0.5 is the one in the
    // settings, so this field tells whether a contact was acted on without waiting for a step.
    EXPECT_FLOAT_EQ(prop->angularDrag(), 0.05f);

    react->SetEnabled(false);  // a disabled reaction hears nothing
    handler->Contact(Contact(), true);
    EXPECT_FLOAT_EQ(prop->angularDrag(), 0.05f);
    react->SetEnabled(true);
    handler->Contact(Contact(), true);  // the handler's flag stays true
    EXPECT_FLOAT_EQ(prop->angularDrag(), 0.5f);
}

TEST_F(PhysicalPropTest, APropOfAStartAsleepStackSleepsUntilTouched) {
    PhysicalProp_StartAsleep* asleep = nullptr;
    BuildScene([&] {
        SceneObject* p = SceneObject::Create("Crate");
        p->transform().SetPosition({0, 0.5f, 0});
        p->AddComponent<engine::BoxCollider>();
        prop = p->AddComponent<engine::Rigidbody>();
        auto* body = p->AddComponent<PhysicalProp_Body>();
        body->rigidbodyComponent = prop;
        // The chain has a body but no contact handler here. Starting asleep needs only the
        // rigidbody, which it reaches through the chain.
        auto* chain = p->AddComponent<PhysicalProp>();
        chain->body = body;
        asleep = p->AddComponent<PhysicalProp_StartAsleep>();
        asleep->physicalProp = chain;
    });
    // Checked before this test steps the world itself, then again after half a second, so neither
    // the start of the components nor the steps that follow may wake the body.
    EXPECT_TRUE(prop->IsSleeping());
    StepSeconds(0.5);
    EXPECT_TRUE(prop->IsSleeping());
}

TEST_F(PhysicalPropTest, RigidbodyVelocityMeasuresAKinematicBodysMovement) {
    RigidbodyVelocity* probe = nullptr;
    engine::Rigidbody* mover = nullptr;
    BuildScene([&] {
        SceneObject* o = SceneObject::Create("Mover");
        mover = o->AddComponent<engine::Rigidbody>();
        mover->SetIsKinematic(true);
        o->AddComponent<engine::BoxCollider>();
        probe = o->AddComponent<RigidbodyVelocity>();
        probe->rigidbodyComponent = mover;
    });
    world.Step();
    for (int i = 0; i < 5; ++i) {
        mover->MovePosition(mover->position() + Vector3(0, 0, 0.1f));
        world.Step();
    }
    // The body moves 0.1 units a step, and a step lasts 0.02 s, so the measured speed is 0.1 /
    // 0.02 = 5 units a second.
    EXPECT_TRUE(testing::Near(probe->Velocity().z, 5, 1e-3f));
    // At time scale 0 frames go by without a physics step. The probe must hold its last
    // measurement then, rather than read the standing body as a speed of zero.
    engine::Time::SetTimeScale(0);
    world.Step(3);
    EXPECT_TRUE(testing::Near(probe->Velocity().z, 5, 1e-3f)) << "no step, no change";
    // The time scale is global state, so it is put back before another test can start with time
    // stopped.
    engine::Time::SetTimeScale(1);
}

}  // namespace
}  // namespace driving
