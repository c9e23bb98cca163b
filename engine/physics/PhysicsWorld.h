// Internal to engine/physics: the Bullet world behind the physics components
// and the state each body and collider keeps in it. Nothing outside this
// folder includes it (it brings in Bullet).
//
// - DynamicsWorld is the Bullet world with our step rules in its virtual
//   stages: pending forces, gravity and drag in predictUnconstraintMotion
//   (Bullet's own damping and gravity are off), the depenetration cap around
//   solveConstraints, the angular speed cap before integrateTransforms. It
//   also snapshots every body's velocities at the start of the step.
// - A body's Bullet frame is its centre of mass and principal axes
//   (`principal`, in the body object's frame at unit scale); the object's
//   pose is the Bullet pose times principal^-1.
// - Structure changes (colliders added or removed, owners, shapes, masses)
//   are queued and applied by Flush, which runs before every step and query
//   and before any read that depends on mass properties.
// - Code moves are found by comparing change stamps of transforms with the
//   ones saved after the engine's own writes (StampChain).
#pragma once

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"
#include "engine/physics/ColliderShapes.h"

namespace engine {

class Collider;
class Rigidbody;
class Transform;

namespace detail {

struct Pose {
    Vector3 position;
    Quaternion rotation = Quaternion::identity();
    bool operator==(const Pose&) const = default;
};

inline btTransform ToBt(const Pose& p) {
    return btTransform(ToBt(p.rotation), ToBt(p.position));
}
inline Pose PoseOf(const btTransform& t) {
    return {FromBt(t.getOrigin()), FromBt(t.getRotation())};
}

// The change stamps of a transform and its ancestors up to `stop`
// (exclusive; null for the root).
class StampChain {
public:
    void Capture(const Transform& from, const Transform* stop);
    bool Matches(const Transform& from, const Transform* stop) const;

private:
    std::vector<std::pair<const Transform*, uint32_t>> links_;
};

// What a Bullet collision object's user pointer points at (its user index).
enum : int { kUserBody = 1, kUserCollider = 2 };

struct ColliderState;

struct BodyState {
    Rigidbody* rb = nullptr;
    // Declared before the body, which refers to it.
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    btTransform principal = btTransform::getIdentity();
    btVector3 inertia{1, 1, 1};
    std::vector<ColliderState*> members;
    bool dirty = true;
    Vector3 scale = Vector3::one();

    // Accumulated until the next step.
    btVector3 force{0, 0, 0}, acceleration{0, 0, 0}, impulse{0, 0, 0}, velocityChange{0, 0, 0};
    btVector3 torque{0, 0, 0}, angularAcceleration{0, 0, 0}, angularImpulse{0, 0, 0},
        angularVelocityChange{0, 0, 0};
    std::optional<Vector3> movePosition;
    std::optional<Quaternion> moveRotation;

    // Object poses after the last two steps, and the last one the engine
    // wrote to the transform.
    Pose previous, current, written;
    StampChain stamp;
    bool codeMoved = false;
    // Whether an ancestor object carries a body too (its writes move this one).
    bool nested = false;
    int depth = 0;
    // Index into the step's list of depenetration-capped bodies, or -1.
    int capIndex = -1;

    btVector3 stepStartVelocity{0, 0, 0};
    btVector3 stepStartAngularVelocity{0, 0, 0};

    Pose ObjectPose() const { return PoseOf(body->getWorldTransform() * principal.inverse()); }
    bool dynamic() const;
    void ClearPending();
    // Pending forces, gravity, freeze flags and drag, over `dt`.
    void IntegrateVelocities(btScalar dt, const btVector3& gravity);
    void CapAngularVelocity();
    btScalar depenetrationCap() const;
};

struct ColliderState {
    Collider* collider = nullptr;
    BodyState* owner = nullptr;
    bool trigger = false;
    BuiltShape shape;
    bool built = false;
    bool placed = false;
    bool inCompound = false;
    bool warnedConcave = false;
    // The collision object of a collider that is not part of a compound.
    std::unique_ptr<btCollisionObject> object;
    // The shape's frame in the owner object's frame at unit scale.
    btTransform localFrame = btTransform::getIdentity();
    Vector3 scale;
    int layer = 0;
    StampChain stamp;
};

class DynamicsWorld final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void solveConstraints(btContactSolverInfo& info) override;

protected:
    void predictUnconstraintMotion(btScalar dt) override;
    void integrateTransforms(btScalar dt) override;
};

class PhysicsWorld {
public:
    // The world of this run, made on first use.
    static PhysicsWorld& Get();
    static PhysicsWorld* Current();
    static void Reset();
    static Vector3& Gravity();

    PhysicsWorld();
    ~PhysicsWorld();

    void Add(Rigidbody& rb);
    void Remove(Rigidbody& rb);
    void Add(Collider& c);
    void Remove(Collider& c);

    // Queued changes, applied by Flush.
    void OwnersChanged() { ownersDirty_ = true; }
    void ShapeChanged(ColliderState& cs) { cs.built = false; }
    void BodyChanged(BodyState& bs) { bs.dirty = true; }

    void Flush();
    // Flush, then push what code moved; `forStep` also applies the moves
    // queued by MovePosition/MoveRotation.
    void Sync(bool forStep);
    // Moves the body's object to `pose` in the world; `resetHistory` makes it
    // a teleport (drawn there without interpolation).
    void Teleport(BodyState& bs, const Pose& pose, bool resetHistory);
    // Engine write of a body's transform.
    void Write(BodyState& bs, const Pose& pose);
    void ApplyFactors(BodyState& bs);
    void RefreshMaterial(ColliderState& cs);

    // Frame stages.
    void BeginFixedStep();
    void Step();
    void DrawInterpolated();

    DynamicsWorld& dynamics() { return *world_; }

private:
    BodyState* FindOwner(const Collider& c) const;
    void Release(ColliderState& cs);
    void Place(ColliderState& cs);
    void Rebuild(BodyState& bs);
    void Configure(BodyState& bs);
    void PlaceTriggers(BodyState& bs);
    btTransform ColliderWorldFrame(const ColliderState& cs) const;
    const Transform* StampStop(const ColliderState& cs) const;
    void ApplyMove(BodyState& bs);
    void ReadBack();
    // Bodies with parents before children, so that a nested body is written
    // after the body that carries it.
    const std::vector<BodyState*>& Ordered();
    void MarkCodeMoves();
    void CaptureUnmoved();

    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btBroadphaseInterface> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<DynamicsWorld> world_;

    std::vector<BodyState*> bodies_;
    std::vector<ColliderState*> colliders_;
    std::vector<BodyState*> ordered_;
    bool orderDirty_ = true;
    bool ownersDirty_ = false;
};

}  // namespace detail
}  // namespace engine
