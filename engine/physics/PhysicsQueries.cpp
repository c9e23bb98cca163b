// Ray casts, sphere casts and sphere overlaps against the colliders in the
// world (see Physics.h for the rules). The broadphase finds the collision
// objects near the query; each collider of those (a compound child of a body,
// or a collider with its own object) is then filtered by its own layer and
// trigger flag and tested alone against its shape at its world frame, so the
// hit always names one collider.
//
// Casts need a finite end: a very long one stops where it leaves the
// bounding box of everything in the world, which keeps hit fractions precise.
//
// Rays against boxes and spheres are solved exactly in the shape's frame
// (the authored sizes, which the shapes' margins keep exact); other shapes,
// and swept spheres, go through Bullet's convex cast.
#include <BulletCollision/CollisionShapes/btTriangleCallback.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine::detail {
namespace {

using QueryFilter = PhysicsWorld::QueryFilter;
using QueryHit = PhysicsWorld::QueryHit;

// Casts longer than this end where they leave the world's bounds.
constexpr btScalar kLongCast = 1000;

bool Accepts(const QueryFilter* filter, const ColliderState& cs) {
    return !filter || (filter->mask.Contains(cs.layer) && (filter->triggers || !cs.trigger));
}

// Visits the colliders of a collision object that the filter (if any)
// accepts, with their shape and its world frame, and whether it is a
// compound child.
template <class F>
void ForEachCollider(const btCollisionObject* o, const QueryFilter* filter, F&& f) {
    const btCollisionShape* own = o->getCollisionShape();
    if (o->getUserIndex() == kUserCollider || (BodyOf(o) && !own->isCompound())) {
        auto* cs = static_cast<ColliderState*>(own->getUserPointer());
        if (cs && Accepts(filter, *cs))
            f(*cs, *own, o->getWorldTransform(), false);
        return;
    }
    if (BodyState* bs = BodyOf(o)) {
        const btCompoundShape& compound = *bs->compound;
        for (int i = 0; i < compound.getNumChildShapes(); ++i) {
            const btCollisionShape* shape = compound.getChildShape(i);
            auto* cs = static_cast<ColliderState*>(shape->getUserPointer());
            if (cs && Accepts(filter, *cs))
                f(*cs, *shape, o->getWorldTransform() * compound.getChildTransform(i), true);
        }
    }
}

// Whether an object may hold a collider the filter accepts: its group has
// its colliders' layers; trigger objects have no contact response.
bool Worth(const QueryFilter& filter, const btBroadphaseProxy& proxy) {
    if (!(proxy.m_collisionFilterGroup & filter.mask.value))
        return false;
    auto* o = static_cast<const btCollisionObject*>(proxy.m_clientObject);
    return filter.triggers || o->hasContactResponse();
}

bool Inside(const btVector3& p, const btVector3& min, const btVector3& max, btScalar grow) {
    for (int i = 0; i < 3; ++i) {
        if (p[i] < min[i] - grow || p[i] > max[i] + grow)
            return false;
    }
    return true;
}

// Signed distance from a sphere to a convex shape (negative: overlap).
btScalar ConvexDistance(const btCollisionShape& shape, const btTransform& frame,
                        const btVector3& centre, btScalar radius) {
    btGjkEpaSolver2::sResults results;
    return btGjkEpaSolver2::SignedDistance(
        centre, radius, static_cast<const btConvexShape*>(&shape), frame, results);
}

btVector3 ClosestOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b,
                            const btVector3& c) {
    btVector3 ab = b - a, ac = c - a, ap = p - a;
    btScalar d1 = ab.dot(ap), d2 = ac.dot(ap);
    if (d1 <= 0 && d2 <= 0)
        return a;
    btVector3 bp = p - b;
    btScalar d3 = ab.dot(bp), d4 = ac.dot(bp);
    if (d3 >= 0 && d4 <= d3)
        return b;
    btScalar vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0)
        return a + ab * (d1 / (d1 - d3));
    btVector3 cp = p - c;
    btScalar d5 = ab.dot(cp), d6 = ac.dot(cp);
    if (d6 >= 0 && d5 <= d6)
        return c;
    btScalar vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
        return a + ac * (d2 / (d2 - d6));
    btScalar va = d3 * d6 - d5 * d4;
    if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    btScalar denom = 1 / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

