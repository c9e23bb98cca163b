// Rigid body properties and operations; the simulation itself lives in
// PhysicsWorld. Reads that depend on mass properties flush pending structure
// changes first, so they always describe the body as it will step.
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/base/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

// Gives a scene object a simulated body and lets game code steer it. While the body is registered
// with the physics world it has a state_, and motion is read from and written to its Bullet body.
// Without one, the same calls fall back on the component's fields or the transform, and forces are
// dropped. Changes to mass properties are queued and flushed at once, while forces and moves
// gather in state_ until the next step.
ENGINE_REGISTER_COMPONENT(engine::Rigidbody, engine::Component);

namespace engine {
namespace {

constexpr float kMinimumMass = 1e-7f;
constexpr float kMaximumMass = 1e9f;
constexpr float kCenterOfMassTolerance = 1e-5f;

detail::PhysicsWorld& World() {
    return detail::PhysicsWorld::Get();
}

// Positive infinity passes unchanged, so a limit may be infinite; -0.5 becomes 0.
float NonNegative(float value) {
    return value > 0.0f ? value : 0.0f;  // NaN too
}

}  // namespace

Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody() {
    if (state_) {
        // Current() rather than Get(), which would make a new world if this component outlives the
        // old one.
        if (detail::PhysicsWorld* w = detail::PhysicsWorld::Current())
            w->Remove(*this);
        state_.reset();
    }
}

void Rigidbody::OnEnable() {
    if (state_)
        return;
    // Must come before Add, so that the world takes in the repaired values.
    Sanitize();
    World().Add(*this);
}

void Rigidbody::Sanitize() {
    // The negated comparison also catches NaN. On the way in from OnEnable there is no state_ yet,
    // so SetMass stores the value without a flush.
    if (!(mass_ >= kMinimumMass) || std::isinf(mass_))
        SetMass(mass_);
    drag_ = NonNegative(drag_);
    angularDrag_ = NonNegative(angularDrag_);
    maxAngularVelocity_ = NonNegative(maxAngularVelocity_);
}

void Rigidbody::OnDisable() {
    if (state_)
        World().Remove(*this);
}

// Marks the body dirty and flushes right away, which also applies whatever other changes are
// queued. Without a state_ the fields simply wait for registration.
void Rigidbody::PropertiesChanged() {
    if (!state_)
        return;
    World().BodyChanged(*state_);
    World().Flush();
}

void Rigidbody::SetMass(float mass) {
    if (!(mass >= kMinimumMass) || std::isinf(mass)) {
        float used = mass > 0 ? kMaximumMass : kMinimumMass;
        Log::Warning("Rigidbody : mass must be positive and finite; " + std::to_string(used) +
                     " is used : " + sceneObject().Path());
        mass = used;
    }
    mass_ = mass;
    PropertiesChanged();
}

void Rigidbody::SetDrag(float drag) {
    drag_ = NonNegative(drag);
}

void Rigidbody::SetAngularDrag(float drag) {
    angularDrag_ = NonNegative(drag);
}

void Rigidbody::SetUseGravity(bool use) {
    useGravity_ = use;
}

void Rigidbody::SetIsKinematic(bool kinematic) {
    if (isKinematic_ == kinematic)
        return;
    isKinematic_ = kinematic;
    PropertiesChanged();
}

void Rigidbody::SetConstraints(RigidbodyConstraints constraints) {
    constraints_ = constraints;
    // Freeze flags are not a mass property, so they are applied directly instead of through a
    // rebuild.
    if (state_)
        World().ApplyFactors(*state_);
}

void Rigidbody::SetMaxAngularVelocity(float radiansPerSecond) {
    maxAngularVelocity_ = NonNegative(radiansPerSecond);
}

void Rigidbody::SetMaxDepenetrationVelocity(float metresPerSecond) {
    maxDepenetrationVelocity_ = NonNegative(metresPerSecond);
}

Vector3 Rigidbody::centerOfMass() const {
    if (!state_)
        return centerOfMassSet_ ? centerOfMass_ : Vector3::zero();
    World().Flush();
    return detail::FromBt(state_->principal.getOrigin());
}

void Rigidbody::SetCenterOfMass(Vector3 localPoint) {
    Vector3 current = centerOfMass();
    // A point this close to the present centre is not worth a rebuild: with the centre at zero,
    // (0, 0.000005, 0) is 5e-6 away and changes nothing.
    if ((localPoint - current).magnitude() <= kCenterOfMassTolerance) {
        if (!centerOfMassSet_) {
            // Pins the present centre as an explicit one. The body already has it, so no flush is
            // needed.
            centerOfMassSet_ = true;
            centerOfMass_ = current;
        }
        return;
    }
    centerOfMassSet_ = true;
    centerOfMass_ = localPoint;
    PropertiesChanged();
}

void Rigidbody::ResetCenterOfMass() {
    if (!centerOfMassSet_)
        return;
    // centerOfMass_ keeps its old value, which is ignored while the flag is false.
    centerOfMassSet_ = false;
    PropertiesChanged();
}

Vector3 Rigidbody::worldCenterOfMass() const {
    if (!state_)
        return transform().position() + transform().rotation() * centerOfMass();
    World().Flush();
    // The Bullet frame sits at the centre of mass, so its origin is the answer without any offset.
    return detail::FromBt(state_->body->getWorldTransform().getOrigin());
}

// The three moments about the principal axes; they mean little without inertiaTensorRotation(),
// which gives the directions of those axes.
Vector3 Rigidbody::inertiaTensor() const {
    if (!state_)
        return Vector3::zero();
    World().Flush();
    return detail::FromBt(state_->inertia);
}

Quaternion Rigidbody::inertiaTensorRotation() const {
    if (!state_)
        return Quaternion::identity();
    World().Flush();
    return detail::FromBt(state_->principal.getRotation());
}

Vector3 Rigidbody::velocity() const {
    return state_ ? detail::FromBt(state_->body->getLinearVelocity()) : velocity_;
}

void Rigidbody::SetVelocity(Vector3 v) {
    if (!state_) {
        velocity_ = v;
        return;
    }
    state_->body->setLinearVelocity(detail::ToBt(v));
    // Bullet does not move a sleeping body, so the new velocity would have no effect without this.
    // The argument forces it for kinematic bodies too, which activate() otherwise skips.
    state_->body->activate(true);
}

Vector3 Rigidbody::angularVelocity() const {
    return state_ ? detail::FromBt(state_->body->getAngularVelocity()) : angularVelocity_;
}

void Rigidbody::SetAngularVelocity(Vector3 w) {
    if (!state_) {
        angularVelocity_ = w;
        return;
    }
    state_->body->setAngularVelocity(detail::ToBt(w));
    state_->body->activate(true);
}

Vector3 Rigidbody::GetPointVelocity(Vector3 worldPoint) const {
    // The spin adds w x r, with r measured from the centre of mass, not the object's origin. With
    // velocity (1, 0, 0), w (0, 0, 2) and r (3, 0, 0) the result is (1, 6, 0).
    return velocity() + Vector3::Cross(angularVelocity(), worldPoint - worldCenterOfMass());
}

Vector3 Rigidbody::position() const {
    // Comes from the Bullet pose, so a transform that code has just moved shows here only after
    // the world has synced.
    return state_ ? state_->ObjectPose().position : transform().position();
}

Quaternion Rigidbody::rotation() const {
    return state_ ? state_->ObjectPose().rotation : transform().rotation();
}

void Rigidbody::SetPosition(Vector3 p) {
    if (!state_) {
        transform().SetPosition(p);
        return;
    }
    detail::Pose pose{p, rotation()};
    // Moves the Bullet body first, then the transform, and resets the history so that the jump is
    // not drawn as a glide.
    World().Teleport(*state_, pose, true);
    World().Write(*state_, pose);
    // Has to follow Write, which changes the stamps: a chain captured earlier would make this
    // write look like a move by code at the next sync.
    state_->stamp.Capture(transform(), nullptr);
}

void Rigidbody::SetRotation(Quaternion q) {
    if (!state_) {
        transform().SetRotation(q);
        return;
    }
    detail::Pose pose{position(), q.normalized()};
    World().Teleport(*state_, pose, true);
    World().Write(*state_, pose);
    state_->stamp.Capture(transform(), nullptr);
}

void Rigidbody::MovePosition(Vector3 p) {
    if (!state_) {
        transform().SetPosition(p);
        return;
    }
    // Only stored here and applied by the sync before a step; a second call before then replaces
    // the first. The rotation is queued separately, so both can be set for one step.
    state_->movePosition = p;
    state_->body->activate(true);
}

void Rigidbody::MoveRotation(Quaternion q) {
    if (!state_) {
        transform().SetRotation(q);
        return;
    }
    state_->moveRotation = q.normalized();
    state_->body->activate(true);
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
    if (!state_)
        return;
    btVector3 f = detail::ToBt(force);
    // Each mode has its own sum, so calls add up and the conversion by mass and time is left to
    // the step.
    switch (mode) {
        case ForceMode::Force:
            state_->force += f;
            break;
        case ForceMode::Acceleration:
            state_->acceleration += f;
            break;
        case ForceMode::Impulse:
            state_->impulse += f;
            break;
        case ForceMode::VelocityChange:
            state_->velocityChange += f;
            break;
    }
    state_->body->activate(true);
}

void Rigidbody::AddRelativeForce(Vector3 force, ForceMode mode) {
    // Turned by the rotation at the time of the call; if the body spins before the step, the
    // stored force does not follow. For a body turned 90 degrees about z, (1, 0, 0) is added as
    // (0, 1, 0).
    AddForce(rotation() * force, mode);
}

void Rigidbody::AddForceAtPosition(Vector3 force, Vector3 worldPoint, ForceMode mode) {
    if (!state_)
        return;
    AddForce(force, mode);
    // The arm runs from the centre of mass to the point: a force (0, 10, 0) applied 2 along x from
    // it adds the torque (0, 0, 20).
    AddTorque(Vector3::Cross(worldPoint - worldCenterOfMass(), force), mode);
}

void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
    if (!state_)
        return;
    btVector3 t = detail::ToBt(torque);
    switch (mode) {
        case ForceMode::Force:
            state_->torque += t;
            break;
        case ForceMode::Acceleration:
            state_->angularAcceleration += t;
            break;
        case ForceMode::Impulse:
            state_->angularImpulse += t;
            break;
        case ForceMode::VelocityChange:
            state_->angularVelocityChange += t;
            break;
    }
    state_->body->activate(true);
}

void Rigidbody::AddRelativeTorque(Vector3 torque, ForceMode mode) {
    AddTorque(rotation() * torque, mode);
}

void Rigidbody::Sleep() {
    if (!state_ || isKinematic_)
        return;
    btRigidBody& b = *state_->body;
    b.setLinearVelocity(btVector3(0, 0, 0));
    b.setAngularVelocity(btVector3(0, 0, 0));
    // Forces gathered before the call would otherwise still be waiting when the body wakes.
    state_->ClearPending();
    // Comes last and lasts until something activates the body, such as a later AddForce or
    // SetVelocity.
    b.setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
    if (state_)
        state_->body->activate(true);
}

bool Rigidbody::IsSleeping() const {
    // A body that Bullet has only marked as wanting to sleep still counts as awake, and one
    // without a state_ is never asleep.
    return state_ && state_->body->getActivationState() == ISLAND_SLEEPING;
}

}  // namespace engine
