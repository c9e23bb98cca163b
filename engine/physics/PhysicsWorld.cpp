// The physics world: registration of bodies and colliders, structure
// flushes, the step with our rules, and the interpolation passes (see
// PhysicsWorld.h and Physics.h for the order of things in a frame).
#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/assets/ProjectSettings.h"
#include "engine/base/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Frame.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"

namespace engine::detail {

// Gives the BodyState behind a Bullet object, or null for a null object or one that isn't a body.
// The user index has to be tested before the cast: collider objects keep a ColliderState in the
// same untyped user pointer.
BodyState* BodyOf(const btCollisionObject* o) {
    if (!o || o->getUserIndex() != kUserBody)
        return nullptr;
    return static_cast<BodyState*>(o->getUserPointer());
}

// Finds the collider a contact or hit belongs to, given the object and its child index. The object
// must not be null. The result is null when the object is neither ours nor matched by a valid
// child, so callers have to test it.
ColliderState* StateAt(const btCollisionObject* o, int index) {
    if (o->getUserIndex() == kUserCollider)
        return static_cast<ColliderState*>(o->getUserPointer());
    BodyState* bs = BodyOf(o);
    if (!bs)
        return nullptr;
    // Rebuild may give a body its only convex part directly, with no compound around it. The index
    // means nothing then, and the shape itself names its collider.
    if (!o->getCollisionShape()->isCompound())
        return static_cast<ColliderState*>(o->getCollisionShape()->getUserPointer());
    const btCompoundShape& compound = *bs->compound;
    // With a single child there is just one possible answer, so whatever index came in is replaced
    // by 0. With three children, an index of -1 or 3 fails the range test below and gives null.
    if (compound.getNumChildShapes() == 1)
        index = 0;
    if (index < 0 || index >= compound.getNumChildShapes())
        return nullptr;
    return static_cast<ColliderState*>(compound.getChildShape(index)->getUserPointer());
}

namespace {

// A function-local static, so the slot exists as soon as it is first asked for, whatever the
// start-up order of other globals. It stays empty until Get fills it and again after Reset.
std::unique_ptr<PhysicsWorld>& Instance() {
    static std::unique_ptr<PhysicsWorld> world;
    return world;
}

// The wrapper of the collider's own shape on one side of a contact: the
// innermost shape that belongs to a collider (compound children and meshes
// carry one; the triangles of a mesh do not).
const btCollisionObjectWrapper* ColliderWrapper(const btCollisionObjectWrapper* w) {
    for (const btCollisionObjectWrapper* at = w; at; at = at->m_parent) {
        if (at->getCollisionShape()->getUserPointer())
            return at;
    }
    return nullptr;
}

// The shape chain is tried first because it can tell apart the parts of a compound. Only an object
// that is itself a collider can fall back on its own user pointer; a body with no marked shape
// gives null.
ColliderState* StateOf(const btCollisionObjectWrapper* w) {
    if (const btCollisionObjectWrapper* at = ColliderWrapper(w))
        return static_cast<ColliderState*>(at->getCollisionShape()->getUserPointer());
    const btCollisionObject* o = w->getCollisionObject();
    if (o->getUserIndex() == kUserCollider)
        return static_cast<ColliderState*>(o->getUserPointer());
    return nullptr;
}

const Collider* ColliderOf(const ColliderState* cs) {
    return cs ? cs->collider : nullptr;
}

// Stores the combined values in the contact point itself, where the solver reads them. A side
// without a collider passes a null material on to the combining functions.
void CombineMaterials(btManifoldPoint& cp, const Collider* a, const Collider* b) {
    const PhysicMaterial* ma = a ? a->material().Get() : nullptr;
    const PhysicMaterial* mb = b ? b->material().Get() : nullptr;
    cp.m_combinedFriction = PhysicMaterial::CombinedFriction(ma, mb);
    cp.m_combinedRestitution = PhysicMaterial::CombinedBounciness(ma, mb);
}

// A contact point on a body records the compound child of its collider: the
// inner algorithm of a mesh child writes its triangle index there instead.
void RecordChild(int& index, const btCollisionObjectWrapper* w) {
    // Only bodies hold several colliders, so only their index has to name a child. A wrapper index
    // below zero is no child, and the index then stays as it was. StateAt later reads what is
    // recorded here.
    if (w->getCollisionObject()->getUserIndex() != kUserBody)
        return;
    if (const btCollisionObjectWrapper* at = ColliderWrapper(w); at && at->m_index >= 0)
        index = at->m_index;
}

// Bullet's process-wide hook for new contact points; every collision object
// of ours asks for it (CF_CUSTOM_MATERIAL_CALLBACK). The first wrapper is the
// side of the manifold's first object.
bool OnContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                    const btCollisionObjectWrapper* w1, int, int) {
    // Trigger overlaps push nothing: no materials to combine.
    if (w0->getCollisionObject()->hasContactResponse() &&
        w1->getCollisionObject()->hasContactResponse()) {
        CombineMaterials(cp, ColliderOf(StateOf(w0)), ColliderOf(StateOf(w1)));
    }
    RecordChild(cp.m_index0, w0);
    RecordChild(cp.m_index1, w1);
    return true;
}

// Bullet's process-wide filter of compound children against other shapes.
bool OnChildPair(const btCollisionShape* s0, const btCollisionShape* s1) {
    // True lets the two children be tested against each other. A shape that carries no collider
    // can't be judged by our rules, so it is let through.
    auto* a = static_cast<const ColliderState*>(s0->getUserPointer());
    auto* b = static_cast<const ColliderState*>(s1->getUserPointer());
    if (!a || !b || !a->world)
        return true;
    return a->world->CanCollide(*a, *b);
}

// Registers the hooks once per process, even if the world is reset and made again. Each hook
// therefore looks up the current world when it runs and does nothing if there is none, rather than
// holding a pointer that Reset would leave dangling.
void RegisterFrameHooks() {
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    Frame::AddHook(FrameStage::FixedStepBegin, [] {
        if (PhysicsWorld* w = PhysicsWorld::Current())
            w->BeginFixedStep();
    });
    Frame::AddHook(FrameStage::FixedStepPhysics, [] {
        if (PhysicsWorld* w = PhysicsWorld::Current())
            w->Step();
    });
    Frame::AddHook(
        FrameStage::FixedStepPhysics,
        [] {
            if (PhysicsWorld* w = PhysicsWorld::Current())
                w->DispatchContacts();
        },
        100);
    Frame::AddHook(FrameStage::AfterFixedSteps, [] {
        if (PhysicsWorld* w = PhysicsWorld::Current())
            w->DrawInterpolated();
    });
}

Pose TransformPose(const Transform& t) {
    return {t.position(), t.rotation()};
}

// Drops the item while keeping the order of the rest. An item that isn't in the list changes
// nothing. The object itself is not deleted: these lists hold plain pointers to states owned by
// their components.
template <class T>
void Erase(std::vector<T*>& list, T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

}  // namespace

// --- StampChain -------------------------------------------------------------

void StampChain::Capture(const Transform& from, const Transform* stop) {
    // Records each transform with its stamp, from the given one upwards, leaving out the stop. A
    // null stop goes all the way to the root, so a move of any ancestor will show up too.
    links_.clear();
    for (const Transform* t = &from; t && t != stop; t = t->parent())
        links_.emplace_back(t, t->changeStamp());
}

// Compares pointers as well as stamps, so a new parent counts as a change even if no stamp
// differs.
bool StampChain::Matches(const Transform& from, const Transform* stop) const {
    std::size_t i = 0;
    for (const Transform* t = &from; t && t != stop; t = t->parent(), ++i) {
        if (i >= links_.size() || links_[i].first != t || links_[i].second != t->changeStamp())
            return false;
    }
    // Catches a chain that became shorter: if three links were captured and the walk now ends
    // after two that match, i is 2 and the result is false.
    return i == links_.size();
}

// --- BodyState --------------------------------------------------------------

bool BodyState::dynamic() const {
    return !rb->isKinematic_;
}

// Empties all eight accumulators. They hold input for one step, so they are cleared once it has
// been applied, and also for kinematic bodies, whose input would otherwise pile up and be released
// when they turn dynamic.
void BodyState::ClearPending() {
    for (btVector3* v : {&force, &acceleration, &impulse, &velocityChange, &torque,
                         &angularAcceleration, &angularImpulse, &angularVelocityChange}) {
        v->setZero();
    }
}

// Turns the input gathered since the last step into velocity, then applies constraints and drag.
// Forces and accelerations are scaled by dt, while impulses and velocity changes count in full.
void BodyState::IntegrateVelocities(btScalar dt, const btVector3& gravity) {
    const Rigidbody& r = *rb;
    btRigidBody& b = *body;
    btScalar invMass = 1 / r.mass_;
    // With mass 2 and dt 0.02, a force of 10 adds 10 * 0.5 * 0.02 = 0.1 to the speed, while an
    // impulse of 10 adds 10 * 0.5 = 5. Acceleration and velocity change ignore the mass.
    btVector3 dv = (force * invMass + acceleration) * dt + impulse * invMass + velocityChange;
    if (r.useGravity_)
        dv += gravity * dt;
    // Torque and angular impulse go through the inverse inertia in world space; the other two are
    // already changes of spin and bypass it.
    btVector3 dw = b.getInvInertiaTensorWorld() * (torque * dt + angularImpulse) +
                   angularAcceleration * dt + angularVelocityChange;
    // The factors are 0 on frozen axes, so this removes both the new and any existing motion along
    // them.
    btVector3 v = (b.getLinearVelocity() + dv) * b.getLinearFactor();
    btVector3 w = (b.getAngularVelocity() + dw) * b.getAngularFactor();
    // The floor at 0 keeps strong drag from reversing the motion: a drag of 60 at dt 0.02 would
    // give a factor of 1 - 1.2 = -0.2, and the body stops instead.
    v *= std::max(btScalar(0), 1 - r.drag_ * dt);
    w *= std::max(btScalar(0), 1 - r.angularDrag_ * dt);
    b.setLinearVelocity(v);
    b.setAngularVelocity(w);
    ClearPending();
}

// Shortens the spin to the cap without turning its axis: a length of 14 with a cap of 7 is
// multiplied by 0.5. Comparing squares avoids a root in the usual case, and a zero spin never
// reaches the division.
void BodyState::CapAngularVelocity() {
    btVector3 w = body->getAngularVelocity();
    btScalar cap = rb->maxAngularVelocity_;
    if (w.length2() > cap * cap)
        body->setAngularVelocity(w * (cap / w.length()));
}

btScalar BodyState::depenetrationCap() const {
    return rb->maxDepenetrationVelocity_;
}

// --- DynamicsWorld ----------------------------------------------------------

void DynamicsWorld::predictUnconstraintMotion(btScalar dt) {
    // Replaces Bullet's own pass, so gravity, drag and pending forces enter here, before contacts
    // are solved. Gravity is read once, so every body in this step gets the same value.
    btVector3 gravity = ToBt(PhysicsWorld::Gravity());
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        BodyState* bs = BodyOf(body);
        if (!bs)
            continue;
        // Kept before any input is added, so the velocities at the start of the step remain known
        // after the solver has changed them.
        bs->stepStartVelocity = body->getLinearVelocity();
        bs->stepStartAngularVelocity = body->getAngularVelocity();
        if (body->isStaticOrKinematicObject()) {
            bs->ClearPending();
            continue;
        }
        if (body->isActive())
            bs->IntegrateVelocities(dt, gravity);
        // Fills the predicted pose from the new velocity. It must follow the integration above, or
        // the prediction would use last step's speed.
        body->predictIntegratedTransform(dt, body->getInterpolationWorldTransform());
    }
}

