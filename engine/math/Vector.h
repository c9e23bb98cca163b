// Plain float vectors in two, three and four dimensions.
//
// Coordinates are left-handed with Y up, Z forward and X right; the formulas
// themselves are the standard ones (Cross(right, up) == forward). Angles are
// in degrees. Equality is exact; use Mathf::Approximately per component where
// a tolerance is wanted.
#pragma once

#include <cmath>
#include <stdexcept>

#include "engine/math/Mathf.h"

namespace engine {

// Vectors shorter than this normalise to zero rather than to noise.
inline constexpr float kVectorNormalizeEpsilon = 1e-5f;

// The length-based operations every dimension shares; V is one of the
// vector types below (it provides zero(), magnitude(), sqrMagnitude() and
// Dot).
namespace detail {

// Divides by the length only when that exceeds the epsilon: (3, 4) has length 5 and becomes (0.6,
// 0.8). The member normalized() of each vector type and, through it, ClampMagnitude get their
// result here, so a tiny vector gives zero in all of them.
template <class V>
V Normalized(V v) {
    float m = v.magnitude();
    // The test is written so that a NaN length fails it too and yields zero instead of spreading
    // NaN.
    return m > kVectorNormalizeEpsilon ? v / m : V::zero();
}

// Shortens v to maxLength and keeps its direction: (6, 8) limited to 5 has squared length 100 > 25
// and becomes (0.6, 0.8) * 5 = (3, 4). maxLength must not be negative, because squaring hides its
// sign and the scaled result would point the other way.
template <class V>
V ClampMagnitude(V v, float maxLength) {
    // Comparing squares saves the root for vectors that are short enough. An infinite maxLength
    // squares to infinity, which no length exceeds, so the default maxSpeed of SmoothDamp sets no
    // limit.
    if (v.sqrMagnitude() > maxLength * maxLength) {
        return v.normalized() * maxLength;
    }
    return v;
}

// Steps along the straight line to the target by at most maxDistanceDelta: from (0, 0) towards (3,
// 4) with 2 the distance is 5 and the result is (3, 4) / 5 * 2 = (1.2, 1.6). A negative step moves
// away from the target.
template <class V>
V MoveTowards(V current, V target, float maxDistanceDelta) {
    V delta = target - current;
    float distance = delta.magnitude();
    // Returning target itself makes the arrival exact, so callers may compare with ==. The zero
    // test matters for a negative step, where the first condition is false even at the target and
    // the division below would be 0 / 0.
    if (distance <= maxDistanceDelta || distance == 0.0f) {
        return target;
    }
    return current + delta / distance * maxDistanceDelta;
}

// Takes the angle from the dot product divided by both lengths, so the inputs need not be unit
// vectors: (2, 0) and (0, 3) give 0 / 6, and acos(0) is 90 degrees.
template <class V>
float Angle(V from, V to) {
    // One root of the product of the squared lengths equals the product of the two lengths.
    float denominator = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
    if (denominator < 1e-15f) {
        return 0.0f;
    }
    // Rounding can put the quotient of two parallel vectors just above 1 or below -1, where acos
    // returns NaN; the clamp keeps it in the domain.
    float cosine = Mathf::Clamp(V::Dot(from, to) / denominator, -1.0f, 1.0f);
    return std::acos(cosine) * Mathf::Rad2Deg;
}

// Gives the part of v that lies along onNormal. Dividing by the squared length makes any length of
// onNormal work: (3, 4) onto (2, 0) has dot 6 and sqr 4, so the result is (2, 0) * 1.5 = (3, 0).
template <class V>
V Project(V v, V onNormal) {
    float sqr = onNormal.sqrMagnitude();
    // A direction too short to divide by gives a zero projection, and ProjectOnPlane then returns
    // its vector unchanged.
    if (sqr < Mathf::Epsilon) {
        return V::zero();
    }
    return onNormal * (V::Dot(v, onNormal) / sqr);
}

// See Vector3::SmoothDamp.
template <class V>
V SmoothDamp(V current, V target, V& velocity, float smoothTime, float deltaTime, float maxSpeed) {
    // The factors are computed once for the whole vector, so every component decays at the same
    // rate and the path does not depend on the axes.
    Mathf::SmoothDampFactors f = Mathf::SmoothDampCoefficients(smoothTime, deltaTime);
    // target is moved below when the distance is limited; the overshoot test at the end needs the
    // real one.
    V originalTarget = target;
    // change points from the target to the current value. Limiting its length, not each component,
    // keeps the direction: with maxSpeed 10 and f.smoothTime 0.5 it is at most 5 long.
    V change = ClampMagnitude(current - target, maxSpeed * f.smoothTime);
    // With a limited change this puts a nearer, temporary target at that distance from current;
    // otherwise it gives back the target, apart from rounding.
    target = current - change;
    // k is the part of the critically damped solution that grows with time, (velocity + omega *
    // change) * t. It reads the velocity from before the step, so it must be computed before
    // velocity is overwritten.
    V k = (velocity + change * f.omega) * deltaTime;
    velocity = (velocity - k * f.omega) * f.decay;
    V result = target + (change + k) * f.decay;
    // The dot product is positive when the result lies beyond the target as seen from the start:
    // from 0 to 10 with a result of 10.5 it is 10 * 0.5 = 5. Velocity is cleared as well, or the
    // next call would carry the value on past the target.
    if (V::Dot(originalTarget - current, result - originalTarget) > 0.0f) {
        result = originalTarget;
        velocity = V::zero();
    }
    return result;
}

}  // namespace detail

// A plain value that starts at zero. Operations that need a length go through the detail
// templates, which call back into zero(), Dot, magnitude() and the operators here; a change to one
// of those reaches them all.
struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    static constexpr Vector2 zero() { return {0.0f, 0.0f}; }
    static constexpr Vector2 one() { return {1.0f, 1.0f}; }
    static constexpr Vector2 up() { return {0.0f, 1.0f}; }
    static constexpr Vector2 down() { return {0.0f, -1.0f}; }
    static constexpr Vector2 left() { return {-1.0f, 0.0f}; }
    static constexpr Vector2 right() { return {1.0f, 0.0f}; }

