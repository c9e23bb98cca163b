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
//   pose is the Bullet pose times principal^-1. Its shape is its compound,
//   or, when that holds one convex part in the body's own frame, that part's
//   shape itself (Bullet's compound handling costs per pair and step).
// - Structure changes (colliders added or removed, owners, shapes, masses)
//   are queued and applied by Flush, which runs before every step and query
//   and before any read that depends on mass properties.
// - Code moves are found by comparing change stamps of transforms with the
//   ones saved after the engine's own writes (StampChain). When no transform
//   and no layer changed anywhere since the world last matched the scene
//   (the scene's global stamps), a query skips that scan.
// - Filtering, coarse to fine: the broadphase pairs objects by layer bits
//   (group: the layers of an object's colliders, mask: the layers those
//   collide with) and by the rules of what can report or push (the pair
//   filter); the dispatcher's NeedsCollision skips ignored pairs of whole
//   objects; Bullet's process-wide compound child-pair callbacks reach
//   CanCollide through the colliders' shapes (their user pointers lead to the
//   ColliderState and its world). A pair that may no longer touch has its
//   manifold points removed at once (DropContacts, or its objects put into
//   the world again), since Bullet keeps the points of a pair it stops
//   processing.
// - Contacts are read from the dispatcher's manifolds right after the step
//   (GatherContacts, which measures each point again at the new poses) and
//   delivered by DispatchContacts from a later frame hook.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"
#include "engine/physics/ColliderShapes.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Component.h"
#include "engine/scene/LayerMask.h"
#include "engine/scene/Object.h"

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
    PhysicsWorld* world = nullptr;
    Collider* collider = nullptr;
    // The collider's creation index: the tie-break of every contact order.
    uint64_t creation = 0;
    // The collider's object id as one number (the key of ignored pairs).
    uint64_t idKey = 0;
    // Unique per registration, so that a pending event can tell a collider
    // that left and came back from the one it was made for.
    uint64_t serial = 0;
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
    // A static collider watches its transform, so only moved ones are
    // looked at before a step.
    bool watching = false;
};

inline uint64_t IdKey(ObjectId id) {
    return (uint64_t{id.index} << 32) | id.generation;
}

BodyState* BodyOf(const btCollisionObject* o);
// The collider of a collision object; for a body with a compound, that of
// the compound child `index` (a contact point's m_index0/1).
ColliderState* StateAt(const btCollisionObject* o, int index);

// The dispatcher, with our pair filter on top of Bullet's.
class Dispatcher final : public btCollisionDispatcher {
public:
    Dispatcher(btCollisionConfiguration* config, const PhysicsWorld& world)
        : btCollisionDispatcher(config), world_(world) {}
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override;

private:
    const PhysicsWorld& world_;
};

class DynamicsWorld final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void solveConstraints(btContactSolverInfo& info) override;
    // Static objects keep their bounds: the engine refreshes those of one
    // it moves.
    void updateAabbs() override;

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

    // The state of a registered collider (null when it is not in the world).
    static ColliderState* StateOf(const Collider& c);
    static BodyState* StateOf(const Rigidbody& rb);

    // Queued changes, applied by Flush.
    void OwnersChanged() {
        ownersDirty_ = true;
        flushNeeded_ = true;
    }
    void ShapeChanged(ColliderState& cs) {
        cs.built = false;
        collidersPending_ = true;
        flushNeeded_ = true;
    }
    void BodyChanged(BodyState& bs) {
        bs.dirty = true;
        flushNeeded_ = true;
    }

    void Flush();
    // A watched static collider's transform whose world pose went stale.
    void StaticMoved(const Transform& t) { movedStatic_.push_back(&t); }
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

    // --- Layers and pairs (PhysicsContacts.cpp) ---
    bool LayersCollide(int a, int b) const { return (matrix_[a & 31] >> (b & 31)) & 1u; }
    void SetLayersCollide(int a, int b, bool collide);
    void IgnoreCollision(const Collider& a, const Collider& b, bool ignore);
    bool IsIgnored(ObjectId a, ObjectId b) const;
    // Drops the ignored pairs of a collider that is destroyed.
    void ForgetIgnores(ObjectId collider);
    // Whether two colliders in the world may touch: their layers collide,
    // the pair is not ignored and they are not parts of one body.
    bool CanCollide(const ColliderState& a, const ColliderState& b) const;
    bool NeedsCollision(const btCollisionObject& a, const btCollisionObject& b) const;
    bool queriesHitTriggers() const { return queriesHitTriggers_; }
    void SetQueriesHitTriggers(bool hit) { queriesHitTriggers_ = hit; }

    // --- Contacts (PhysicsContacts.cpp) ---
    void GatherContacts();
    void DispatchContacts();

    // --- Queries (PhysicsQueries.cpp); callers Sync first ---
    struct QueryFilter {
        LayerMask mask;
        bool triggers = true;
    };
    struct QueryHit {
        float distance = 0.0f;
        Vector3 point, normal;
        ColliderState* collider = nullptr;
    };
    // The hits of a ray or (radius > 0) a swept sphere from `origin` along
    // the unit `direction` up to `length`: every collider's nearest, or only
    // the nearest of all. Unsorted.
    void Cast(Vector3 origin, Vector3 direction, float length, float radius,
              const QueryFilter& filter, bool nearestOnly, std::vector<QueryHit>& out);
    // The colliders the sphere overlaps, with their signed distance from the
    // centre to their surface. Unsorted.
    void Overlap(Vector3 centre, float radius, const QueryFilter& filter,
                 std::vector<QueryHit>& out);
    bool CastAgainst(const ColliderState& cs, Vector3 origin, Vector3 direction, float length,
                     QueryHit& hit);

