// Wheels on the real physics layer: the sensor's ray table and what it may
// not stand on, rear wheels only grounding the car, the suspension's first
// step without damping, the wheel geometry and the body's contact set.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "DrivingTestSupport.h"

namespace driving::testing {
namespace {

using engine::SceneObject;
using engine::Vector3;

// Builds a bare car from single components and checks how its wheels find the ground, push the
// body up and report to the car. MakeRig wires the hub, body, car sensor and one wheel with its
// own sensor per spec, and is called inside world.Load; a rig with a hull also needs StartBody
// afterwards to get its rigid body. Each wheel sensor casts a ray down from above the attach
// point, the suspension turns the measured length into a force, and the car sensor combines the
// wheels. Tests then move parts or step the world and read the result.
struct WheelSpec {
    const char* name;
    Vector3 position;  // in the rig's space
    bool front = false;
};

// A car made by hand: a hub, a body frame on the rig's own transform and
// wheels attached to it, with code-default settings (suspension 0.2, ray
// offset 0.1) on the Ground layer.
class WheelsTest : public DrivingTest {
protected:
    // A layer mask holds one bit per layer, so only the Ground layer is let through; the rig
    // itself is on the Vehicle layer.
    WheelsTest() { settings->groundMask = engine::LayerMask{1 << Layers::Ground}; }

    SceneObject* rig = nullptr;
    Vehicle* vehicle = nullptr;
    // In the order of the specs. MakeRig only appends, so a test that builds several rigs must
    // clear it in between.
    std::vector<Vehicle_Wheel*> wheels;

    void MakeRig(Vector3 position, const std::vector<WheelSpec>& specs, bool withBody = false) {
        rig = SceneObject::Create("Rig");
        rig->SetLayer(Layers::Vehicle);
        rig->transform().SetPosition(position);
        vehicle = rig->AddComponent<Vehicle>();
        vehicle->settings = settings.get();
        Vehicle_Body* body = rig->AddComponent<Vehicle_Body>();
        body->vehicle = vehicle;
        body->groundRigibodyGameObject = rig;
        // Forward, up and gravity centre all use the rig's own transform, so the rig's position
        // and rotation alone define the car's frame.
        body->forwardTransform = &rig->transform();
        body->upTransform = &rig->transform();
        body->gravityCenter = &rig->transform();
        vehicle->body = body;
        vehicle->wheels = rig->AddComponent<Vehicle_Wheels>();
        auto* sensor = rig->AddComponent<Vehicle_GroundSensor>();
        sensor->vehicle = vehicle;
        vehicle->groundSensor = sensor;
        if (withBody) {
            // A small hull above the attach plane, out of the rays' way.
            SceneObject* hull = SceneObject::Create("Hull", &rig->transform());
            hull->SetLayer(Layers::Vehicle);
            hull->transform().SetLocalPosition({0, 0.5f, 0});
            // Spans 0.4 to 0.6 above the attach plane, while the rays start only 0.1 above it.
            hull->AddComponent<engine::BoxCollider>()->SetSize({1, 0.2f, 1});
            // Only a request: the rigid body exists once UpdateBodyEnable has run, see StartBody.
            body->bodyEnabled = true;
        }
        for (const WheelSpec& spec : specs) {
            SceneObject* o = SceneObject::Create(spec.name, &rig->transform());
            o->transform().SetLocalPosition(spec.position);
            auto* w = o->AddComponent<Vehicle_Wheel>();
            w->vehicle = vehicle;
            w->frontWheel = spec.front;
            // The attach height comes from the rig and not from the wheel object, so the rig's y
            // is the height of every attach point.
            w->suspensionAttachBaseTransform = &rig->transform();
            w->wheelTransform = &o->transform();
            auto* s = o->AddComponent<Vehicle_Wheel_GroundSensor>();
            s->wheel = w;
            w->groundSensor = s;
            vehicle->wheels->wheels.push_back(w);
            wheels.push_back(w);
        }
    }
    // Call after the load, when the hull is in place as a child of the rig.
    void StartBody() {
        if (Vehicle_Body* body = vehicle->body.Get())
            body->UpdateBodyEnable();
    }

