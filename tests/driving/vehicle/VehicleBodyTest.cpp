// The body's operations and step on the authored car: angular velocity
// writes in world and own axes, bounces, the planar cancel, air drag in the
// air only, the ground collider's material, and a driving-disabled car that
// keeps its physics but ignores its inputs.
#include <gtest/gtest.h>

#include "DrivingTestSupport.h"
#include "engine/physics/PhysicMaterial.h"

namespace driving::testing {
namespace {

using engine::Quaternion;
using engine::Vector3;

class VehicleBodyTest : public DrivingTest {
protected:
    Vehicle* car = nullptr;
    engine::Rigidbody& Body() { return *car->body->GetRigidbody(); }
};

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST_F(VehicleBodyTest, AngularWritesTakeDegreesAndKeepTheOtherAxes) {
    BuildScene([&] {
        car = SpawnCar({0, 20, 0}, 0, true, [](engine::SceneObject& o) {
            o.transform().SetRotation(Quaternion::Euler(0, 30, 90));  // on its side
        });
    });
    Vehicle_Body& body = *car->body;
    const float rad = engine::Mathf::Deg2Rad;
    body.SetAngularVelocity({1, 2, 3});
    body.SetYAngularVelocity(90);
    ExpectNear(body.AngularVelocity(), {1, 90 * rad, 3});
    body.AddYVelocity_ThisFrame(-45);
    ExpectNear(body.AngularVelocity(), {1, 45 * rad, 3});

    const Quaternion q = Body().rotation();
    body.SetAngularVelocity({0.5f, -0.25f, 1});
    body.SetZAngularVelocity_Relative(60);
    Vector3 local = Quaternion::Inverse(q) * body.AngularVelocity();
    Vector3 before = Quaternion::Inverse(q) * Vector3{0.5f, -0.25f, 1};
    ExpectNear(local, {before.x, before.y, 60 * rad});
    body.SetYAngularVelocity_Relative(10);
    body.AddYVelocity_Relative_ThisFrame(20);
    local = Quaternion::Inverse(q) * body.AngularVelocity();
    ExpectNear(local, {before.x, 30 * rad, 60 * rad});
}

TEST_F(VehicleBodyTest, BouncesChangeVelocityAtTheHitBroughtIntoTheHeadingPlane) {
    Vehicle* twin = nullptr;
    BuildScene([&] {
        car = SpawnCar({0, 20, 0});
        twin = SpawnCar({20, 20, 0}, 0, false);
    });
    twin->drivingEnabled->SetDrivingEnabled(true);  // same state, same drags
    world.Step(1);  // the centres of mass are placed by the body step
    // The same hit on both cars, high above and to the right of the centre
    // of mass: one bounced, the other given the velocity change at the hit
    // brought down into its heading plane.
    const Vector3 dv{1, 0, 3};
    const Vector3 offset{1, 2, 0};
    auto hitOn = [&](Vehicle& v) { return v.body->GetRigidbody()->worldCenterOfMass() + offset; };
    const Vector3 hit = hitOn(*car);
    const Vector3 twinHit = hitOn(*twin);
    const float plane = twin->body->upTransform->position().y;
    ASSERT_LT(plane, twinHit.y - 1);
    for (Vehicle* v : {car, twin}) {
        v->body->SetVelocity({});
        v->body->SetAngularVelocity({});
    }
    car->body->Bounce(dv, hit);
    twin->body->GetRigidbody()->AddForceAtPosition(dv, {twinHit.x, plane, twinHit.z},
                                                   engine::ForceMode::VelocityChange);
    world.Step(1);
    ExpectNear(car->body->Velocity(), twin->body->Velocity());
    ExpectNear(car->body->AngularVelocity(), twin->body->AngularVelocity());
    EXPECT_NEAR(car->body->Velocity().z, 3, 1e-2) << "the mass is ignored";
    EXPECT_LT(car->body->AngularVelocity().y, -1) << "pushed forward on the right, it turns left";
    EXPECT_LT(std::fabs(car->body->AngularVelocity().z), 0.5f) << "hardly any roll";

    Vehicle_Body& body = *car->body;
    const Vector3 v{4, -1, 5};
    body.SetVelocity(v);
    body.CancelPlanarVelocity();
    ExpectNear(body.Velocity(), body.Up() * Vector3::Dot(v, body.Up()));
    EXPECT_NEAR(body.PlanarVelocityMagnitude(), 0, 1e-4);
}

TEST_F(VehicleBodyTest, AirDragActsOnlyInTheAir) {
    Vehicle* grounded = nullptr;
    BuildScene([&] {
        car = SpawnCar({0, 30, 0});
        grounded = SpawnCar({20, RestHeight(), 0}, 0, false);
    });
    world.Step(1);
    ASSERT_FALSE(car->movement->Grounded());
    const VehicleSettings& s = *car->settings;
    ASSERT_EQ(s.movementModifier_inAir.rigidbodyDragMultiplicator, 0) << "air drag alone";
    const float speed = 20;
    car->body->SetVelocity({0, 0, speed});
    car->body->SetAngularVelocity({});
    world.Step(1);
    // -|v| c v at the two points, c shared out between them.
    EXPECT_NEAR(car->body->Velocity().z, speed - s.windFriction * speed * speed * kDt, 1e-3);

    // On the ground the car slows by its linear drag only.
    ASSERT_TRUE(grounded->movement->Grounded());
    grounded->body->SetVelocity({0, 0, speed});
    world.Step(1);
    const float k = s.movement.vehicleDrag.rigidbodyDrag;
    EXPECT_NEAR(grounded->body->ForwardVelocity(), speed * (1 - k * kDt), 2e-2);
}

TEST_F(VehicleBodyTest, TheMovementPropertiesReachTheRigidBodyAndTheGroundCollider) {
    engine::PhysicMaterial grip("Grip");
    BuildScene([&] { car = SpawnCar({0, RestHeight(), 0}); });
    VehicleSettings& s = const_cast<VehicleSettings&>(*car->settings);
    s.movement.physicMaterial = &grip;
    world.Step(1);
    EXPECT_EQ(car->groundMovementCollider->groundCollider->material(), &grip);
    EXPECT_EQ(Body().drag(), s.movement.vehicleDrag.rigidbodyDrag);
    EXPECT_EQ(Body().angularDrag(), s.movement.vehicleDrag.rigidbodyAngularDrag);
    EXPECT_EQ(car->body->drag.lateralDrag, s.movement.vehicleDrag.lateralDrag);

    // A modifier's material replaces it, also with none.
    car->drivingEnabled->SetDrivingEnabled(false);
    world.Step(1);
    EXPECT_TRUE(car->groundMovementCollider->groundCollider->material().IsNull());
    s.movement.physicMaterial = nullptr;
}

TEST_F(VehicleBodyTest, ADrivingDisabledCarIgnoresItsInputsButStillDrifts) {
    BuildScene([&] { car = SpawnCar({0, RestHeight() + 0.1f, 0}); });
    StepSeconds(1);
    car->drivingEnabled->SetDrivingEnabled(false);
    car->input->accelerate = 1;
    car->input->steer = 1;
    StepSeconds(1);
    EXPECT_LT(car->body->PlanarVelocityMagnitude(), 0.01f);
    EXPECT_NEAR(Body().angularVelocity().y, 0, 1e-3);

    const float fast = car->settings->driftLevels[0].beginDriftVelocity + 1;
    car->body->SetVelocity(car->body->LocalSpaceTransform()->right() * fast);
    world.Step(1);
    EXPECT_TRUE(car->movement->drifting);
    EXPECT_EQ(car->movement->ChooseMovementModifier(),
              &car->settings->movementModifier_drivingDisabled);
}

}  // namespace
}  // namespace driving::testing
