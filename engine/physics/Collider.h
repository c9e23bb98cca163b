// Colliders: the shapes of the physics world. A collider belongs to the
// nearest rigid body on its object or above it; non-trigger colliders of a
// body form that body's shape, the others (no body above) are static and stay
// where their object is unless code moves it. Triggers are not part of any
// body's shape: they follow their body, or stand still without one, and only
// report overlaps.
//
// Colliders are Behaviours: enabling registers them with the physics world,
// disabling (or deactivating or destroying their object) removes them at
// once. Changes of shape fields, trigger flag, layer, hierarchy or scale take
// effect before the next step or query.
//
// Sizes are exact: the collision margins the solver needs lie inside the
// authored shape. Sizes scale with the object's world scale (boxes per axis,
// spheres by the largest axis, capsules by their direction axis for the
// height and the largest other axis for the radius). Triangles of a mesh are
// clockwise seen from the front.
#pragma once

#include <memory>
#include <vector>

#include "engine/math/Ray.h"
#include "engine/math/Vector.h"
#include "engine/physics/PhysicMaterial.h"
#include "engine/physics/RaycastHit.h"
#include "engine/scene/Component.h"

namespace engine {

class Rigidbody;

namespace detail {
struct ColliderState;
class PhysicsWorld;
}  // namespace detail

// Mesh data for mesh colliders: vertices in the object's space and three
// vertex indices per triangle.
struct PhysicsMesh {
    std::vector<Vector3> vertices;
    std::vector<int> triangles;

    template <class V>
    void Fields(V& v) {
        v("vertices", vertices);
        v("triangles", triangles);
    }
};

class Collider : public Behaviour {
public:
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool trigger);
    // The material (null: the default material). A swap at run time applies
    // to the contacts already touching too.
    Ref<PhysicMaterial> material() const { return material_; }
    void SetMaterial(Ref<PhysicMaterial> material);
    // The shape's centre in the object's space.
    Vector3 center() const { return center_; }
    void SetCenter(Vector3 center);
    // The body this collider belongs to, if any.
    Rigidbody* attachedRigidbody() const;

    // The ray against this collider alone (whatever its layer or trigger
    // flag); false when the collider is not in the physics world.
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const;

    // The shared settings; each shape type lists its own fields (centre and
    // sizes) after these, so copying a collider's own fields copies its shape.
    template <class V>
    void Fields(V& v) {
        Behaviour::Fields(v);
        v("isTrigger", isTrigger_);
        v("material", material_);
    }

    // For code that wrote the shape fields directly (a field-wise copy): the
    // shape is rebuilt from them before the next step or query.
    void RefreshShape() { ShapeChanged(); }

    void OnEnable() override;
    void OnDisable() override;

protected:
    Collider();
    // Called by the shape setters: the shape is rebuilt before the next step.
    void ShapeChanged();

    Vector3 center_;

private:
    friend class detail::PhysicsWorld;
    bool isTrigger_ = false;
    Ref<PhysicMaterial> material_;
    std::unique_ptr<detail::ColliderState> state_;
};

class BoxCollider final : public Collider {
public:
    Vector3 size() const { return size_; }
    void SetSize(Vector3 size);

    template <class V>
    void Fields(V& v) {
        Collider::Fields(v);
        v("center", center_);
        v("size", size_);
    }

private:
    Vector3 size_ = Vector3::one();
};

class SphereCollider final : public Collider {
public:
    float radius() const { return radius_; }
    void SetRadius(float radius);

    template <class V>
    void Fields(V& v) {
        Collider::Fields(v);
        v("center", center_);
        v("radius", radius_);
    }

private:
    float radius_ = 0.5f;
};

// A capsule along one axis of its object: 0 X, 1 Y, 2 Z. The height counts
// the two caps and is never less than the diameter.
class CapsuleCollider final : public Collider {
public:
    float radius() const { return radius_; }
    void SetRadius(float radius);
    float height() const { return height_; }
    void SetHeight(float height);
    int direction() const { return direction_; }
    void SetDirection(int axis);

    template <class V>
    void Fields(V& v) {
        Collider::Fields(v);
        v("center", center_);
        v("radius", radius_);
        v("height", height_);
        v("direction", direction_);
    }

private:
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

// A convex hull of the mesh's vertices, or (convex false) the triangle mesh
// itself. Triangle meshes only collide as static colliders or under
// kinematic bodies; under a dynamic body they are left out with a warning.
class MeshCollider final : public Collider {
public:
    bool convex() const { return convex_; }
    void SetConvex(bool convex);
    const PhysicsMesh& sharedMesh() const { return mesh_; }
    void SetSharedMesh(PhysicsMesh mesh);

    template <class V>
    void Fields(V& v) {
        Collider::Fields(v);
        v("convex", convex_);
        v("sharedMesh", mesh_);
    }

private:
    bool convex_ = false;
    PhysicsMesh mesh_;
};

}  // namespace engine
