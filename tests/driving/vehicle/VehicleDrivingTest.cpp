// The authored car on the real physics layer in a started game: resting on
// its suspension, top speed under linear drag, steering at a standstill,
// drifting when sliding, and rolling back onto all four wheels from any roll.
#include <gtest/gtest.h>

#include "DrivingTestSupport.h"

namespace driving::testing {
namespace {

using engine::Vector3;

// Drops the authored car into a started game, steps the physics and compares the motion it settles
// into with values worked out from the car's own settings. SpawnSettled serves the tests that
// begin at rest on the wheels; those that need another pose or height call BuildScene themselves.
// Either way car is set inside the BuildScene callback, so Body and the inputs can be used only
// after it. Tests steer the car by writing to its input or velocity and then stepping the world,
// since nothing moves between steps.
class VehicleDrivingTest : public DrivingTest {
protected:
    Vehicle* car = nullptr;

    void SpawnSettled(float heading = 0.0f) {
        BuildScene([&] { car = SpawnCar({0, RestHeight() + 0.2f, 0}, heading); });
        StepSeconds(2);
        ASSERT_TRUE(car->movement->Grounded());
    }
    engine::Rigidbody& Body() { return *car->body->GetRigidbody(); }
};

TEST_F(VehicleDrivingTest, ACarDroppedOnFlatGroundRestsAtTheStaticCompression) {
    BuildScene([&] { car = SpawnCar({0, RestHeight() + 0.5f, 0}); });
    ASSERT_NE(car->body->GetRigidbody(), nullptr);
    EXPECT_FALSE(Body().useGravity());
    // The expected compression below has no mass term, so it holds only while the mass is 1.
    EXPECT_EQ(Body().mass(), 1.0f);
    StepSeconds(4);
    const VehicleSettings& s = *car->settings;
    // At rest the four springs carry the weight together: 4 x compression x suspensionForce =
    // |gravity| on mass 1. Solved for the compression, that is the share each wheel should show.
    const float expected = std::fabs(s.gravity) / (4 * s.suspensionForce);
    for (Vehicle_Wheel* w : Wheels(*car)) {
        SCOPED_TRACE(w->sceneObject().name());
        auto* suspension = w->GetComponent<Vehicle_Wheel_SuspensionForce>();
        ASSERT_NE(suspension, nullptr);
        EXPECT_TRUE(w->groundSensor->Grounded());
        EXPECT_TRUE(Near(suspension->SuspensionCompressionPercent(), expected, 0.1f));
    }
    EXPECT_TRUE(car->movement->Grounded());
    EXPECT_FALSE(car->groundMovementCollider->InContactWithColliders()) << "the hull floats";
    EXPECT_LT(car->body->Velocity().magnitude(), 0.05f);
}

TEST_F(VehicleDrivingTest, FullThrottleApproachesTheSpeedLinearDragAllows) {
    SpawnSettled();
    const VehicleMovementProperties& m = car->settings->movement;
    const float k = m.vehicleDrag.rigidbodyDrag;
    ASSERT_GT(k, 0);
    car->input->accelerate = 1;
    StepSeconds(2);
    // Each step adds acceleration x kDt and then scales by (1 - k x kDt). The speed stops changing
    // when v = (v + a x kDt) x (1 - k x kDt), which gives a x (1 - k x kDt) / k, slightly below
    // the continuous limit a / k.
    const float limit = m.acceleration * (1 - k * kDt) / k;
    // Pins the authored tuning: changing the acceleration or the drag has to change this number
    // too.
    EXPECT_FLOAT_EQ(limit, 28.8f);
    EXPECT_TRUE(Near(car->body->ForwardVelocity(), limit, 0.02f));
    EXPECT_FALSE(car->movement->drifting);
    EXPECT_TRUE(car->movement->Grounded());
}

TEST_F(VehicleDrivingTest, FullSteerAtAStandstillTurnsAtTheSteeringRateLessTheYawDrags) {
    SpawnSettled();
    const VehicleMovementProperties& m = car->settings->movement;
    // The steering rate is set afresh in a step and both yaw drags then cut it once, one after the
    // other. The result is therefore a constant rate and not one that builds up over the steps.
    const float expected = m.steeringAngularVelocity * (1 - m.vehicleDrag.angularYDrag * kDt) *
                           (1 - m.vehicleDrag.rigidbodyAngularDrag * kDt);
    car->input->steer = 1;
    // The physics pose: between steps the object is drawn interpolated.
    const float before = HeadingOf(Body().rotation() * Vector3::forward());
    const int steps = 10;
    world.Step(steps);
    const float rate = Body().angularVelocity().y * engine::Mathf::Rad2Deg;
    EXPECT_TRUE(Near(rate, expected, 0.01f)) << "clockwise seen from above";
    const float turned = HeadingOf(Body().rotation() * Vector3::forward()) - before;
    // A constant rate over ten steps turns the car by rate x time. A rate that was still growing
    // would fall short of this angle.
    EXPECT_TRUE(Near(turned, expected * kDt * steps, 0.02f));
    EXPECT_LT(car->body->PlanarVelocityMagnitude(), 0.05f);
}

TEST_F(VehicleDrivingTest, SlidingSidewaysRaisesTheDriftLevel) {
    SpawnSettled();
    const VehicleSettings& s = *car->settings;
    ASSERT_GE(s.DriftLevelCount(), 2);
    Vector3 forward = car->body->Forward();
    Vector3 right = car->body->LocalSpaceTransform()->right();
    // Half the first threshold stays below every level if the thresholds rise, while 1.1 times the
    // second one is enough for level 2.
    float slow = s.driftLevels[0].beginDriftVelocity * 0.5f;
    float fast = s.driftLevels[1].beginDriftVelocity * 1.1f;

    car->body->SetVelocity(forward * 15 + right * slow);
    // A single step, because the lateral drag eats into the sideways speed from the first step on
    // and would soon pull it under the threshold.
    world.Step(1);
    EXPECT_FALSE(car->movement->drifting);
    car->body->SetVelocity(forward * 15 + right * fast);
    world.Step(1);
    EXPECT_TRUE(car->movement->drifting);
    EXPECT_EQ(car->movement->driftingLevel, 2);
    // The lateral drag (lowered while drifting) takes the slide away.
    StepSeconds(1);
    EXPECT_FALSE(car->movement->drifting);
    EXPECT_LT(std::fabs(car->body->LateralVelocity()), s.driftLevels[0].beginDriftVelocity);
}

TEST_F(VehicleDrivingTest, ACarOnItsBackRollsBackOntoItsWheelsOnlyWithTheThrottleHeld) {
    BuildScene([&] {
        car = SpawnCar({0, 1.2f, 0}, 0, true, [](engine::SceneObject& o) {
            o.transform().SetRotation(engine::Quaternion::Euler(0, 0, 180));
        });
    });
    StepSeconds(1.5);
    // Below -0.9 means within about 26 degrees of fully upside down, so the car has not righted
    // itself without throttle.
    EXPECT_LT(Body().transform().up().y, -0.9f);
    EXPECT_TRUE(car->movement->OnTheBack());
    EXPECT_TRUE(car->movement->OnTheBackForLongEnough());
    EXPECT_FALSE(car->movement->Grounded());

    car->input->accelerate = 1;
    bool upright = false;
    // The loop ends at the first step that is both upright and grounded; 250 steps are the limit
    // for a car that stays stuck.
    for (int i = 0; i < 250 && !upright; ++i) {
        world.Step(1);
        upright = Body().transform().up().y > 0.9f && car->movement->Grounded();
    }
    EXPECT_TRUE(upright);
    car->input->accelerate = 0;
    StepSeconds(1);
    // After the throttle is released the car must lie flat to within 3 degrees, a much tighter
    // bound than the 0.9 that ended the loop.
    EXPECT_GT(Body().transform().up().y, std::cos(3 * engine::Mathf::Deg2Rad));
    EXPECT_TRUE(car->movement->Grounded());
    EXPECT_FALSE(car->movement->OnTheBack());
}

// From any roll, with the throttle held, the car ends back on all four wheels
// and drives at its normal top speed: it never rests on the hull's edge.
class VehicleRollOverTest : public VehicleDrivingTest,
                            public ::testing::WithParamInterface<float> {};

INSTANTIATE_TEST_SUITE_P(Rolls, VehicleRollOverTest,
                         ::testing::Values(90.0f, 135.0f, 180.0f, 225.0f, 250.0f),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // roll is cut to an integer: 90.0f gives Roll90. Two rolls with the
                             // same whole part would clash.
                             return "Roll" + std::to_string(static_cast<int>(info.param));
                         });

// The throttle is held from the first step, so the car lands, rolls over and drives off without a
// pause in the input.
TEST_P(VehicleRollOverTest, EndsOnAllFourWheelsAtTopSpeedWithTheThrottleHeld) {
    BuildScene([&] {
        car = SpawnCar({0, 1.5f, 0}, 0, true, [&](engine::SceneObject& o) {
            o.transform().SetRotation(engine::Quaternion::Euler(0, 0, GetParam()));
        });
    });
    car->input->accelerate = 1;
    auto allGrounded = [&] {
        for (Vehicle_Wheel* w : Wheels(*car)) {
            if (!w->groundSensor->Grounded())
                return false;
        }
        return true;
    };
    int steps = 0;
    // Waits for all four wheels and a tilt under about 8 degrees at once, as a car on its edge can
    // have some wheels grounded.
    while (steps < 400 && !(allGrounded() && Body().transform().up().y > 0.99f)) {
        world.Step(1);
        ++steps;
    }
    ASSERT_LT(steps, 400) << "still tilted: up.y " << Body().transform().up().y;
    StepSeconds(3);
    EXPECT_TRUE(allGrounded());
    EXPECT_GT(Body().transform().up().y, std::cos(3 * engine::Mathf::Deg2Rad));
    const VehicleMovementProperties& m = car->settings->movement;
    const float top =
        m.acceleration * (1 - m.vehicleDrag.rigidbodyDrag * kDt) / m.vehicleDrag.rigidbodyDrag;
    EXPECT_TRUE(Near(car->body->ForwardVelocity(), top, 0.02f)) << car->body->ForwardVelocity();
}

}  // namespace
}  // namespace driving::testing