// Distance from a point to the nearest triangle of a mesh within `reach`.
class NearestTriangle final : public btTriangleCallback {
public:
    NearestTriangle(const btVector3& p, btScalar reach) : p_(p), best_(reach) {}
    void processTriangle(btVector3* t, int, int) override {
        btScalar d = (ClosestOnTriangle(p_, t[0], t[1], t[2]) - p_).length();
        best_ = std::min(best_, d);
    }
    btScalar best() const { return best_; }

private:
    btVector3 p_;
    btScalar best_;
};

btScalar MeshDistance(const btCollisionShape& shape, const btTransform& frame,
                      const btVector3& centre, btScalar radius) {
    const auto& mesh = static_cast<const btConcaveShape&>(shape);
    btVector3 local = frame.invXform(centre);
    btVector3 reach(radius, radius, radius);
    NearestTriangle nearest(local, radius + 1);
    mesh.processAllTriangles(&nearest, local - reach, local + reach);
    return nearest.best() - radius;
}

// The front normal of a mesh triangle (clockwise seen from the front in our
// frame is counter-clockwise for Bullet's cross product of the same points).
btVector3 TriangleNormal(const btBvhTriangleMeshShape& mesh, int part, int triangle) {
    const btStridingMeshInterface& m = *mesh.getMeshInterface();
    const unsigned char* vertices = nullptr;
    const unsigned char* indices = nullptr;
    int vertexCount = 0, vertexStride = 0, indexStride = 0, faceCount = 0;
    PHY_ScalarType vertexType, indexType;
    m.getLockedReadOnlyVertexIndexBase(&vertices, vertexCount, vertexType, vertexStride, &indices,
                                       indexStride, faceCount, indexType, part);
    btVector3 v[3];
    const unsigned char* face = indices + static_cast<std::size_t>(triangle) * indexStride;
    for (int k = 0; k < 3; ++k) {
        int i = indexType == PHY_SHORT   ? reinterpret_cast<const unsigned short*>(face)[k]
                : indexType == PHY_UCHAR ? face[k]
                                         : reinterpret_cast<const int*>(face)[k];
        const unsigned char* at = vertices + static_cast<std::size_t>(i) * vertexStride;
        if (vertexType == PHY_DOUBLE) {
            auto* d = reinterpret_cast<const double*>(at);
            v[k].setValue(btScalar(d[0]), btScalar(d[1]), btScalar(d[2]));
        } else {
            auto* f = reinterpret_cast<const float*>(at);
            v[k].setValue(f[0], f[1], f[2]);
        }
        v[k] *= m.getScaling();
    }
    m.unLockReadOnlyVertexBase(part);
    return (v[1] - v[0]).cross(v[2] - v[0]);
}

// The nearest hit of a ray on one shape, no farther than the starting
// fraction. Triangle meshes are hit on their front faces only.
struct ShapeRay final : btCollisionWorld::RayResultCallback {
    btVector3 normal{0, 0, 0};
    bool normalInWorld = true;
    explicit ShapeRay(btScalar bound) {
        m_closestHitFraction = bound;
        m_flags = btTriangleRaycastCallback::kF_FilterBackfaces |
                  btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool inWorld) override {
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        normal = r.m_hitNormalLocal;
        normalInWorld = inWorld;
        return r.m_hitFraction;
    }
};

