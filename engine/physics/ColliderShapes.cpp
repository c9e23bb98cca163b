// Shape building for colliders (see ColliderShapes.h).
#include "engine/physics/ColliderShapes.h"

#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/physics/Collider.h"
#include "engine/scene/SceneObject.h"

namespace engine::detail {
namespace {

// Upper limit for the margin: small boxes take less, and hulls take what they could be shrunk by.
constexpr btScalar kMargin = 0.04f;
constexpr btScalar kPi = SIMD_PI;

// Bullet's capsule estimates its inertia from its bounding box; this one
// gives the solid capsule's (a cylinder and two half-spheres).
template <class Base>
class SolidCapsule final : public Base {
public:
    // cylinder is the distance between the centres of the two caps, not the full height.
    SolidCapsule(btScalar radius, btScalar cylinder) : Base(radius, cylinder) {}

    void calculateLocalInertia(btScalar mass, btVector3& inertia) const override {
        btScalar r = this->getRadius();
        btScalar h = 2 * this->getHalfHeight();
        btScalar cylinder = kPi * r * r * h;
        btScalar caps = btScalar(4.0 / 3.0) * kPi * r * r * r;
        // A capsule without volume would divide zero by zero below.
        if (cylinder + caps <= 0) {
            inertia.setZero();
            return;
        }
        // Mass is shared out by volume. With radius 0.5 and cylinder 1 the volumes are about 0.785
        // and 0.524, so the cylinder gets 0.6 of the mass and the caps 0.4.
        btScalar mc = mass * cylinder / (cylinder + caps);
        btScalar ms = mass * caps / (cylinder + caps);
        btScalar axial = mc * r * r / 2 + ms * r * r * btScalar(0.4);
        // The caps sit away from the middle, so their own r * r * 0.4 is joined by the shift terms
        // for half-spheres whose flat sides lie h / 2 from the centre. For radius 0.5, cylinder 1
        // and mass 1 this gives 0.3025, against 0.115 for axial.
        btScalar across = mc * (h * h / 12 + r * r / 4) +
                          ms * (r * r * btScalar(0.4) + h * h / 4 + btScalar(0.375) * h * r);
        inertia.setValue(across, across, across);
        // Overwriting the up axis afterwards lets one formula serve the X, Y and Z capsules.
        inertia[this->getUpAxis()] = axial;
    }
};

// A hull in its principal frame; the inertia is that of the solid hull.
class SolidHull final : public btConvexHullShape {
public:
    // points must not be empty, as its first element is addressed, and volume must be positive, as
    // the inertia divides by it. The base class copies the points, so the caller's vector may go
    // away.
    SolidHull(const std::vector<btVector3>& points, btVector3 unitMoments, btScalar volume)
        : btConvexHullShape(&points[0].x(), static_cast<int>(points.size()), sizeof(btVector3)),
          unitMoments_(unitMoments),
          volume_(volume) {}

