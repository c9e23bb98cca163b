// Heading zones: trigger volumes of a level that give the cars inside a set
// of allowed headings (say the exits of a bend). While a car that uses a
// heading target is inside, its heading spring pulls towards the allowed
// heading nearest to where it points.
//
// The zone's trigger (MovementConstraintZone_Collider) begins the
// constraint when a collider marked with Vehicle_Collider enters and ends
// it when it leaves. Beginning adds a hook component to the car's object;
// on its first frame the hook keeps the headings it may take (with
// filtering on, only those within maxEnteringAngle of the direction it came
// in by), and in every physics step (order 0, after the body step) it
// writes the nearest of them into the car's heading target. Leaving
// destroys the hook; the last target stays until another zone sets one. A
// hook whose zone is gone destroys itself.
//
// Headings are directions in the zone transform's local space; angles are
// signed angles about world up in degrees, compared by magnitude.
#pragma once

#include <vector>

#include "engine/math/Vector.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"

namespace driving {

class Vehicle;
class MovementConstraintZone_Applicator;
class MovementConstraintZone_Body;

class MovementConstraintZone : public engine::Behaviour {
public:
    engine::Ref<MovementConstraintZone_Applicator> applicator;
    engine::Ref<MovementConstraintZone_Body> body;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("applicator", applicator);
        v("body", body);
    }
};

class MovementConstraintZone_Body : public engine::Behaviour {
public:
    engine::Ref<MovementConstraintZone_Applicator> applicator;
    engine::Ref<engine::Transform> zoneTransform;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("applicator", applicator);
        v("zoneTransform", zoneTransform);
    }

    // Without a zone transform the zone is the world frame at the origin.
    engine::Vector3 Position() const;
    engine::Vector3 LocalToWorldDirection(engine::Vector3 localDirection) const;
    engine::Vector3 WorldToLocalDirection(engine::Vector3 worldDirection) const;
};

class MovementConstraintZone_Applicator : public engine::Behaviour {
public:
    engine::Ref<MovementConstraintZone> zone;
    std::vector<engine::Vector3> availableDirections;
    bool filterAvailableDirection = false;
    float maxEnteringAngle = 90.0f;
    // Length of the direction lines in development views.
    float gizmo_size = 10.0f;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("zone", zone);
        v("availableDirections", availableDirections);
        v("filterAvailableDirection", filterAvailableDirection);
        v("maxEnteringAngle", maxEnteringAngle);
        v("gizmo_size", gizmo_size);
    }

    // The zone's frame (null when the zone or its body is missing).
    MovementConstraintZone_Body* ZoneBody() const;

    // Adds a hook for this zone to the car's object.
    void BeginConstraint(Vehicle* vehicle);
    // Destroys the car's hooks for this zone.
    void EndConstraint(Vehicle* vehicle);
};

class MovementConstraintZone_Collider : public engine::Behaviour {
public:
    engine::Ref<MovementConstraintZone> constraintZone;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("constraintZone", constraintZone);
    }

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
};

class MovementConstraintZone_Applicator_Hook : public engine::Behaviour {
public:
    engine::Ref<MovementConstraintZone_Applicator> applicator;
    engine::Ref<Vehicle> vehicle;
    // The headings (zone-local) this car may take in this zone.
    std::vector<engine::Vector3> filteredAvailableDirections;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("applicator", applicator);
        v("vehicle", vehicle);
        v("filteredAvailableDirections", filteredAvailableDirections);
    }

    // Rebuilds filteredAvailableDirections from the direction the car
    // entered by (the zone's position minus the car's centre of mass).
    void FilterAvailableDirection();
    bool CheckIfCanTakeDirection(engine::Vector3 enteringDirection,
                                 engine::Vector3 availableDirection) const;
    // The allowed heading (zone-local) nearest to the car's forward; the
    // current target when none is allowed. Earlier headings win ties.
    engine::Vector3 SelectNearestLocalDirection(const Vehicle& vehicle) const;
    // Writes the nearest heading into the car's heading target.
    void UpdateConstraint();
    // |signed angle about world up| from `from` to `to`, in degrees.
    static float GetAngle(engine::Vector3 from, engine::Vector3 to);
    void BeginConstraint();

    void Start() override;
    void FixedUpdate() override;
};

}  // namespace driving

// The car hub and its parts, which the fields above name.
#include "driving/vehicle/Vehicle.h"
