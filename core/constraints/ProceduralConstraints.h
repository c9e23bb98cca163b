// Constraints driven by their own numbers (which animations can drive)
// rather than by a target: local position, moves along and turns about an
// axis, Euler turns and scales. All run late in every frame at order 10 and
// also apply when enabled.
#pragma once

#include "core/constraints/TransformConstraint.h"
#include "engine/math/Vector.h"

namespace core {

// Copies this component's own transform's local position.
class LocalPositionController : public TransformConstraint_Base {
public:
    using TransformConstraint_Base::UpdateConstraint;
    void UpdateConstraint(engine::Transform& t) override;
    void LateUpdate() override { UpdateConstraint(); }
};

// Local position = axis * move.
class MoveAlongAxis : public TransformConstraint_Base {
public:
    float move = 0.0f;
    engine::Vector3 axis = engine::Vector3::up();

    template <class V>
    void Fields(V& v) {
        TransformConstraint_Base::Fields(v);
        v("move", move);
        v("axis", axis);
    }

    using TransformConstraint_Base::UpdateConstraint;
    void UpdateConstraint(engine::Transform& t) override;
    void LateUpdate() override { UpdateConstraint(); }
};

// Local rotation = `rotation` degrees about axis.
class RotateAroundAxis : public TransformConstraint_Base {
public:
    float rotation = 0.0f;
    engine::Vector3 axis = engine::Vector3::up();

    template <class V>
    void Fields(V& v) {
        TransformConstraint_Base::Fields(v);
        v("rotation", rotation);
        v("axis", axis);
    }

    using TransformConstraint_Base::UpdateConstraint;
    void UpdateConstraint(engine::Transform& t) override;
    void LateUpdate() override { UpdateConstraint(); }
};

// Local Euler angles = (x, y, z) degrees.
class RotateEuler : public TransformConstraint_Base {
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    template <class V>
    void Fields(V& v) {
        TransformConstraint_Base::Fields(v);
        v("x", x);
        v("y", y);
        v("z", z);
    }

    using TransformConstraint_Base::UpdateConstraint;
    void UpdateConstraint(engine::Transform& t) override;
    void LateUpdate() override { UpdateConstraint(); }
};

// A volume-keeping squash: with k = intensityScale and a, b, c the axes'
// factors (value - 1) * k + 1, the local scale is (a(2-b)(2-c), b(2-a)(2-c),
// c(2-a)(2-b)), so raising one axis above 1 shrinks the other two.
class SquashAndStretch : public TransformConstraint_Base {
public:
    float x = 1.0f;
    float y = 1.0f;
    float z = 1.0f;
    float intensityScale = 1.0f;

    template <class V>
    void Fields(V& v) {
        TransformConstraint_Base::Fields(v);
        v("x", x);
        v("y", y);
        v("z", z);
        v("intensityScale", intensityScale);
    }

    engine::Vector3 Scale() const;

    using TransformConstraint_Base::UpdateConstraint;
    void UpdateConstraint(engine::Transform& t) override;
    void LateUpdate() override { UpdateConstraint(); }
};

// Local scale = (planarScale, heightScale, planarScale).
class UniformPlanarAndHeightScale : public TransformConstraint_Base {
public:
    float planarScale = 1.0f;
    float heightScale = 1.0f;

    template <class V>
    void Fields(V& v) {
        TransformConstraint_Base::Fields(v);
        v("planarScale", planarScale);
        v("heightScale", heightScale);
    }

    using TransformConstraint_Base::UpdateConstraint;
    void UpdateConstraint(engine::Transform& t) override;
    void LateUpdate() override { UpdateConstraint(); }
};

// Local scale = (scale, scale, scale).
class UniformScale : public TransformConstraint_Base {
public:
    float scale = 1.0f;

    template <class V>
    void Fields(V& v) {
        TransformConstraint_Base::Fields(v);
        v("scale", scale);
    }

    using TransformConstraint_Base::UpdateConstraint;
    void UpdateConstraint(engine::Transform& t) override;
    void LateUpdate() override { UpdateConstraint(); }
};

}  // namespace core
