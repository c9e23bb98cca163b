// The tuning of one kind of car and the plain records inside it: the base
// movement properties, the modifiers that scale them in particular states,
// the drag values and the drift levels.
//
// The records are always filled by the authored asset; the defaults below
// are what a field left out of the asset holds. Angular speeds are in
// degrees per second, speeds in metres per second, times in seconds.
#pragma once

#include <vector>

#include "core/haptics/HapticFeedbackManager.h"
#include "driving/vehicle/VisualSpringInfos.h"
#include "engine/assets/Asset.h"
#include "engine/physics/PhysicMaterial.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/LayerMask.h"
#include "engine/scene/Object.h"

namespace driving {

// Scales the base movement properties while a state holds (in the air,
// rolled over, driving disabled, drifting, stunned). The two rigid-body drag
// multipliers default to 0: a modifier that leaves them out removes that
// drag.
struct VehicleMovementPropertiesModifier {
    float accelerationMultiplicator = 1.0f;
    bool steeringEnabled = true;
    float steeringMultiplicator = 1.0f;
    float lateralDragMultiplicator = 1.0f;
    float angularYDragMultiplicator = 1.0f;
    float rigidbodyDragMultiplicator = 0.0f;
    float rigidbodyAngularDragMultiplicator = 0.0f;
    engine::Ref<engine::PhysicMaterial> physicMaterial;

    template <class V>
    void Fields(V& v) {
        v("accelerationMultiplicator", accelerationMultiplicator);
        v("steeringEnabled", steeringEnabled);
        v("steeringMultiplicator", steeringMultiplicator);
        v("lateralDragMultiplicator", lateralDragMultiplicator);
        v("angularYDragMultiplicator", angularYDragMultiplicator);
        v("rigidbodyDragMultiplicator", rigidbodyDragMultiplicator);
        v("rigidbodyAngularDragMultiplicator", rigidbodyAngularDragMultiplicator);
        v("physicMaterial", physicMaterial);
    }
};

// The drags a car's body applies: sideways (lateralDrag) and yaw
// (angularYDrag) by the body step itself, linear and angular by the rigid
// body. accelerationMultiplicator is kept for the authored data only.
struct VehicleDrag {
    float accelerationMultiplicator = 1.0f;
    float lateralDrag = 15.0f;
    float angularYDrag = 2.0f;
    float rigidbodyDrag = 0.0f;
    float rigidbodyAngularDrag = 0.0f;

    // Copies the four drag values (not accelerationMultiplicator).
    void Set(const VehicleDrag& drag);

    template <class V>
    void Fields(V& v) {
        v("accelerationMultiplicator", accelerationMultiplicator);
        v("lateralDrag", lateralDrag);
        v("angularYDrag", angularYDrag);
        v("rigidbodyDrag", rigidbodyDrag);
        v("rigidbodyAngularDrag", rigidbodyAngularDrag);
    }
};

struct VehicleMovementProperties {
    // Forward force at full throttle.
    float acceleration = 60.0f;
    bool steeringEnabled = true;
    // Yaw speed at full steer.
    float steeringAngularVelocity = 180.0f;
    VehicleDrag vehicleDrag;
    // The material of the car's ground collider (null: the default one).
    engine::Ref<engine::PhysicMaterial> physicMaterial;

    // This = `properties`, scaled by `modifier` when one is given. The
    // modifier's material replaces the base one even when it is null.
    void Set(const VehicleMovementProperties& properties,
             const VehicleMovementPropertiesModifier* modifier);

    template <class V>
    void Fields(V& v) {
        v("acceleration", acceleration);
        v("steeringEnabled", steeringEnabled);
        v("steeringAngularVelocity", steeringAngularVelocity);
        v("vehicleDrag", vehicleDrag);
        v("physicMaterial", physicMaterial);
    }
};

struct VehicleDriftLevel {
    // Lateral speed at which the level begins.
    float beginDriftVelocity = 2.0f;
    // Seconds between two drift haptic ticks at this level.
    float hapticPeriod = 0.2f;
    VehicleMovementPropertiesModifier movementModifier;