    void calculateLocalInertia(btScalar mass, btVector3& inertia) const override {
        // The moments belong to density 1, where mass equals volume; a hull of volume 2 with mass
        // 10 has five times those values.
        inertia = unitMoments_ * (mass / volume_);
    }

private:
    btVector3 unitMoments_;
    btScalar volume_;
};

void Warn(const Collider& c, const std::string& what) {
    Log::Warning(std::string(c.typeInfo().bareName()) + " : " + what + " : " +
                 c.sceneObject().Path());
}

Vector3 Abs(Vector3 v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

float MaxOf(Vector3 v) {
    return std::max({v.x, v.y, v.z});
}

// Volume, centroid and unit-density inertia tensor (about the centroid) of a
// convex hull, from tetrahedra fanned out of an inner point.
struct SolidProperties {
    btScalar volume = 0;
    btVector3 centroid{0, 0, 0};
    btMatrix3x3 inertia;
};

// Adds up signed tetrahedra from an inner point to each face triangle. A volume left at 0 tells
// ConvexHull that the points enclose no solid.
SolidProperties HullProperties(const btConvexHullComputer& hull) {
    SolidProperties out;
    int n = hull.vertices.size();
    if (n < 4)
        return out;
    btVector3 ref(0, 0, 0);
    for (int i = 0; i < n; ++i)
        ref += hull.vertices[i];
    // The average of the vertices lies inside the hull, and measuring from it keeps the numbers
    // small for a mesh far from its origin.
    ref /= btScalar(n);

    btScalar volume = 0;
    btVector3 moment(0, 0, 0);
    btMatrix3x3 covariance(0, 0, 0, 0, 0, 0, 0, 0, 0);
    auto outer = [](const btVector3& a, const btVector3& b) {
        return btMatrix3x3(a.x() * b.x(), a.x() * b.y(), a.x() * b.z(), a.y() * b.x(),
                           a.y() * b.y(), a.y() * b.z(), a.z() * b.x(), a.z() * b.y(),
                           a.z() * b.z());
    };
    for (int f = 0; f < hull.faces.size(); ++f) {
        const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
        std::vector<int> polygon;
        const btConvexHullComputer::Edge* e = first;
        do {
            polygon.push_back(e->getSourceVertex());
            e = e->getNextEdgeOfFace();
        } while (e != first && polygon.size() <= static_cast<std::size_t>(n));
        // Splits the face into a fan from its first vertex: four corners give the triangles 0, 1,
        // 2 and 0, 2, 3.
        for (std::size_t k = 1; k + 1 < polygon.size(); ++k) {
            btVector3 a = hull.vertices[polygon[0]] - ref;
            btVector3 b = hull.vertices[polygon[k]] - ref;
            btVector3 c = hull.vertices[polygon[k + 1]] - ref;
            // Six times the signed volume of the tetrahedron formed by ref and the triangle. The
            // first moment is volume times centroid, det / 6 * sum / 4, hence det / 24 below.
            btScalar det = a.dot(b.cross(c));
            btVector3 sum = a + b + c;
            volume += det / 6;
            moment += sum * (det / 24);
            btMatrix3x3 m = outer(a, a) + outer(b, b) + outer(c, c) + outer(sum, sum);
            covariance = covariance + m * (det / 120);
        }
    }
    // Faces wound the other way make each sum negative, so all three are flipped together.
    if (volume < 0) {
        volume = -volume;
        moment = -moment;
        covariance = covariance * btScalar(-1);
    }
    if (volume <= btScalar(1e-9))
        return out;
    btVector3 c = moment / volume;
    // Moves the second moments from ref to the centroid; c is still relative to ref, which is
    // added back for out.centroid.
    covariance = covariance - outer(c, c) * volume;
    btScalar trace = covariance[0][0] + covariance[1][1] + covariance[2][2];
    btMatrix3x3 identity = btMatrix3x3::getIdentity();
    out.volume = volume;
    out.centroid = ref + c;
    out.inertia = identity * trace - covariance;
    return out;
}

// Builds the hull in its principal frame, where the inertia is three plain moments, and returns in
// offset the transform back to the mesh's frame. points must not be empty.
BuiltShape ConvexHull(const MeshCollider& mc, const std::vector<btVector3>& points) {
    BuiltShape out;
    btConvexHullComputer hull;
    // Mass properties come from the full, unshrunk hull, so the margin does not change volume or
    // inertia.
    hull.compute(&points[0].x(), sizeof(btVector3), static_cast<int>(points.size()), 0, 0);
    SolidProperties solid = HullProperties(hull);
    if (solid.volume <= 0) {
        Warn(mc, "a convex mesh needs at least four vertices not in one plane");
        return out;
    }
    btMatrix3x3 axes;
    btMatrix3x3 tensor = solid.inertia;
    // Afterwards tensor is diagonal and the columns of axes are the principal directions, so axes
    // leads from the local frame to the mesh's and its transpose leads back.
    tensor.diagonalize(axes, btScalar(1e-5), 20);
    btVector3 moments(tensor[0][0], tensor[1][1], tensor[2][2]);

    // The margin lies inside the authored outline: shrink the hull by it.
    btConvexHullComputer inner;
    // The shrink is limited to a quarter of the hull's inner radius so that thin hulls survive.
    // The return value is the amount really used; if it is not positive, the full hull is taken
    // with margin 0.
    btScalar shrunk = inner.compute(&points[0].x(), sizeof(btVector3),
                                    static_cast<int>(points.size()), kMargin, 0.25f);
    const btConvexHullComputer& used = shrunk > 0 ? inner : hull;
    std::vector<btVector3> local;
    local.reserve(static_cast<std::size_t>(used.vertices.size()));
    btMatrix3x3 toLocal = axes.transpose();
    for (int i = 0; i < used.vertices.size(); ++i)
        local.push_back(toLocal * (used.vertices[i] - solid.centroid));
    auto shape = std::make_unique<SolidHull>(local, moments, solid.volume);
    // The margin must equal the shrink, so that the two together reach the authored faces.
    shape->setMargin(shrunk > 0 ? shrunk : 0);
    shape->initializePolyhedralFeatures();
    out.shape = std::move(shape);
    out.offset = btTransform(axes, solid.centroid);
    out.volume = static_cast<float>(solid.volume);
    return out;
}

BuiltShape TriangleMesh(const MeshCollider& mc, const std::vector<btVector3>& points) {
    BuiltShape out;
    const std::vector<int>& tris = mc.sharedMesh().triangles;
    if (tris.size() % 3 != 0)
        Warn(mc, "the triangle list is not a multiple of three; the last indices are ignored");
    auto mesh = std::make_unique<btTriangleMesh>();
    int bad = 0;
    // The bound i + 2 drops an incomplete last triangle: of 7 indices, 6 are used.
    for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
        int a = tris[i], b = tris[i + 1], c = tris[i + 2];
        int n = static_cast<int>(points.size());
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) {
            ++bad;
            continue;
        }
        mesh->addTriangle(points[a], points[b], points[c], false);
    }
    if (bad > 0)
        Warn(mc, std::to_string(bad) + " triangles with vertex indices out of range are skipped");
    if (mesh->getNumTriangles() == 0) {
        Warn(mc, "the mesh has no triangles");
        return out;
    }
    // The shape keeps a pointer to the triangle data, so both travel in out and the data must live
    // as long as the shape.
    out.triangles = std::move(mesh);
    out.shape = std::make_unique<btBvhTriangleMeshShape>(out.triangles.get(), true);
    out.concave = true;
    return out;
}

bool Finite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Whether every size the shape is built from is a finite number.
bool FiniteSizes(const Collider& collider, Vector3 scale) {
    if (!Finite(scale) || !Finite(collider.center()))
        return false;
    if (auto* box = dynamic_cast<const BoxCollider*>(&collider))
        return Finite(box->size());
    if (auto* sphere = dynamic_cast<const SphereCollider*>(&collider))
        return std::isfinite(sphere->radius());
    if (auto* capsule = dynamic_cast<const CapsuleCollider*>(&collider))
        return std::isfinite(capsule->radius()) && std::isfinite(capsule->height());
    if (auto* mesh = dynamic_cast<const MeshCollider*>(&collider)) {
        const auto& vertices = mesh->sharedMesh().vertices;
        return std::all_of(vertices.begin(), vertices.end(), Finite);
    }
    return true;
}

}  // namespace