// The nearest hit of a swept sphere on one shape; mesh triangles only from
// their front, and not those it starts in.
struct ShapeSweep final : btCollisionWorld::ConvexResultCallback {
    const btBvhTriangleMeshShape* mesh = nullptr;
    btMatrix3x3 basis;
    btVector3 direction;
    btVector3 normal{0, 0, 0}, point{0, 0, 0};
    bool hit = false;
    ShapeSweep(btScalar bound, const btCollisionShape& shape, const btTransform& frame,
               const btVector3& dir)
        : basis(frame.getBasis()), direction(dir) {
        m_closestHitFraction = bound;
        if (shape.getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE)
            mesh = static_cast<const btBvhTriangleMeshShape*>(&shape);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
        if (mesh) {
            if (r.m_hitFraction <= 0 || !r.m_localShapeInfo)
                return m_closestHitFraction;
            btVector3 front = basis * TriangleNormal(*mesh, r.m_localShapeInfo->m_shapePart,
                                                     r.m_localShapeInfo->m_triangleIndex);
            if (front.dot(direction) >= 0)
                return m_closestHitFraction;
        }
        hit = true;
        m_closestHitFraction = r.m_hitFraction;
        normal = r.m_hitNormalLocal;
        point = r.m_hitPointLocal;
        return r.m_hitFraction;
    }
};

bool g_exactShapeRays = true;

struct ExactHit {
    btScalar fraction;
    btVector3 normal;  // in the world
};

// The segment from `from` to `to` against a box or a sphere; a start inside
// the shape is no hit, nor is one at a fraction of `bound` or more. Nullopt
// for a shape without an exact test, `hit` false for a miss.
std::optional<bool> ExactRay(const btCollisionShape& shape, const btTransform& frame,
                             const btVector3& from, const btVector3& to, btScalar bound,
                             ExactHit& hit) {
    const btMatrix3x3& basis = frame.getBasis();
    btVector3 p = frame.invXform(from);
    btVector3 d = (to - from) * basis;  // the basis's inverse applied
    if (shape.getShapeType() == BOX_SHAPE_PROXYTYPE) {
        btVector3 h = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
        if (std::fabs(p.x()) < h.x() && std::fabs(p.y()) < h.y() && std::fabs(p.z()) < h.z())
            return false;
        // The entry is the last of the slabs' entries; a start outside has
        // one at or after the start.
        btScalar enter = -BT_LARGE_FLOAT, leave = BT_LARGE_FLOAT;
        int axis = -1;
        for (int i = 0; i < 3; ++i) {
            if (d[i] == 0) {
                if (std::fabs(p[i]) > h[i])
                    return false;
                continue;
            }
            btScalar near = (-h[i] - p[i]) / d[i], far = (h[i] - p[i]) / d[i];
            if (near > far)
                std::swap(near, far);
            if (near > enter) {
                enter = near;
                axis = i;
            }
            leave = std::min(leave, far);
        }
        if (axis < 0 || enter > leave || enter < 0 || !(enter < bound))
            return false;
        btVector3 n(0, 0, 0);
        n[axis] = d[axis] > 0 ? -1 : 1;
        hit = {enter, basis * n};
        return true;
    }
    if (shape.getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
        btScalar r = static_cast<const btSphereShape&>(shape).getRadius();
        btScalar c = p.length2() - r * r;
        if (c < 0)
            return false;
        btScalar a = d.length2(), b = p.dot(d);
        btScalar disc = b * b - a * c;
        if (!(a > 0) || disc < 0 || b > 0)
            return false;
        btScalar t = (-b - std::sqrt(disc)) / a;
        if (t < 0 || !(t < bound))
            return false;
        hit = {t, basis * (p + d * t)};
        return true;
    }
    return std::nullopt;
}

