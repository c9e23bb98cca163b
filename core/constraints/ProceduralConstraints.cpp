// The rules of the procedural constraints.
#include "core/constraints/ProceduralConstraints.h"

#include "engine/math/Quaternion.h"
#include "engine/scene/TypeRegistry.h"

// Computes one local channel of the controlled transform from the constraint's fields or its own
// transform. Each rule overwrites the channel outright instead of adding to it, so running it
// twice with the same inputs gives the same pose. LateUpdate enters through the UpdateConstraint
// without arguments, and the rules here receive the transform to write as t.
ENGINE_REGISTER_COMPONENT(core::LocalPositionController, core::TransformConstraint_Base, 10);
ENGINE_REGISTER_COMPONENT(core::MoveAlongAxis, core::TransformConstraint_Base, 10);
ENGINE_REGISTER_COMPONENT(core::RotateAroundAxis, core::TransformConstraint_Base, 10);
ENGINE_REGISTER_COMPONENT(core::RotateEuler, core::TransformConstraint_Base, 10);
ENGINE_REGISTER_COMPONENT(core::SquashAndStretch, core::TransformConstraint_Base, 10);
ENGINE_REGISTER_COMPONENT(core::UniformPlanarAndHeightScale, core::TransformConstraint_Base, 10);
ENGINE_REGISTER_COMPONENT(core::UniformScale, core::TransformConstraint_Base, 10);

namespace core {

void LocalPositionController::UpdateConstraint(engine::Transform& t) {
    t.SetLocalPosition(transform().localPosition());
}

// The axis is not normalised, so its length scales the move: axis (0, 2, 0) with move 3 gives (0,
// 6, 0).
void MoveAlongAxis::UpdateConstraint(engine::Transform& t) {
    t.SetLocalPosition(axis * move);
}

void RotateAroundAxis::UpdateConstraint(engine::Transform& t) {
    t.SetLocalRotation(engine::Quaternion::AngleAxis(rotation, axis));
}

void RotateEuler::UpdateConstraint(engine::Transform& t) {
    t.SetLocalEulerAngles({x, y, z});
}

// With x 1.2, y and z 1 and intensityScale 0.5, a is 1.1 and the scale is (1.1, 0.9, 0.9). An
// intensityScale of 0 gives (1, 1, 1), and a factor of 2 flattens the other two axes to 0.
engine::Vector3 SquashAndStretch::Scale() const {
    const float k = intensityScale;
    const float a = (x - 1.0f) * k + 1.0f;
    const float b = (y - 1.0f) * k + 1.0f;
    const float c = (z - 1.0f) * k + 1.0f;
    return {a * (2.0f - b) * (2.0f - c), b * (2.0f - a) * (2.0f - c), c * (2.0f - a) * (2.0f - b)};
}

void SquashAndStretch::UpdateConstraint(engine::Transform& t) {
    t.SetLocalScale(Scale());
}

void UniformPlanarAndHeightScale::UpdateConstraint(engine::Transform& t) {
    t.SetLocalScale({planarScale, heightScale, planarScale});
}

void UniformScale::UpdateConstraint(engine::Transform& t) {
    t.SetLocalScale({scale, scale, scale});
}

}  // namespace core
