// The car body's rigid body switch, its operations and the body step.
#include "driving/vehicle/Vehicle_Body.h"

#include <string>

#include "core/utilities/PhysicsUtility.h"
#include "driving/vehicle/Vehicle.h"
#include "driving/wheels/Vehicle_GroundContact.h"
#include "engine/base/Log.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/time/Time.h"

// Creates and destroys the car's rigid body to match a switch, and wraps the forces and velocity
// changes applied to it. Each operation fetches the body again and gives up when there is none, so
// callers need no check of their own. The drags handed to SetPhysicalProperties are split: the
// rigid body takes two at once, while the lateral and yaw drags wait in the drag field for
// FixedUpdate. That step sets the centre of mass first, then applies gravity and airborne wind
// friction, and finally damps sideways speed and yaw.
ENGINE_REGISTER_COMPONENT(driving::Vehicle_Body, engine::Behaviour,
                          driving::Vehicle_Body::kExecutionOrder);

namespace driving {

using engine::Quaternion;
using engine::Rigidbody;
using engine::Transform;
using engine::Vector3;

namespace {

constexpr float kDragEpsilon = 0.01f;

}  // namespace

const VehicleSettings* Vehicle_Body::Settings() const {
    const Vehicle* v = vehicle.Get();
    return v ? v->settings.Get() : nullptr;
}

void Vehicle_Body::SetBodyEnabled(bool enabled) {
    bodyEnabled = enabled;
    // Runs even when the value is unchanged, so a repeated call retries a creation that failed
    // earlier for want of a carrier.
    UpdateBodyEnable();
}

void Vehicle_Body::UpdateBodyEnable() {
    Rigidbody* rb = GetRigidbody();
    // Acts only when the switch and the body disagree; when they match, neither branch runs.
    if (bodyEnabled && !rb) {
        engine::SceneObject* carrier = groundRigibodyGameObject.Get();
        if (!carrier) {
            engine::Log::Warning(
                "Vehicle_Body : no groundRigibodyGameObject to carry the body | object = " +
                sceneObject().Path());
            return;
        }
        // A body authored on the carrier is taken over rather than doubled.
        rb = carrier->GetComponent<engine::Rigidbody>();
        if (rb) {
            engine::Log::Warning(
                "Vehicle_Body : groundRigibodyGameObject already has a rigid body, using it | "
                "object = " +
                carrier->Path());
        } else {
            rb = carrier->AddComponent<engine::Rigidbody>();
        }
        if (!rb)
            return;
        const VehicleSettings* s = Settings();
        rb->SetInterpolation(s ? s->bodyInterpolation
                               : engine::RigidbodyInterpolation::Interpolate);
        // FixedUpdate adds the settings' own gravity, so leaving this on would pull the car down
        // twice.
        rb->SetUseGravity(false);
        groundRigidbody = rb;
    } else if (!bodyEnabled && rb) {
        // The carrier is taken from the body itself, so the next switch-on rebuilds it on the same
        // object even if the field was empty or named another one.
        groundRigibodyGameObject = &rb->sceneObject();
        // Cleared before the destruction, so GetRigidbody already returns null while the body is
        // going away.
        groundRigidbody = nullptr;
        engine::DestroyImmediate(rb);
    }
}

Transform* Vehicle_Body::GroundRigidBodyTransform() const {
    engine::SceneObject* carrier = groundRigibodyGameObject.Get();
    return carrier ? &carrier->transform() : nullptr;
}

Vector3 Vehicle_Body::Position_GravityCenter() const {
    const Transform* c = gravityCenter.Get();
    // Zero is also returned when the point exists but the body does not, so a caller can't tell
    // that from a centre at the world origin.
    if (!GetRigidbody() || !c)
        return {};
    return c->position();
}

Vector3 Vehicle_Body::Velocity() const {
    const Rigidbody* rb = GetRigidbody();
    return rb ? rb->velocity() : Vector3{};
}

void Vehicle_Body::SetVelocity(Vector3 velocity) {
    if (Rigidbody* rb = GetRigidbody())
        rb->SetVelocity(velocity);
}

Vector3 Vehicle_Body::AngularVelocity() const {
    const Rigidbody* rb = GetRigidbody();
    return rb ? rb->angularVelocity() : Vector3{};
}

void Vehicle_Body::SetAngularVelocity(Vector3 angularVelocity) {
    if (Rigidbody* rb = GetRigidbody())
        rb->SetAngularVelocity(angularVelocity);
}

Vector3 Vehicle_Body::LocalVelocity() const {
    const Rigidbody* rb = GetRigidbody();
    const Transform* frame = forwardTransform.Get();
    if (!rb || !frame)
        return {};
    return frame->InverseTransformVector(rb->velocity());
}

engine::Vector2 Vehicle_Body::PlanarVelocity() const {
    Vector3 local = LocalVelocity();
    return {local.x, local.z};
}

Vector3 Vehicle_Body::Up() const {
    const Transform* t = upTransform.Get();
    return GetRigidbody() && t ? t->up() : Vector3{};
}

Vector3 Vehicle_Body::Forward() const {
    const Transform* t = forwardTransform.Get();
    return GetRigidbody() && t ? t->forward() : Vector3{};
}

Vector3 Vehicle_Body::UnfilteredForward() const {
    const Rigidbody* rb = GetRigidbody();
    // Read from the rigid body's own transform, so it can differ from Forward, which follows
    // forwardTransform.
    return rb ? rb->transform().forward() : Vector3{};
}

Vector3 Vehicle_Body::GetPointVelocity(Vector3 position) const {
    const Rigidbody* rb = GetRigidbody();
    return rb ? rb->GetPointVelocity(position) : Vector3{};
}

float Vehicle_Body::GetApplyAccelerationPointForwardVelocity() const {
    const Transform* point = applyAccelerationPoint.Get();
    if (!GetRigidbody() || !point)
        return 0.0f;
    // The velocity at a point includes the part caused by the car's spin, so this can differ from
    // ForwardVelocity while the car turns.
    return Vector3::Dot(GetPointVelocity(point->position()), Forward());
}

void Vehicle_Body::AddForceAtPosition(Vector3 force, Vector3 position) {
    if (Rigidbody* rb = GetRigidbody())
        rb->AddForceAtPosition(force, position);
}

void Vehicle_Body::AddVerticalForce(float force) {
    if (Rigidbody* rb = GetRigidbody())
        rb->AddForce(Vector3::up() * force);
}

void Vehicle_Body::AddForwardForce(float force) {
    Rigidbody* rb = GetRigidbody();
    if (!rb)
        return;
    Vector3 f = Forward() * force;
    const VehicleSettings* s = Settings();
    const Transform* point = applyAccelerationPoint.Get();
    // Pushing at a point away from the centre of mass also turns the body; the plain force below
    // only moves it.
    if (s && s->useAccelerationApplicationOffset && point) {
        rb->AddForceAtPosition(f, point->position());
    } else {
        rb->AddForce(f);
    }
}

void Vehicle_Body::AddYTorque(float torque) {
    if (Rigidbody* rb = GetRigidbody())
        rb->AddTorque(Vector3::up() * torque);
}

void Vehicle_Body::AddYTorque_Relative(float torque) {
    // Turning world up by the body's rotation gives the car's own up axis, so a tilted car spins
    // about its own vertical, unlike in AddYTorque.
    if (Rigidbody* rb = GetRigidbody())
        rb->AddTorque(rb->rotation() * Vector3::up() * torque);
}

void Vehicle_Body::AddRollTorque(float torque) {
    if (Rigidbody* rb = GetRigidbody())
        rb->AddTorque(rb->rotation() * Vector3::forward() * torque);
}

void Vehicle_Body::SetYAngularVelocity(float degreesPerSecond) {
    if (Rigidbody* rb = GetRigidbody()) {
        Vector3 w = rb->angularVelocity();
        // An input of 180 degrees per second is stored as about 3.14 radians per second.
        w.y = degreesPerSecond * engine::Mathf::Deg2Rad;
        rb->SetAngularVelocity(w);
    }
}

void Vehicle_Body::AddYVelocity_ThisFrame(float degreesPerSecond) {
    if (Rigidbody* rb = GetRigidbody()) {
        Vector3 w = rb->angularVelocity();
        w.y += degreesPerSecond * engine::Mathf::Deg2Rad;
        rb->SetAngularVelocity(w);
    }
}

void Vehicle_Body::ChangeRelativeAngularVelocity(int axis, float degreesPerSecond, bool add) {
    Rigidbody* rb = GetRigidbody();
    if (!rb)
        return;
    Quaternion rotation = rb->rotation();
    // The angular velocity is brought into the body's own axes so that one component can change
    // alone, then turned back to world axes below. Axis 0 is X, 1 is Y and 2 is Z.
    Vector3 local = Quaternion::Inverse(rotation) * rb->angularVelocity();
    float value = degreesPerSecond * engine::Mathf::Deg2Rad;
    if (add) {
        local[axis] += value;
    } else {
        local[axis] = value;
    }
    rb->SetAngularVelocity(rotation * local);
}

void Vehicle_Body::SetYAngularVelocity_Relative(float degreesPerSecond) {
    ChangeRelativeAngularVelocity(1, degreesPerSecond, false);
}

void Vehicle_Body::AddYVelocity_Relative_ThisFrame(float degreesPerSecond) {
    ChangeRelativeAngularVelocity(1, degreesPerSecond, true);
}

void Vehicle_Body::SetZAngularVelocity_Relative(float degreesPerSecond) {
    // Axis 2 is the body's own forward axis, so this sets the roll speed and keeps pitch and yaw.
    ChangeRelativeAngularVelocity(2, degreesPerSecond, false);
}

void Vehicle_Body::Bounce(Vector3 bounceVelocity) {
    if (Rigidbody* rb = GetRigidbody())
        rb->AddForce(bounceVelocity, engine::ForceMode::VelocityChange);
}

void Vehicle_Body::Bounce(Vector3 bounceVelocity, Vector3 contactPoint) {
    Rigidbody* rb = GetRigidbody();
    if (!rb)
        return;
    Vector3 point = contactPoint;
    if (const Transform* plane = upTransform.Get()) {
        // Zeroing the local height slides the contact along the plane's up axis into the plane
        // through upTransform, so how high or low the hit landed has no effect on the spin.
        // Without upTransform the contact point is used as given.
        Vector3 local = plane->InverseTransformPoint(contactPoint);
        local.y = 0.0f;
        point = plane->TransformPoint(local);
    }
    rb->AddForceAtPosition(bounceVelocity, point, engine::ForceMode::VelocityChange);
}

void Vehicle_Body::CancelPlanarVelocity() {
    Rigidbody* rb = GetRigidbody();
    const Transform* frame = forwardTransform.Get();
    if (!rb || !frame)
        return;
    Vector3 local = frame->InverseTransformVector(rb->velocity());
    // The local up speed is kept, so a car in mid-jump goes on rising or falling: a local velocity
    // of (3, 2, 10) becomes (0, 2, 0).
    rb->SetVelocity(frame->TransformVector({0.0f, local.y, 0.0f}));
}

void Vehicle_Body::Debug_ApplyFlipOverImpulseAtPosition(Vector3 impulse, Vector3 position) {
    if (Rigidbody* rb = GetRigidbody())
        rb->AddForceAtPosition(impulse, position, engine::ForceMode::VelocityChange);
}

void Vehicle_Body::SetPhysicalProperties(const VehicleDrag& newDrag,
                                         engine::Ref<engine::PhysicMaterial> physicMaterial) {
    Rigidbody* rb = GetRigidbody();
    if (!rb)
        return;
    // Stored only while a body exists; a call made without one leaves the earlier drags in place.
    drag.Set(newDrag);
    rb->SetDrag(drag.rigidbodyDrag);
    rb->SetAngularDrag(drag.rigidbodyAngularDrag);
    const Vehicle* v = vehicle.Get();
    const Vehicle_GroundMovementCollider* ground = v ? v->groundMovementCollider.Get() : nullptr;
    // A null material is passed on too, which clears the one set by an earlier state.
    if (engine::Collider* collider = ground ? ground->groundCollider.Get() : nullptr)
        collider->SetMaterial(physicMaterial);
}

void Vehicle_Body::ApplyWindFriction(Rigidbody& rb, const Transform* point, float coefficient,
                                     bool removeSideway) {
    if (!point)
        return;
    Vector3 position = point->position();
    Vector3 v = rb.GetPointVelocity(position);
    if (removeSideway) {
        Vector3 right = rb.rotation() * Vector3::right();
        // Subtracting the projection on the body's right axis leaves the forward and vertical
        // parts, so sideways motion then meets no wind.
        v -= right * Vector3::Dot(v, right);
    }
    // The force opposes the motion and grows with the square of the speed: at 20 with a
    // coefficient of 0.005 it is 20 * 20 * 0.005 = 2, and at 40 it is 8.
    rb.AddForceAtPosition(v * (-v.magnitude() * coefficient), position);
}

void Vehicle_Body::FixedUpdate() {
    Rigidbody* rb = GetRigidbody();
    const VehicleSettings* s = Settings();
    if (!rb || !s)
        return;
    const float dt = static_cast<float>(engine::Time::deltaTime());

    if (const Transform* center = gravityCenter.Get()) {
        const Transform& t = rb->transform();
        // Only position and rotation are undone, not scale, so the offset stays in world-sized
        // units along the body's axes.
        Vector3 local = Quaternion::Inverse(t.rotation()) * (center->position() - t.position());
        rb->SetCenterOfMass(local + gravityCenterOffset_);
    }
    // Reset even when gravityCenter is missing, so an offset never carries over to a later step.
    // The early return above skips this, so an offset set while there is no body waits for the
    // first full step.
    gravityCenterOffset_ = Vector3::zero();

    AddVerticalForce(s->gravity);

    const Vehicle* v = vehicle.Get();
    const Vehicle_GroundSensor* sensor = v ? v->groundSensor.Get() : nullptr;
    // A missing vehicle or sensor counts as airborne, so wind friction then applies.
    const bool grounded = sensor && sensor->Grounded();
    if (s->useWindFriction && !grounded) {
        // The two coefficients add up to windFriction: 0.005 with a tail weight of 0.666 gives
        // 0.00333 at the tail and 0.00167 at the front. The uneven split lets the wind turn the
        // car as well as slow it.
        ApplyWindFriction(*rb, windFrictionTransform_Tail.Get(),
                          s->windFriction * s->windFriction_tailWeight,
                          s->removeSidewayWindFriction);
        ApplyWindFriction(*rb, windFrictionTransform_Front.Get(),
                          s->windFriction * (1.0f - s->windFriction_tailWeight),
                          s->removeSidewayWindFriction);
    }

    if (const Transform* frame = forwardTransform.Get()) {
        Vector3 local = frame->InverseTransformVector(rb->velocity());
        // Only the sideways component is damped; forward and vertical speed pass through the frame
        // and back unchanged.
        local.x = core::PhysicsUtility::ApplyDrag(local.x, drag.lateralDrag, dt, kDragEpsilon);
        rb->SetVelocity(frame->TransformVector(local));
    }

    Vector3 w = rb->angularVelocity();
    // Damps the turn about world up, not the car's own up, and runs even when forwardTransform is
    // missing.
    w.y = core::PhysicsUtility::ApplyDrag(w.y, drag.angularYDrag, dt, kDragEpsilon);
    rb->SetAngularVelocity(w);
}

}  // namespace driving
