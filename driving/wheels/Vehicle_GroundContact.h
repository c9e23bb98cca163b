// What a car touches: the car's ground state from its rear wheels, the set
// of colliders touching the body's ground collider, and two markers (a car
// collider for zone triggers, the camera's target point).
//
// Vehicle_GroundMovementCollider sits on the ground collider's own object
// so that it hears that collider's contacts only. Contacts add and remove
// the other collider; an entry whose collider is destroyed (which sends no
// exit) is dropped at the next physics step (order -11). Disabling the
// component forgets every contact: a collider switched off with the
// component gets no exit either.
#pragma once

#include <vector>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicMaterial.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"

namespace driving {

class Vehicle;

class Vehicle_GroundSensor : public engine::Behaviour {
public:
    engine::Ref<Vehicle> vehicle;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("vehicle", vehicle);
    }

    // Some rear wheel, active and enabled, whose sensor is grounded. Front
    // wheels never count.
    bool Grounded() const;
};

class Vehicle_GroundMovementCollider : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = -11;

    engine::Ref<engine::Collider> groundCollider;
    // The colliders touching the ground collider, without duplicates (run
    // time only, not a field).
    std::vector<engine::Ref<engine::Collider>> collidersInContact;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("groundCollider", groundCollider);
    }

    bool InContactWithColliders() const { return !collidersInContact.empty(); }
    void SetPhysicMaterial(engine::Ref<engine::PhysicMaterial> material);

    void FixedUpdate() override;
    void OnDisable() override;
    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnCollisionExit(const engine::Collision& collision) override;
};

// Marks the object of a car collider with its car.
class Vehicle_Collider : public engine::Behaviour {
public:
    engine::Ref<Vehicle> vehicle;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("vehicle", vehicle);
    }
};

// The point the follow camera tracks.
class Vehicle_CameraTarget : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> targetTransform;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("targetTransform", targetTransform);
    }
};

}  // namespace driving

// The car hub and its parts, which the fields above name.
#include "driving/vehicle/Vehicle.h"
