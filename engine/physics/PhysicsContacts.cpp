// Which colliders may touch (layers, ignored pairs, one body), and the
// contact and trigger reports: pairs are read from the dispatcher's manifolds
// right after each step, compared with the pairs of the step before, and
// delivered from the frame hook that follows the step (see Physics.h for the
// rules and the order).
//
// Bullet keeps the manifold points of a pair it stops processing (filtered
// pairs are skipped, not cleared), so whatever makes a touching pair unable
// to touch drops its points here at once; its exit follows after the next
// step like any other. Points are measured again at the poses after the step
// (Bullet measured them before moving the bodies), so a pair whose solver
// contact stopped a body short of the surface touches in that same step.
#include <algorithm>

#include "engine/base/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneObject.h"

namespace engine::detail {
namespace {

// How far apart two surfaces may be and still touch.
constexpr btScalar kTouchTolerance = 0.001f;

// Ignored pairs end with either collider.
[[maybe_unused]] const bool kForgetIgnoresOnRemoval = [] {
    Lifecycle::AddRemovalHook([](Component& c) {
        if (!dynamic_cast<Collider*>(&c))
            return;
        if (PhysicsWorld* w = PhysicsWorld::Current())
            w->ForgetIgnores(c.id());
    });
    return true;
}();

std::pair<uint64_t, uint64_t> IgnoreKey(uint64_t a, uint64_t b) {
    return a < b ? std::pair{a, b} : std::pair{b, a};
}

// The one collider of an object that is not a compound.
const ColliderState* SingleOf(const btCollisionObject& o) {
    if (o.getUserIndex() == kUserCollider)
        return static_cast<const ColliderState*>(o.getUserPointer());
    if (o.getCollisionShape()->isCompound())
        return nullptr;
    return static_cast<const ColliderState*>(o.getCollisionShape()->getUserPointer());
}

const BodyState* OwnerOf(const btCollisionObject& o) {
    if (o.getUserIndex() == kUserCollider)
        return static_cast<const ColliderState*>(o.getUserPointer())->owner;
    return BodyOf(&o);
}

// The broadphase's pair filter: layers by the objects' bits, then only pairs
// that can report or push. Triggers (objects without contact response) pair
// when either side has a body (is not static) and they are not parts of one
// body; other pairs need a non-kinematic body, and never share one (a body's
// solid colliders are one object). Everything it reads changes only with the
// object put into the world again.
class PairFilter final : public btOverlapFilterCallback {
public:
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
            !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask)) {
            return false;
        }
        const auto& a = *static_cast<const btCollisionObject*>(p0->m_clientObject);
        const auto& b = *static_cast<const btCollisionObject*>(p1->m_clientObject);
        if (a.hasContactResponse() && b.hasContactResponse())
            return !a.isStaticOrKinematicObject() || !b.isStaticOrKinematicObject();
        if (a.isStaticObject() && b.isStaticObject())
            return false;
        const BodyState* owner = OwnerOf(a);
        return !owner || owner != OwnerOf(b);
    }
};

// Whether a pair of colliders that touch is reported: triggers when a body
// is on either side, collisions when a non-kinematic body is.
bool Reports(const ColliderState& a, const ColliderState& b) {
    if (a.trigger || b.trigger)
        return a.owner || b.owner;
    return (a.owner && a.owner->dynamic()) || (b.owner && b.owner->dynamic());
}

btVector3 StartVelocity(const ColliderState& cs) {
    return cs.owner ? cs.owner->stepStartVelocity : btVector3(0, 0, 0);
}

// Whether a pending event's collider is still registered as it was then.
bool Registered(const Collider* c, uint64_t serial, ColliderState*& out) {
    if (!c->IsAlive())
        return false;
    out = PhysicsWorld::StateOf(*c);
    return out && out->serial == serial;
}

Rigidbody* Alive(Rigidbody* rb) {
    return rb && rb->IsAlive() ? rb : nullptr;
}

}  // namespace

bool Dispatcher::needsCollision(const btCollisionObject* a, const btCollisionObject* b) {
    return btCollisionDispatcher::needsCollision(a, b) && world_.NeedsCollision(*a, *b);
}

// --- Layers and pairs -----------------------------------------------------------

std::unique_ptr<btOverlapFilterCallback> PhysicsWorld::MakePairFilter() {
    return std::make_unique<PairFilter>();
}

