// The damping laws of ConstraintUtility (see the header for their meaning).
#include "core/constraints/ConstraintUtility.h"

#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/time/Time.h"

namespace core {

using engine::Mathf::Clamp01;
using engine::Mathf::DeltaAngle;

// Moves a value towards a target by a share worked out from lambda and dt. The Damp forms,
// DampAngle and SDamp all weight their gap with KeptShare and differ in how they measure that gap.
// SimpleDampAngle and SmoothDamp follow their own laws. SmoothDamp alone carries state between
// calls: the caller owns deriv and passes the same one back each time. For example, lambda 10 and
// dt 0.1 keep 1 - e^(-1), about 0.63 of the gap.
float ConstraintUtility::KeptShare(float lambda, float dt) {
    return 1.0f - std::exp(-lambda * dt);
}

float ConstraintUtility::Damp(float current, float target, float lambda, float dt) {
    return target + (current - target) * KeptShare(lambda, dt);
}

// The result is not wrapped: from 10 towards 350 with a kept share of 0.5 it is 350 + 20 * 0.5 =
// 360, not 0.
float ConstraintUtility::DampAngle(float current, float target, float lambda, float dt) {
    return target + DeltaAngle(target, current) * KeptShare(lambda, dt);
}

// The clamp prevents overshoot: once lambda * dt reaches 1 the whole gap is closed in one call.
float ConstraintUtility::SimpleDampAngle(float current, float target, float lambda, float dt) {
    return current + DeltaAngle(current, target) * Clamp01(lambda * dt);
}

// The clamp matters when lambda * dt is negative: the share would fall below 0 and throw the
// result past the target, whereas 0 lands on it.
engine::Vector3 ConstraintUtility::Damp(engine::Vector3 current, engine::Vector3 target,
                                        float lambda, float dt) {
    return target + (current - target) * Clamp01(KeptShare(lambda, dt));
}

engine::Vector2 ConstraintUtility::Damp(engine::Vector2 current, engine::Vector2 target,
                                        float lambda, float dt) {
    return target + (current - target) * Clamp01(KeptShare(lambda, dt));
}

// Interpolation starts at target, so the kept share is directly the weight of current.
engine::Quaternion ConstraintUtility::Damp(engine::Quaternion current, engine::Quaternion target,
                                           float lambda, float dt) {
    return engine::Quaternion::Lerp(target, current, KeptShare(lambda, dt));
}

engine::Quaternion ConstraintUtility::SDamp(engine::Quaternion current, engine::Quaternion target,
                                            float lambda, float dt) {
    return engine::Quaternion::Slerp(target, current, KeptShare(lambda, dt));
}

engine::Quaternion ConstraintUtility::SmoothDamp(engine::Quaternion rot, engine::Quaternion target,
                                                 engine::Quaternion& deriv, float time, float dt) {
    if (dt < engine::Mathf::Epsilon)
        return rot;
    // q and -q are the same rotation, so flipping the sign makes the components take the short way
    // round.
    if (engine::Quaternion::Dot(rot, target) < 0.0f)
        target = {-target.x, -target.y, -target.z, -target.w};
    using engine::Mathf::SmoothDamp;
    engine::Quaternion result{SmoothDamp(rot.x, target.x, deriv.x, time, dt),
                              SmoothDamp(rot.y, target.y, deriv.y, time, dt),
                              SmoothDamp(rot.z, target.z, deriv.z, time, dt),
                              SmoothDamp(rot.w, target.w, deriv.w, time, dt)};
    // Smoothing the components separately leaves unit length, which a rotation needs.
    result.Normalize();
    // With result (0, 0, 0, 1) and deriv (0.3, 0, 0, 0.2), along is 0.2 and deriv becomes (0.3, 0,
    // 0, 0).
    float along = engine::Quaternion::Dot(deriv, result);
    deriv = {deriv.x - result.x * along, deriv.y - result.y * along, deriv.z - result.z * along,
             deriv.w - result.w * along};
    return result;
}

engine::Quaternion ConstraintUtility::SmoothDamp(engine::Quaternion rot, engine::Quaternion target,
                                                 engine::Quaternion& deriv, float time) {
    return SmoothDamp(rot, target, deriv, time, static_cast<float>(engine::Time::deltaTime()));
}

}  // namespace core
