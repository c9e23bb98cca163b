// World settings and the entry points of the physics world. The world and
// its settings belong to one application run: a new run (TestWorld) resets
// them after the old run's objects are torn down. Queries apply pending
// changes first, then ask the world (PhysicsQueries.cpp) and sort.
#include "engine/physics/Physics.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/base/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/TestWorld.h"

namespace engine {
namespace {

using detail::PhysicsWorld;
using QueryHit = PhysicsWorld::QueryHit;

// Wraps the physics world in static calls that check their arguments and turn internal hits into
// public results. Casts and overlaps go through Prepare, which rejects unusable input and fills
// the filter, then collect into one shared hit buffer whose contents are converted before the call
// returns. Layer and pair settings are checked here and forwarded to the world, which stores them.
// This constant exists for its initializer, which registers ResetWorld as a run hook during static
// initialization.
[[maybe_unused]] const bool kResetWithEachRun = [] {
    TestWorld::AddRunResetHook(&Physics::ResetWorld);
    return true;
}();

bool Finite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The world ready for a query, with the filter of its arguments; null when
// the arguments can find nothing.
PhysicsWorld* Prepare(Vector3 origin, Vector3& direction, float maxDistance, float radius,
                      LayerMask mask, QueryTriggerInteraction triggers,
                      PhysicsWorld::QueryFilter& filter) {
    // The comparisons are negated so that NaN, which fails every comparison, is rejected along
    // with negative values. An infinite maxDistance is allowed, being the default, but an infinite
    // radius is not.
    if (!Finite(origin) || !Finite(direction) || !(maxDistance >= 0) || !(radius >= 0) ||
        std::isinf(radius)) {
        return nullptr;
    }
    float length = direction.magnitude();
    // Finite components can still overflow to an infinite length, and a zero vector has no
    // direction to normalise.
    if (!(length > 0) || std::isinf(length))
        return nullptr;
    // Written back through the reference, so the cast that follows gets a unit vector: (0, 0, 5)
    // becomes (0, 0, 1).
    direction = direction / length;
    PhysicsWorld& w = PhysicsWorld::Get();
    w.Sync(false);
    filter.mask = mask;
    // Collide and Ignore override the world setting, which is read only for UseGlobal.
    filter.triggers = triggers == QueryTriggerInteraction::Collide ||
                      (triggers == QueryTriggerInteraction::UseGlobal && w.queriesHitTriggers());
    return &w;
}

RaycastHit ToHit(const QueryHit& h) {
    RaycastHit hit;
    hit.point = h.point;
    hit.normal = h.normal;
    hit.distance = h.distance;
    hit.collider = h.collider->collider;
    hit.rigidbody = h.collider->owner ? h.collider->owner->rb : nullptr;
    // With a body the transform is the body's, which may belong to another object than the
    // collider; without one it is the collider's own.
    hit.transform = hit.rigidbody ? &hit.rigidbody->transform() : &hit.collider->transform();
    return hit;
}

void SortByDistance(std::vector<QueryHit>& hits) {
    std::sort(hits.begin(), hits.end(), [](const QueryHit& a, const QueryHit& b) {
        // std::sort keeps no order among equals, so the creation number is what makes tied hits
        // come out the same way each time.
        if (a.distance != b.distance)
            return a.distance < b.distance;
        return a.collider->creation < b.collider->creation;
    });
}

// The queries here share this one buffer, which keeps its capacity between calls. The next call
// empties it, so hits must be copied out before another query runs.
std::vector<QueryHit>& Scratch() {
    static std::vector<QueryHit> hits;
    hits.clear();
    return hits;
}

bool CastNearest(Vector3 origin, Vector3 direction, float radius, RaycastHit& hit,
                 float maxDistance, LayerMask mask, QueryTriggerInteraction triggers) {
    PhysicsWorld::QueryFilter filter;
    PhysicsWorld* w = Prepare(origin, direction, maxDistance, radius, mask, triggers, filter);
    if (!w)
        return false;
    std::vector<QueryHit>& hits = Scratch();
    w->Cast(origin, direction, maxDistance, radius, filter, true, hits);
    if (hits.empty())
        return false;
    // Nothing is sorted here: the cast is asked for the nearest hit only (the true argument), and
    // its first entry is taken as that hit.
    hit = ToHit(hits.front());
    return true;
}

int CastInto(Vector3 origin, Vector3 direction, float radius, std::span<RaycastHit> results,
             float maxDistance, LayerMask mask, QueryTriggerInteraction triggers) {
    PhysicsWorld::QueryFilter filter;
    PhysicsWorld* w = Prepare(origin, direction, maxDistance, radius, mask, triggers, filter);
    // Tested after Prepare, so a valid query with an empty buffer still applies pending changes.
    if (!w || results.empty())
        return 0;
    std::vector<QueryHit>& hits = Scratch();
    w->Cast(origin, direction, maxDistance, radius, filter, false, hits);
    SortByDistance(hits);
    // The hits are already sorted, so cutting the list drops the farthest: 5 hits and room for 3
    // write the nearest 3 and return 3.
    std::size_t n = std::min(hits.size(), results.size());
    for (std::size_t i = 0; i < n; ++i)
        results[i] = ToHit(hits[i]);
    return static_cast<int>(n);
}

}  // namespace

Vector3 Physics::gravity() {
    return detail::PhysicsWorld::Gravity();
}

void Physics::SetGravity(Vector3 gravity) {
    detail::PhysicsWorld::Gravity() = gravity;
}

void Physics::SyncTransforms() {
    // Uses Current() rather than Get(), so a world is not created just to be synchronised.
    if (detail::PhysicsWorld* w = detail::PhysicsWorld::Current())
        w->Sync(false);
}

void Physics::ResetWorld() {
    detail::PhysicsWorld::Reset();
}

namespace {

// The world masks layer numbers with 31, so without this check layer 32 would silently act on
// layer 0.
bool IsLayer(int layer) {
    return layer >= 0 && layer < 32;
}

}  // namespace

void Physics::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    if (!IsLayer(layerA) || !IsLayer(layerB)) {
        Log::Warning("Physics : IgnoreLayerCollision needs layers 0 to 31, not " +
                     std::to_string(layerA) + " and " + std::to_string(layerB) +
                     "; nothing changes");
        return;
    }
    // The world stores which layers collide, the opposite of ignore. Ignoring layers 3 and 5
    // clears bit 5 in row 3 and bit 3 in row 5.
    PhysicsWorld::Get().SetLayersCollide(layerA, layerB, !ignore);
}

