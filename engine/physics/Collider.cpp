// Collider properties; registration and shapes live in PhysicsWorld and
// ColliderShapes.
#include "engine/physics/Collider.h"

#include "engine/base/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/SceneObject.h"

ENGINE_REGISTER_COMPONENT(engine::Collider, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(engine::BoxCollider, engine::Collider);
ENGINE_REGISTER_COMPONENT(engine::SphereCollider, engine::Collider);
ENGINE_REGISTER_COMPONENT(engine::CapsuleCollider, engine::Collider);
ENGINE_REGISTER_COMPONENT(engine::MeshCollider, engine::Collider);

namespace engine {

// Defined here and not in the header because state_ is a unique_ptr to a type the header only
// declares.
Collider::Collider() = default;

Collider::~Collider() {
    if (state_) {
        // Current() may give null, so a collider that outlives the world skips the removal and
        // just frees its state.
        if (detail::PhysicsWorld* w = detail::PhysicsWorld::Current())
            w->Remove(*this);
        state_.reset();
    }
}

// A non-null state_ marks a registered collider. The test keeps a second enable from adding it
// twice; this class never fills state_ itself but leaves that to the world.
void Collider::OnEnable() {
    if (!state_)
        detail::PhysicsWorld::Get().Add(*this);
}

void Collider::OnDisable() {
    if (state_)
        detail::PhysicsWorld::Get().Remove(*this);
}

void Collider::ShapeChanged() {
    if (state_)
        detail::PhysicsWorld::Get().ShapeChanged(*state_);
}

// The flag decides whether the collider counts towards its body's shape, so a real change makes
// the world work out the owners again.
void Collider::SetIsTrigger(bool trigger) {
    if (isTrigger_ == trigger)
        return;
    isTrigger_ = trigger;
    if (state_)
        detail::PhysicsWorld::Get().OwnersChanged();
}

void Collider::SetMaterial(Ref<PhysicMaterial> material) {
    if (material == material_)
        return;
    material_ = material;
    if (state_)
        detail::PhysicsWorld::Get().RefreshMaterial(*state_);
}

void Collider::SetCenter(Vector3 center) {
    center_ = center;
    ShapeChanged();
}

Rigidbody* Collider::attachedRigidbody() const {
    if (!state_)
        return nullptr;
    // Pending changes may alter the owner, so they are applied before it is read.
    detail::PhysicsWorld::Get().Flush();
    return state_->owner ? state_->owner->rb : nullptr;
}

bool Collider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
    float length = ray.direction.magnitude();
    // The negated comparisons also reject NaN, which a plain maxDistance < 0 would let through.
    if (!state_ || !(maxDistance >= 0) || !(length > 0))
        return false;
    detail::PhysicsWorld& w = detail::PhysicsWorld::Get();
    w.Sync(false);
    // Tested again after Sync, because the state is dereferenced below.
    if (!state_)
        return false;
    detail::PhysicsWorld::QueryHit h;
    // The direction is scaled to unit length, so maxDistance and hit.distance are lengths even for
    // a ray direction such as (0, 0, 2). hit is written only on success.
    if (!w.CastAgainst(*state_, ray.origin, ray.direction / length, maxDistance, h))
        return false;
    hit.point = h.point;
    hit.normal = h.normal;
    hit.distance = h.distance;
    hit.collider = const_cast<Collider*>(this);
    hit.rigidbody = state_->owner ? state_->owner->rb : nullptr;
    hit.transform = hit.rigidbody ? &hit.rigidbody->transform() : &transform();
    return true;
}

void BoxCollider::SetSize(Vector3 size) {
    size_ = size;
    ShapeChanged();
}

void SphereCollider::SetRadius(float radius) {
    radius_ = radius;
    ShapeChanged();
}

void CapsuleCollider::SetRadius(float radius) {
    radius_ = radius;
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
    height_ = height;
    ShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
    if (axis < 0 || axis > 2) {
        Log::Warning("CapsuleCollider : direction must be 0 (X), 1 (Y) or 2 (Z) : " +
                     sceneObject().Path());
        // The previous direction stays in force and no rebuild is requested.
        return;
    }
    direction_ = axis;
    ShapeChanged();
}

void MeshCollider::SetConvex(bool convex) {
    convex_ = convex;
    ShapeChanged();
}

void MeshCollider::SetSharedMesh(PhysicsMesh mesh) {
    mesh_ = std::move(mesh);
    ShapeChanged();
}

}  // namespace engine
