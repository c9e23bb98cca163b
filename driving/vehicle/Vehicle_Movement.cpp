// The driving step, the choice of the movement modifier and the drift
// haptic.
#include "driving/vehicle/Vehicle_Movement.h"

#include <cmath>

#include "core/haptics/HapticFeedbackManager.h"
#include "core/utilities/AngleUtility.h"
#include "core/utilities/PhysicsUtility.h"
#include "driving/vehicle/Vehicle.h"
#include "driving/vehicle/VehicleFlags.h"
#include "driving/vehicle/Vehicle_Body.h"
#include "driving/wheels/Vehicle_GroundContact.h"
#include "engine/math/Mathf.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/time/Time.h"
#include "game_flow/game/Game.h"

// Turns inputs, settings and stored contact state into velocities and forces on the car's body.
// FixedUpdate refreshes the drift level before ChooseMovementModifier reads it, then rebuilds
// currentMovementProperties, from which steering and throttle take their strength later in the
// step. The on-the-back timer advances after that choice, so when it reaches its threshold the
// roll-over can act at once, while the rolled-over modifier waits for the next step.
ENGINE_REGISTER_COMPONENT(driving::Vehicle_Movement, engine::Behaviour,
                          driving::Vehicle_Movement::kExecutionOrder);

namespace driving {

using engine::Vector3;

// A non-null result also proves that `vehicle` resolves; UpdateMovementProperties relies on this
// when it dereferences it.
const VehicleSettings* Vehicle_Movement::Settings() const {
    const Vehicle* v = vehicle.Get();
    return v ? v->settings.Get() : nullptr;
}

bool Vehicle_Movement::Grounded() const {
    const Vehicle* v = vehicle.Get();
    const Vehicle_GroundSensor* sensor = v ? v->groundSensor.Get() : nullptr;
    return sensor && sensor->Grounded();
}

bool Vehicle_Movement::OnTheBack() const {
    if (Grounded())
        return false;
    const Vehicle* v = vehicle.Get();
    const Vehicle_GroundMovementCollider* body = v ? v->groundMovementCollider.Get() : nullptr;
    return body && body->InContactWithColliders();
}

// The live OnTheBack test matters because steps that return early leave the timer as it was, so an
// old time alone must not count.
bool Vehicle_Movement::OnTheBackForLongEnough() const {
    const VehicleSettings* s = Settings();
    return s && OnTheBack() && onTheBackElapsedTime >= s->onTheBackTimeTreshold;
}

const VehicleMovementPropertiesModifier* Vehicle_Movement::ChooseMovementModifier() const {
    const VehicleSettings* s = Settings();
    const Vehicle* v = vehicle.Get();
    if (!s || !v)
        return nullptr;
    // The order of the tests is the priority: disabled beats rolled over, and on the ground an
    // imposed modifier hides the drift one. With useRollOver off, a car on its back falls through
    // to the in-air modifier.
    if (v->DrivingDisabled())
        return &s->movementModifier_drivingDisabled;
    if (s->useRollOver && OnTheBackForLongEnough())
        return &s->movementModifier_rolledOver;
    if (Grounded()) {
        if (drivingOnGroundMovementModifier_)
            return &*drivingOnGroundMovementModifier_;
        if (drifting)
            return &s->GetDriftMovementModifier(driftingLevel);
        return nullptr;
    }
    return &s->movementModifier_inAir;
}

void Vehicle_Movement::UpdateMovementProperties() {
    const VehicleSettings* s = Settings();
    if (!s)
        return;
    currentMovementProperties.Set(s->movement, ChooseMovementModifier());
    if (Vehicle_Body* body = vehicle->body.Get())
        body->SetPhysicalProperties(currentMovementProperties.vehicleDrag,
                                    currentMovementProperties.physicMaterial);
}

float Vehicle_Movement::CounterSteer(float steer, float lastSteer, float reduction) {
    // The product is negative only when the change opposes the new steer's sign. From 1.0 to 0.4
    // with reduction 0.5: 0.4 x -0.6 < 0, giving 0.7. From 1.0 to -0.2 the product is positive and
    // to 0 it is zero, so both pass unchanged.
    if (steer * (steer - lastSteer) < 0.0f)
        return lastSteer + (steer - lastSteer) * reduction;
    return steer;
}

float Vehicle_Movement::RollOverRate(float angle, float maxVelocityAngle, float angularVelocityZ) {
    // Proportional near upright, capped beyond maxVelocityAngle, which must not be zero. With a
    // limit of 90 and a rate of 200, 45 degrees gives 100 and -120 gives -200.
    return engine::Mathf::Clamp(angle / maxVelocityAngle, -1.0f, 1.0f) * angularVelocityZ;
}

// Gives the body its drag and material up front, since FixedUpdate returns before refreshing them
// until the game has started.
void Vehicle_Movement::Start() {
    UpdateMovementProperties();
}

void Vehicle_Movement::UpdateDriftHaptic(const VehicleSettings& s, float dt) {
    if (drifting && Grounded()) {
        haptic_elapsedTimeSinceLastDriftingTick += dt;
        // The first step of a drift ticks at once and restarts the count, so time left from an
        // earlier drift has no effect. The period is looked up for the current level, so a level
        // change alters the wait already running.
        if (!haptic_wasPlayingDriftingHaptic ||
            haptic_elapsedTimeSinceLastDriftingTick >= s.GetDriftHapticPeriod(driftingLevel)) {
            haptic_elapsedTimeSinceLastDriftingTick = 0.0f;
            core::HapticFeedbackManager::TriggerHapticFeedback(s.haptic_drifting, false);
        }
        haptic_wasPlayingDriftingHaptic = true;
    } else {
        haptic_wasPlayingDriftingHaptic = false;
    }
}

void Vehicle_Movement::FixedUpdate() {
    Vehicle* v = vehicle.Get();
    const VehicleSettings* s = Settings();
    Vehicle_Body* body = v ? v->body.Get() : nullptr;
    // The rigid body is tested here because the roll-over below uses its transform without another
    // check.
    if (!s || !body || !body->GetRigidbody())
        return;
    const float dt = static_cast<float>(engine::Time::deltaTime());

    const GameFramework::Game* game = GameFramework::Game::Instance();
    if (!game || !game->IsGameStarted()) {
        body->CancelPlanarVelocity();
        return;
    }

    // The absolute value makes left and right slides count alike; level 0 means no drift.
    driftingLevel = s->ComputeDriftLevelIndex(std::fabs(body->LocalVelocity().x));
    drifting = driftingLevel > 0;
    if (v->IsMainVehicle())
        UpdateDriftHaptic(*s, dt);

    UpdateMovementProperties();

    // Placed after the property update so that the disabled modifier still reaches the body. The
    // timer, lastSteer and the heading spring's velocity keep their values meanwhile.
    if (v->DrivingDisabled())
        return;

    Vehicle_Input* input = v->input.Get();
    const float accelerate = input ? input->accelerate : 0.0f;
    float steer = input ? input->steer : 0.0f;

    if (s->useCounterSteer) {
        steer = CounterSteer(steer, lastSteer, s->counterSteerReduction);
        // Written back so that later readers of the input see the steer the car really used.
        if (input)
            input->steer = steer;
        // Keeps the reduced value, not the raw one: with reduction 0.5, a raw 0.4 held after 1.0
        // gives 0.7, then 0.55, closing in over several steps.
        lastSteer = steer;
    }

    // A steer of 0 still sets a yaw rate of 0; only disabled steering leaves the current rate
    // alone.
    if (currentMovementProperties.steeringEnabled)
        body->SetYAngularVelocity(currentMovementProperties.steeringAngularVelocity * steer);

    body->AddForwardForce(accelerate * currentMovementProperties.acceleration);

    if (OnTheBack()) {
        onTheBackElapsedTime += dt;
    } else {
        onTheBackElapsedTime = 0.0f;
    }

    if (s->useRollOver && OnTheBackForLongEnough() && accelerate != 0.0f) {
        Vector3 bodyUp = body->GetRigidbody()->transform().up();
        // Measured about the car's own forward axis, so pitch is not what drives the correction;
        // the sign picks the roll direction.
        float angle =
            core::Angle3DUtility::SignedAngleAroundAxis(bodyUp, Vector3::up(), body->Forward());
        body->SetZAngularVelocity_Relative(
            RollOverRate(angle, s->rollOverMaxVelocityAngle, s->rollOverAngularVelocityZ));
    }

    if (v->useConstraintDirection) {
        if (const Vehicle_MovementConstraint_Direction* target = v->constraintDirection.Get()) {
            float angle = core::Angle3DUtility::SignedAngleAroundAxis(
                body->Forward(), target->targetDirection, Vector3::up());
            // The velocity carries over between steps: an error of 10 degrees with force 5 and dt
            // 0.02 adds 1 degree per second, then drag takes its share.
            magnetDirectionAngularVelocity += angle * s->directionSpring_force * dt;
            magnetDirectionAngularVelocity = core::PhysicsUtility::ApplyDrag(
                magnetDirectionAngularVelocity, s->directionSpring_drag, dt, kDragEpsilon);
            body->AddYVelocity_ThisFrame(magnetDirectionAngularVelocity);
            debug_yawAngleSigned = angle;
            debug_magnetDirectionAngularVelocity = magnetDirectionAngularVelocity;
        }
    }
}

}  // namespace driving
