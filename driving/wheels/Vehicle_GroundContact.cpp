// The rear-wheel ground test and the body's contact set.
#include "driving/wheels/Vehicle_GroundContact.h"

#include <algorithm>

#include "driving/vehicle/Vehicle.h"
#include "driving/wheels/Vehicle_Wheel.h"
#include "engine/physics/Collision.h"
#include "engine/scene/TypeRegistry.h"

// Supplies the two facts from which Vehicle_Movement decides whether a car is driving, in the air
// or on its back. Vehicle_GroundSensor computes its answer on demand from results the wheel
// sensors have stored, while Vehicle_GroundMovementCollider builds its answer from collision
// events and keeps it between steps.
ENGINE_REGISTER_COMPONENT(driving::Vehicle_GroundSensor, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(driving::Vehicle_GroundMovementCollider, engine::Behaviour,
                          driving::Vehicle_GroundMovementCollider::kExecutionOrder);
ENGINE_REGISTER_COMPONENT(driving::Vehicle_Collider, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(driving::Vehicle_CameraTarget, engine::Behaviour);

namespace driving {

bool Vehicle_GroundSensor::Grounded() const {
    const Vehicle* v = vehicle.Get();
    const Vehicle_Wheels* list = v ? v->wheels.Get() : nullptr;
    if (!list)
        return false;
    for (const engine::Ref<Vehicle_Wheel>& ref : list->wheels) {
        const Vehicle_Wheel* w = ref.Get();
        // A switched-off wheel is skipped whatever its sensor last stored.
        if (!w || w->frontWheel || !w->isActiveAndEnabled())
            continue;
        const Vehicle_Wheel_GroundSensor* sensor = w->groundSensor.Get();
        if (sensor && sensor->Grounded())
            return true;
    }
    return false;
}

void Vehicle_GroundMovementCollider::SetPhysicMaterial(
    engine::Ref<engine::PhysicMaterial> material) {
    if (engine::Collider* collider = groundCollider.Get())
        collider->SetMaterial(material);
}

void Vehicle_GroundMovementCollider::FixedUpdate() {
    // A destroyed collider left here would keep an ungrounded car counted as on its back.
    // Vehicle_Movement runs earlier in the step (-20 against -11), so it can still see such an
    // entry once.
    std::erase_if(collidersInContact,
                  [](const engine::Ref<engine::Collider>& c) { return c.IsNull(); });
}

void Vehicle_GroundMovementCollider::OnDisable() {
    collidersInContact.clear();
}

void Vehicle_GroundMovementCollider::OnCollisionEnter(const engine::Collision& collision) {
    // A null entry would make the set look occupied until the next purge.
    if (!collision.collider)
        return;
    engine::Ref<engine::Collider> other(collision.collider);
    if (std::find(collidersInContact.begin(), collidersInContact.end(), other) ==
        collidersInContact.end())
        collidersInContact.push_back(other);
}

void Vehicle_GroundMovementCollider::OnCollisionExit(const engine::Collision& collision) {
    if (!collision.collider)
        return;
    // Erasing an absent collider does nothing, so an exit that follows OnDisable's clear is
    // harmless.
    std::erase(collidersInContact, engine::Ref<engine::Collider>(collision.collider));
}

}  // namespace driving
