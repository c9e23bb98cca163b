// Transform pose arithmetic and hierarchy queries. Re-parenting itself is a
// lifecycle operation (it can change activity), so SetParent hands over to
// Lifecycle after working out the pose to keep.
#include "engine/scene/Transform.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

// Keeps the local pose as the source of truth and the world pose as a cache filled on demand. Pose
// setters end in Changed(), which bumps the stamps and marks world poses stale down the subtree;
// position(), rotation() and lossyScale() refill them through UpdateWorld(). This rests on one
// rule: a known world pose means the ancestors' poses are known too, so invalidation can stop at
// the first stale transform. The hierarchy itself lives in the scene objects and is changed
// through Lifecycle.
uint64_t g_anyChange = 0;
void (*g_staleHook)(const Transform&) = nullptr;

// A zero scale has no inverse, so that axis gives 0 instead of infinity or NaN: (6, 6, 6) by (2,
// 0, 3) becomes (3, 0, 2). A coordinate flattened by a zero scale is lost on the way back to local
// space.
Vector3 SafeDivide(Vector3 v, Vector3 by) {
    auto d = [](float a, float b) { return b == 0.0f ? 0.0f : a / b; };
    return {d(v.x, by.x), d(v.y, by.y), d(v.z, by.z)};
}

}  // namespace

ENGINE_REGISTER_COMPONENT(engine::Transform, engine::Component);

// Callers store the new local values first, because the stale hook can run inside this call. The
// stamp rises even when the value is unchanged, and only here: children carried along keep theirs.
void Transform::Changed() {
    ++changeStamp_;
    ++g_anyChange;
    InvalidateWorld();
}

uint64_t Transform::anyChangeStamp() {
    return g_anyChange;
}

void Transform::SetStaleWorldPoseHook(void (*hook)(const Transform&)) {
    g_staleHook = hook;
}

void Transform::InvalidateWorld() const {
    // Descendants of a stale transform are already stale. Moving a parent three times with no read
    // in between walks its subtree once at most.
    if (worldDirty_)
        return;
    worldDirty_ = true;
    if (watchers_ > 0 && g_staleHook)
        g_staleHook(*this);
    const SceneObject& o = sceneObject();
    for (std::size_t i = 0; i < o.childCount(); ++i)
        o.childAt(i).transform().InvalidateWorld();
}

void Transform::UpdateWorld() const {
    if (!worldDirty_)
        return;
    if (Transform* p = parent()) {
        // TransformPoint() works from local values and leaves the parent's cache alone; the
        // rotation() and lossyScale() calls below refresh it. Without them a stale parent could
        // have a known child, which InvalidateWorld() would then never reach.
        worldPosition_ = p->TransformPoint(localPosition_);
        worldRotation_ = (p->rotation() * localRotation_).normalized();
        worldScale_ = Vector3::Scale(p->lossyScale(), localScale_);
    } else {
        worldPosition_ = localPosition_;
        worldRotation_ = localRotation_;
        worldScale_ = localScale_;
    }
    worldDirty_ = false;
}

void Transform::SetLocalPosition(Vector3 p) {
    localPosition_ = p;
    Changed();
}
void Transform::SetLocalRotation(Quaternion q) {
    localRotation_ = q.normalized();
    Changed();
}
void Transform::SetLocalScale(Vector3 s) {
    localScale_ = s;
    Changed();
}
void Transform::SetLocalPositionAndRotation(Vector3 p, Quaternion q) {
    localPosition_ = p;
    localRotation_ = q.normalized();
    Changed();
}

Vector3 Transform::position() const {
    UpdateWorld();
    return worldPosition_;
}
Quaternion Transform::rotation() const {
    UpdateWorld();
    return worldRotation_;
}
Vector3 Transform::lossyScale() const {
    UpdateWorld();
    return worldScale_;
}

void Transform::SetPosition(Vector3 p) {
    Transform* par = parent();
    // With an unrotated root parent at (10, 0, 0) and scale 2, world (12, 0, 0) is stored as local
    // (1, 0, 0).
    SetLocalPosition(par ? par->InverseTransformPoint(p) : p);
}
void Transform::SetRotation(Quaternion q) {
    Transform* par = parent();
    // World rotation is parent times local, so the parent's inverse must stand on the left.
    SetLocalRotation(par ? Quaternion::Inverse(par->rotation()) * q : q);
}
void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
    Transform* par = parent();
    if (par) {
        SetLocalPositionAndRotation(par->InverseTransformPoint(p),
                                    Quaternion::Inverse(par->rotation()) * q);
    } else {
        SetLocalPositionAndRotation(p, q);
    }
}