// One cast over the colliders the broadphase finds along it.
class CastQuery final : public btBroadphaseRayCallback {
public:
    CastQuery(const btVector3& from, const btVector3& direction, btScalar length, btScalar radius,
              const QueryFilter* filter, bool nearestOnly, std::vector<QueryHit>& out)
        : from_(from),
          direction_(direction),
          to_(from + direction * length),
          length_(length),
          radius_(radius),
          filter_(filter),
          nearestOnly_(nearestOnly),
          out_(out) {
        if (radius > 0)
            sphere_.emplace(radius);
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] =
                direction[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / direction[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = length;
    }

    bool process(const btBroadphaseProxy* proxy) override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (filter_ && !Worth(*filter_, *proxy))
            return true;
        ForEachCollider(
            o, filter_,
            [&](ColliderState& cs, const btCollisionShape& shape, const btTransform& frame,
                bool child) { Test(o, cs, shape, frame, child); });
        return true;
    }

    void Test(btCollisionObject* o, ColliderState& cs, const btCollisionShape& shape,
              const btTransform& frame, bool cull) {
        btVector3 min, max;
        bool convex = shape.isConvex();
        if (cull || convex)
            shape.getAabb(frame, min, max);
        if (cull) {
            btVector3 grow(radius_, radius_, radius_);
            btScalar param = 1;
            btVector3 n;
            if (!Inside(from_, min, max, radius_) &&
                !btRayAabb(from_, to_, min - grow, max + grow, param, n)) {
                return;
            }
        }
        btScalar bound = nearestOnly_ && best_ >= 0 ? best_ : 1;
        btScalar fraction;
        btVector3 normal, point;
        ExactHit exact;
        std::optional<bool> solved;
        if (radius_ <= 0 && g_exactShapeRays)
            solved = ExactRay(shape, frame, from_, to_, bound, exact);
        if (solved) {
            if (!*solved)
                return;
            Report(cs, exact.fraction, exact.normal, from_ + (to_ - from_) * exact.fraction);
            return;
        }
        // A cast that starts overlapping a convex shape does not report it.
        if (convex && Inside(from_, min, max, radius_) &&
            ConvexDistance(shape, frame, from_, radius_) < 0) {
            return;
        }
        btTransform fromT(btMatrix3x3::getIdentity(), from_), toT(btMatrix3x3::getIdentity(), to_);
        if (radius_ <= 0) {
            ShapeRay ray(bound);
            btCollisionWorld::rayTestSingle(fromT, toT, o, &shape, frame, ray);
            if (!ray.hasHit())
                return;
            fraction = ray.m_closestHitFraction;
            normal = ray.normalInWorld ? ray.normal : frame.getBasis() * ray.normal;
            point = from_ + (to_ - from_) * fraction;
        } else {
            ShapeSweep sweep(bound, shape, frame, direction_);
            btCollisionWorld::objectQuerySingle(&*sphere_, fromT, toT, o, &shape, frame, sweep, 0);
            if (!sweep.hit)
                return;
            fraction = sweep.m_closestHitFraction;
            normal = sweep.normal;
            point = sweep.point;
        }
        Report(cs, fraction, normal, point);
    }

private:
    void Report(ColliderState& cs, btScalar fraction, btVector3 normal, const btVector3& point) {
        if (normal.length2() > 0)
            normal.normalize();
        if (normal.dot(direction_) > 0)
            normal = -normal;
        QueryHit hit{static_cast<float>(fraction * length_), FromBt(point), FromBt(normal), &cs};
        if (!nearestOnly_) {
            out_.push_back(hit);
        } else if (best_ < 0 || fraction < best_ ||
                   (fraction == best_ && cs.creation < out_.back().collider->creation)) {
            best_ = fraction;
            if (out_.empty()) {
                out_.push_back(hit);
            } else {
                out_.back() = hit;
            }
        }
    }

    btVector3 from_, direction_, to_;
    btScalar length_, radius_;
    const QueryFilter* filter_;
    bool nearestOnly_;
    std::vector<QueryHit>& out_;
    std::optional<btSphereShape> sphere_;
    btScalar best_ = -1;
};

class OverlapQuery final : public btBroadphaseAabbCallback {
public:
    OverlapQuery(const btVector3& centre, btScalar radius, const QueryFilter& filter,
                 std::vector<QueryHit>& out)
        : centre_(centre), radius_(radius), filter_(filter), out_(out) {}

