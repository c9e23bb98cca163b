// 4x4 float matrix for transforms and projections. Storage is column-major
// (element (row, col) at m[col * 4 + row]) so data() can go to the GPU as is;
// vectors are columns, multiplied on the right: (A * B) * v == A * (B * v).
#pragma once

#include <array>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"

namespace engine {

struct Matrix4x4 {
    // Zero-initialised; use identity() for the neutral transform.
    std::array<float, 16> m{};

    static constexpr Matrix4x4 zero() { return {}; }
    static constexpr Matrix4x4 identity() {
        Matrix4x4 r;
        r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0f;
        return r;
    }

    // Translation * rotation * scale: scales first, then rotates, then moves.
    static Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);

    // Element access by (row, col), both 0..3; other indices throw
    // std::out_of_range.
    float& operator()(int row, int col);
    float operator()(int row, int col) const;

    const float* data() const { return m.data(); }

    Vector4 GetColumn(int col) const;
    Vector4 GetRow(int row) const;

    constexpr bool operator==(const Matrix4x4&) const = default;

    Matrix4x4 operator*(const Matrix4x4& o) const;
    Vector4 operator*(Vector4 v) const;

    // The point transformed with the full matrix, divided by the resulting w
    // (left undivided when w is 0, which only a degenerate projection gives).
    Vector3 MultiplyPoint(Vector3 point) const;
    // The point transformed by the upper 3x4 part (an affine transform).
    Vector3 MultiplyPoint3x4(Vector3 point) const;
    // The direction transformed by the upper-left 3x3 part (no translation).
    Vector3 MultiplyVector(Vector3 vector) const;

    float determinant() const;
    // The inverse; the zero matrix when this one is singular.
    Matrix4x4 inverse() const;
    Matrix4x4 transpose() const;
    static Matrix4x4 Inverse(const Matrix4x4& a) { return a.inverse(); }
    static Matrix4x4 Transpose(const Matrix4x4& a) { return a.transpose(); }
};

}  // namespace engine