Vector3 Transform::TransformPoint(Vector3 p) const {
    Vector3 inParent = localPosition_ + localRotation_ * Vector3::Scale(localScale_, p);
    Transform* par = parent();
    return par ? par->TransformPoint(inParent) : inParent;
}
// Undoes TransformPoint() in reverse: the recursion applies the root's inverse first, then each
// level subtracts its position, unrotates and divides by its scale.
Vector3 Transform::InverseTransformPoint(Vector3 p) const {
    Transform* par = parent();
    Vector3 inParent = par ? par->InverseTransformPoint(p) : p;
    return SafeDivide(Quaternion::Inverse(localRotation_) * (inParent - localPosition_),
                      localScale_);
}
Vector3 Transform::InverseTransformDirection(Vector3 d) const {
    return Quaternion::Inverse(rotation()) * d;
}
Vector3 Transform::TransformVector(Vector3 v) const {
    Vector3 inParent = localRotation_ * Vector3::Scale(localScale_, v);
    Transform* par = parent();
    return par ? par->TransformVector(inParent) : inParent;
}
Vector3 Transform::InverseTransformVector(Vector3 v) const {
    Transform* par = parent();
    Vector3 inParent = par ? par->InverseTransformVector(v) : v;
    return SafeDivide(Quaternion::Inverse(localRotation_) * inParent, localScale_);
}

void Transform::Translate(Vector3 delta, bool worldSpace) {
    // A local delta is turned but not scaled, so one unit moves one world unit even under scale 2.
    SetPosition(position() + (worldSpace ? delta : TransformDirection(delta)));
}
void Transform::Rotate(Vector3 eulerDegrees, bool worldSpace) {
    Quaternion r = Quaternion::Euler(eulerDegrees);
    if (worldSpace) {
        SetRotation(r * rotation());
    } else {
        SetLocalRotation(localRotation_ * r);
    }
}
void Transform::LookAt(Vector3 worldPoint, Vector3 worldUp) {
    Vector3 dir = worldPoint - position();
    if (dir.sqrMagnitude() > 0.0f)
        SetRotation(Quaternion::LookRotation(dir, worldUp));
}

void Transform::SetUp(Vector3 direction) {
    float length = direction.sqrMagnitude();
    // The value tested is the squared length; NaN already fails the first test, and isfinite()
    // stops infinity.
    if (length > 0.0f && std::isfinite(length))
        SetRotation(Quaternion::FromToRotation(Vector3::up(), direction));
}

Transform* Transform::parent() const {
    SceneObject* p = sceneObject().parentObject();
    return p ? &p->transform() : nullptr;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent())
        return;
    // IsChildOf() is true for the transform itself, so this also refuses to make it its own
    // parent.
    if (newParent && newParent->IsChildOf(*this))
        return;  // would make a cycle
    // Read before the move, while the old parents still define the world pose.
    Vector3 p = position();
    Quaternion q = rotation();
    Vector3 s = lossyScale();
    if (!Lifecycle::Reparent(sceneObject(), newParent ? &newParent->sceneObject() : nullptr)) {
        return;
    }
    // Otherwise the local pose is left alone and the world pose follows the new parent.
    if (worldPositionStays) {
        if (newParent) {
            localPosition_ = newParent->InverseTransformPoint(p);
            localRotation_ = (Quaternion::Inverse(newParent->rotation()) * q).normalized();
            // Scales combine per axis, so division recovers the local factor: world 3 under a
            // parent of 2 becomes 1.5.
            localScale_ = SafeDivide(s, newParent->lossyScale());
        } else {
            localPosition_ = p;
            localRotation_ = q;
            localScale_ = s;
        }
    }
    worldDirty_ = false;  // force the invalidation to reach the children
    Changed();
}

Transform& Transform::root() const {
    const Transform* t = this;
    while (Transform* p = t->parent())
        t = p;
    return const_cast<Transform&>(*t);
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->parent()) {
        if (t == &ancestor)
            return true;
    }
    return false;
}

std::size_t Transform::childCount() const {
    return sceneObject().childCount();
}
Transform& Transform::GetChild(std::size_t index) const {
    return sceneObject().childAt(index).transform();
}

// Descends one name per round: "a/b" looks for "a" and leaves "b". An empty path returns this
// transform and a trailing slash is ignored, but a leading or doubled slash asks for a child with
// an empty name.
Transform* Transform::Find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view head = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        const Transform* next = nullptr;
        for (std::size_t i = 0; i < at->childCount(); ++i) {
            const SceneObject& child = at->sceneObject().childAt(i);
            // The first living match is final: if two children are called "a" and only the second
            // has a "b", "a/b" gives null.
            if (child.IsAlive() && child.name() == head) {
                next = &child.transform();
                break;
            }
        }
        if (!next)
            return nullptr;
        at = next;
    }
    return const_cast<Transform*>(at);
}

int Transform::GetSiblingIndex() const {
    return Lifecycle::SiblingIndex(sceneObject());
}
void Transform::SetSiblingIndex(int index) {
    Lifecycle::SetSiblingIndex(sceneObject(), index);
}
void Transform::SetAsLastSibling() {
    // 1 << 30 means past the end; this relies on Lifecycle::SetSiblingIndex() placing such an
    // index last.
    SetSiblingIndex(1 << 30);
}

}  // namespace engine
