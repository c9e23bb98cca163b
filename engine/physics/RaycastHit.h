// The result of a ray or sphere cast against one collider. The pointers are
// valid until the collider or its body is removed; keep a Ref to hold on.
#pragma once

#include "engine/math/Vector.h"

namespace engine {

class Collider;
class Rigidbody;
class Transform;

struct RaycastHit {
    // Where the ray (or the swept sphere) touches the collider's surface.
    Vector3 point;
    // Unit surface normal there, facing the caster.
    Vector3 normal;
    // Distance travelled along the cast direction from its origin.
    float distance = 0.0f;
    Collider* collider = nullptr;
    // The collider's body, if any.
    Rigidbody* rigidbody = nullptr;
    // The body's transform, or the collider's when it has no body.
    Transform* transform = nullptr;
};

}  // namespace engine
