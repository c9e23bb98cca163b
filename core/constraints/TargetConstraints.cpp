// The rules of the target constraints and the execution orders of their
// timing variants.
#include "core/constraints/TargetConstraints.h"

#include "core/constraints/ConstraintUtility.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/time/Time.h"

// Derives a pose value from a target transform and writes it to the controlled transform t. Each
// rule first resolves its references and leaves t untouched when one is missing. Where axes can be
// frozen, t's current value is read back and mixed in, so a frozen axis keeps whatever was last
// written to it. The timing variants registered below inherit these rules unchanged and differ
// only in callback and order.
ENGINE_REGISTER_COMPONENT(core::PositionConstraint_Base, core::TargetTransformConstraint_Base);
ENGINE_REGISTER_COMPONENT(core::RotationConstraint_Base, core::TargetTransformConstraint_Base);
ENGINE_REGISTER_COMPONENT(core::ScaleConstraint_Base, core::TargetTransformConstraint_Base);
ENGINE_REGISTER_COMPONENT(core::ScreenPositionConstraint_Base,
                          core::TargetTransformConstraint_Base);
ENGINE_REGISTER_COMPONENT(core::CompensateScaleConstraint_Base,
                          core::TargetTransformConstraint_Base);

// The order number lets one constraint build on another: a _FixedUpdate2 at 20 can follow a
// transform that a _FixedUpdate at 10 moved in the same physics step, without lagging a step
// behind.
ENGINE_REGISTER_COMPONENT(core::PositionConstraint_Update, core::PositionConstraint_Base, 10);
ENGINE_REGISTER_COMPONENT(core::PositionConstraint_LateUpdate, core::PositionConstraint_Base, 10);
ENGINE_REGISTER_COMPONENT(core::PositionConstraint_LateUpdateMinus1, core::PositionConstraint_Base,
                          -1);
ENGINE_REGISTER_COMPONENT(core::PositionConstraint_FixedUpdate, core::PositionConstraint_Base, 10);
ENGINE_REGISTER_COMPONENT(core::PositionConstraint_FixedUpdate2, core::PositionConstraint_Base, 20);
ENGINE_REGISTER_COMPONENT(core::PositionConstraint_Start, core::PositionConstraint_Base, 10);
ENGINE_REGISTER_COMPONENT(core::RotationConstraint_Update, core::RotationConstraint_Base, 10);
ENGINE_REGISTER_COMPONENT(core::RotationConstraint_LateUpdate, core::RotationConstraint_Base, 10);
ENGINE_REGISTER_COMPONENT(core::RotationConstraint_LateUpdate2, core::RotationConstraint_Base, 20);
ENGINE_REGISTER_COMPONENT(core::RotationConstraint_FixedUpdate, core::RotationConstraint_Base, 10);
ENGINE_REGISTER_COMPONENT(core::RotationConstraint_FixedUpdate2, core::RotationConstraint_Base, 20);
ENGINE_REGISTER_COMPONENT(core::RotationConstraint_FixedUpdate3, core::RotationConstraint_Base, 30);
ENGINE_REGISTER_COMPONENT(core::ScaleConstraint_LateUpdate, core::ScaleConstraint_Base, 10);
ENGINE_REGISTER_COMPONENT(core::ScreenPositionConstraint_LateUpdate,
                          core::ScreenPositionConstraint_Base, 10);
ENGINE_REGISTER_COMPONENT(core::CompensateScaleConstraint_LateUpdate,
                          core::CompensateScaleConstraint_Base, 10);

