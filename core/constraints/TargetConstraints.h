// Constraints that copy from a target transform: world position, rotation
// (world or local, optionally damped), local scale, inverse local scale, and
// the target's place on screen. Frozen axes keep the controlled transform's
// own value.
//
// The *_Base classes carry the fields and the rule; the suffixed classes only
// choose when they run (all also apply when enabled):
//   _Update            every frame, order 10
//   _LateUpdate        late in every frame, order 10 (_LateUpdate2: 20,
//                      _LateUpdateMinus1: -1)
//   _FixedUpdate       every physics step, order 10 (_FixedUpdate2: 20,
//                      _FixedUpdate3: 30)
//   _Start             on its first frame, order 10
// so chained constraints run in a fixed order within one callback.
// CompensateScaleConstraint_Base is usable as it is and applies only when
// enabled.
//
// Rotation damping reads the scaled frame time, which is the fixed step
// inside a physics step; see ConstraintUtility.h for how its lag depends on
// that time.
#pragma once

#include "core/constraints/TransformConstraint.h"
#include "engine/render/Camera.h"

namespace core {

class PositionConstraint_Base : public TargetTransformConstraint_Base {
public:
    bool freezeX = false;
    bool freezeY = false;
    bool freezeZ = false;

    template <class V>
    void Fields(V& v) {
        TargetTransformConstraint_Base::Fields(v);
        v("freezeX", freezeX);
        v("freezeY", freezeY);
        v("freezeZ", freezeZ);
    }

    using TransformConstraint_Base::UpdateConstraint;
    void UpdateConstraint(engine::Transform& t) override;

protected:
    PositionConstraint_Base() = default;
};

// Without damping, copies the rotation (local with `local`, else world), or
// with a frozen axis its Euler angles. With damping and no frozen axis the
// world rotation is SDamp-ed towards the target's world rotation (world even
// with `local`); with damping and a frozen axis each free Euler angle is
// damped on its own: x and z with DampAngle, y with SimpleDampAngle.
class RotationConstraint_Base : public TargetTransformConstraint_Base {
public:
    bool local = false;
    float damping = 0.0f;
    bool freezeX = false;
    bool freezeY = false;
    bool freezeZ = false;

    template <class V>
    void Fields(V& v) {
        TargetTransformConstraint_Base::Fields(v);
        v("local", local);
        v("damping", damping);
        v("freezeX", freezeX);
        v("freezeY", freezeY);
        v("freezeZ", freezeZ);
    }

    using TransformConstraint_Base::UpdateConstraint;
    void UpdateConstraint(engine::Transform& t) override;

protected:
    RotationConstraint_Base() = default;
};

class ScaleConstraint_Base : public TargetTransformConstraint_Base {
public:
    bool freezeX = false;
    bool freezeY = false;
    bool freezeZ = false;

    template <class V>
    void Fields(V& v) {
        TargetTransformConstraint_Base::Fields(v);
        v("freezeX", freezeX);
        v("freezeY", freezeY);
        v("freezeZ", freezeZ);
    }

    using TransformConstraint_Base::UpdateConstraint;
    void UpdateConstraint(engine::Transform& t) override;

protected:
    ScaleConstraint_Base() = default;
};

// Keeps the controlled transform at its own depth in constraintCamera's view
// while covering the target on screen.
class ScreenPositionConstraint_Base : public TargetTransformConstraint_Base {
public:
    engine::Ref<engine::Camera> constraintCamera;

    template <class V>
    void Fields(V& v) {
        TargetTransformConstraint_Base::Fields(v);
        v("constraintCamera", constraintCamera);
    }

    using TransformConstraint_Base::UpdateConstraint;
    void UpdateConstraint(engine::Transform& t) override;

protected:
    ScreenPositionConstraint_Base() = default;
};

// Undoes the target's local scale on each free axis: a target scaled
// (2, 0.5, 0) gives (0.5, 2, 1).
class CompensateScaleConstraint_Base : public TargetTransformConstraint_Base {
public:
    bool freezeX = false;
    bool freezeY = false;
    bool freezeZ = false;

    template <class V>
    void Fields(V& v) {
        TargetTransformConstraint_Base::Fields(v);
        v("freezeX", freezeX);
        v("freezeY", freezeY);
        v("freezeZ", freezeZ);
    }

    // 1 / value, and 1 for 0.
    static float CompensateScale(float scaleToCompensate);

    using TransformConstraint_Base::UpdateConstraint;
    void UpdateConstraint(engine::Transform& t) override;
};

// --- When they run.

class PositionConstraint_Update : public PositionConstraint_Base {
public:
    void Update() override { UpdateConstraint(); }
};
class PositionConstraint_LateUpdate : public PositionConstraint_Base {
public:
    void LateUpdate() override { UpdateConstraint(); }
};
class PositionConstraint_LateUpdateMinus1 : public PositionConstraint_Base {
public:
    void LateUpdate() override { UpdateConstraint(); }
};
class PositionConstraint_FixedUpdate : public PositionConstraint_Base {
public:
    void FixedUpdate() override { UpdateConstraint(); }
};
class PositionConstraint_FixedUpdate2 : public PositionConstraint_Base {
public:
    void FixedUpdate() override { UpdateConstraint(); }
};
class PositionConstraint_Start : public PositionConstraint_Base {
public:
    void Start() override { UpdateConstraint(); }
};

class RotationConstraint_Update : public RotationConstraint_Base {
public:
    void Update() override { UpdateConstraint(); }
};
class RotationConstraint_LateUpdate : public RotationConstraint_Base {
public:
    void LateUpdate() override { UpdateConstraint(); }
};
class RotationConstraint_LateUpdate2 : public RotationConstraint_Base {
public:
    void LateUpdate() override { UpdateConstraint(); }
};
class RotationConstraint_FixedUpdate : public RotationConstraint_Base {
public:
    void FixedUpdate() override { UpdateConstraint(); }
};
class RotationConstraint_FixedUpdate2 : public RotationConstraint_Base {
public:
    void FixedUpdate() override { UpdateConstraint(); }
};
class RotationConstraint_FixedUpdate3 : public RotationConstraint_Base {
public:
    void FixedUpdate() override { UpdateConstraint(); }
};

class ScaleConstraint_LateUpdate : public ScaleConstraint_Base {
public:
    void LateUpdate() override { UpdateConstraint(); }
};
class ScreenPositionConstraint_LateUpdate : public ScreenPositionConstraint_Base {
public:
    void LateUpdate() override { UpdateConstraint(); }
};
class CompensateScaleConstraint_LateUpdate : public CompensateScaleConstraint_Base {
public:
    void LateUpdate() override { UpdateConstraint(); }
};

}  // namespace core
