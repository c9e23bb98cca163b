// The flags' setters and the death hook of the driving flag.
#include "driving/vehicle/VehicleFlags.h"

#include "driving/vehicle/Vehicle.h"
#include "engine/scene/TypeRegistry.h"

// Stores a car's driving and physics flags and raises an event whenever one really changes,
// writing the value first so that listeners already read the new state. The driving flag also
// follows its car's death event between OnEnable and OnDisable, and its handler switches driving
// off.
ENGINE_REGISTER_COMPONENT(driving::Vehicle_DrivingEnabled, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(driving::Vehicle_PhysicsEnabled, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(driving::Vehicle_MovementConstraint_Direction, engine::Behaviour);

namespace driving {

void Vehicle_DrivingEnabled::SetDrivingEnabled(bool enabled) {
    if (enabled) {
        const Vehicle* v = vehicle.Get();
        // Only switching on is refused, so a dead car can still be switched off; without a vehicle
        // the death check is skipped.
        if (v && v->Dead())
            return;
    }
    if (enabled == drivingEnabled)
        return;
    drivingEnabled = enabled;
    onDrivingEnabledChange.Raise(drivingEnabled);
}

void Vehicle_DrivingEnabled::OnEnable() {
    if (Vehicle* v = vehicle.Get())
        deathToken_ = v->onDeath.Subscribe(this, &Vehicle_DrivingEnabled::OnDeath);
}

void Vehicle_DrivingEnabled::OnDisable() {
    if (Vehicle* v = vehicle.Get())
        v->onDeath.Unsubscribe(deathToken_);
    deathToken_ = {};
}

void Vehicle_DrivingEnabled::OnDeath(Vehicle*) {
    if (!drivingEnabled)
        return;
    drivingEnabled = false;
    onDrivingEnabledChange.Raise(drivingEnabled);
}

void Vehicle_PhysicsEnabled::SetPhysicsEnabled(bool enabled) {
    if (enabled == physicsEnabled)
        return;
    physicsEnabled = enabled;
    onPhysicsEnabledChange.Raise(physicsEnabled);
}

}  // namespace driving