bool Physics::GetIgnoreLayerCollision(int layerA, int layerB) {
    if (!IsLayer(layerA) || !IsLayer(layerB))
        return true;  // no such layers: nothing on them collides
    return !PhysicsWorld::Get().LayersCollide(layerA, layerB);
}

void Physics::IgnoreCollision(Collider* a, Collider* b, bool ignore) {
    if (!a || !b) {
        Log::Warning("Physics : IgnoreCollision needs two colliders; nothing changes");
        return;
    }
    PhysicsWorld::Get().IgnoreCollision(*a, *b, ignore);
}

bool Physics::GetIgnoreCollision(const Collider* a, const Collider* b) {
    // A null on either side answers false before the world is touched. The order of the two does
    // not matter, as the world sorts their ids into one key.
    return a && b && PhysicsWorld::Get().IsIgnored(a->id(), b->id());
}

bool Physics::queriesHitTriggers() {
    return PhysicsWorld::Get().queriesHitTriggers();
}

void Physics::SetQueriesHitTriggers(bool hit) {
    PhysicsWorld::Get().SetQueriesHitTriggers(hit);
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance,
                      LayerMask layerMask, Trigger triggers) {
    return CastNearest(origin, direction, 0, hit, maxDistance, layerMask, triggers);
}

std::vector<RaycastHit> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                            LayerMask layerMask, Trigger triggers) {
    std::vector<RaycastHit> out;
    PhysicsWorld::QueryFilter filter;
    PhysicsWorld* w = Prepare(origin, direction, maxDistance, 0, layerMask, triggers, filter);
    if (!w)
        return out;
    std::vector<QueryHit>& hits = Scratch();
    w->Cast(origin, direction, maxDistance, 0, filter, false, hits);
    SortByDistance(hits);
    out.reserve(hits.size());
    for (const QueryHit& h : hits)
        out.push_back(ToHit(h));
    return out;
}

int Physics::RaycastNonAlloc(Vector3 origin, Vector3 direction, std::span<RaycastHit> results,
                             float maxDistance, LayerMask layerMask, Trigger triggers) {
    return CastInto(origin, direction, 0, results, maxDistance, layerMask, triggers);
}

bool Physics::SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit,
                         float maxDistance, LayerMask layerMask, Trigger triggers) {
    return CastNearest(origin, direction, radius, hit, maxDistance, layerMask, triggers);
}

int Physics::SphereCastNonAlloc(Vector3 origin, float radius, Vector3 direction,
                                std::span<RaycastHit> results, float maxDistance,
                                LayerMask layerMask, Trigger triggers) {
    return CastInto(origin, direction, radius, results, maxDistance, layerMask, triggers);
}

namespace {

std::vector<QueryHit>& OverlapHits(Vector3 position, float radius, LayerMask mask,
                                   QueryTriggerInteraction triggers) {
    std::vector<QueryHit>& hits = Scratch();
    // An overlap has no direction; this unit vector only gets the call past the direction check in
    // Prepare.
    Vector3 any = Vector3::up();
    PhysicsWorld::QueryFilter filter;
    PhysicsWorld* w = Prepare(position, any, 0, radius, mask, triggers, filter);
    // The buffer was emptied above, so rejected input yields an empty list rather than the
    // previous query's hits.
    if (!w)
        return hits;
    w->Overlap(position, radius, filter, hits);
    SortByDistance(hits);
    return hits;
}

}  // namespace

std::vector<Collider*> Physics::OverlapSphere(Vector3 position, float radius, LayerMask layerMask,
                                              Trigger triggers) {
    std::vector<Collider*> out;
    for (const QueryHit& h : OverlapHits(position, radius, layerMask, triggers))
        out.push_back(h.collider->collider);
    return out;
}

int Physics::OverlapSphereNonAlloc(Vector3 position, float radius, std::span<Collider*> results,
                                   LayerMask layerMask, Trigger triggers) {
    std::vector<QueryHit>& hits = OverlapHits(position, radius, layerMask, triggers);
    // Entries of the caller's buffer from n onwards keep their old contents, so only the returned
    // count tells which are valid.
    std::size_t n = std::min(hits.size(), results.size());
    for (std::size_t i = 0; i < n; ++i)
        results[i] = hits[i].collider->collider;
    return static_cast<int>(n);
}

}  // namespace engine
