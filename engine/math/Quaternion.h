// Unit quaternions for rotations, in the engine's left-handed, Y-up,
// Z-forward frame. The formulas are the standard ones: q1 * q2 is the Hamilton
// product and applies q2 first; AngleAxis(90, up) turns forward into right
// (clockwise seen from above). Euler angles are degrees and apply Z, then X,
// then Y: Euler(x, y, z) == AngleAxis(y, up) * AngleAxis(x, right) *
// AngleAxis(z, forward).
//
// Operations taking a rotation expect it normalised; Normalize repairs drift.
#pragma once

#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/math/Vector.h"

namespace engine {

struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quaternion identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

    // Exact component comparison (q and -q are the same rotation but compare
    // unequal; use Angle or Dot to compare rotations).
    constexpr bool operator==(const Quaternion&) const = default;

    constexpr Quaternion operator*(Quaternion o) const {
        return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y + y * o.w + z * o.x - x * o.z,
                w * o.z + z * o.w + x * o.y - y * o.x, w * o.w - x * o.x - y * o.y - z * o.z};
    }
    constexpr Quaternion& operator*=(Quaternion o) { return *this = *this * o; }

    // Rotates v by this (unit) quaternion.
    constexpr Vector3 operator*(Vector3 v) const {
        Vector3 u{x, y, z};
        Vector3 t = Vector3::Cross(u, v) * 2.0f;
        return v + t * w + Vector3::Cross(u, t);
    }

    static constexpr float Dot(Quaternion a, Quaternion b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }

    // The opposite rotation; identity for a zero quaternion.
    static constexpr Quaternion Inverse(Quaternion q) {
        float n = Dot(q, q);
        if (n == 0.0f) {
            return identity();
        }
        return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
    }

    // This quaternion scaled to unit length; identity when it is (nearly) zero.
    Quaternion normalized() const {
        float m = std::sqrt(Dot(*this, *this));
        if (m < kVectorNormalizeEpsilon) {
            return identity();
        }
        return {x / m, y / m, z / m, w / m};
    }
    void Normalize() { *this = normalized(); }
    static Quaternion Normalize(Quaternion q) { return q.normalized(); }

    // Rotation by angleDegrees about axis (normalised here); identity for a
    // zero axis.
    static Quaternion AngleAxis(float angleDegrees, Vector3 axis) {
        Vector3 n = axis.normalized();
        if (n == Vector3::zero()) {
            return identity();
        }
        float half = angleDegrees * Mathf::Deg2Rad * 0.5f;
        float s = std::sin(half);
        return {n.x * s, n.y * s, n.z * s, std::cos(half)};
    }

    // The angle in degrees, in [0, 360], and the unit axis of this rotation;
    // axis (1, 0, 0) with angle 0 for the identity.
    void ToAngleAxis(float& angleDegrees, Vector3& axis) const;

    static Quaternion Euler(float xDegrees, float yDegrees, float zDegrees) {
        return AngleAxis(yDegrees, Vector3::up()) * AngleAxis(xDegrees, Vector3::right()) *
               AngleAxis(zDegrees, Vector3::forward());
    }
    static Quaternion Euler(Vector3 degrees) { return Euler(degrees.x, degrees.y, degrees.z); }

    // Euler angles (degrees, each in [0, 360)) that give back this rotation
    // through Euler. At gimbal lock (x = +-90) the whole turn about Y goes
    // into y and z is 0.
    Vector3 eulerAngles() const;

    // The rotation whose forward is `forward` and whose up lies in the plane
    // of forward and `up`. Identity for a zero forward; when up is parallel to
    // forward, the shortest turn from world forward onto `forward`.
    static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::up());

    // The shortest rotation turning direction `from` onto direction `to`;
    // identity when either is zero; a half turn about an axis perpendicular to
    // `from` when they are opposite.
    static Quaternion FromToRotation(Vector3 from, Vector3 to);

    // The angle in degrees, in [0, 180], between two rotations.
    static float Angle(Quaternion a, Quaternion b);

    // Spherical interpolation the short way round, t clamped to [0, 1].
    static Quaternion Slerp(Quaternion a, Quaternion b, float t);
    // The same with t unclamped (extrapolates along the same great circle).
    static Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t);
    // Normalised linear interpolation the short way round, t clamped.
    static Quaternion Lerp(Quaternion a, Quaternion b, float t);
    static Quaternion LerpUnclamped(Quaternion a, Quaternion b, float t);

    // Turns from towards to by at most maxDegrees; reaches to exactly when it
    // is that close. A negative maxDegrees turns away.
    static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegrees);
};

}  // namespace engine
