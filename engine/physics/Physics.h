// The physics world's settings and entry points.
//
// The world is stepped once per fixed step of the frame, with the fixed
// delta re-read each time and no sub-steps (time scale 0 runs none):
// - before the FixedUpdate pass, interpolated bodies are put back at their
//   physics pose, so fixed-step code sees the simulated pose of a body and of
//   everything under it;
// - after the FixedUpdate pass and fixed-step routines, whatever code moved
//   (a body's object, static colliders, triggers, kinematic bodies) is pushed
//   to the world: a body whose object was moved, rotated or re-parented by
//   code since the engine's last write is teleported there and drawn there
//   from then on; then the world steps and the bodies' objects are set to
//   their new poses;
// - after the frame's last fixed step, interpolated bodies are drawn at
//   lerp/slerp(previous pose, current pose, Frame::FixedStepAlpha()). These
//   writes are the engine's, not code moves.
// A body made at run time starts with previous = current = its object's pose.
//
// Layers: each collider sits on its object's layer. Two colliders can touch
// when the world's collision matrix lets their layers collide (read from the
// project settings when the world of a run is made; IgnoreLayerCollision
// changes it for the run) and the pair is not ignored (IgnoreCollision, kept
// until switched back or until either collider is destroyed). Colliders of
// one body never touch each other; a trigger never reports its own body.
//
// Contacts are reported after each step, in a FixedStepPhysics hook after the
// step: trigger pairs (enter/stay/exit, OnTrigger*), then collision pairs
// (OnCollision*), see Collision.h and Component.h. A pair touches in a step
// when its shapes are at most 1 mm apart after the step. Triggers report when
// at least one side has a body (kinematic included), collisions when at least
// one side is a non-kinematic body. Each event goes to the enabled, live
// components on the collider's object and on its body's object (once when
// they are the same object). Order, independent of memory addresses: pairs in
// the order they began touching (ties: the colliders' creation order); within
// a pair the side whose collider was made first; for each side its collider's
// object, then its body's object. A collider destroyed or deactivated while
// touching sends no exit. A touching pair that can no longer touch or report
// (ignored, its layers excluded, a layer changed, the body it needed removed)
// has its contact points dropped at once and exits after the next step. The
// callbacks run on the physics poses, with Time::deltaTime() the fixed step.
//
// Queries see the world as it is after SyncTransforms. Casts go from an
// origin along a direction (normalised; zero or non-finite input finds
// nothing) up to a distance, and take a layer mask tested per collider and a
// trigger choice. A ray or sphere that starts overlapping a convex collider
// does not report it. Triangle meshes are one-sided: only their front faces
// (clockwise seen from the front) are hit. Buffered forms fill the caller's
// buffer nearest first and return how many entries they wrote; when more
// colliders qualify, the nearest are kept. Ties go by collider creation order.
#pragma once

#include <limits>
#include <span>
#include <vector>

#include "engine/math/Ray.h"
#include "engine/math/Vector.h"
#include "engine/physics/RaycastHit.h"
#include "engine/scene/Fields.h"
#include "engine/scene/LayerMask.h"

namespace engine {

class Collider;

// Whether a query reports trigger colliders: as the world setting
// (queriesHitTriggers), never, or always.
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };
ENGINE_ENUM_NAMES(QueryTriggerInteraction, {"UseGlobal", 0}, {"Ignore", 1}, {"Collide", 2})

class Physics {
public:
    static constexpr Vector3 kDefaultGravity{0.0f, -9.81f, 0.0f};
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();
    static constexpr LayerMask kAllLayers = LayerMask::Everything();
    using Trigger = QueryTriggerInteraction;

    static Vector3 gravity();
    static void SetGravity(Vector3 gravity);

    // Applies pending changes (code moves, collider and hierarchy changes) to
    // the world now; the engine does this before every step and query.
    static void SyncTransforms();

    // Starts the world of a new application run: every body and collider
    // still registered is taken out (it comes back when next enabled), the
    // settings return to their defaults; the next world (made on first use)
    // reads the layer matrix and queriesHitTriggers from
    // ProjectSettings::Current(). Every new application run does it.
    static void ResetWorld();

    // Layers and pairs. Layers outside 0..31 are skipped with a warning.
    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layerA, int layerB);
    // Null colliders are skipped with a warning.
    static void IgnoreCollision(Collider* a, Collider* b, bool ignore = true);
    static bool GetIgnoreCollision(const Collider* a, const Collider* b);

    // Whether queries with Trigger::UseGlobal report triggers.
    static bool queriesHitTriggers();
    static void SetQueriesHitTriggers(bool hit);

    // The nearest hit along the ray.
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit,
                        float maxDistance = kInfinity, LayerMask layerMask = kAllLayers,
                        Trigger triggers = Trigger::UseGlobal);
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity,
                        LayerMask layerMask = kAllLayers, Trigger triggers = Trigger::UseGlobal) {
        return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask, triggers);
    }
    // Every collider the ray hits (its nearest hit on each), nearest first.
    static std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction,
                                              float maxDistance = kInfinity,
                                              LayerMask layerMask = kAllLayers,
                                              Trigger triggers = Trigger::UseGlobal);
    static int RaycastNonAlloc(Vector3 origin, Vector3 direction, std::span<RaycastHit> results,
                               float maxDistance = kInfinity, LayerMask layerMask = kAllLayers,
                               Trigger triggers = Trigger::UseGlobal);

    // A sphere of `radius` swept from `origin` along the direction; the
    // distance is how far its centre travelled.
    static bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit,
                           float maxDistance = kInfinity, LayerMask layerMask = kAllLayers,
                           Trigger triggers = Trigger::UseGlobal);
    static int SphereCastNonAlloc(Vector3 origin, float radius, Vector3 direction,
                                  std::span<RaycastHit> results, float maxDistance = kInfinity,
                                  LayerMask layerMask = kAllLayers,
                                  Trigger triggers = Trigger::UseGlobal);

    // The colliders whose shapes overlap (or touch) the sphere, nearest first:
    // by the signed distance from the centre to their surface (deepest
    // inside first).
    static std::vector<Collider*> OverlapSphere(Vector3 position, float radius,
                                                LayerMask layerMask = kAllLayers,
                                                Trigger triggers = Trigger::UseGlobal);
    static int OverlapSphereNonAlloc(Vector3 position, float radius, std::span<Collider*> results,
                                     LayerMask layerMask = kAllLayers,
                                     Trigger triggers = Trigger::UseGlobal);
};

namespace detail {
// Rays test boxes and spheres directly in the shape's frame (on by default);
// off, they take Bullet's general convex path, so tests can compare the two.
void UseExactShapeRays(bool exact);
}  // namespace detail

}  // namespace engine