    // Returns a reference, so v[1] = 2 writes y. Only 0 and 1 are valid; other indices throw.
    constexpr float& operator[](int i) {
        switch (i) {
            case 0:
                return x;
            case 1:
                return y;
            default:
                throw std::out_of_range("Vector2 index out of range");
        }
    }
    // Reuses the switch above through a cast. The object is only read and the component is
    // returned by value, so a const vector is not modified.
    constexpr float operator[](int i) const { return const_cast<Vector2&>(*this)[i]; }

    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    // The divisor is not tested: zero gives infinite or NaN components, which is why the detail
    // functions check the length before they divide.
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vector2& operator+=(Vector2 o) { return *this = *this + o; }
    constexpr Vector2& operator-=(Vector2 o) { return *this = *this - o; }
    constexpr Vector2& operator*=(float s) { return *this = *this * s; }
    constexpr Vector2& operator/=(float s) { return *this = *this / s; }
    // Compares component by component with float rules: 0 equals -0, and a vector holding NaN is
    // not equal even to itself.
    constexpr bool operator==(const Vector2&) const = default;

    constexpr float sqrMagnitude() const { return x * x + y * y; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    Vector2 normalized() const { return detail::Normalized(*this); }
    // Changes this vector in place, while the static Normalize(v) further down returns a unit copy
    // and leaves its argument alone.
    void Normalize() { *this = normalized(); }

    static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    // t outside 0 to 1 extrapolates: from 2 to 6 with t = 1.5 gives 2 + 4 * 1.5 = 8.
    static constexpr Vector2 LerpUnclamped(Vector2 a, Vector2 b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
    // Clamping t keeps the result between a and b: with t = 1.5 the same 2 and 6 give 6.
    static constexpr Vector2 Lerp(Vector2 a, Vector2 b, float t) {
        return LerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    static float Distance(Vector2 a, Vector2 b) { return (a - b).magnitude(); }
    static constexpr Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
    // Works per component, so the result may be neither input: (1, 5) and (3, 2) give (1, 2).
    static constexpr Vector2 Min(Vector2 a, Vector2 b) {
        return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y};
    }
    static constexpr Vector2 Max(Vector2 a, Vector2 b) {
        return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y};
    }
    static Vector2 Normalize(Vector2 v) { return v.normalized(); }
    static Vector2 ClampMagnitude(Vector2 v, float maxLength) {
        return detail::ClampMagnitude(v, maxLength);
    }
    static Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta) {
        return detail::MoveTowards(current, target, maxDistanceDelta);
    }
    // Unsigned angle in degrees, 0 when either vector is (nearly) zero.
    static float Angle(Vector2 from, Vector2 to) { return detail::Angle(from, to); }
    static Vector2 Project(Vector2 v, Vector2 onNormal) { return detail::Project(v, onNormal); }
    // Removes the part along the normal and keeps the rest: (3, 4) with normal (0, 2) loses (0, 4)
    // and leaves (3, 0). The normal need not have unit length.
    static Vector2 ProjectOnPlane(Vector2 v, Vector2 planeNormal) {
        return v - Project(v, planeNormal);
    }
    // Turns round the part of direction along the normal: (1, -1) on (0, 1) has dot -1, so (0, -2)
    // is subtracted and (1, 1) results. normal must have unit length, since nothing here divides
    // by it; at length 2 the subtracted part would be four times too large.
    static constexpr Vector2 Reflect(Vector2 direction, Vector2 normal) {
        return direction - normal * (2.0f * Dot(normal, direction));
    }
    // velocity is both input and output: the caller keeps it between calls and passes the same
    // variable again, or the motion loses its speed at each step.
    static Vector2 SmoothDamp(Vector2 current, Vector2 target, Vector2& velocity, float smoothTime,
                              float deltaTime, float maxSpeed = Mathf::Infinity) {
        return detail::SmoothDamp(current, target, velocity, smoothTime, deltaTime, maxSpeed);
    }
};