// Runs Bullet's solver, then limits how hard it may push bodies out of each other, once for the
// position and once for the velocity. The state before the solve is saved because both limits are
// measured against it. Bodies with an infinite cap, sleeping ones and kinematic ones are left out.
void DynamicsWorld::solveConstraints(btContactSolverInfo& info) {
    struct Capped {
        BodyState* bs;
        btTransform before;
        btVector3 velocity;
    };
    std::vector<Capped> capped;
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        BodyState* bs = BodyOf(body);
        if (!bs || body->isStaticOrKinematicObject() || !body->isActive() ||
            std::isinf(bs->depenetrationCap())) {
            continue;
        }
        // Links the body to its entry in the list, so the contact loop can go from a manifold to
        // the saved state without a search. A negative index means the body has no cap to apply.
        bs->capIndex = static_cast<int>(capped.size());
        capped.push_back({bs, body->getWorldTransform(), body->getLinearVelocity()});
    }

    btDiscreteDynamicsWorld::solveConstraints(info);
    if (capped.empty())
        return;

    btScalar dt = info.m_timeStep;
    // The split-impulse push has already moved the body: scale it back.
    for (Capped& c : capped) {
        btRigidBody& b = *c.bs->body;
        btTransform now = b.getWorldTransform();
        btVector3 push = now.getOrigin() - c.before.getOrigin();
        // The cap is a speed, so times dt it becomes the longest push allowed in this step. A cap
        // of 10 at dt 0.02 allows 0.2; a push of 0.5 is then scaled by k = 0.4, and the rotation
        // is cut by the same share.
        btScalar limit = c.bs->depenetrationCap() * dt;
        btScalar length = push.length();
        if (length > limit) {
            btScalar k = limit / length;
            btTransform t(c.before.getRotation().slerp(now.getRotation(), k),
                          c.before.getOrigin() + push * k);
            b.setWorldTransform(t);
        }
    }
    // Limit what the solver added to the separating speed along the normal
    // of each penetrating contact (a body already leaving keeps its speed).
    btDispatcher* dispatcher = getDispatcher();
    for (int m = 0; m < dispatcher->getNumManifolds(); ++m) {
        btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(m);
        // Trigger overlaps push nothing.
        if (!dispatcher->needsResponse(manifold->getBody0(), manifold->getBody1()))
            continue;
        for (int side = 0; side < 2; ++side) {
            BodyState* bs = BodyOf(side == 0 ? manifold->getBody0() : manifold->getBody1());
            if (!bs || bs->capIndex < 0)
                continue;
            Capped& c = capped[static_cast<std::size_t>(bs->capIndex)];
            btVector3 v = bs->body->getLinearVelocity();
            for (int p = 0; p < manifold->getNumContacts(); ++p) {
                const btManifoldPoint& pt = manifold->getContactPoint(p);
                if (pt.getDistance() >= 0)
                    continue;
                // Bullet's normal points from the second body towards the first. Flipping it for
                // the second side makes a positive speed along n mean leaving the contact for
                // both.
                btVector3 n = side == 0 ? pt.m_normalWorldOnB : -pt.m_normalWorldOnB;
                // With a cap of 10, a body that came in leaving at 3 may leave at 10, and one
                // already leaving at 15 keeps 15. If the solver gave the first one 12, the surplus
                // of 2 is taken out along n only. The next contact point then sees the reduced
                // velocity.
                btScalar allowed = std::max(c.bs->depenetrationCap(), c.velocity.dot(n));
                btScalar speed = v.dot(n);
                if (speed > allowed)
                    v -= n * (speed - allowed);
            }
            bs->body->setLinearVelocity(v);
        }
    }
    // The list dies with this call, so an index left behind would point into the wrong list in the
    // next step.
    for (Capped& c : capped)
        c.bs->capIndex = -1;
}

