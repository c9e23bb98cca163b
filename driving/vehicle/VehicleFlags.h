// A car's two state flags and its heading target.
//
// The flags only store a value and tell their listeners when it changes;
// the reactions of the car template (the rigid body following the physics
// flag, activators showing the flags, driving only for the player's car,
// driving off at the end of a run) listen to them. Events carry the new
// value.
#pragma once

#include "engine/math/Vector.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Object.h"

namespace driving {

class Vehicle;

class Vehicle_DrivingEnabled : public engine::Behaviour {
public:
    engine::Event<bool> onDrivingEnabledChange;

    engine::Ref<Vehicle> vehicle;
    bool drivingEnabled = true;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("vehicle", vehicle);
        v("drivingEnabled", drivingEnabled);
    }

    bool DrivingEnabled() const { return drivingEnabled; }
    // Enabling a dead car is refused; an unchanged value does nothing.
    void SetDrivingEnabled(bool enabled);

    // While enabled, the car's death switches driving off.
    void OnEnable() override;
    void OnDisable() override;

private:
    void OnDeath(Vehicle* vehicle);
    engine::EventToken deathToken_;
};

class Vehicle_PhysicsEnabled : public engine::Behaviour {
public:
    engine::Event<bool> onPhysicsEnabledChange;

    bool physicsEnabled = true;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("physicsEnabled", physicsEnabled);
    }

    bool PhysicsEnabled() const { return physicsEnabled; }
    // Stores and notifies on a change only.
    void SetPhysicsEnabled(bool enabled);
};

// The world heading the car's heading spring pulls towards; heading zones
// overwrite it.
class Vehicle_MovementConstraint_Direction : public engine::Behaviour {
public:
    engine::Vector3 targetDirection = engine::Vector3::forward();

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("targetDirection", targetDirection);
    }
};

}  // namespace driving

// The car hub and its parts, which the fields above name.
#include "driving/vehicle/Vehicle.h"
