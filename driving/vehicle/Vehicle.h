// The hub of one car and the car's command input, plus the scene manager
// that names the player's car.
//
// Every part of a car reaches the others through its Vehicle: the settings,
// the body, the input, the movement step, the ground contact parts, the
// heading target and the two state flags are authored references of the car
// template. Drivers (touch controllers, the police AI) only write
// Vehicle_Input.
#pragma once

#include "core/singleton/Singleton.h"
#include "driving/vehicle/VehicleSettings.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Object.h"

namespace driving {

class Vehicle_Body;
class Vehicle_Input;
class Vehicle_Movement;
class Vehicle_MovementConstraint_Direction;
class Vehicle_GroundSensor;
class Vehicle_GroundMovementCollider;
class Vehicle_Wheels;
class Vehicle_CameraTarget;
class Vehicle_DrivingEnabled;
class Vehicle_PhysicsEnabled;

class Vehicle : public engine::Behaviour {
public:
    // Raised once, by the first Kill.
    engine::Event<Vehicle*> onDeath;

    engine::Ref<VehicleSettings> settings;
    engine::Ref<Vehicle_Body> body;
    engine::Ref<Vehicle_Input> input;
    engine::Ref<Vehicle_Movement> movement;
    // Only then do the heading spring and the heading zones act on this car.
    bool useConstraintDirection = false;
    engine::Ref<Vehicle_MovementConstraint_Direction> constraintDirection;
    engine::Ref<Vehicle_GroundSensor> groundSensor;
    engine::Ref<Vehicle_GroundMovementCollider> groundMovementCollider;
    engine::Ref<Vehicle_Wheels> wheels;
    engine::Ref<Vehicle_CameraTarget> cameraTarget;
    // May be absent: such a car is never driving-disabled.
    engine::Ref<Vehicle_DrivingEnabled> drivingEnabled;
    engine::Ref<Vehicle_PhysicsEnabled> physicsEnabled;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("settings", settings);
        v("body", body);
        v("input", input);
        v("movement", movement);
        v("useConstraintDirection", useConstraintDirection);
        v("constraintDirection", constraintDirection);
        v("groundSensor", groundSensor);
        v("groundMovementCollider", groundMovementCollider);
        v("wheels", wheels);
        v("cameraTarget", cameraTarget);
        v("drivingEnabled", drivingEnabled);
        v("physicsEnabled", physicsEnabled);
    }
    template <class M>
    static void Methods(M& m) {
        engine::Behaviour::Methods(m);
        m("Kill", &Vehicle::Kill);
    }

    // Only goes from false to true.
    bool Dead() const { return dead_; }
    // True only when a driving flag is linked and it is off.
    bool DrivingDisabled() const;
    bool IsMainVehicle() const;
    // Marks the car dead and raises onDeath; nothing when already dead.
    void Kill();

private:
    bool dead_ = false;
};

// What drivers ask of the car: throttle 0 to 1, steer -1 (full left) to 1
// (full right).
class Vehicle_Input : public engine::Behaviour {
public:
    engine::Ref<Vehicle> vehicle;
    float accelerate = 0.0f;
    float steer = 0.0f;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("vehicle", vehicle);
        v("accelerate", accelerate);
        v("steer", steer);
    }
};

// Names the player's car. No code changes it at run time; the setter exists
// for the authoring of scenes and raises onMainVehicleChange on a change.
class VehicleManager : public UniSingleton::Singleton<VehicleManager> {
public:
    static constexpr int kExecutionOrder = -32000;

    engine::Event<> onMainVehicleChange;
    engine::Ref<Vehicle> mainVehicle;

    template <class V>
    void Fields(V& v) {
        UniSingleton::Singleton<VehicleManager>::Fields(v);
        v("mainVehicle", mainVehicle);
    }

    Vehicle* MainVehicle() const { return mainVehicle.Get(); }
    void SetMainVehicle(Vehicle* vehicle);

    // False when no manager exists; else whether `vehicle` is its main car.
    static bool IsMainVehicle(const Vehicle* vehicle);
};

}  // namespace driving

// The parts of a car, complete for every user of the hub (their field lists
// name each other).
#include "driving/vehicle/VehicleFlags.h"
#include "driving/vehicle/Vehicle_Body.h"
#include "driving/vehicle/Vehicle_Movement.h"
#include "driving/wheels/Vehicle_GroundContact.h"
#include "driving/wheels/Vehicle_Wheel.h"