// Skips plain static objects, whose boxes would otherwise be recomputed in every step. In return,
// code that moves a static collider has to update its box itself, as SyncCollider does.
void DynamicsWorld::updateAabbs() {
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
        btCollisionObject* o = m_collisionObjects[i];
        int flags = o->getCollisionFlags();
        if ((flags & btCollisionObject::CF_STATIC_OBJECT) &&
            !(flags & btCollisionObject::CF_KINEMATIC_OBJECT))
            continue;
        if (m_forceUpdateAllAabbs || o->isActive())
            updateSingleAabb(o);
    }
}

// The cap is applied after the solver, so spin gained from contacts is limited too, and before the
// poses advance, so no body turns faster than its limit in this step.
void DynamicsWorld::integrateTransforms(btScalar dt) {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        BodyState* bs = BodyOf(body);
        if (bs && !body->isStaticOrKinematicObject() && body->isActive())
            bs->CapAngularVelocity();
    }
    btDiscreteDynamicsWorld::integrateTransforms(dt);
}

// --- PhysicsWorld: life ------------------------------------------------------

PhysicsWorld& PhysicsWorld::Get() {
    // Creates the world on first use. Code that must not create one, such as the frame hooks, goes
    // through Current instead and has to handle null.
    if (!Instance()) {
        Instance() = std::make_unique<PhysicsWorld>();
        RegisterFrameHooks();
    }
    return *Instance();
}

PhysicsWorld* PhysicsWorld::Current() {
    return Instance().get();
}

// Unregisters everything before the world goes: the states belong to the components and would
// otherwise keep objects and pointers into a destroyed world. Each Remove shortens its list, which
// ends the loops. Gravity lives outside the world, so it is put back by hand even when no world
// exists.
void PhysicsWorld::Reset() {
    if (PhysicsWorld* w = Current()) {
        while (!w->colliders_.empty())
            w->Remove(*w->colliders_.back()->collider);
        while (!w->bodies_.empty())
            w->Remove(*w->bodies_.back()->rb);
        Instance().reset();
    }
    Gravity() = Physics::kDefaultGravity;
}

ColliderState* PhysicsWorld::StateOf(const Collider& c) {
    return c.state_.get();
}

BodyState* PhysicsWorld::StateOf(const Rigidbody& rb) {
    return rb.state_.get();
}

Vector3& PhysicsWorld::Gravity() {
    static Vector3 gravity = Physics::kDefaultGravity;
    return gravity;
}

PhysicsWorld::PhysicsWorld() {
    // The hook outlives this world, so it asks for the current one at each call instead of
    // capturing this.
    Transform::SetStaleWorldPoseHook([](const Transform& t) {
        if (PhysicsWorld* w = Current())
            w->StaticMoved(t);
    });
    const ProjectSettings& settings = ProjectSettings::Current();
    matrix_ = settings.collisionMatrix;
    queriesHitTriggers_ = settings.queriesHitTriggers;

    // Built in order of need: the Bullet world only borrows the configuration, dispatcher,
    // broadphase and solver, and this object owns them all.
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<Dispatcher>(config_.get(), *this);
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<DynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                             config_.get());
    // Gravity is ours (per body, in the step); Bullet's stays zero.
    world_->setGravity(btVector3(0, 0, 0));
    pairFilter_ = MakePairFilter();
    broadphase_->getOverlappingPairCache()->setOverlapFilterCallback(pairFilter_.get());
    // These three are globals of Bullet, which is why the destructor clears them again.
    gContactAddedCallback = &OnContactAdded;
    gCompoundChildShapePairCallback = &OnChildPair;
    gCompoundCompoundChildShapePairCallback = &OnChildPair;
}

PhysicsWorld::~PhysicsWorld() {
    gContactAddedCallback = nullptr;
    gCompoundChildShapePairCallback = nullptr;
    gCompoundCompoundChildShapePairCallback = nullptr;
}

// --- Registration -------------------------------------------------------------

