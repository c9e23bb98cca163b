// Wheel geometry, the per-wheel ground ray and the suspension force.
#include "driving/wheels/Vehicle_Wheel.h"

#include "driving/vehicle/Vehicle.h"
#include "driving/vehicle/Vehicle_Body.h"
#include "driving/wheels/Vehicle_Wheel_Rotation.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RaycastHit.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/time/Time.h"

// Carries each wheel from geometry to force: Vehicle_Wheel fixes an attach point in the attach
// base's space, the ground sensor casts from it and stores how far the suspension extends, and the
// suspension force turns that into a push on the body. The stored percent is the link between
// them, and it also places the wheel centre and contact point. The sensor must therefore run
// before the force in each step, or the force would use the previous step's extension.
ENGINE_REGISTER_COMPONENT(driving::Vehicle_Wheels, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(driving::Vehicle_Wheel, engine::Behaviour,
                          driving::Vehicle_Wheel::kExecutionOrder);
ENGINE_REGISTER_COMPONENT(driving::Vehicle_Wheel_GroundSensor, engine::Behaviour,
                          driving::Vehicle_Wheel_GroundSensor::kExecutionOrder);
ENGINE_REGISTER_COMPONENT(driving::Vehicle_Wheel_SuspensionForce, engine::Behaviour,
                          driving::Vehicle_Wheel_SuspensionForce::kExecutionOrder);
ENGINE_REGISTER_COMPONENT(driving::Vehicle_Wheel_Rotation, engine::Behaviour);

namespace driving {

using engine::Transform;
using engine::Vector3;

// --- Vehicle_Wheels ---

void Vehicle_Wheels::Awake() {
    // Cleared first so that a repeated Awake does not list a wheel twice.
    frontWheels_.clear();
    for (const engine::Ref<Vehicle_Wheel>& w : wheels) {
        if (const Vehicle_Wheel* wheel = w.Get(); wheel && wheel->frontWheel)
            frontWheels_.push_back(w);
    }
}

// --- Vehicle_Wheel ---

void Vehicle_Wheel::Awake() {
    Initialise();
}

void Vehicle_Wheel::SetWheelTransform(Transform* transform) {
    // Initialising again with the same transform would measure the attach point from wherever that
    // transform is now, moving the suspension.
    if (wheelTransform == transform)
        return;
    wheelTransform = transform;
    Initialise();
}

void Vehicle_Wheel::Initialise() {
    // Set even when a transform is missing, so the sensor does not retry at every cast;
    // SetWheelTransform runs the measurement again when a different transform arrives.
    initialised_ = true;
    const Transform* base = suspensionAttachBaseTransform.Get();
    const Transform* shown = wheelTransform.Get();
    if (!base || !shown) {
        localAttachPosition = Vector3::zero();
        return;
    }
    Vector3 local = base->InverseTransformPoint(shown->position());
    // Drops the height, so how high the wheel is placed does not shift the suspension: (0.8, -0.3,
    // 1.2) becomes (0.8, 0, 1.2).
    local.y = 0.0f;
    localAttachPosition = local;
}

// Transformed at each call, so the point follows the base as the car moves and tilts.
Vector3 Vehicle_Wheel::SuspensionAttachPosition() const {
    const Transform* base = suspensionAttachBaseTransform.Get();
    return base ? base->TransformPoint(localAttachPosition) : Vector3::zero();
}

Vector3 Vehicle_Wheel::SuspensionDirection() const {
    const Transform* base = suspensionAttachBaseTransform.Get();
    return base ? base->up() : Vector3::up();
}

const VehicleSettings* Vehicle_Wheel::Settings() const {
    const Vehicle* v = vehicle.Get();
    return v ? v->settings.Get() : nullptr;
}

float Vehicle_Wheel::SuspensionLength() const {
    const driving::VehicleSettings* s = Settings();
    return s ? s->suspensionLength : 0.0f;
}

// --- Vehicle_Wheel_GroundSensor ---

const VehicleSettings* Vehicle_Wheel_GroundSensor::VehicleSettings() const {
    const Vehicle_Wheel* w = wheel.Get();
    return w ? w->Settings() : nullptr;
}

float Vehicle_Wheel_GroundSensor::RaycastDepth() const {
    const driving::VehicleSettings* s = VehicleSettings();
    return s ? s->groundSensorStartRaycastOffset + s->suspensionLength : 0.0f;
}

Vector3 Vehicle_Wheel_GroundSensor::StartRaycastPosition() const {
    const Vehicle_Wheel* w = wheel.Get();
    const driving::VehicleSettings* s = VehicleSettings();
    if (!w || !s)
        return Vector3::zero();
    // Starting above the attach point keeps ground level with that point ahead of the ray, so a
    // fully compressed wheel can still find it.
    return w->SuspensionAttachPosition() +
           w->SuspensionDirection() * s->groundSensorStartRaycastOffset;
}

Vector3 Vehicle_Wheel_GroundSensor::GroundContactPosition() const {
    const Vehicle_Wheel* w = wheel.Get();
    if (!w)
        return Vector3::zero();
    return w->SuspensionAttachPosition() -
           w->SuspensionDirection() * (suspensionPercent_ * w->SuspensionLength());
}

Vector3 Vehicle_Wheel_GroundSensor::WheelPosition() const {
    const Vehicle_Wheel* w = wheel.Get();
    if (!w)
        return Vector3::zero();
    // With percent 0.5, length 0.4 and radius 0.333, the contact is 0.2 below the attach point and
    // the centre 0.2 - 0.333 = -0.133 below it, that is 0.133 above.
    return w->SuspensionAttachPosition() -
           w->SuspensionDirection() * (suspensionPercent_ * w->SuspensionLength() - w->wheelRadius);
}

void Vehicle_Wheel_GroundSensor::UpdateSensor() {
    Vehicle_Wheel* w = wheel.Get();
    if (w && !w->Initialised())
        w->Initialise();
    const driving::VehicleSettings* s = VehicleSettings();
    // Without an attach base the position falls back to the world origin and the direction to
    // world up, so a ray would test ground unrelated to the car.
    if (!w || !s || !w->suspensionAttachBaseTransform) {
        grounded_ = false;
        suspensionPercent_ = 1.0f;
        return;
    }
    engine::RaycastHit hit;
    if (engine::Physics::Raycast(StartRaycastPosition(), -w->SuspensionDirection(), hit,
                                 RaycastDepth(), s->groundMask,
                                 engine::QueryTriggerInteraction::Ignore)) {
        grounded_ = true;
        raycastHitDistance = hit.distance;
        // Removes the start offset, then scales by the length: a hit at 0.3 with offset 0.1 and
        // length 0.4 gives 0.5, and one at 0.05 clamps to 0. A zero length counts as fully
        // compressed instead of dividing by zero.
        suspensionPercent_ =
            s->suspensionLength > 0.0f
                ? engine::Mathf::Clamp01((hit.distance - s->groundSensorStartRaycastOffset) /
                                         s->suspensionLength)
                : 0.0f;
    } else {
        // raycastHitDistance is left at the last hit, so it means something only while grounded.
        grounded_ = false;
        suspensionPercent_ = 1.0f;
    }
}

// Casts at once so that readers have a real result before the sensor's first physics step.
void Vehicle_Wheel_GroundSensor::OnEnable() {
    UpdateSensor();
}

void Vehicle_Wheel_GroundSensor::FixedUpdate() {
    UpdateSensor();
}

// --- Vehicle_Wheel_SuspensionForce ---

float Vehicle_Wheel_SuspensionForce::SuspensionCompressionPercent() const {
    const Vehicle_Wheel* w = wheel.Get();
    const Vehicle_Wheel_GroundSensor* sensor = w ? w->groundSensor.Get() : nullptr;
    return sensor ? 1.0f - sensor->SuspensionPercent() : 0.0f;
}

void Vehicle_Wheel_SuspensionForce::FixedUpdate() {
    const float dt = static_cast<float>(engine::Time::deltaTime());
    // The compression rate divides by dt.
    if (dt <= 0.0f)
        return;
    Vehicle_Wheel* w = wheel.Get();
    const VehicleSettings* s = w ? w->Settings() : nullptr;
    if (!s)
        return;
    const float c = SuspensionCompressionPercent();
    float rate = 0.0f;
    // With no earlier sample, a car starting at compression 0.5 with dt 0.02 would show a rate of
    // 25 per second and get a damping kick.
    if (firstFrame) {
        firstFrame = false;
    } else {
        // Going from 0.2 to 0.3 in 0.02 s gives 5 per second, which adds to the push; extension
        // gives a negative rate, which reduces it.
        rate = (c - lastSuspensionCompressionPercent) / dt;
    }
    // Stored before the body test, so a body that turns up later does not meet a rate built from
    // an old sample.
    lastSuspensionCompressionPercent = c;
    Vehicle_Body* body = w->vehicle->body.Get();
    if (!body)
        return;
    // Applied at the attach point, not the centre of mass, so unequal compression between wheels
    // also turns the body.
    body->AddForceAtPosition(
        w->SuspensionDirection() * (c * s->suspensionForce + rate * s->suspensionDamping),
        w->SuspensionAttachPosition());
}

}  // namespace driving
