// Internal to engine/physics: turns a collider's fields into a Bullet shape,
// with the volume and frame the mass computation needs.
//
// Shapes are built with the object's world scale baked in (no Bullet local
// scaling) and margins that keep the authored outline exact: boxes keep their
// outer extents, spheres and capsules are all margin, convex hulls are shrunk
// by their margin first, triangle meshes have none. The inertia of capsules
// and convex hulls is the exact one of the solid, not Bullet's bounding-box
// estimate; a hull is expressed in its principal frame about its centroid so
// that a compound of such shapes gets the right centre of mass and tensor.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <memory>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"

namespace engine {

class Collider;

namespace detail {

inline btVector3 ToBt(Vector3 v) {
    return {v.x, v.y, v.z};
}
inline Vector3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(Quaternion q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quaternion FromBt(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}

struct BuiltShape {
    // Declared first so that it outlives the shape that reads it.
    std::unique_ptr<btTriangleMesh> triangles;
    std::unique_ptr<btCollisionShape> shape;
    // The shape's frame in the collider's frame (its object's pose moved to
    // the collider's centre).
    btTransform offset = btTransform::getIdentity();
    float volume = 0.0f;
    bool concave = false;

    void Reset() {
        shape.reset();
        triangles.reset();
        offset.setIdentity();
        volume = 0.0f;
        concave = false;
    }
};

// The shape of `collider` at world scale `scale` (signed); no shape (with a
// warning naming the object) when the data cannot make one.
BuiltShape BuildShape(const Collider& collider, Vector3 scale);

}  // namespace detail
}  // namespace engine