void PhysicsWorld::Add(Rigidbody& rb) {
    // Puts a body without any shape into the world. Its colliders are found by the next Flush,
    // which the flags at the end request, so registration works in either order of body and
    // collider.
    auto bs = std::make_unique<BodyState>();
    bs->rb = &rb;
    bs->compound = std::make_unique<btCompoundShape>(true, 0);
    // A stand-by inertia until Rebuild derives one from the shapes; it also remains in use when
    // the body has no solid part.
    bs->inertia = btVector3(1, 1, 1) * rb.mass_;
    btRigidBody::btRigidBodyConstructionInfo info(rb.mass_, nullptr, bs->compound.get(),
                                                  bs->inertia);
    bs->body = std::make_unique<btRigidBody>(info);
    btRigidBody& body = *bs->body;
    body.setUserIndex(kUserBody);
    body.setUserPointer(bs.get());
    const Transform& t = rb.transform();
    Pose pose = TransformPose(t);
    body.setWorldTransform(ToBt(pose));
    body.setInterpolationWorldTransform(ToBt(pose));
    body.setLinearVelocity(ToBt(rb.velocity_));
    body.setAngularVelocity(ToBt(rb.angularVelocity_));
    Configure(*bs);
    // Has to follow Configure, which sets the local inertia that is turned into world space here.
    body.updateInertiaTensor();
    world_->addRigidBody(&body, 0, 0);  // no colliders yet
    // All three start equal, so interpolation has no jump to blend from and the first comparison
    // against the written pose finds nothing to write.
    bs->previous = bs->current = bs->written = pose;
    bs->stamp.Capture(t, nullptr);
    bs->scale = t.lossyScale();
    bodies_.push_back(bs.get());
    // The component takes ownership. The state stays at the same address, so the pointers in the
    // Bullet body and in bodies_ remain valid.
    rb.state_ = std::move(bs);
    ownersDirty_ = true;
    orderDirty_ = true;
    flushNeeded_ = true;
}

void PhysicsWorld::Remove(Rigidbody& rb) {
    BodyState* bs = rb.state_.get();
    if (!bs)
        return;
    // A body that comes back (its object reactivated, say) starts at rest.
    rb.velocity_ = Vector3::zero();
    rb.angularVelocity_ = Vector3::zero();
    for (ColliderState* cs : bs->members) {
        // Cleared first so that Release doesn't take the shape out of a compound that is about to
        // be destroyed anyway. Release still drops a trigger's own object and leaves the collider
        // to be placed again by the next Flush, under another body or as static.
        cs->inCompound = false;
        Release(*cs);
        cs->owner = nullptr;
    }
    bs->members.clear();
    // The body has to leave Bullet's world before the reset below destroys it.
    world_->removeRigidBody(bs->body.get());
    Erase(bodies_, bs);
    rb.state_.reset();
    ownersDirty_ = true;
    orderDirty_ = true;
    flushNeeded_ = true;
}

void PhysicsWorld::Add(Collider& c) {
    // Only records the collider; its shape is built by the next Flush. Several changes in a row
    // are thus paid for once. The serial is new for each registration, so a collider that comes
    // back doesn't count as the one before.
    auto cs = std::make_unique<ColliderState>();
    cs->world = this;
    cs->collider = &c;
    cs->creation = c.creationIndex();
    cs->idKey = IdKey(c.id());
    cs->serial = nextSerial_++;
    cs->trigger = c.isTrigger_;
    cs->layer = c.sceneObject().layer();
    colliders_.push_back(cs.get());
    c.state_ = std::move(cs);
    collidersPending_ = true;
    ownersDirty_ = true;
    flushNeeded_ = true;
}

void PhysicsWorld::Remove(Collider& c) {
    ColliderState* cs = c.state_.get();
    if (!cs)
        return;
    // Pairs and shape are let go while the state still exists, since both need it. The owner is
    // marked dirty because its mass and centre have to be worked out again without this part. A
    // collider that isn't registered is ignored.
    ForgetPairs(*cs);
    Release(*cs);
    if (cs->owner) {
        Erase(cs->owner->members, cs);
        cs->owner->dirty = true;
    }
    Erase(colliders_, cs);
    c.state_.reset();
    flushNeeded_ = true;
}

// Walks from the collider's own object to the root, so the nearest body wins. A Rigidbody without
// a state isn't registered and is passed over, which lets the collider attach to one further up.
BodyState* PhysicsWorld::FindOwner(const Collider& c) const {
    for (const SceneObject* o = &c.sceneObject(); o; o = o->parentObject()) {
        for (Rigidbody* rb : o->GetComponents<Rigidbody>()) {
            if (rb->state_)
                return rb->state_.get();
        }
    }
    return nullptr;
}

// Takes the collider's shape out of Bullet (its compound or its own object).
void PhysicsWorld::Release(ColliderState& cs) {
    // Works on the current owner, so callers must release before they change cs.owner or free
    // cs.shape. Afterwards the collider counts as not placed and waits for the next Flush; the
    // shape itself is kept.
    if (cs.inCompound && cs.owner && cs.shape.shape) {
        cs.owner->compound->removeChildShape(cs.shape.shape.get());
        // The body's rebuild, due before any step or query, puts it back in
        // the world with its new shape.
        if (cs.owner->body->getCollisionShape() == cs.shape.shape.get())
            cs.owner->body->setCollisionShape(cs.owner->compound.get());
        cs.owner->dirty = true;
    }
    cs.inCompound = false;
    if (cs.object) {
        world_->removeCollisionObject(cs.object.get());
        cs.object.reset();
    }
    cs.placed = false;
    collidersPending_ = true;
    Watch(cs, false);
}

void PhysicsWorld::Watch(ColliderState& cs, bool watch) {
    // Keeps adding and removing in balance, since Release may run several times in a row for the
    // same collider.
    if (cs.watching == watch)
        return;
    cs.watching = watch;
    Transform& t = cs.collider->transform();
    if (watch) {
        t.AddWatcher();
        return;
    }
    t.RemoveWatcher();
    // Another collider on the same object may still be watching, so the transform leaves the list
    // of moves only when nobody does. Left in, it could outlive its object as a dangling pointer.
    if (!t.watched())
        std::erase(movedStatic_, &t);
}

// --- Structure ------------------------------------------------------------------

