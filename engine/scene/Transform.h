// The pose of a scene object in its parent's space, and the hierarchy seen as
// transforms. World position and rotation are cached and recomputed lazily
// after any change above them; points and vectors go through the full chain
// so non-uniform scale is exact.
//
// Every pose or parent change made through this class bumps changeStamp(),
// which lets the physics layer tell code moves from its own writes.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"
#include "engine/scene/Component.h"

namespace engine {

class Transform final : public Component {
public:
    Vector3 localPosition() const { return localPosition_; }
    Quaternion localRotation() const { return localRotation_; }
    Vector3 localScale() const { return localScale_; }
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void SetLocalPosition(Vector3 p);
    void SetLocalRotation(Quaternion q);
    void SetLocalScale(Vector3 s);
    void SetLocalEulerAngles(Vector3 degrees) { SetLocalRotation(Quaternion::Euler(degrees)); }
    void SetLocalPositionAndRotation(Vector3 p, Quaternion q);

    Vector3 position() const;
    Quaternion rotation() const;
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    // The world scale as the product of local scales (exact without rotated
    // non-uniform scale in between).
    Vector3 lossyScale() const;
    void SetPosition(Vector3 p);
    void SetRotation(Quaternion q);
    void SetEulerAngles(Vector3 degrees) { SetRotation(Quaternion::Euler(degrees)); }
    void SetPositionAndRotation(Vector3 p, Quaternion q);

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 up() const { return rotation() * Vector3::up(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    // Turns the transform by the shortest rotation from world up onto
    // `direction` (its length does not matter). A zero or non-finite
    // direction keeps the rotation.
    void SetUp(Vector3 direction);

    // Points get position, rotation and scale; directions only rotation;
    // vectors rotation and scale.
    Vector3 TransformPoint(Vector3 p) const;
    Vector3 InverseTransformPoint(Vector3 p) const;
    Vector3 TransformDirection(Vector3 d) const { return rotation() * d; }
    Vector3 InverseTransformDirection(Vector3 d) const;
    Vector3 TransformVector(Vector3 v) const;
    Vector3 InverseTransformVector(Vector3 v) const;

    void Translate(Vector3 delta, bool worldSpace = false);
    void Rotate(Vector3 eulerDegrees, bool worldSpace = false);
    void LookAt(Vector3 worldPoint, Vector3 worldUp = Vector3::up());

    Transform* parent() const;
    // Re-parents keeping the world pose (default) or the local pose.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform& root() const;
    bool IsChildOf(const Transform& ancestor) const;  // true for itself
    std::size_t childCount() const;
    Transform& GetChild(std::size_t index) const;
    // A direct child by name, or a path of names separated by '/'.
    Transform* Find(std::string_view path) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();

    // A watched transform calls the hook each time its world pose goes from
    // known to stale (it moved, or a parent did). A pose is known once read,
    // and a read of it reads every parent's, so no move goes unreported. The
    // physics keeps its list of moved static colliders this way.
    static void SetStaleWorldPoseHook(void (*hook)(const Transform&));
    void AddWatcher() { ++watchers_; }
    void RemoveWatcher() { --watchers_; }
    bool watched() const { return watchers_ > 0; }

    uint32_t changeStamp() const { return changeStamp_; }
    // Bumped by every change of any transform (the physics rescans for code
    // moves only when it moved).
    static uint64_t anyChangeStamp();

private:
    void Changed();
    void InvalidateWorld() const;
    void UpdateWorld() const;

    Vector3 localPosition_;
    Quaternion localRotation_ = Quaternion::identity();
    Vector3 localScale_ = Vector3::one();
    uint32_t changeStamp_ = 0;
    int watchers_ = 0;

    mutable bool worldDirty_ = true;
    mutable Vector3 worldPosition_;
    mutable Quaternion worldRotation_;
    mutable Vector3 worldScale_;
};

}  // namespace engine