    template <class V>
    void Fields(V& v) {
        v("beginDriftVelocity", beginDriftVelocity);
        v("hapticPeriod", hapticPeriod);
        v("movementModifier", movementModifier);
    }
};

class VehicleSettings : public engine::Asset {
public:
    // Debug Movement (diagnostic fields, never written).
    float debug_lateralVelocity = 0.0f;
    float debug_forwardVelocity = 0.0f;
    float debug_planarSpeed = 0.0f;
    float debug_lateralSpeedMax = 0.0f;
    float debug_driftingLevel = 0.0f;
    // Optimisation
    engine::RigidbodyInterpolation bodyInterpolation = engine::RigidbodyInterpolation::Interpolate;
    // Visual Spring
    VisualSpringInfos visualSpring;
    // Movement
    VehicleMovementProperties movement;
    VehicleMovementPropertiesModifier movementModifier_inAir;
    VehicleMovementPropertiesModifier movementModifier_rolledOver;
    VehicleMovementPropertiesModifier movementModifier_drivingDisabled;
    // Drift: ascending lateral-speed thresholds.
    std::vector<VehicleDriftLevel> driftLevels;
    // Acceleration
    bool useAccelerationApplicationOffset = true;
    // Friction
    bool useWindFriction = true;
    bool removeSidewayWindFriction = false;
    float windFriction = 0.005f;
    float windFriction_tailWeight = 0.666f;  // 0 to 1
    // UseStickComeback
    bool useStickComeback = false;
    bool useStickComebackDuringDrifting = false;
    // RollOver
    bool useRollOver = true;
    float rollOverAngularVelocityZ = 180.0f;
    float rollOverMaxVelocityAngle = 45.0f;
    float onTheBackTimeTreshold = 0.1f;
    // Direction Constraint
    float directionSpring_force = 10.0f;
    float directionSpring_drag = 1.0f;
    // CounterSteer
    bool useCounterSteer = false;
    float counterSteerReduction = 0.5f;
    // Ground Sensor
    float groundSensorStartRaycastOffset = 0.1f;
    engine::LayerMask groundMask = engine::LayerMask::Nothing();
    // Suspension
    float suspensionLength = 0.2f;
    float suspensionForce = 100.0f;
    float suspensionDamping = 100.0f;
    // Acceleration Input
    float accelerationSmoothTime_Up = 0.0f;
    float accelerationSmoothTime_Down = 0.0f;
    // Physics: a force added every physics step along world up.
    float gravity = -40.0f;
    // Input
    float pointToDirectionAngleForMaxSteer = 30.0f;
    // Haptic
    core::EHapticFeedbackType haptic_drifting = core::EHapticFeedbackType::SelectionChange;

    int DriftLevelCount() const { return static_cast<int>(driftLevels.size()); }
    // 0: not drifting; k: drift level k (list element k - 1). Counts the
    // levels from the start whose threshold is at or below the speed,
    // stopping at the first one above it.
    int ComputeDriftLevelIndex(float lateralVelocity_absolute) const;
    // Of list element driftLevelIndex - 1; an index outside 1 to
    // DriftLevelCount throws std::out_of_range.
    float GetDriftHapticPeriod(int driftLevelIndex) const;
    const VehicleMovementPropertiesModifier& GetDriftMovementModifier(int driftLevelIndex) const;

    template <class V>
    void Fields(V& v) {
        engine::Asset::Fields(v);
        v("debug_lateralVelocity", debug_lateralVelocity);
        v("debug_forwardVelocity", debug_forwardVelocity);
        v("debug_planarSpeed", debug_planarSpeed);
        v("debug_lateralSpeedMax", debug_lateralSpeedMax);
        v("debug_driftingLevel", debug_driftingLevel);
        v("bodyInterpolation", bodyInterpolation);
        v("visualSpring", visualSpring);
        v("movement", movement);
        v("movementModifier_inAir", movementModifier_inAir);
        v("movementModifier_rolledOver", movementModifier_rolledOver);
        v("movementModifier_drivingDisabled", movementModifier_drivingDisabled);
        v("driftLevels", driftLevels);
        v("useAccelerationApplicationOffset", useAccelerationApplicationOffset);
        v("useWindFriction", useWindFriction);
        v("removeSidewayWindFriction", removeSidewayWindFriction);
        v("windFriction", windFriction);
        v("windFriction_tailWeight", windFriction_tailWeight);
        v("useStickComeback", useStickComeback);
        v("useStickComebackDuringDrifting", useStickComebackDuringDrifting);
        v("useRollOver", useRollOver);
        v("rollOverAngularVelocityZ", rollOverAngularVelocityZ);
        v("rollOverMaxVelocityAngle", rollOverMaxVelocityAngle);
        v("onTheBackTimeTreshold", onTheBackTimeTreshold);
        v("directionSpring_force", directionSpring_force);
        v("directionSpring_drag", directionSpring_drag);
        v("useCounterSteer", useCounterSteer);
        v("counterSteerReduction", counterSteerReduction);
        v("groundSensorStartRaycastOffset", groundSensorStartRaycastOffset);
        v("groundMask", groundMask);
        v("suspensionLength", suspensionLength);
        v("suspensionForce", suspensionForce);
        v("suspensionDamping", suspensionDamping);
        v("accelerationSmoothTime_Up", accelerationSmoothTime_Up);
        v("accelerationSmoothTime_Down", accelerationSmoothTime_Down);
        v("gravity", gravity);
        v("pointToDirectionAngleForMaxSteer", pointToDirectionAngleForMaxSteer);
        v("haptic_drifting", haptic_drifting);
    }

private:
    const VehicleDriftLevel& DriftLevel(int driftLevelIndex) const;
};

}  // namespace driving