void PhysicsWorld::Flush() {
    // Brings Bullet up to date in a fixed order: owners, then shapes, then compounds, then
    // separate objects. Each stage needs the one before, as a compound can't be built until its
    // members and their shapes are known.
    if (!flushNeeded_)
        return;
    flushNeeded_ = false;
    if (ownersDirty_) {
        ownersDirty_ = false;
        for (ColliderState* cs : colliders_) {
            BodyState* owner = FindOwner(*cs->collider);
            bool trigger = cs->collider->isTrigger_;
            // A changed trigger flag matters as much as a new owner: solids go into the compound
            // while triggers get an object of their own.
            if (owner == cs->owner && trigger == cs->trigger)
                continue;
            // Must come before the owner changes, because Release takes the shape out of the old
            // owner's compound. Both the old and the new owner are then rebuilt.
            Release(*cs);
            if (cs->owner) {
                Erase(cs->owner->members, cs);
                cs->owner->dirty = true;
            }
            cs->owner = owner;
            cs->trigger = trigger;
            if (owner) {
                owner->members.push_back(cs);
                owner->dirty = true;
            }
        }
    }
    // The flag is copied and cleared because the Release calls in the next loop set it again. The
    // final stage looks at both values, so nothing released on the way is left out of the world.
    bool pending = collidersPending_;
    collidersPending_ = false;
    for (ColliderState* cs : colliders_) {
        if (!pending)
            break;
        if (cs->built)
            continue;
        // Bullet has to let go of the old shape before Reset frees it.
        Release(*cs);
        cs->shape.Reset();
        cs->scale = cs->collider->transform().lossyScale();
        cs->shape = BuildShape(*cs->collider, cs->scale);
        // This pointer is how contacts and child pairs find their collider. A collider for which
        // no shape results still counts as built, so it isn't tried again at each flush.
        if (cs->shape.shape)
            cs->shape.shape->setUserPointer(cs);
        cs->built = true;
        if (cs->owner)
            cs->owner->dirty = true;
    }
    for (BodyState* bs : bodies_) {
        if (bs->dirty)
            Rebuild(*bs);
    }
    if (pending || collidersPending_) {
        for (ColliderState* cs : colliders_) {
            if (!cs->placed)
                Place(*cs);
        }
    }
    collidersPending_ = false;
}

// The centre goes through the full transform, scale included: with a scale of 2, a centre at (1,
// 0, 0) lies 2 units away. The frame itself has no scale, since the shape was already built with
// it.
btTransform PhysicsWorld::ColliderWorldFrame(const ColliderState& cs) const {
    const Transform& t = cs.collider->transform();
    return ToBt(Pose{t.TransformPoint(cs.collider->center_), t.rotation()}) * cs.shape.offset;
}

// The chain of an owned collider ends below its body, so moving the body doesn't look like the
// collider moving inside it. For a collider on the body's own object the chain is empty and always
// matches.
const Transform* PhysicsWorld::StampStop(const ColliderState& cs) const {
    return cs.owner ? &cs.owner->rb->transform() : nullptr;
}

// Gives a collider that is not part of a compound its own collision object:
// static without a body, or following its body (triggers).
void PhysicsWorld::Place(ColliderState& cs) {
    // Set even if no object results below, so that colliders without a shape and solid members of
    // a body aren't looked at again in every flush.
    cs.placed = true;
    cs.stamp.Capture(cs.collider->transform(), StampStop(cs));
    if (!cs.owner) {
        // Watched from a known pose on, so its next move is reported.
        cs.collider->transform().rotation();
        Watch(cs, true);
    }
    cs.layer = cs.collider->sceneObject().layer();
    if (!cs.shape.shape || (cs.owner && !cs.trigger))
        return;
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(cs.shape.shape.get());
    object->setUserIndex(kUserCollider);
    object->setUserPointer(&cs);
    int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    // Overlaps are still detected and reported as contacts, but the solver doesn't act on them.
    if (cs.trigger)
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (cs.owner) {
        const Transform& bodyTransform = cs.owner->rb->transform();
        // The local frame is taken between transforms, but the world pose comes from the simulated
        // body, as the transform may be showing an interpolated pose.
        cs.localFrame = ToBt(TransformPose(bodyTransform)).inverse() * ColliderWorldFrame(cs);
        object->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        object->setWorldTransform(ToBt(cs.owner->ObjectPose()) * cs.localFrame);
        // Otherwise a trigger would keep overlapping the body it is attached to.
        object->setIgnoreCollisionCheck(cs.owner->body.get(), true);
        object->forceActivationState(DISABLE_DEACTIVATION);
    } else {
        object->setCollisionFlags(flags | btCollisionObject::CF_STATIC_OBJECT);
        object->setWorldTransform(ColliderWorldFrame(cs));
    }
    // Each layer is one bit: layer 3 gives group 8. The object is added last because Bullet
    // creates its broadphase entry from the pose, flags and group it has at that moment.
    int group = 1 << cs.layer;
    world_->addCollisionObject(object.get(), group, MaskOf(group));
    cs.object = std::move(object);
}