constexpr Vector2 operator*(float s, Vector2 v) {
    return v * s;
}

// The spatial counterpart of Vector2 with the same rules for zero start, indexing, comparison and
// division; it adds what needs three axes, such as Cross and SignedAngle.
struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static constexpr Vector3 zero() { return {0.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 one() { return {1.0f, 1.0f, 1.0f}; }
    static constexpr Vector3 up() { return {0.0f, 1.0f, 0.0f}; }
    static constexpr Vector3 down() { return {0.0f, -1.0f, 0.0f}; }
    static constexpr Vector3 left() { return {-1.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 right() { return {1.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 forward() { return {0.0f, 0.0f, 1.0f}; }
    static constexpr Vector3 back() { return {0.0f, 0.0f, -1.0f}; }

    constexpr float& operator[](int i) {
        switch (i) {
            case 0:
                return x;
            case 1:
                return y;
            case 2:
                return z;
            default:
                throw std::out_of_range("Vector3 index out of range");
        }
    }
    constexpr float operator[](int i) const { return const_cast<Vector3&>(*this)[i]; }

    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vector3& operator+=(Vector3 o) { return *this = *this + o; }
    constexpr Vector3& operator-=(Vector3 o) { return *this = *this - o; }
    constexpr Vector3& operator*=(float s) { return *this = *this * s; }
    constexpr Vector3& operator/=(float s) { return *this = *this / s; }
    constexpr bool operator==(const Vector3&) const = default;

    constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    Vector3 normalized() const { return detail::Normalized(*this); }
    void Normalize() { *this = normalized(); }

    static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Perpendicular to both inputs, and zero when they are parallel. The order matters: right x up
    // gives (0, 0, 1), up x right gives (0, 0, -1).
    static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static constexpr Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    static constexpr Vector3 Lerp(Vector3 a, Vector3 b, float t) {
        return LerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
    static constexpr Vector3 Scale(Vector3 a, Vector3 b) {
        return {a.x * b.x, a.y * b.y, a.z * b.z};
    }
    static constexpr Vector3 Min(Vector3 a, Vector3 b) {
        return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
    }
    static constexpr Vector3 Max(Vector3 a, Vector3 b) {
        return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
    }
    static Vector3 Normalize(Vector3 v) { return v.normalized(); }
    static Vector3 ClampMagnitude(Vector3 v, float maxLength) {
        return detail::ClampMagnitude(v, maxLength);
    }
    static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta) {
        return detail::MoveTowards(current, target, maxDistanceDelta);
    }
    // Unsigned angle in degrees, 0 when either vector is (nearly) zero.
    static float Angle(Vector3 from, Vector3 to) { return detail::Angle(from, to); }
    // Angle(from, to), positive when the turn from -> to is the way
    // Quaternion::AngleAxis(angle, axis) turns (Dot(axis, Cross(from, to)) >= 0),
    // so SignedAngle(forward, right, up) == +90.
    static float SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
        // Angle has no sign, so the side comes from the cross product: forward x right is (0, 1,
        // 0), its dot with up is 1, and 90 stays positive. Only the direction of axis counts, not
        // its length.
        return Angle(from, to) * Mathf::Sign(Dot(axis, Cross(from, to)));
    }
    static Vector3 Project(Vector3 v, Vector3 onNormal) { return detail::Project(v, onNormal); }
    static Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal) {
        return v - Project(v, planeNormal);
    }
    // As in Vector2, normal must have unit length for the result to keep the length of direction.
    static constexpr Vector3 Reflect(Vector3 direction, Vector3 normal) {
        return direction - normal * (2.0f * Dot(normal, direction));
    }
    // Critically damped smoothing of the whole vector (see Mathf::SmoothDamp):
    // the remaining distance is limited in length to maxSpeed * smoothTime, and
    // a step that would carry the value past the target (beyond the plane
    // through the target facing the start) lands on the target with zero
    // velocity.
    static Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime,
                              float deltaTime, float maxSpeed = Mathf::Infinity) {
        return detail::SmoothDamp(current, target, velocity, smoothTime, deltaTime, maxSpeed);
    }
};

constexpr Vector3 operator*(float s, Vector3 v) {
    return v * s;
}

// w is an ordinary fourth component here: it counts in lengths, dot products and comparisons, and
// no method divides by it.
struct Vector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Vector4 zero() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
    static constexpr Vector4 one() { return {1.0f, 1.0f, 1.0f, 1.0f}; }

    constexpr float& operator[](int i) {
        switch (i) {
            case 0:
                return x;
            case 1:
                return y;
            case 2:
                return z;
            case 3:
                return w;
            default:
                throw std::out_of_range("Vector4 index out of range");
        }
    }
    constexpr float operator[](int i) const { return const_cast<Vector4&>(*this)[i]; }

    constexpr Vector4 operator-() const { return {-x, -y, -z, -w}; }
    constexpr Vector4 operator+(Vector4 o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    constexpr Vector4 operator-(Vector4 o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
    constexpr Vector4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    constexpr Vector4 operator/(float s) const { return {x / s, y / s, z / s, w / s}; }
    constexpr Vector4& operator+=(Vector4 o) { return *this = *this + o; }
    constexpr Vector4& operator-=(Vector4 o) { return *this = *this - o; }
    constexpr Vector4& operator*=(float s) { return *this = *this * s; }
    constexpr Vector4& operator/=(float s) { return *this = *this / s; }
    constexpr bool operator==(const Vector4&) const = default;

    constexpr float sqrMagnitude() const { return x * x + y * y + z * z + w * w; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    Vector4 normalized() const { return detail::Normalized(*this); }
    void Normalize() { *this = normalized(); }

    static constexpr float Dot(Vector4 a, Vector4 b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    static constexpr Vector4 LerpUnclamped(Vector4 a, Vector4 b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                a.w + (b.w - a.w) * t};
    }
    static constexpr Vector4 Lerp(Vector4 a, Vector4 b, float t) {
        return LerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    static float Distance(Vector4 a, Vector4 b) { return (a - b).magnitude(); }
    static constexpr Vector4 Scale(Vector4 a, Vector4 b) {
        return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
    }
    static constexpr Vector4 Min(Vector4 a, Vector4 b) {
        return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z,
                a.w < b.w ? a.w : b.w};
    }
    static constexpr Vector4 Max(Vector4 a, Vector4 b) {
        return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z,
                a.w > b.w ? a.w : b.w};
    }
    static Vector4 Normalize(Vector4 v) { return v.normalized(); }
    static Vector4 MoveTowards(Vector4 current, Vector4 target, float maxDistanceDelta) {
        return detail::MoveTowards(current, target, maxDistanceDelta);
    }
    static Vector4 Project(Vector4 v, Vector4 onNormal) { return detail::Project(v, onNormal); }
};

constexpr Vector4 operator*(float s, Vector4 v) {
    return v * s;
}

// Conversions between the planar and the spatial vector: z is dropped or
// supplied.
constexpr Vector3 ToVector3(Vector2 v, float z = 0.0f) {
    return {v.x, v.y, z};
}
// Drops z, so converting back with ToVector3 restores the vector only if the same z is supplied.
constexpr Vector2 ToVector2(Vector3 v) {
    return {v.x, v.y};
}
constexpr Vector4 ToVector4(Vector3 v, float w) {
    return {v.x, v.y, v.z, w};
}
// w is dropped without dividing by it: (2, 4, 6, 2) becomes (2, 4, 6), not (1, 2, 3).
constexpr Vector3 ToVector3(Vector4 v) {
    return {v.x, v.y, v.z};
}

}  // namespace engine
