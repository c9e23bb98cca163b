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
#pragma once

#include "engine/math/Vector.h"

namespace engine {

class Physics {
public:
    static constexpr Vector3 kDefaultGravity{0.0f, -9.81f, 0.0f};

    static Vector3 gravity();
    static void SetGravity(Vector3 gravity);

    // Applies pending changes (code moves, collider and hierarchy changes) to
    // the world now; the engine does this before every step and query.
    static void SyncTransforms();

    // Starts the world of a new application run: every body and collider
    // still registered is taken out (it comes back when next enabled) and the
    // settings return to their defaults. Every new application run does it.
    static void ResetWorld();
};

}  // namespace engine
