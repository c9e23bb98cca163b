// The driving step of a car, every physics step at order -20 (after the
// touch driving controllers at -100, before the body step at -10 and the
// wheel sensors at 1, so it reads the ground state of the previous step):
//  1. before the game starts, only the velocity along the heading frame's
//     up is kept, whatever the inputs;
//  2. drift level from the lateral speed (and the drift haptic of the
//     player's car);
//  3. movement properties: the base ones with the modifier of the car's
//     state (driving disabled, rolled over, stunned on the ground, drifting,
//     in the air), given to the body;
//  4. a driving-disabled car stops here;
//  5.-10. counter-steer, steering (the world yaw rate is replaced), throttle,
//     the on-the-back timer, roll-over with the throttle held, and the
//     heading spring of cars that use a heading target.
// With no rigid body the step does nothing. Angles in degrees.
#pragma once

#include <optional>
#include <utility>

#include "driving/vehicle/VehicleSettings.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace driving {

class Vehicle;

class Vehicle_Movement : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = -20;
    static constexpr float kDragEpsilon = 0.01f;

    engine::Ref<Vehicle> vehicle;
    bool drifting = false;
    int driftingLevel = 0;
    // The heading spring's own yaw velocity (degrees per second).
    float magnetDirectionAngularVelocity = 0.0f;
    float onTheBackElapsedTime = 0.0f;
    VehicleMovementProperties currentMovementProperties;
    float lastSteer = 0.0f;
    bool haptic_wasPlayingDriftingHaptic = false;
    float haptic_elapsedTimeSinceLastDriftingTick = 0.0f;
    float debug_yawAngleSigned = 0.0f;
    float debug_magnetDirectionAngularVelocity = 0.0f;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("vehicle", vehicle);
        v("drifting", drifting);
        v("driftingLevel", driftingLevel);
        v("magnetDirectionAngularVelocity", magnetDirectionAngularVelocity);
        v("onTheBackElapsedTime", onTheBackElapsedTime);
        v("currentMovementProperties", currentMovementProperties);
        v("lastSteer", lastSteer);
        v("haptic_wasPlayingDriftingHaptic", haptic_wasPlayingDriftingHaptic);
        v("haptic_elapsedTimeSinceLastDriftingTick", haptic_elapsedTimeSinceLastDriftingTick);
        v("debug_yawAngleSigned", debug_yawAngleSigned);
        v("debug_magnetDirectionAngularVelocity", debug_magnetDirectionAngularVelocity);
    }

    // Some active rear wheel touched the ground in the last sensor pass.
    bool Grounded() const;
    // Not grounded while the body touches something: on the back or side.
    bool OnTheBack() const;
    bool OnTheBackForLongEnough() const;

    // A modifier imposed from outside while grounded (the stun); none by
    // default.
    const std::optional<VehicleMovementPropertiesModifier>& DrivingOnGroundMovementModifier()
        const {
        return drivingOnGroundMovementModifier_;
    }
    void SetDrivingOnGroundMovementModifier(
        std::optional<VehicleMovementPropertiesModifier> modifier) {
        drivingOnGroundMovementModifier_ = std::move(modifier);
    }

    // The modifier the car's state asks for (null: the base properties).
    const VehicleMovementPropertiesModifier* ChooseMovementModifier() const;
    // Sets currentMovementProperties from the settings and the chosen
    // modifier and hands them to the body.
    void UpdateMovementProperties();
    // The counter-steer rule: a steer moving back towards the centre without
    // crossing it keeps only `reduction` of its change.
    static float CounterSteer(float steer, float lastSteer, float reduction);
    // The roll rate (degrees per second) for a roll angle (degrees).
    static float RollOverRate(float angle, float maxVelocityAngle, float angularVelocityZ);

    void Start() override;
    void FixedUpdate() override;

private:
    const VehicleSettings* Settings() const;
    void UpdateDriftHaptic(const VehicleSettings& settings, float dt);

    std::optional<VehicleMovementPropertiesModifier> drivingOnGroundMovementModifier_;
};

}  // namespace driving

// The car hub and its parts, which the fields above name.
#include "driving/vehicle/Vehicle.h"