int PhysicsWorld::GroupOf(const BodyState& bs) const {
    uint32_t bits = 0;
    for (const ColliderState* cs : bs.members) {
        if (cs->inCompound)
            bits |= 1u << cs->layer;
    }
    return static_cast<int>(bits);
}

int PhysicsWorld::MaskOf(int group) const {
    uint32_t mask = 0;
    for (int layer = 0; layer < 32; ++layer) {
        if (static_cast<uint32_t>(group) >> layer & 1u)
            mask |= matrix_[static_cast<std::size_t>(layer)];
    }
    return static_cast<int>(mask);
}

void PhysicsWorld::RefreshFilters(int layers) {
    for (BodyState* bs : bodies_) {
        int group = GroupOf(*bs);
        if (!(group & layers))
            continue;
        world_->removeRigidBody(bs->body.get());
        world_->addRigidBody(bs->body.get(), group, MaskOf(group));
    }
    for (ColliderState* cs : colliders_) {
        if (!cs->object || !((1 << cs->layer) & layers))
            continue;
        int group = 1 << cs->layer;
        world_->removeCollisionObject(cs->object.get());
        world_->addCollisionObject(cs->object.get(), group, MaskOf(group));
    }
}

void PhysicsWorld::SetLayersCollide(int a, int b, bool collide) {
    a &= 31;
    b &= 31;
    if (LayersCollide(a, b) == collide)
        return;
    auto set = [&](int row, int bit) {
        uint32_t& r = matrix_[static_cast<std::size_t>(row)];
        r = collide ? (r | (1u << bit)) : (r & ~(1u << bit));
    };
    set(a, b);
    set(b, a);
    // New pairs (or none) for the objects on those layers; what they
    // touched is dropped with their old pairs.
    RefreshFilters((1 << a) | (1 << b));
}

void PhysicsWorld::IgnoreCollision(const Collider& a, const Collider& b, bool ignore) {
    if (&a == &b)
        return;
    auto key = IgnoreKey(IdKey(a.id()), IdKey(b.id()));
    if (!ignore) {
        ignored_.erase(key);
        return;
    }
    if (!ignored_.insert(key).second)
        return;
    DropContacts([&](const ColliderState& x, const ColliderState& y) {
        return (x.collider == &a && y.collider == &b) || (x.collider == &b && y.collider == &a);
    });
}

bool PhysicsWorld::IsIgnored(ObjectId a, ObjectId b) const {
    return ignored_.contains(IgnoreKey(IdKey(a), IdKey(b)));
}

void PhysicsWorld::ForgetIgnores(ObjectId collider) {
    uint64_t key = IdKey(collider);
    std::erase_if(ignored_, [&](const auto& k) { return k.first == key || k.second == key; });
}

bool PhysicsWorld::CanCollide(const ColliderState& a, const ColliderState& b) const {
    if (a.owner && a.owner == b.owner)
        return false;
    if (!LayersCollide(a.layer, b.layer))
        return false;
    return ignored_.empty() || !ignored_.contains(IgnoreKey(a.idKey, b.idKey));
}

// Ignored pairs of two objects of one collider each (the broadphase has
// judged the rest; compound children go through the child-pair callback).
bool PhysicsWorld::NeedsCollision(const btCollisionObject& a, const btCollisionObject& b) const {
    if (ignored_.empty())
        return true;
    const ColliderState* x = SingleOf(a);
    const ColliderState* y = SingleOf(b);
    return !x || !y || CanCollide(*x, *y);
}

template <class Drop>
void PhysicsWorld::DropContacts(Drop&& drop) {
    for (int m = 0; m < dispatcher_->getNumManifolds(); ++m) {
        btPersistentManifold* manifold = dispatcher_->getManifoldByIndexInternal(m);
        for (int p = manifold->getNumContacts() - 1; p >= 0; --p) {
            const btManifoldPoint& pt = manifold->getContactPoint(p);
            const ColliderState* x = StateAt(manifold->getBody0(), pt.m_index0);
            const ColliderState* y = StateAt(manifold->getBody1(), pt.m_index1);
            if (x && y && drop(*x, *y))
                manifold->removeContactPoint(p);
        }
    }
}

// --- Touching pairs -------------------------------------------------------------

void PhysicsWorld::ForgetPairs(const ColliderState& cs) {
    std::erase_if(
        pairs_, [&](const auto& entry) { return entry.second.a == &cs || entry.second.b == &cs; });
}

