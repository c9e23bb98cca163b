// What a contact callback receives: the other side of a touching pair of
// colliders and where they touch, seen from the receiving side ("this").
//
// The values describe the physics step that just ran: the relative velocity
// is the other body's linear velocity minus this body's, both as they were at
// the start of the step (before forces, drag and the contact solver; a side
// without a body counts as still), and the contact points are where the two
// shapes touch after it. An exit carries no contact points. The pointers are
// valid during the callback; keep a Ref to hold on to one.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/math/Vector.h"

namespace engine {

class Collider;
class Rigidbody;
class SceneObject;

struct ContactPoint {
    Vector3 point;
    // Unit normal pointing from the other collider into this one.
    Vector3 normal;
    // Distance between the surfaces along the normal (negative: overlap).
    float separation = 0.0f;
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

struct Collision {
    Collider* collider = nullptr;        // the other collider
    Rigidbody* rigidbody = nullptr;      // the other collider's body, if any
    SceneObject* sceneObject = nullptr;  // the other collider's object
    Vector3 relativeVelocity;
    std::vector<ContactPoint> contacts;

    int contactCount() const { return static_cast<int>(contacts.size()); }
    // The i-th contact point; i must be below contactCount().
    const ContactPoint& GetContact(int i) const { return contacts[static_cast<std::size_t>(i)]; }
};

}  // namespace engine
