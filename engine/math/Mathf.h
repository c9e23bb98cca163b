// Scalar math helpers shared by the whole system: clamping, interpolation,
// angle wrapping in degrees and the critically damped smoothing step.
//
// SmoothDamp here is the single implementation of that step; the vector
// overloads (Vector2/Vector3::SmoothDamp) use the same coefficients through
// SmoothDampCoefficients so every caller moves the same way.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace engine::Mathf {

inline constexpr float PI = 3.14159265358979f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
// The smallest positive float (a denormal): "below Epsilon" means exactly zero
// for any value that came out of arithmetic on normal floats.
inline constexpr float Epsilon = std::numeric_limits<float>::denorm_min();
inline constexpr float Infinity = std::numeric_limits<float>::infinity();
inline constexpr float NegativeInfinity = -std::numeric_limits<float>::infinity();

constexpr float Clamp(float value, float min, float max) {
    if (value < min) {
        return min;
    }
    if (value > max) {
        return max;
    }
    return value;
}

constexpr int Clamp(int value, int min, int max) {
    if (value < min) {
        return min;
    }
    if (value > max) {
        return max;
    }
    return value;
}

constexpr float Clamp01(float value) {
    return Clamp(value, 0.0f, 1.0f);
}

constexpr float LerpUnclamped(float a, float b, float t) {
    return a + (b - a) * t;
}

constexpr float Lerp(float a, float b, float t) {
    return LerpUnclamped(a, b, Clamp01(t));
}

// Where value lies between a and b, clamped to [0, 1]; 0 when a == b.
constexpr float InverseLerp(float a, float b, float value) {
    if (a == b) {
        return 0.0f;
    }
    return Clamp01((value - a) / (b - a));
}

// +1 for zero and positive values, -1 for negative ones.
constexpr float Sign(float value) {
    return value >= 0.0f ? 1.0f : -1.0f;
}

inline float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) {
        return target;
    }
    return current + Sign(target - current) * maxDelta;
}

// t wrapped into [0, length]; 0 for a length of 0 (no period to wrap into).
inline float Repeat(float t, float length) {
    if (length == 0.0f) {
        return 0.0f;
    }
    return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

// t bounced back and forth between 0 and length.
inline float PingPong(float t, float length) {
    t = Repeat(t, length * 2.0f);
    return length - std::fabs(t - length);
}

// The shortest signed difference from current to target in degrees, in
// (-180, 180].
inline float DeltaAngle(float current, float target) {
    float delta = Repeat(target - current, 360.0f);
    if (delta > 180.0f) {
        delta -= 360.0f;
    }
    return delta;
}

// Equal within a relative tolerance, with an absolute floor near zero.
inline bool Approximately(float a, float b) {
    float scale = std::max(std::fabs(a), std::fabs(b));
    return std::fabs(b - a) < std::max(1e-6f * scale, FLT_EPSILON * 8.0f);
}

// The per-step factors of the critically damped smoothing: omega = 2 /
// smoothTime (smoothTime kept at least 0.0001) and the decay factor
// e = 1 / (1 + x + 0.48x^2 + 0.235x^3) with x = omega * deltaTime.
struct SmoothDampFactors {
    float smoothTime;
    float omega;
    float decay;
};

inline SmoothDampFactors SmoothDampCoefficients(float smoothTime, float deltaTime) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    return {smoothTime, omega, decay};
}

// Moves current towards target like a critically damped spring; velocity is
// the caller's rate state, carried from one step to the next. The distance
// still to go is limited to maxSpeed * smoothTime. A step never carries the
// value past the target: it then lands on the target with zero velocity. A
// deltaTime of 0 leaves both value and velocity unchanged.
inline float SmoothDamp(float current, float target, float& velocity, float smoothTime,
                        float deltaTime, float maxSpeed = Infinity) {
    SmoothDampFactors f = SmoothDampCoefficients(smoothTime, deltaTime);
    float originalTarget = target;
    float maxChange = maxSpeed * f.smoothTime;
    float change = Clamp(current - target, -maxChange, maxChange);
    target = current - change;
    float k = (velocity + f.omega * change) * deltaTime;
    velocity = (velocity - f.omega * k) * f.decay;
    float result = target + (change + k) * f.decay;
    float before = originalTarget - current;
    float after = result - originalTarget;
    if ((before > 0.0f && after > 0.0f) || (before < 0.0f && after < 0.0f)) {
        result = originalTarget;
        velocity = 0.0f;
    }
    return result;
}

}  // namespace engine::Mathf