    // Components hold a plain pointer to this object; the fixture owns it.
    std::unique_ptr<VehicleSettings> settings = std::make_unique<VehicleSettings>();
};

TEST_F(WheelsTest, TheSensorMeasuresTheSuspensionFromTheRayHit) {
    world.Load([&] {
        ground = MakeBox("Ground", {0, -0.5f, 0}, {20, 1, 20}, Layers::Ground);
        MakeRig({0, 0.1f, 0}, {{"Wheel", {0, 0.3f, 0}}});
    });
    Vehicle_Wheel_GroundSensor& sensor = *wheels[0]->groundSensor;
    // Ray offset 0.1 plus suspension length 0.2.
    EXPECT_FLOAT_EQ(sensor.RaycastDepth(), 0.3f);
    struct Case {
        float attachHeight;  // above the ground
        bool grounded;
        float percent;
        float hitDistance;
    };
    // The hit distance is the attach height plus the offset of 0.1, and the percentage is
    // (distance - 0.1) / 0.2. Height 0.1 gives 0.2 and 50%. At -0.05 the result would be negative
    // and is held at 0. At 0.5 the ground is 0.6 away, beyond the ray's 0.3, so the wheel hangs
    // fully extended at 1.
    for (Case c : {Case{0.1f, true, 0.5f, 0.2f}, Case{-0.05f, true, 0.0f, 0.05f},
                   Case{0.19f, true, 0.95f, 0.29f}, Case{0.5f, false, 1.0f, -1}}) {
        SCOPED_TRACE(c.attachHeight);
        rig->transform().SetPosition({0, c.attachHeight, 0});
        // Called directly, so the sensor reads the moved rig without a physics step that could
        // shift it.
        sensor.UpdateSensor();
        EXPECT_EQ(sensor.Grounded(), c.grounded);
        EXPECT_NEAR(sensor.SuspensionPercent(), c.percent, 1e-4);
        if (c.grounded) {
            EXPECT_NEAR(sensor.raycastHitDistance, c.hitDistance, 1e-4);
            // The contact lies on the ground (unless the ground is above
            // the attach point) and the wheel centre one radius above it.
            if (c.attachHeight >= 0) {
                EXPECT_NEAR(sensor.GroundContactPosition().y, c.attachHeight - c.percent * 0.2f,
                            1e-4);
            }
            EXPECT_NEAR((sensor.WheelPosition() - sensor.GroundContactPosition()).y,
                        wheels[0]->wheelRadius, 1e-4);
        }
    }
    EXPECT_EQ(wheels[0]->localAttachPosition, Vector3::zero()) << "level with the attach base";
    // The rig is still at 0.5 from the last case, and the ray starts one offset above it. The
    // wheel's own local height of 0.3 plays no part.
    EXPECT_NEAR(sensor.StartRaycastPosition().y, 0.5f + 0.1f, 1e-5);
}

TEST_F(WheelsTest, TriggersOtherLayersAndTheCarsOwnHullDoNotHoldAWheel) {
    struct Case {
        const char* name;
        int layer;
        bool trigger;
        bool ownHull;
        bool grounded;
    };
    // The mask alone turns away the prop and the hull. The trigger on the ground layer passes the
    // mask, so that row shows that triggers are ignored as well.
    for (Case c : {Case{"ground", Layers::Ground, false, false, true},
                   Case{"trigger on the ground layer", Layers::Ground, true, false, false},
                   Case{"trigger volume", Layers::Trigger, true, false, false},
                   Case{"prop", Layers::Prop, false, false, false},
                   Case{"the car's own hull", Layers::Vehicle, false, true, false}}) {
        SCOPED_TRACE(c.name);
        engine::TestWorld::NewApplicationRun();
        // Without this, wheels[0] would still be the wheel of the case before.
        wheels.clear();
        world.Load([&] {
            MakeRig({0, 2, 0}, {{"Wheel", {0, 0, 0}}}, /*withBody=*/true);
            // Its top 0.2 below the ray's start: in reach.
            engine::BoxCollider* under =
                MakeBox("Under", {0, 1.8f, 0}, {2, 0.2f, 2}, c.layer, c.trigger);
            if (c.ownHull)
                under->transform().SetParent(&rig->transform());
        });
        StartBody();
        ASSERT_NE(vehicle->body->GetRigidbody(), nullptr);
        // Proves that the box under the wheel really belongs to the car's body, together with the
        // hull from MakeRig. Otherwise this case would test just another loose box.
        if (c.ownHull) {
            ASSERT_EQ(vehicle->body->GetRigidbody()
                          ->sceneObject()
                          .GetComponentsInChildren<engine::BoxCollider>()
                          .size(),
                      2u);
        }
        Vehicle_Wheel_GroundSensor& sensor = *wheels[0]->groundSensor;
        sensor.UpdateSensor();
        EXPECT_EQ(sensor.Grounded(), c.grounded);
        // The only wheel is a rear one, as front defaults to false, so the car's answer follows
        // it.
        EXPECT_EQ(vehicle->groundSensor->Grounded(), c.grounded);
    }
}

TEST_F(WheelsTest, OnlyActiveRearWheelsGroundTheCar) {
    world.Load([&] {
        // Covers z from 0.5 to 1.5, which is under the front wheels at z = 1 and out of reach of
        // the rear ones at z = -1.
        MakeBox("UnderFront", {0, -0.5f, 1}, {4, 1, 1}, Layers::Ground);
        MakeRig({0, 0.1f, 0}, {{"FrontLeft", {-1, 0, 1}, true},
                               {"FrontRight", {1, 0, 1}, true},
                               {"RearLeft", {-1, 0, -1}},
                               {"RearRight", {1, 0, -1}}});
    });
    const auto& front = vehicle->wheels->FrontWheels();
    ASSERT_EQ(front.size(), 2u);
    EXPECT_EQ(front[0], wheels[0]);
    EXPECT_EQ(front[1], wheels[1]);

    EXPECT_TRUE(wheels[0]->groundSensor->Grounded());
    EXPECT_FALSE(wheels[2]->groundSensor->Grounded());
    EXPECT_FALSE(vehicle->groundSensor->Grounded()) << "front wheels never count";

    world.Load([&] { MakeBox("UnderRearLeft", {-1, -0.5f, -1}, {1, 1, 1}, Layers::Ground); });
    // The wheel sensors need a step to notice the new ground.
    world.Step(1);
    ASSERT_TRUE(wheels[2]->groundSensor->Grounded());
    EXPECT_TRUE(vehicle->groundSensor->Grounded());

    wheels[2]->SetEnabled(false);
    world.Step(1);
    EXPECT_TRUE(wheels[2]->groundSensor->Grounded()) << "its sensor still runs";
    EXPECT_FALSE(vehicle->groundSensor->Grounded());
    wheels[2]->SetEnabled(true);
    wheels[2]->sceneObject().SetActive(false);
    // Read without a step in between: the car asks for the wheel's active state at the moment of
    // the call and does not wait for the sensors.
    EXPECT_FALSE(vehicle->groundSensor->Grounded());
}

TEST_F(WheelsTest, TheSuspensionHasNoDampingOnItsFirstStep) {
    settings->gravity = 0;  // only the suspension moves the body
    Vehicle_Wheel_SuspensionForce* suspension = nullptr;
    world.Load([&] {
        ground = MakeBox("Ground", {0, -0.5f, 0}, {20, 1, 20}, Layers::Ground);
        MakeRig({0, 0.1f, 0}, {{"Wheel", {0, 0, 0}}}, /*withBody=*/true);
        suspension = wheels[0]->sceneObject().AddComponent<Vehicle_Wheel_SuspensionForce>();
        suspension->wheel = wheels[0];
    });
    StartBody();
    ASSERT_NE(vehicle->body->GetRigidbody(), nullptr);
    // Read before the first step, while the body has not moved, so it is also the compression that
    // step works with.
    const float c1 = suspension->SuspensionCompressionPercent();
    ASSERT_NEAR(c1, 0.5f, 1e-4);
    world.Step(1);
    EXPECT_FALSE(suspension->firstFrame);
    // Spring only: 0.5 x 100 for one step on mass 1.
    EXPECT_NEAR(vehicle->body->Velocity().y, c1 * settings->suspensionForce * kDt, 1e-3);

    const float v1 = vehicle->body->Velocity().y;
    world.Step(1);
    // The value stored by the second step, which is the one its force was computed from.
    const float c2 = suspension->lastSuspensionCompressionPercent;
    ASSERT_LT(c2, c1);
    // The body has risen, so c2 - c1 is negative and the damping takes away from the spring's
    // push.
    const float force =
        c2 * settings->suspensionForce + (c2 - c1) / kDt * settings->suspensionDamping;
    EXPECT_NEAR(vehicle->body->Velocity().y - v1, force * kDt, 1e-2);
}

TEST_F(WheelsTest, TheAttachPointFollowsTheWheelTransformLevelWithTheBase) {
    world.Load([&] { MakeRig({0, 1, 0}, {{"Wheel", {0.8f, -0.3f, 1.2f}}}); });
    Vehicle_Wheel& w = *wheels[0];
    // x and z come from the wheel, the height from the attach base: the wheel's -0.3 is dropped,
    // and in the world the point lies at the rig's height of 1.
    EXPECT_EQ(w.localAttachPosition, Vector3(0.8f, 0, 1.2f));
    EXPECT_EQ(w.SuspensionAttachPosition(), Vector3(0.8f, 1, 1.2f));
    EXPECT_EQ(w.SuspensionLength(), settings->suspensionLength);

    SceneObject* other = SceneObject::Create("Other", &rig->transform());
    other->transform().SetLocalPosition({-0.5f, 2, -1});
    w.SetWheelTransform(&other->transform());
    EXPECT_EQ(w.localAttachPosition, Vector3(-0.5f, 0, -1));
    // A value no calculation would give, so that it survives only if the next call leaves the
    // attach point alone.
    w.localAttachPosition = {9, 0, 9};
    w.SetWheelTransform(&other->transform());
    EXPECT_EQ(w.localAttachPosition, Vector3(9, 0, 9)) << "the same transform does nothing";
    // With no transform to follow, the attach point falls back to the base's origin.
    w.SetWheelTransform(nullptr);
    EXPECT_EQ(w.localAttachPosition, Vector3::zero());
}

// The car lies on its back so that its hull, and not its wheels, touches the ground and fills the
// contact set.
TEST_F(WheelsTest, ADestroyedColliderLeavesTheContactSetAtTheNextStep) {
    Vehicle* car = nullptr;
    BuildScene([&] {
        car = SpawnCar({0, 1.0f, 0}, 0, true, [](SceneObject& o) {
            o.transform().SetRotation(engine::Quaternion::Euler(0, 0, 180));
        });
    });
    StepSeconds(0.5);
    Vehicle_GroundMovementCollider& contacts = *car->groundMovementCollider;
    ASSERT_EQ(contacts.collidersInContact.size(), 1u);
    EXPECT_EQ(contacts.collidersInContact[0], ground);
    engine::DestroyImmediate(&ground->sceneObject());
    // The entry outlives its collider until the next step, so code that reads the set in between
    // can still meet it.
    ASSERT_EQ(contacts.collidersInContact.size(), 1u) << "no exit for a destroyed collider";
    world.Step(1);
    EXPECT_TRUE(contacts.collidersInContact.empty());
    EXPECT_FALSE(contacts.InContactWithColliders());
}

}  // namespace
}  // namespace driving::testing