PhysicsWorld::TouchingPair* PhysicsWorld::Touch(ColliderState* c0, ColliderState* c1) {
    if (!c0 || !c1 || c0 == c1 || !Reports(*c0, *c1) || !CanCollide(*c0, *c1))
        return nullptr;
    ColliderState* a = c0;
    ColliderState* b = c1;
    if (b->creation < a->creation)
        std::swap(a, b);
    bool trigger = a->trigger || b->trigger;
    auto [it, inserted] = pairs_.try_emplace(PairKey{a, b, trigger});
    TouchingPair& pair = it->second;
    if (inserted) {
        pair.a = a;
        pair.b = b;
        pair.trigger = trigger;
        pair.firstStep = step_;
        scratchNew_.push_back(&pair);
    }
    if (pair.seen != step_) {
        pair.seen = step_;
        pair.samples.clear();
    }
    return &pair;
}

void PhysicsWorld::GatherContacts() {
    ++step_;
    pending_.clear();
    pendingSamples_.clear();
    scratchNew_.clear();
    for (int m = 0; m < dispatcher_->getNumManifolds(); ++m) {
        btPersistentManifold* manifold = dispatcher_->getManifoldByIndexInternal(m);
        int count = manifold->getNumContacts();
        if (count == 0)
            continue;
        const btCollisionObject* o0 = manifold->getBody0();
        const btCollisionObject* o1 = manifold->getBody1();
        const btTransform& t0 = o0->getWorldTransform();
        const btTransform& t1 = o1->getWorldTransform();
        ColliderState* last0 = nullptr;
        ColliderState* last1 = nullptr;
        TouchingPair* pair = nullptr;
        for (int p = 0; p < count; ++p) {
            const btManifoldPoint& pt = manifold->getContactPoint(p);
            btVector3 onA = t0 * pt.m_localPointA;
            btVector3 onB = t1 * pt.m_localPointB;
            btScalar separation = (onA - onB).dot(pt.m_normalWorldOnB);
            if (separation > kTouchTolerance)
                continue;
            ColliderState* c0 = StateAt(o0, pt.m_index0);
            ColliderState* c1 = StateAt(o1, pt.m_index1);
            if (p == 0 || c0 != last0 || c1 != last1) {
                last0 = c0;
                last1 = c1;
                pair = Touch(c0, c1);
            }
            if (!pair)
                continue;
            // A trigger pair needs no points, and a manifold holds one pair.
            if (pair->trigger)
                break;
            btVector3 normal = pair->a == c0 ? pt.m_normalWorldOnB : -pt.m_normalWorldOnB;
            pair->samples.push_back({(onA + onB) * btScalar(0.5), normal, separation});
        }
    }

    // Pairs that began in this step, numbered by their colliders' creation.
    std::sort(scratchNew_.begin(), scratchNew_.end(),
              [](const TouchingPair* x, const TouchingPair* y) {
                  if (x->a->creation != y->a->creation)
                      return x->a->creation < y->a->creation;
                  if (x->b->creation != y->b->creation)
                      return x->b->creation < y->b->creation;
                  return x->trigger > y->trigger;
              });
    for (TouchingPair* pair : scratchNew_)
        pair->began = nextBegan_++;
    scratchNew_.clear();

    for (auto it = pairs_.begin(); it != pairs_.end();) {
        TouchingPair& pair = it->second;
        Phase phase = pair.seen != step_        ? Phase::Exit
                      : pair.firstStep == step_ ? Phase::Enter
                                                : Phase::Stay;
        PendingEvent e{phase,
                       pair.trigger,
                       pair.began,
                       pair.a->collider,
                       pair.b->collider,
                       pair.a->serial,
                       pair.b->serial,
                       pair.a->owner ? pair.a->owner->rb : nullptr,
                       pair.b->owner ? pair.b->owner->rb : nullptr,
                       StartVelocity(*pair.a),
                       StartVelocity(*pair.b),
                       pendingSamples_.size(),
                       0};
        if (phase != Phase::Exit && !pair.trigger) {
            pendingSamples_.insert(pendingSamples_.end(), pair.samples.begin(), pair.samples.end());
            e.sampleCount = pair.samples.size();
        }
        pending_.push_back(e);
        if (phase == Phase::Exit) {
            it = pairs_.erase(it);
        } else {
            ++it;
        }
    }
    std::sort(pending_.begin(), pending_.end(), [](const PendingEvent& x, const PendingEvent& y) {
        if (x.trigger != y.trigger)
            return x.trigger;
        return x.began < y.began;
    });
}