namespace core {

namespace {

// With wanted (1, 2, 3), own (7, 8, 9) and only y frozen the result is (1, 8, 3). Both vectors
// must be in the same space.
engine::Vector3 KeepFrozen(engine::Vector3 wanted, engine::Vector3 own, bool x, bool y, bool z) {
    return {x ? own.x : wanted.x, y ? own.y : wanted.y, z ? own.z : wanted.z};
}

}  // namespace

// Positions are in world space, so a freeze holds a world axis even under a rotated parent.
void PositionConstraint_Base::UpdateConstraint(engine::Transform& t) {
    const engine::Transform* target = targetTransform.Get();
    if (!target)
        return;
    t.SetPosition(KeepFrozen(target->position(), t.position(), freezeX, freezeY, freezeZ));
}

// A damping of 0 or less snaps to the target and anything above it eases. The choice of path also
// depends on whether an axis is frozen, because single axes can only be held as Euler angles.
void RotationConstraint_Base::UpdateConstraint(engine::Transform& t) {
    const engine::Transform* target = targetTransform.Get();
    if (!target)
        return;
    const bool anyFrozen = freezeX || freezeY || freezeZ;
    // Reading and writing must use the same space, so this and setEuler both switch on local.
    auto euler = [this](const engine::Transform& of) {
        return local ? of.localEulerAngles() : of.eulerAngles();
    };
    auto setEuler = [this, &t](engine::Vector3 angles) {
        if (local) {
            t.SetLocalEulerAngles(angles);
        } else {
            t.SetEulerAngles(angles);
        }
    };
    if (damping <= 0.0f) {
        // Euler angles are used only when an axis has to be held; otherwise the quaternion is
        // copied whole, with no conversion.
        if (anyFrozen) {
            setEuler(KeepFrozen(euler(*target), euler(t), freezeX, freezeY, freezeZ));
        } else if (local) {
            t.SetLocalRotation(target->localRotation());
        } else {
            t.SetRotation(target->rotation());
        }
        return;
    }
    const float dt = static_cast<float>(engine::Time::deltaTime());
    if (!anyFrozen) {
        t.SetRotation(ConstraintUtility::SDamp(t.rotation(), target->rotation(), damping, dt));
        return;
    }
    // own starts as the current angles and only free axes are changed, so frozen ones are written
    // back as read.
    engine::Vector3 own = euler(t);
    engine::Vector3 wanted = euler(*target);
    if (!freezeX)
        own.x = ConstraintUtility::DampAngle(own.x, wanted.x, damping, dt);
    // This axis answers to damping the other way round from x and z. With damping 10 and a frame
    // of 0.02 s, y closes 0.2 of its gap, while x and z keep 1 - e^(-0.2), about 0.18, and so
    // close about 0.82.
    if (!freezeY)
        own.y = ConstraintUtility::SimpleDampAngle(own.y, wanted.y, damping, dt);
    if (!freezeZ)
        own.z = ConstraintUtility::DampAngle(own.z, wanted.z, damping, dt);
    setEuler(own);
}

// Only local scales are copied, so differently scaled parents still give different sizes in the
// world.
void ScaleConstraint_Base::UpdateConstraint(engine::Transform& t) {
    const engine::Transform* target = targetTransform.Get();
    if (!target)
        return;
    t.SetLocalScale(KeepFrozen(target->localScale(), t.localScale(), freezeX, freezeY, freezeZ));
}

void ScreenPositionConstraint_Base::UpdateConstraint(engine::Transform& t) {
    const engine::Transform* target = targetTransform.Get();
    const engine::Camera* camera = constraintCamera.Get();
    if (!target || !camera)
        return;
    // Viewport x and y come from the target and depth from t. A target at (0.25, 0.5, 20) and a t
    // at depth 5 give (0.25, 0.5, 5): the same spot on screen, at t's own distance.
    float depth = camera->WorldToViewportPoint(t.position()).z;
    engine::Vector3 onScreen = camera->WorldToViewportPoint(target->position());
    t.SetPosition(camera->ViewportToWorldPoint({onScreen.x, onScreen.y, depth}));
}

// The zero case avoids a division by zero. The test is exact, so 0.001 still gives 1000, and a
// negative value keeps its sign: -2 gives -0.5.
float CompensateScaleConstraint_Base::CompensateScale(float scaleToCompensate) {
    return scaleToCompensate == 0.0f ? 1.0f : 1.0f / scaleToCompensate;
}

// For an unrotated direct child of the target, the two scales cancel on each free axis where the
// target's scale is not 0, as in 2 * 0.5 = 1. Scales further up the target's hierarchy are not
// compensated.
void CompensateScaleConstraint_Base::UpdateConstraint(engine::Transform& t) {
    const engine::Transform* target = targetTransform.Get();
    if (!target)
        return;
    engine::Vector3 s = target->localScale();
    engine::Vector3 inverse{CompensateScale(s.x), CompensateScale(s.y), CompensateScale(s.z)};
    t.SetLocalScale(KeepFrozen(inverse, t.localScale(), freezeX, freezeY, freezeZ));
}

}  // namespace core