// Rebuilds a body's compound from its members: mass split by volume,
// principal axes from the compound, a set centre of mass kept. The object's
// pose and the world velocity of every point stay as they were.
void PhysicsWorld::Rebuild(BodyState& bs) {
    Rigidbody& rb = *bs.rb;
    btRigidBody& body = *bs.body;
    const Transform& t = rb.transform();
    // Pose, velocities and old centre are read before anything changes; the new values at the end
    // are derived from them.
    Pose pose = bs.ObjectPose();
    btVector3 v = body.getLinearVelocity();
    btVector3 w = body.getAngularVelocity();
    btVector3 oldCentre = body.getWorldTransform().getOrigin();

    btTransform toBody = ToBt(TransformPose(t)).inverse();
    std::vector<ColliderState*> parts;
    btScalar totalVolume = 0;
    int solidCount = 0;
    for (ColliderState* cs : bs.members) {
        // Computed for triggers and skipped parts too, since PlaceTriggers needs the frame of each
        // trigger.
        cs->localFrame = toBody * ColliderWorldFrame(*cs);
        cs->inCompound = false;
        if (cs->trigger || !cs->shape.shape)
            continue;
        // A concave mesh is accepted only under a kinematic body. Under a dynamic one it is left
        // out of the compound, with one warning per collider rather than one at each rebuild.
        if (cs->shape.concave && !rb.isKinematic_) {
            if (!cs->warnedConcave) {
                cs->warnedConcave = true;
                Log::Warning(
                    "MeshCollider : a non-convex mesh does not collide under a non-kinematic "
                    "rigid body : " +
                    cs->collider->sceneObject().Path());
            }
            continue;
        }
        parts.push_back(cs);
        // Concave parts enclose no usable volume, so they take part in collisions but add no mass.
        if (!cs->shape.concave) {
            totalVolume += cs->shape.volume;
            ++solidCount;
        }
    }

    std::vector<ColliderState*> massive;
    std::vector<btScalar> masses;
    for (ColliderState* cs : parts) {
        if (cs->shape.concave)
            continue;
        // Volumes of 1 and 3 under a mass of 8 give 2 and 6. If every volume is zero the parts
        // share equally, and solidCount is at least 1 here because this part was counted. A
        // zero-volume part beside others gets no share and is dropped from the mass layout.
        btScalar share =
            totalVolume > 0 ? cs->shape.volume / totalVolume : btScalar(1) / btScalar(solidCount);
        if (share > 0) {
            massive.push_back(cs);
            masses.push_back(rb.mass_ * share);
        }
    }
    btTransform principal = btTransform::getIdentity();
    btVector3 inertia = btVector3(1, 1, 1) * rb.mass_;
    if (!massive.empty()) {
        // A temporary compound, used only to work out centre, axes and diagonal inertia. It
        // borrows the shapes and doesn't free them.
        btCompoundShape layout(false, static_cast<int>(massive.size()));
        for (ColliderState* cs : massive)
            layout.addChildShape(cs->localFrame, cs->shape.shape.get());
        layout.calculatePrincipalAxisTransform(masses.data(), principal, inertia);
    }
    if (rb.centerOfMassSet_) {
        btVector3 centre = ToBt(rb.centerOfMass_);
        if (!massive.empty()) {
            // The tensor about the new centre (parallel axes), re-diagonalised.
            const btMatrix3x3& axes = principal.getBasis();
            btMatrix3x3 tensor = axes.scaled(inertia) * axes.transpose();
            btVector3 d = centre - principal.getOrigin();
            btScalar m = rb.mass_;
            // For m = 3 and d = (0, 2, 0) this adds 12 about x and z and nothing about y, since
            // moving along an axis leaves the inertia about it alone. The offset is measured from
            // the natural centre, which is why it is taken before the origin is replaced.
            btMatrix3x3 shift(d.dot(d) - d.x() * d.x(), -d.x() * d.y(), -d.x() * d.z(),
                              -d.y() * d.x(), d.dot(d) - d.y() * d.y(), -d.y() * d.z(),
                              -d.z() * d.x(), -d.z() * d.y(), d.dot(d) - d.z() * d.z());
            tensor = tensor + shift * m;
            btMatrix3x3 newAxes;
            // Bullet stores inertia as three values along the body's axes, so the body frame has
            // to turn with the new principal axes.
            tensor.diagonalize(newAxes, btScalar(1e-5), 20);
            inertia.setValue(tensor[0][0], tensor[1][1], tensor[2][2]);
            principal.setBasis(newAxes);
        }
        principal.setOrigin(centre);
    }
    bs.principal = principal;
    bs.inertia = inertia;

    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(parts.size()));
    // Bullet keeps a body's origin at its centre of mass. With the centre at (0, 1, 0) and
    // unturned axes, a child at (0, 1, 0) moves to the origin.
    btTransform fromCentre = principal.inverse();
    for (ColliderState* cs : parts) {
        compound->addChildShape(fromCentre * cs->localFrame, cs->shape.shape.get());
        cs->inCompound = true;
    }
    for (ColliderState* cs : bs.members) {
        cs->stamp.Capture(cs->collider->transform(), &t);
        cs->layer = cs->collider->sceneObject().layer();
        // Covers the parts left out above as well, so Flush doesn't hand them to Place.
        if (!cs->trigger)
            cs->placed = true;
    }

    // One convex part at the centre of mass needs no compound around it.
    btCollisionShape* used = compound.get();
    if (parts.size() == 1 && parts[0]->shape.shape->isConvex()) {
        const btTransform& at = compound->getChildTransform(0);
        btQuaternion q = at.getRotation();
        // The wrapper can go only if the child frame is practically the identity, as the shape
        // then replaces the whole compound. The absolute value of w is tested because q and -q are
        // the same rotation.
        if (at.getOrigin().length2() < btScalar(1e-12) &&
            btFabs(btFabs(q.getW()) - 1) < btScalar(1e-7)) {
            used = parts[0]->shape.shape.get();
        }
    }

    // Taking the body out and adding it again gives it a broadphase entry with the new shape,
    // group and mask. The body switches to its new shape before the old compound is freed by the
    // assignment below.
    world_->removeRigidBody(&body);
    body.setCollisionShape(used);
    bs.compound = std::move(compound);
    Configure(bs);
    btTransform frame = ToBt(pose) * principal;
    body.setWorldTransform(frame);
    body.setInterpolationWorldTransform(frame);
    // The linear velocity belongs to the centre of mass, so a shifted centre needs a different
    // value for the same motion. With a spin of 2 about z and the centre moved by 1 along x, the
    // velocity gains (0, 2, 0).
    body.setLinearVelocity(v + w.cross(frame.getOrigin() - oldCentre));
    body.setAngularVelocity(w);
    body.updateInertiaTensor();
    int group = GroupOf(bs);
    world_->addRigidBody(&body, group, MaskOf(group));
    bs.scale = t.lossyScale();
    bs.dirty = false;
    PlaceTriggers(bs);
}

// Applies mass, kinematic state and constraints to the Bullet body. It doesn't refresh the world
// inertia; Add and Rebuild call updateInertiaTensor afterwards.
void PhysicsWorld::Configure(BodyState& bs) {
    btRigidBody& b = *bs.body;
    const Rigidbody& rb = *bs.rb;
    bool kinematic = rb.isKinematic_;
    b.setMassProps(kinematic ? 0 : rb.mass_, kinematic ? btVector3(0, 0, 0) : bs.inertia);
    // Read after setMassProps, which marks a body of zero mass as static. That mark has to go, or
    // a kinematic body would count as a static one.
    int flags = b.getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (kinematic)
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    b.setCollisionFlags(flags);
    if (kinematic) {
        // Kinematic bodies must never fall asleep, or their moves would be missed. A body that
        // turns dynamic again has to be forced out of this state, as Bullet's ordinary setter
        // refuses to leave it.
        b.forceActivationState(DISABLE_DEACTIVATION);
    } else if (b.getActivationState() == DISABLE_DEACTIVATION) {
        b.forceActivationState(ACTIVE_TAG);
    }
    // No Bullet gravity, damping or gyroscopic terms: the step applies ours.
    b.setFlags(BT_DISABLE_WORLD_GRAVITY);
    b.setGravity(btVector3(0, 0, 0));
    b.setDamping(0, 0);
    ApplyFactors(bs);
}

// Turns each freeze flag into a factor of 0 and each free axis into 1: FreezePositionY alone gives
// (1, 0, 1). The solver and IntegrateVelocities both multiply by these factors.
void PhysicsWorld::ApplyFactors(BodyState& bs) {
    RigidbodyConstraints c = bs.rb->constraints_;
    auto free = [&](RigidbodyConstraints flag) { return HasFlag(c, flag) ? btScalar(0) : 1; };
    bs.body->setLinearFactor(btVector3(free(RigidbodyConstraints::FreezePositionX),
                                       free(RigidbodyConstraints::FreezePositionY),
                                       free(RigidbodyConstraints::FreezePositionZ)));
    bs.body->setAngularFactor(btVector3(free(RigidbodyConstraints::FreezeRotationX),
                                        free(RigidbodyConstraints::FreezeRotationY),
                                        free(RigidbodyConstraints::FreezeRotationZ)));
}

