// Damping helpers for constraints and their callers: exponential damping of
// floats, angles, vectors and rotations, and a critically damped smoothing
// step for rotations.
//
// The exponential forms use w = 1 - e^(-lambda * dt) as the share of the
// gap (current - target) that is KEPT: the result is target + (current -
// target) * w. So a larger lambda keeps the value closer to current (more
// lag), lambda 0 lands on the target, and the lag depends on the frame time:
// the longer the frame, the more of the gap survives it, so a 30 fps frame
// lags more than two 60 fps frames. Authored lambdas are tuned against this
// law; it is not the usual frame-rate independent damping. SimpleDampAngle
// is the exception: it moves by clamp(lambda * dt, 0, 1) of the gap, so a
// larger lambda answers faster.
//
// Angles are degrees. All functions are pure except SmoothDamp without a
// frame time, which reads the scaled frame time (the fixed step inside a
// physics step).
#pragma once

#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"

namespace core {

class ConstraintUtility {
public:
    // The kept share of the gap, 1 - e^(-lambda * dt) (unclamped).
    static float KeptShare(float lambda, float dt);

    static float Damp(float current, float target, float lambda, float dt);
    // Like Damp, across the shortest way round (350 and 10 are 20 apart).
    static float DampAngle(float current, float target, float lambda, float dt);
    // current moved towards target by clamp(lambda * dt, 0, 1) of the
    // shortest signed angle between them.
    static float SimpleDampAngle(float current, float target, float lambda, float dt);
    // Per component, with the kept share clamped to 0..1.
    static engine::Vector3 Damp(engine::Vector3 current, engine::Vector3 target, float lambda,
                                float dt);
    static engine::Vector2 Damp(engine::Vector2 current, engine::Vector2 target, float lambda,
                                float dt);
    // Normalised linear interpolation from target towards current by the
    // kept share.
    static engine::Quaternion Damp(engine::Quaternion current, engine::Quaternion target,
                                   float lambda, float dt);
    // Spherical interpolation from target towards current by the kept share.
    static engine::Quaternion SDamp(engine::Quaternion current, engine::Quaternion target,
                                    float lambda, float dt);

    // Each of the four components of rot smoothed towards target (negated
    // first when it lies on the other hemisphere) by Mathf::SmoothDamp with
    // smoothing time `time` (kept at least 0.0001) and the rates in deriv;
    // the result is normalised and the part of deriv along it removed, so
    // deriv stays a tangent. A frame time below the smallest float leaves
    // rot (and deriv) as they are.
    static engine::Quaternion SmoothDamp(engine::Quaternion rot, engine::Quaternion target,
                                         engine::Quaternion& deriv, float time, float dt);
    // The same over the current scaled frame time.
    static engine::Quaternion SmoothDamp(engine::Quaternion rot, engine::Quaternion target,
                                         engine::Quaternion& deriv, float time);
};

}  // namespace core