private:
    BodyState* FindOwner(const Collider& c) const;
    void Release(ColliderState& cs);
    void Place(ColliderState& cs);
    void Rebuild(BodyState& bs);
    void Configure(BodyState& bs);
    void PlaceTriggers(BodyState& bs);
    btTransform ColliderWorldFrame(const ColliderState& cs) const;
    const Transform* StampStop(const ColliderState& cs) const;
    void Watch(ColliderState& cs, bool watch);
    // What Sync does for one collider: scale, owner, layer and move checks.
    void SyncCollider(ColliderState& cs);
    void ApplyMove(BodyState& bs);
    void ReadBack();
    // Bodies with parents before children, so that a nested body is written
    // after the body that carries it.
    const std::vector<BodyState*>& Ordered();
    void MarkCodeMoves();
    void CaptureUnmoved();
    bool InSync() const;
    void MarkInSync();

    struct PairKey {
        const ColliderState* a;
        const ColliderState* b;
        bool trigger;
        bool operator==(const PairKey&) const = default;
    };
    struct PairKeyHash {
        std::size_t operator()(const PairKey& k) const {
            return (std::hash<const void*>()(k.a) * 31 + std::hash<const void*>()(k.b)) * 2 +
                   (k.trigger ? 1 : 0);
        }
    };
    struct IgnoreKeyHash {
        std::size_t operator()(const std::pair<uint64_t, uint64_t>& k) const {
            return std::hash<uint64_t>()(k.first) * 31 + std::hash<uint64_t>()(k.second);
        }
    };
    // A point of a touching pair, seen from the pair's first collider.
    struct Sample {
        btVector3 point;
        btVector3 normal;  // from the second collider into the first
        btScalar separation;
    };
    // A pair of colliders that touched in the last step; `a` was made first.
    struct TouchingPair {
        ColliderState* a;
        ColliderState* b;
        bool trigger = false;
        uint64_t began = 0;      // numbered at the end of its first step
        uint64_t firstStep = 0;  // the step it began touching in
        uint64_t seen = 0;       // the last step it touched in
        std::vector<Sample> samples;
    };
    enum class Phase { Enter, Stay, Exit };
    struct PendingEvent {
        Phase phase;
        bool trigger;
        uint64_t began;
        // The colliders, and the registrations they touched with. Removed
        // components keep their storage until the fixed step is over, so
        // the pointers stay readable and tell removal by IsAlive.
        Collider* a;
        Collider* b;
        uint64_t serialA, serialB;
        Rigidbody* bodyA;
        Rigidbody* bodyB;
        btVector3 velocityA, velocityB;
        std::size_t firstSample, sampleCount;  // in pendingSamples_
    };

    void ForgetPairs(const ColliderState& cs);
    // The touching pair of two colliders that touch in this step, or null
    // when the pair does not report.
    TouchingPair* Touch(ColliderState* c0, ColliderState* c1);
    // Removes the manifold points of the collider pairs `drop` selects.
    template <class Drop>
    void DropContacts(Drop&& drop);
    void Deliver(const PendingEvent& e, const std::vector<Sample>& samples, bool sideA);

    // Broadphase filter bits: an object's group holds the layers of its
    // colliders, its mask the layers those collide with.
    int GroupOf(const BodyState& bs) const;
    int MaskOf(int group) const;
    // Puts the objects whose group meets `layers` into the world again with
    // new bits, so that the broadphase pairs them anew.
    void RefreshFilters(int layers);
    std::unique_ptr<btOverlapFilterCallback> MakePairFilter();

    // Declared first: the broadphase refers to it until it is gone.
    std::unique_ptr<btOverlapFilterCallback> pairFilter_;
    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btBroadphaseInterface> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<DynamicsWorld> world_;

    std::vector<BodyState*> bodies_;
    std::vector<ColliderState*> colliders_;
    // Transforms of static colliders moved since the last sync (may repeat).
    std::vector<const Transform*> movedStatic_, movedScratch_;
    std::vector<BodyState*> ordered_;
    bool orderDirty_ = true;
    bool ownersDirty_ = false;
    // Whether Flush has anything to do.
    bool flushNeeded_ = false;
    // Some collider may be unbuilt or unplaced (the flush then looks at all).
    bool collidersPending_ = false;
    // The scene's change stamps when the world last matched the scene: a
    // query with nothing moved since needs no sync.
    uint64_t syncedTransforms_ = ~uint64_t{0};
    uint64_t syncedLayers_ = ~uint64_t{0};

    std::array<uint32_t, 32> matrix_;
    bool queriesHitTriggers_ = true;
    // Ignored pairs by the colliders' object ids (smaller first).
    std::unordered_set<std::pair<uint64_t, uint64_t>, IgnoreKeyHash> ignored_;
    uint64_t nextSerial_ = 1;

    std::unordered_map<PairKey, TouchingPair, PairKeyHash> pairs_;
    uint64_t step_ = 0;
    uint64_t nextBegan_ = 1;
    std::vector<PendingEvent> pending_;
    std::vector<Sample> pendingSamples_;
    std::vector<TouchingPair*> scratchNew_;
    std::vector<Component*> scratchReceivers_;
    Collision scratchCollision_;
};

}  // namespace detail
}  // namespace engine