// Triggers are separate objects and don't follow the body by themselves, so this runs after each
// change of its pose. Their boxes are updated at once, so that a query before the next step finds
// them in the new place.
void PhysicsWorld::PlaceTriggers(BodyState& bs) {
    btTransform pose = ToBt(bs.ObjectPose());
    for (ColliderState* cs : bs.members) {
        if (cs->trigger && cs->object) {
            cs->object->setWorldTransform(pose * cs->localFrame);
            world_->updateSingleAabb(cs->object.get());
        }
    }
}

// Friction and bounciness are stored in a contact point when it appears, so a lasting contact
// would keep the old values after a material change. This recomputes them for the existing points
// of the collider.
void PhysicsWorld::RefreshMaterial(ColliderState& cs) {
    const btCollisionObject* mine = cs.object                     ? cs.object.get()
                                    : (cs.owner && cs.inCompound) ? cs.owner->body.get()
                                                                  : nullptr;
    if (!mine)
        return;
    for (int m = 0; m < dispatcher_->getNumManifolds(); ++m) {
        btPersistentManifold* manifold = dispatcher_->getManifoldByIndexInternal(m);
        if (manifold->getBody0() != mine && manifold->getBody1() != mine)
            continue;
        for (int p = 0; p < manifold->getNumContacts(); ++p) {
            btManifoldPoint& pt = manifold->getContactPoint(p);
            const Collider* a = ColliderOf(StateAt(manifold->getBody0(), pt.m_index0));
            const Collider* b = ColliderOf(StateAt(manifold->getBody1(), pt.m_index1));
            // A body can hold several colliders, so sharing a manifold isn't enough: the point
            // itself must belong to this one.
            if (a == cs.collider || b == cs.collider)
                CombineMaterials(pt, a, b);
        }
    }
}

// --- Moves ------------------------------------------------------------------------

bool PhysicsWorld::InSync() const {
    // A cheap test of three things: no flush is waiting, and neither a transform nor a layer has
    // changed since the last MarkInSync. It lets queries skip the walk over all bodies and
    // colliders.
    return !flushNeeded_ && Transform::anyChangeStamp() == syncedTransforms_ &&
           SceneObject::layerChangeStamp() == syncedLayers_;
}

void PhysicsWorld::MarkInSync() {
    syncedTransforms_ = Transform::anyChangeStamp();
    syncedLayers_ = SceneObject::layerChangeStamp();
}

// Compares one collider with what was last placed and marks the work needed. Only a free-standing
// collider is moved right here; the rest is left to the Flush that Sync runs afterwards.
void PhysicsWorld::SyncCollider(ColliderState& cs) {
    const Transform& t = cs.collider->transform();
    if (t.lossyScale() != cs.scale) {
        cs.built = false;
        collidersPending_ = true;
    }
    bool moved = !cs.stamp.Matches(t, StampStop(cs));
    // A new owner requires a change in the chain of parents, so the search up the hierarchy runs
    // only when the stamps differ.
    if (moved && FindOwner(*cs.collider) != cs.owner)
        ownersDirty_ = true;
    if (cs.collider->sceneObject().layer() != cs.layer) {
        // Placed again, with the new layer, by the flush below.
        Release(cs);
        if (cs.owner)
            cs.owner->dirty = true;
    } else if (cs.owner) {
        // One moved part shifts the centre of mass and inertia, so the whole body is rebuilt.
        if (moved)
            cs.owner->dirty = true;
    } else if (moved) {
        if (cs.object) {
            cs.object->setWorldTransform(ColliderWorldFrame(cs));
            world_->updateSingleAabb(cs.object.get());
        }
        cs.stamp.Capture(t, nullptr);
    }
}

void PhysicsWorld::Sync(bool forStep) {
    // Steps always go through, since they also have to apply pending moves; queries stop here when
    // nothing changed.
    if (!forStep && InSync())
        return;
    // The first flush settles owners and shapes, so that the comparisons below work on current
    // data. The flag is forced because Flush does nothing without it.
    flushNeeded_ = true;
    Flush();
    // Static colliders are looked at only when they moved (their transforms
    // report it) or when some layer changed.
    bool layersChanged = SceneObject::layerChangeStamp() != syncedLayers_;
    // The swap sets the reported moves aside and leaves an empty list, so moves reported while
    // these are handled aren't lost or mixed in.
    std::swap(movedStatic_, movedScratch_);
    movedStatic_.clear();
    for (ColliderState* cs : colliders_) {
        if (cs->owner || !cs->watching || layersChanged)
            SyncCollider(*cs);
    }
    for (const Transform* t : movedScratch_) {
        const SceneObject& o = t->sceneObject();
        for (std::size_t i = 0; i < o.componentCount(); ++i) {
            auto* c = dynamic_cast<Collider*>(&o.componentAt(i));
            ColliderState* cs = c ? StateOf(*c) : nullptr;
            if (cs && cs->watching && !cs->owner)
                SyncCollider(*cs);
        }
    }
    movedScratch_.clear();
    // Rescaled bodies have to be marked before the second flush. The teleports come after it, as
    // they need the centre and axes that a rebuild may have changed.
    MarkCodeMoves();
    for (BodyState* bs : bodies_) {
        if (bs->codeMoved && bs->rb->transform().lossyScale() != bs->scale)
            bs->dirty = true;
    }
    flushNeeded_ = true;
    Flush();
    for (BodyState* bs : bodies_) {
        if (bs->codeMoved) {
            const Transform& t = bs->rb->transform();
            Pose pose = TransformPose(t);
            Teleport(*bs, pose, true);
            bs->written = pose;
            bs->stamp.Capture(t, nullptr);
            bs->codeMoved = false;
            // The change may have been a new parent, which alters depth and nesting.
            orderDirty_ = true;
        }
        // Applied after the teleport, so a move of only the position keeps the rotation that code
        // has just set. Queries leave these requests waiting for the step.
        if (forStep && (bs->movePosition || bs->moveRotation))
            ApplyMove(*bs);
    }
    MarkInSync();
}

