// Zone entry and exit, the hooks' filtering and the nearest-heading choice.
#include "driving/reactions/MovementConstraintZone.h"

#include <cmath>

#include "core/utilities/AngleUtility.h"
#include "driving/vehicle/Vehicle.h"
#include "driving/vehicle/VehicleFlags.h"
#include "driving/vehicle/Vehicle_Body.h"
#include "driving/wheels/Vehicle_GroundContact.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TypeRegistry.h"

// Steers cars inside a trigger volume towards one of the zone's headings. A trigger event finds
// the car through the collider's marker and the applicator through the zone, and the applicator
// then adds or destroys a hook on the car's object. The hook filters the headings at its start,
// and each physics step it picks the one nearest the car's forward and writes it to the car's
// heading target. Filtering and picking work in zone-local space while the target is in world
// space, so the two direction conversions must stay inverses of each other.
ENGINE_REGISTER_COMPONENT(driving::MovementConstraintZone, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(driving::MovementConstraintZone_Body, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(driving::MovementConstraintZone_Applicator, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(driving::MovementConstraintZone_Collider, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(driving::MovementConstraintZone_Applicator_Hook, engine::Behaviour);

namespace driving {

using engine::Vector3;

// --- MovementConstraintZone_Body ---

Vector3 MovementConstraintZone_Body::Position() const {
    const engine::Transform* t = zoneTransform.Get();
    return t ? t->position() : Vector3::zero();
}

Vector3 MovementConstraintZone_Body::LocalToWorldDirection(Vector3 localDirection) const {
    const engine::Transform* t = zoneTransform.Get();
    // Without a transform the vector passes through unchanged, as in WorldToLocalDirection, so a
    // round trip still returns the direction it began with.
    return t ? t->TransformDirection(localDirection) : localDirection;
}

Vector3 MovementConstraintZone_Body::WorldToLocalDirection(Vector3 worldDirection) const {
    const engine::Transform* t = zoneTransform.Get();
    return t ? t->InverseTransformDirection(worldDirection) : worldDirection;
}

// --- MovementConstraintZone_Applicator ---

MovementConstraintZone_Body* MovementConstraintZone_Applicator::ZoneBody() const {
    const MovementConstraintZone* z = zone.Get();
    return z ? z->body.Get() : nullptr;
}

void MovementConstraintZone_Applicator::BeginConstraint(Vehicle* vehicle) {
    if (!vehicle)
        return;
    // The links are filled in right after the add because the hook's Start, which runs later,
    // filters by them. Each call adds a hook of its own.
    auto* hook = vehicle->sceneObject().AddComponent<MovementConstraintZone_Applicator_Hook>();
    if (!hook)
        return;
    hook->applicator = this;
    hook->vehicle = vehicle;
}

void MovementConstraintZone_Applicator::EndConstraint(Vehicle* vehicle) {
    if (!vehicle)
        return;
    for (MovementConstraintZone_Applicator_Hook* hook :
         vehicle->sceneObject().GetComponents<MovementConstraintZone_Applicator_Hook>()) {
        // A car inside overlapping zones carries hooks of several applicators, so only those of
        // this one go and the others keep writing its target.
        if (hook->vehicle == vehicle && hook->applicator == this)
            engine::Destroy(hook);
    }
}

// --- MovementConstraintZone_Collider ---

namespace {

Vehicle* VehicleOf(const engine::Collider& collider) {
    // A collider without the marker gives null, and both trigger handlers then do nothing.
    const Vehicle_Collider* marker = collider.GetComponent<Vehicle_Collider>();
    return marker ? marker->vehicle.Get() : nullptr;
}

MovementConstraintZone_Applicator* ApplicatorOf(const engine::Ref<MovementConstraintZone>& zone) {
    const MovementConstraintZone* z = zone.Get();
    return z ? z->applicator.Get() : nullptr;
}

}  // namespace

void MovementConstraintZone_Collider::OnTriggerEnter(engine::Collider& other) {
    Vehicle* vehicle = VehicleOf(other);
    MovementConstraintZone_Applicator* applicator = ApplicatorOf(constraintZone);
    if (vehicle && applicator)
        applicator->BeginConstraint(vehicle);
}

void MovementConstraintZone_Collider::OnTriggerExit(engine::Collider& other) {
    Vehicle* vehicle = VehicleOf(other);
    MovementConstraintZone_Applicator* applicator = ApplicatorOf(constraintZone);
    if (vehicle && applicator)
        applicator->EndConstraint(vehicle);
}

// --- MovementConstraintZone_Applicator_Hook ---

float MovementConstraintZone_Applicator_Hook::GetAngle(Vector3 from, Vector3 to) {
    // Dropping the sign makes left and right equal: headings 30 degrees to either side of `from`
    // both give 30.
    return std::fabs(core::Angle3DUtility::SignedAngleAroundAxis(from, to, Vector3::up()));
}

bool MovementConstraintZone_Applicator_Hook::CheckIfCanTakeDirection(
    Vector3 enteringDirection, Vector3 availableDirection) const {
    const MovementConstraintZone_Applicator* a = applicator.Get();
    if (!a)
        return false;
    // The limit is inclusive: at the default of 90, a heading square to the entering direction is
    // kept, while one pointing straight back, at 180, is dropped.
    return GetAngle(enteringDirection, availableDirection) <= a->maxEnteringAngle;
}

void MovementConstraintZone_Applicator_Hook::FilterAvailableDirection() {
    // Cleared before the checks, so a missing link leaves an empty list instead of old headings,
    // and a repeated call adds no duplicates.
    filteredAvailableDirections.clear();
    const MovementConstraintZone_Applicator* a = applicator.Get();
    const MovementConstraintZone_Body* zoneBody = a ? a->ZoneBody() : nullptr;
    const Vehicle* v = vehicle.Get();
    if (!a || !zoneBody || !v)
        return;
    const Vehicle_Body* carBody = v->body.Get();
    Vector3 carCentre = carBody ? carBody->Position_GravityCenter() : Vector3::zero();
    // Points from the car to the zone's position, whatever way the car faces or moves. With an
    // unrotated zone at (0, 0, 0) and the car at (0, 0, -5) it is (0, 0, 5), so a heading of (0,
    // 0, 1) lies at 0 degrees.
    Vector3 entering = zoneBody->WorldToLocalDirection(zoneBody->Position() - carCentre);
    for (Vector3 direction : a->availableDirections) {
        if (!a->filterAvailableDirection || CheckIfCanTakeDirection(entering, direction))
            filteredAvailableDirections.push_back(direction);
    }
}

Vector3 MovementConstraintZone_Applicator_Hook::SelectNearestLocalDirection(
    const Vehicle& v) const {
    const MovementConstraintZone_Applicator* a = applicator.Get();
    const MovementConstraintZone_Body* zoneBody = a ? a->ZoneBody() : nullptr;
    const Vehicle_MovementConstraint_Direction* target = v.constraintDirection.Get();
    if (!zoneBody || !target)
        return Vector3::zero();
    // Taken into zone space because UpdateConstraint turns the result back to world space; with no
    // allowed heading, that round trip keeps the target as it was.
    Vector3 current = zoneBody->WorldToLocalDirection(target->targetDirection);
    const Vehicle_Body* carBody = v.body.Get();
    Vector3 forward =
        zoneBody->WorldToLocalDirection(carBody ? carBody->Forward() : Vector3::zero());
    Vector3 best = current;
    float bestAngle = 0.0f;
    bool found = false;
    for (Vector3 direction : filteredAvailableDirections) {
        float angle = GetAngle(forward, direction);
        // The first heading replaces the fallback whatever its angle, and after that only a
        // strictly smaller angle wins. Angles of 80, 30 and 30 select the second heading.
        if (!found || angle < bestAngle) {
            best = direction;
            bestAngle = angle;
            found = true;
        }
    }
    return best;
}

void MovementConstraintZone_Applicator_Hook::UpdateConstraint() {
    const Vehicle* v = vehicle.Get();
    const MovementConstraintZone_Applicator* a = applicator.Get();
    const MovementConstraintZone_Body* zoneBody = a ? a->ZoneBody() : nullptr;
    if (!v || !zoneBody) {
        // The zone (or the car) is gone: no exit will come for it.
        engine::Destroy(this);
        return;
    }
    // Read in every step, so a car that switches this on while inside is steered from the next
    // step; until then the hook stays and writes nothing.
    if (!v->useConstraintDirection)
        return;
    Vehicle_MovementConstraint_Direction* target = v->constraintDirection.Get();
    if (!target)
        return;
    // Chosen anew from the car's present forward, so the target can change inside the zone: with
    // headings at 0 and 90 degrees, a car turning from 0 past 45 moves to the second.
    target->targetDirection = zoneBody->LocalToWorldDirection(SelectNearestLocalDirection(*v));
}

void MovementConstraintZone_Applicator_Hook::BeginConstraint() {
    FilterAvailableDirection();
}

// The allowed set is fixed from the car's place at this moment; later movement inside the zone
// does not filter it again.
void MovementConstraintZone_Applicator_Hook::Start() {
    FilterAvailableDirection();
}

void MovementConstraintZone_Applicator_Hook::FixedUpdate() {
    UpdateConstraint();
}

}  // namespace driving