// --- Delivery -------------------------------------------------------------------

void PhysicsWorld::DispatchContacts() {
    if (pending_.empty())
        return;
    // Callbacks may step nothing but may change the world (ignore pairs,
    // remove colliders): deliver from copies.
    std::vector<PendingEvent> events;
    std::vector<Sample> samples;
    events.swap(pending_);
    samples.swap(pendingSamples_);
    for (const PendingEvent& e : events) {
        Deliver(e, samples, true);
        Deliver(e, samples, false);
    }
    events.clear();
    samples.clear();
    if (pending_.empty() && pending_.capacity() < events.capacity())
        pending_.swap(events);
    if (pendingSamples_.empty() && pendingSamples_.capacity() < samples.capacity())
        pendingSamples_.swap(samples);
}

void PhysicsWorld::Deliver(const PendingEvent& e, const std::vector<Sample>& samples, bool sideA) {
    ColliderState* a = nullptr;
    ColliderState* b = nullptr;
    if (!Registered(e.a, e.serialA, a) || !Registered(e.b, e.serialB, b))
        return;
    Collider& self = *(sideA ? a : b)->collider;
    Collider& other = *(sideA ? b : a)->collider;
    Rigidbody* selfBody = Alive(sideA ? e.bodyA : e.bodyB);
    Rigidbody* otherBody = Alive(sideA ? e.bodyB : e.bodyA);

    // The receivers are fixed before the first call.
    std::vector<Component*> receivers;
    receivers.swap(scratchReceivers_);
    receivers.clear();
    auto add = [&](const SceneObject& o) {
        for (std::size_t i = 0; i < o.componentCount(); ++i)
            receivers.push_back(&o.componentAt(i));
    };
    add(self.sceneObject());
    if (selfBody && &selfBody->sceneObject() != &self.sceneObject())
        add(selfBody->sceneObject());

    auto each = [&](const char* hook, auto&& call) {
        for (Component* c : receivers) {
            if (c->IsAlive() && c->isActiveAndEnabled())
                Lifecycle::Guarded(*c, hook, [&] { call(*c); });
        }
    };
    if (e.trigger) {
        auto call = [&](const char* hook, void (Component::*fn)(Collider&)) {
            each(hook, [&](Component& c) {
                if (other.IsAlive())
                    (c.*fn)(other);
            });
        };
        switch (e.phase) {
            case Phase::Enter:
                call("OnTriggerEnter", &Component::OnTriggerEnter);
                break;
            case Phase::Stay:
                call("OnTriggerStay", &Component::OnTriggerStay);
                break;
            case Phase::Exit:
                call("OnTriggerExit", &Component::OnTriggerExit);
                break;
        }
    } else {
        Collision collision;
        collision.contacts.swap(scratchCollision_.contacts);
        collision.contacts.clear();
        collision.collider = &other;
        collision.rigidbody = otherBody;
        collision.sceneObject = &other.sceneObject();
        btVector3 relative = sideA ? e.velocityB - e.velocityA : e.velocityA - e.velocityB;
        collision.relativeVelocity = FromBt(relative);
        for (std::size_t i = 0; i < e.sampleCount; ++i) {
            const Sample& s = samples[e.firstSample + i];
            collision.contacts.push_back({FromBt(s.point), FromBt(sideA ? s.normal : -s.normal),
                                          static_cast<float>(s.separation), &self, &other});
        }
        auto call = [&](const char* hook, void (Component::*fn)(const Collision&)) {
            each(hook, [&](Component& c) { (c.*fn)(collision); });
        };
        switch (e.phase) {
            case Phase::Enter:
                call("OnCollisionEnter", &Component::OnCollisionEnter);
                break;
            case Phase::Stay:
                call("OnCollisionStay", &Component::OnCollisionStay);
                break;
            case Phase::Exit:
                call("OnCollisionExit", &Component::OnCollisionExit);
                break;
        }
        scratchCollision_.contacts.swap(collision.contacts);
    }
    receivers.clear();
    scratchReceivers_.swap(receivers);
}

}  // namespace engine::detail