// Sets the pose without touching the velocity and wakes the body, so it reacts to its new
// surroundings. With resetHistory, interpolation starts at the new pose; without it, the drawn
// body glides there from the old one.
void PhysicsWorld::Teleport(BodyState& bs, const Pose& pose, bool resetHistory) {
    btRigidBody& b = *bs.body;
    btTransform frame = ToBt(pose) * bs.principal;
    b.setWorldTransform(frame);
    b.setInterpolationWorldTransform(frame);
    b.updateInertiaTensor();
    b.activate(true);
    world_->updateSingleAabb(&b);
    if (resetHistory)
        bs.previous = bs.current = pose;
    PlaceTriggers(bs);
}

// Carries out a requested move once and clears it. A half that wasn't requested is filled from the
// current pose.
void PhysicsWorld::ApplyMove(BodyState& bs) {
    Pose now = bs.ObjectPose();
    Pose target{bs.movePosition.value_or(now.position), bs.moveRotation.value_or(now.rotation)};
    bs.movePosition.reset();
    bs.moveRotation.reset();
    if (!bs.dynamic()) {
        // Only the pose: Bullet takes the kinematic velocity from the move.
        btRigidBody& b = *bs.body;
        // The interpolation transform is left at the old pose on purpose: Bullet takes the
        // velocity from the difference between the two. Teleport would set both, and the body
        // would push others as if it stood still.
        b.setWorldTransform(ToBt(target) * bs.principal);
        b.updateInertiaTensor();
        world_->updateSingleAabb(&b);
        PlaceTriggers(bs);
    } else {
        Teleport(bs, target, false);
    }
}

// Remembers what the engine wrote, so later passes can skip writes that change nothing. The stamps
// aren't captured here; callers do that once all writes are done, because writing a parent also
// changes the chains of its children.
void PhysicsWorld::Write(BodyState& bs, const Pose& pose) {
    bs.rb->transform().SetPositionAndRotation(pose.position, pose.rotation);
    bs.written = pose;
}

// --- Frame stages -------------------------------------------------------------------

const std::vector<BodyState*>& PhysicsWorld::Ordered() {
    // Bodies sorted with parents before children. Writing a parent's transform drags its children
    // along, so a nested body has to be written later to end at its own simulated pose.
    if (orderDirty_) {
        orderDirty_ = false;
        for (BodyState* bs : bodies_) {
            bs->depth = 0;
            bs->nested = false;
            for (const SceneObject* o = bs->rb->sceneObject().parentObject(); o;
                 o = o->parentObject()) {
                ++bs->depth;
                for (Rigidbody* rb : o->GetComponents<Rigidbody>()) {
                    if (rb->state_)
                        bs->nested = true;
                }
            }
        }
        ordered_ = bodies_;
        // Depth counts all ancestor objects, not only those with bodies, which is enough to put
        // each ancestor first. The stable sort keeps the registration order among equals.
        std::stable_sort(
            ordered_.begin(), ordered_.end(),
            [](const BodyState* a, const BodyState* b) { return a->depth < b->depth; });
    }
    return ordered_;
}

// The engine captures stamps after its own writes, so a mismatch means that something else moved
// the body or one of its ancestors, or changed its parents.
void PhysicsWorld::MarkCodeMoves() {
    for (BodyState* bs : bodies_)
        bs->codeMoved = !bs->stamp.Matches(bs->rb->transform(), nullptr);
}

// After engine writes: what code had moved stays marked (its teleport is
// still to be pushed); everything else takes the new stamps.
void PhysicsWorld::CaptureUnmoved() {
    for (BodyState* bs : bodies_) {
        if (!bs->codeMoved)
            bs->stamp.Capture(bs->rb->transform(), nullptr);
    }
}

// Puts the simulated poses back into the transforms, so that code running in the fixed step
// doesn't see the interpolated poses drawn last. Bodies moved by code are skipped, or that move
// would be overwritten.
void PhysicsWorld::BeginFixedStep() {
    bool wasInSync = InSync();
    MarkCodeMoves();
    for (BodyState* bs : Ordered()) {
        if (bs->codeMoved)
            continue;
        bool interpolated = bs->rb->interpolation_ != RigidbodyInterpolation::None;
        // Nested bodies are written even if their own pose is unchanged, because writing the
        // parent may just have moved them.
        if (bs->nested || (interpolated && bs->written != bs->current))
            Write(*bs, bs->current);
    }
    CaptureUnmoved();
    // Our own writes change the stamps and would make the next query sync for nothing. If
    // something was already waiting before, the world must stay out of sync so that it is still
    // picked up.
    if (wasInSync)
        MarkInSync();
}

void PhysicsWorld::Step() {
    Sync(true);
    // With zero substeps Bullet advances once by exactly this dt and adds no timing or
    // interpolation of its own. Sync has to come first, and contacts are gathered only after the
    // new poses are written back.
    world_->stepSimulation(static_cast<btScalar>(Time::fixedDeltaTime()), 0);
    ReadBack();
    GatherContacts();
}

void PhysicsWorld::ReadBack() {
    for (BodyState* bs : bodies_) {
        // Shifts the history by one step, giving DrawInterpolated its two ends. This is done for
        // all bodies before any transform is written.
        bs->previous = bs->current;
        bs->current = bs->ObjectPose();
    }
    for (BodyState* bs : Ordered()) {
        if (bs->nested || bs->written != bs->current)
            Write(*bs, bs->current);
    }
    // A separate loop, since each write can change the stamps of bodies further down. Captured
    // earlier, those would look moved by code in the next pass.
    for (BodyState* bs : bodies_) {
        bs->stamp.Capture(bs->rb->transform(), nullptr);
        bs->codeMoved = false;
        PlaceTriggers(*bs);
    }
    MarkInSync();
}

// Shows a pose between the last two steps, so motion looks smooth when frames and steps don't line
// up. Only transforms are written; the Bullet bodies stay at the simulated pose.
void PhysicsWorld::DrawInterpolated() {
    float alpha = static_cast<float>(Frame::FixedStepAlpha());
    bool wasInSync = InSync();
    MarkCodeMoves();
    for (BodyState* bs : Ordered()) {
        if (bs->codeMoved)
            continue;
        Pose pose = bs->current;
        if (bs->rb->interpolation_ != RigidbodyInterpolation::None) {
            // With alpha 0.25, a body that went from x = 0 to x = 4 is drawn at x = 1. The picture
            // therefore trails the simulation by up to one step.
            pose = {Vector3::Lerp(bs->previous.position, bs->current.position, alpha),
                    Quaternion::Slerp(bs->previous.rotation, bs->current.rotation, alpha)};
        }
        if (bs->nested || bs->written != pose)
            Write(*bs, pose);
    }
    CaptureUnmoved();
    if (wasInSync)
        MarkInSync();
}

}  // namespace engine::detail