// Makes the shape for the collider's concrete type at the given world scale. On failure it warns
// and returns a result without a shape. The centre is only checked here, not applied.
BuiltShape BuildShape(const Collider& collider, Vector3 scale) {
    BuiltShape out;
    if (!FiniteSizes(collider, scale)) {
        Warn(collider, "sizes, centre and scale must be finite numbers; the collider is left out");
        return out;
    }
    Vector3 s = Abs(scale);
    if (auto* box = dynamic_cast<const BoxCollider*>(&collider)) {
        // Half extents from absolute values: size (2, 1, 1) at scale (1, -3, 1) gives (1, 1.5,
        // 0.5).
        Vector3 half = Vector3::Scale(Abs(box->size()), s) * 0.5f;
        auto shape = std::make_unique<btBoxShape>(ToBt(half));
        // At most a tenth of the smallest half extent: 0.1 gives a margin of 0.01, and from 0.4
        // upwards the full kMargin applies.
        shape->setMargin(std::min(kMargin, btScalar(0.1f) * std::min({half.x, half.y, half.z})));
        out.shape = std::move(shape);
        out.volume = 8.0f * half.x * half.y * half.z;
    } else if (auto* sphere = dynamic_cast<const SphereCollider*>(&collider)) {
        float r = std::fabs(sphere->radius()) * MaxOf(s);
        out.shape = std::make_unique<btSphereShape>(r);
        out.volume = static_cast<float>(4.0 / 3.0 * kPi) * r * r * r;
    } else if (auto* capsule = dynamic_cast<const CapsuleCollider*>(&collider)) {
        int axis = capsule->direction();
        if (axis < 0 || axis > 2) {
            Warn(collider, "direction must be 0 (X), 1 (Y) or 2 (Z); Y is used");
            axis = 1;
        }
        float across = 0.0f;
        for (int i = 0; i < 3; ++i) {
            if (i != axis)
                across = std::max(across, s[i]);
        }
        float r = std::fabs(capsule->radius()) * across;
        // Takes the caps off the total height: height 2 with radius 0.5 leaves 1. A height below
        // the diameter leaves 0, which makes a sphere.
        float cylinder = std::max(0.0f, std::fabs(capsule->height()) * s[axis] - 2.0f * r);
        if (axis == 0) {
            out.shape = std::make_unique<SolidCapsule<btCapsuleShapeX>>(r, cylinder);
        } else if (axis == 1) {
            out.shape = std::make_unique<SolidCapsule<btCapsuleShape>>(r, cylinder);
        } else {
            out.shape = std::make_unique<SolidCapsule<btCapsuleShapeZ>>(r, cylinder);
        }
        out.volume = static_cast<float>(kPi) * r * r * (cylinder + 4.0f / 3.0f * r);
    } else if (auto* mesh = dynamic_cast<const MeshCollider*>(&collider)) {
        std::vector<btVector3> points;
        points.reserve(mesh->sharedMesh().vertices.size());
        // Uses the signed scale, unlike the other shapes, so a negative axis mirrors the mesh.
        for (Vector3 v : mesh->sharedMesh().vertices)
            points.push_back(ToBt(Vector3::Scale(v, scale)));
        // Must come before ConvexHull, which takes the address of the first point.
        if (points.empty()) {
            Warn(collider, "the mesh has no vertices");
            return out;
        }
        out = mesh->convex() ? ConvexHull(*mesh, points) : TriangleMesh(*mesh, points);
    }
    return out;
}

}  // namespace engine::detail
