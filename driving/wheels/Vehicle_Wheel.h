// A car's wheels: the wheel list, each wheel's geometry, its ground sensor
// (a ray down the suspension axis) and its suspension force.
//
// A wheel has no collider. Its suspension hangs from `localAttachPosition`,
// a point level with the attach base (the frame whose up is the suspension
// axis), below the wheel transform. Every physics step the sensor (order 1)
// casts from `groundSensorStartRaycastOffset` above that point down over
// offset + `suspensionLength` against `groundMask`, ignoring triggers (a goal
// or a coin must never hold a car up); the suspension (order 2, after the
// sensors of the same step) pushes the body up at the attach point with
// up x (compression x suspensionForce + compression rate x
// suspensionDamping). On its first step the rate counts as 0. The force is
// applied in the air too, where only the damping of the step that left the
// ground acts (a brief pull downwards).
//
// SuspensionPercent: 0 fully compressed, 1 fully extended (also when not
// grounded).
#pragma once

#include <vector>

#include "driving/vehicle/VehicleSettings.h"
#include "engine/math/Vector.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"

namespace driving {

class Vehicle;
class Vehicle_Wheel;
class Vehicle_Wheel_GroundSensor;
class Vehicle_Wheel_Rotation;

class Vehicle_Wheels : public engine::Behaviour {
public:
    std::vector<engine::Ref<Vehicle_Wheel>> wheels;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("wheels", wheels);
    }

    // The front wheels of `wheels` in list order, as they were when the
    // component was created.
    const std::vector<engine::Ref<Vehicle_Wheel>>& FrontWheels() const { return frontWheels_; }

    void Awake() override;

private:
    std::vector<engine::Ref<Vehicle_Wheel>> frontWheels_;
};

class Vehicle_Wheel : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = 2;

    engine::Ref<Vehicle> vehicle;
    engine::Ref<Vehicle_Wheel_GroundSensor> groundSensor;
    bool frontWheel = false;
    engine::Ref<engine::Transform> suspensionAttachBaseTransform;
    engine::Ref<engine::Transform> wheelTransform;
    float wheelRadius = 0.333f;
    engine::Vector3 rollAxis = engine::Vector3::right();
    engine::Vector3 turnAxis = engine::Vector3::up();
    engine::Ref<Vehicle_Wheel_Rotation> rotation;
    // The attach point in the attach base's space (y always 0).
    engine::Vector3 localAttachPosition;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("vehicle", vehicle);
        v("groundSensor", groundSensor);
        v("frontWheel", frontWheel);
        v("suspensionAttachBaseTransform", suspensionAttachBaseTransform);
        v("wheelTransform", wheelTransform);
        v("wheelRadius", wheelRadius);
        v("rollAxis", rollAxis);
        v("turnAxis", turnAxis);
        v("rotation", rotation);
        v("localAttachPosition", localAttachPosition);
    }

    engine::Transform* WheelTransform() const { return wheelTransform.Get(); }
    // A different transform is stored and the wheel re-initialised; the same
    // one does nothing.
    void SetWheelTransform(engine::Transform* transform);
    // localAttachPosition from the wheel transform (origin without one).
    // Runs when the wheel is created; the ground sensor, which goes live
    // first (order 1), runs it itself when it casts before that.
    void Initialise();
    bool Initialised() const { return initialised_; }

    // The top of the suspension in world space, level with the attach base.
    engine::Vector3 SuspensionAttachPosition() const;
    // The attach base's up.
    engine::Vector3 SuspensionDirection() const;
    float SuspensionLength() const;
    const driving::VehicleSettings* Settings() const;

    void Awake() override;

private:
    bool initialised_ = false;
};

class Vehicle_Wheel_GroundSensor : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = 1;

    engine::Ref<Vehicle_Wheel> wheel;
    float raycastHitDistance = 0.0f;
    float gizmo_raycastEndSize = 0.02f;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("wheel", wheel);
        v("raycastHitDistance", raycastHitDistance);
        v("gizmo_raycastEndSize", gizmo_raycastEndSize);
    }

    bool Grounded() const { return grounded_; }
    float SuspensionPercent() const { return suspensionPercent_; }

    // The wheel's vehicle's settings; null when the wheel or its vehicle is
    // missing (then no ray is cast: not grounded, percent 1).
    const driving::VehicleSettings* VehicleSettings() const;
    float RaycastDepth() const;
    engine::Vector3 StartRaycastPosition() const;
    // Where the wheel meets the ground, and the wheel centre one radius
    // above it.
    engine::Vector3 GroundContactPosition() const;
    engine::Vector3 WheelPosition() const;

    // Casts the ray and updates the results.
    void UpdateSensor();

    void OnEnable() override;
    void FixedUpdate() override;

private:
    bool grounded_ = false;
    float suspensionPercent_ = 1.0f;
};

class Vehicle_Wheel_SuspensionForce : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = 2;

    engine::Ref<Vehicle_Wheel> wheel;
    bool firstFrame = true;
    float lastSuspensionCompressionPercent = 0.0f;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("wheel", wheel);
        v("firstFrame", firstFrame);
        v("lastSuspensionCompressionPercent", lastSuspensionCompressionPercent);
    }

    // 1 - the sensor's SuspensionPercent (0 without a sensor).
    float SuspensionCompressionPercent() const;
    void FixedUpdate() override;
};

}  // namespace driving

// The car hub and its parts, which the fields above name.
#include "driving/vehicle/Vehicle.h"
#include "driving/wheels/Vehicle_Wheel_Rotation.h"