    bool process(const btBroadphaseProxy* proxy) override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!Worth(filter_, *proxy))
            return true;
        ForEachCollider(
            o, &filter_,
            [&](ColliderState& cs, const btCollisionShape& shape, const btTransform& frame, bool) {
                btVector3 min, max;
                shape.getAabb(frame, min, max);
                if (!Inside(centre_, min, max, radius_))
                    return;
                btScalar d;
                if (shape.isConvex()) {
                    d = ConvexDistance(shape, frame, centre_, radius_);
                } else if (shape.getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE) {
                    d = MeshDistance(shape, frame, centre_, radius_);
                } else {
                    return;
                }
                if (d <= 0)
                    out_.push_back({static_cast<float>(d + radius_), FromBt(centre_), {}, &cs});
            });
        return true;
    }

private:
    btVector3 centre_;
    btScalar radius_;
    const QueryFilter& filter_;
    std::vector<QueryHit>& out_;
};

}  // namespace

void PhysicsWorld::Cast(Vector3 origin, Vector3 direction, float length, float radius,
                        const QueryFilter& filter, bool nearestOnly, std::vector<QueryHit>& out) {
    btVector3 from = ToBt(origin);
    btVector3 dir = ToBt(direction);
    btScalar used = length;
    if (used > kLongCast) {
        btVector3 min, max;
        broadphase_->getBroadphaseAabb(min, max);
        btScalar reach =
            (from - (min + max) * 0.5f).length() + (max - min).length() * 0.5f + radius + 1;
        used = std::min(used, reach);
    }
    CastQuery query(from, dir, used, radius, &filter, nearestOnly, out);
    btVector3 grow(radius, radius, radius);
    broadphase_->rayTest(from, from + dir * used, query, -grow, grow);
}

void PhysicsWorld::Overlap(Vector3 centre, float radius, const QueryFilter& filter,
                           std::vector<QueryHit>& out) {
    btVector3 c = ToBt(centre);
    btVector3 grow(radius, radius, radius);
    OverlapQuery query(c, radius, filter, out);
    broadphase_->aabbTest(c - grow, c + grow, query);
}

void UseExactShapeRays(bool exact) {
    g_exactShapeRays = exact;
}

bool PhysicsWorld::CastAgainst(const ColliderState& cs, Vector3 origin, Vector3 direction,
                               float length, QueryHit& hit) {
    btCollisionObject* o = nullptr;
    const btCollisionShape* shape = nullptr;
    btTransform frame;
    if (cs.object) {
        o = cs.object.get();
        shape = o->getCollisionShape();
        frame = o->getWorldTransform();
    } else if (cs.inCompound && cs.owner &&
               cs.owner->body->getCollisionShape() == cs.shape.shape.get()) {
        o = cs.owner->body.get();
        shape = o->getCollisionShape();
        frame = o->getWorldTransform();
    } else if (cs.inCompound && cs.owner) {
        o = cs.owner->body.get();
        const btCompoundShape& compound = *cs.owner->compound;
        for (int i = 0; i < compound.getNumChildShapes(); ++i) {
            if (compound.getChildShape(i) == cs.shape.shape.get()) {
                shape = compound.getChildShape(i);
                frame = o->getWorldTransform() * compound.getChildTransform(i);
            }
        }
    }
    if (!shape)
        return false;
    btVector3 from = ToBt(origin);
    btVector3 dir = ToBt(direction);
    btVector3 min, max;
    shape->getAabb(frame, min, max);
    btScalar reach = (from - (min + max) * 0.5f).length() + (max - min).length() * 0.5f + 1;
    btScalar used = std::min<btScalar>(length, reach);
    std::vector<QueryHit> out;
    CastQuery query(from, dir, used, 0, nullptr, true, out);
    query.Test(o, const_cast<ColliderState&>(cs), *shape, frame, false);
    if (out.empty())
        return false;
    hit = out.front();
    return true;
}

}  // namespace engine::detail
