// Matrix products, the affine helpers and the general inverse. The inverse
// expands by 2x2 minors in double so that transforms built from float TRS
// values round-trip closely.
#include "engine/math/Matrix4x4.h"

#include <cmath>
#include <stdexcept>

namespace engine {
namespace {

// Elements are stored column by column: row 1, column 3 is element 13, where TRS puts position.y.
// Without the check, row 4 of column 0 would silently reach row 0 of column 1.
int Index(int row, int col) {
    if (row < 0 || row > 3 || col < 0 || col > 3) {
        throw std::out_of_range("Matrix4x4 index out of range");
    }
    return col * 4 + row;
}

}  // namespace

float& Matrix4x4::operator()(int row, int col) {
    return m[Index(row, col)];
}

float Matrix4x4::operator()(int row, int col) const {
    return m[Index(row, col)];
}

Vector4 Matrix4x4::GetColumn(int col) const {
    // Reading through operator() keeps the range check, so a bad column throws instead of reading
    // past the array.
    const Matrix4x4& a = *this;
    return {a(0, col), a(1, col), a(2, col), a(3, col)};
}

Vector4 Matrix4x4::GetRow(int row) const {
    const Matrix4x4& a = *this;
    return {a(row, 0), a(row, 1), a(row, 2), a(row, 3)};
}

// The result scales first, then rotates, then translates. Each scale factor multiplies one whole
// column, the image of that axis. q must have unit length, since it is not normalised here. For 90
// degrees about z, q is about (0, 0, 0.707, 0.707), so zz and wz are 0.5 and the first column
// becomes (0, 1, 0) times scale.x: x turns into y.
Matrix4x4 Matrix4x4::TRS(Vector3 position, Quaternion q, Vector3 scale) {
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Matrix4x4 r;
    r(0, 0) = (1.0f - 2.0f * (yy + zz)) * scale.x;
    r(1, 0) = 2.0f * (xy + wz) * scale.x;
    r(2, 0) = 2.0f * (xz - wy) * scale.x;
    r(0, 1) = 2.0f * (xy - wz) * scale.y;
    r(1, 1) = (1.0f - 2.0f * (xx + zz)) * scale.y;
    r(2, 1) = 2.0f * (yz + wx) * scale.y;
    r(0, 2) = 2.0f * (xz + wy) * scale.z;
    r(1, 2) = 2.0f * (yz - wx) * scale.z;
    r(2, 2) = (1.0f - 2.0f * (xx + yy)) * scale.z;
    r(0, 3) = position.x;
    r(1, 3) = position.y;
    r(2, 3) = position.z;
    r(3, 3) = 1.0f;
    return r;
}

// The product applies o first and then this matrix, so a parent's transform goes on the left of
// its child's.
Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
    Matrix4x4 r;
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                // k steps along a row of this matrix (stride 4) and down a column of o. The loop
                // bounds keep the indices in range, so the checked accessor is not needed.
                sum += m[k * 4 + row] * o.m[col * 4 + k];
            }
            r.m[col * 4 + row] = sum;
        }
    }
    return r;
}

Vector4 Matrix4x4::operator*(Vector4 v) const {
    Vector4 r;
    for (int row = 0; row < 4; ++row) {
        r[row] = m[row] * v.x + m[4 + row] * v.y + m[8 + row] * v.z + m[12 + row] * v.w;
    }
    return r;
}

// The full projective transform: w starts at 1 so the translation counts, and the result is
// divided by the w that comes out. A result of (4, 2, 6, 2) gives (2, 1, 3).
Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
    Vector4 r = *this * Vector4{p.x, p.y, p.z, 1.0f};
    // With w at 0 the point has no finite image; x, y and z are returned undivided.
    if (r.w == 0.0f) {
        return {r.x, r.y, r.z};
    }
    return {r.x / r.w, r.y / r.w, r.z / r.w};
}

// Ignores the bottom row and does not divide. It agrees with MultiplyPoint when that row is (0, 0,
// 0, 1), as for affine matrices, but not for a projection.
Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
            m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

// Leaves out the translation in elements 12 to 14, as suits directions and offsets. Scale still
// applies, so a unit vector may come back with another length.
Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

Matrix4x4 Matrix4x4::transpose() const {
    Matrix4x4 r;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            r.m[row * 4 + col] = m[col * 4 + row];
        }
    }
    return r;
}

namespace {

// The 2x2 minors of the top two and bottom two rows shared by the
// determinant and the inverse.
struct Minors {
    // s holds the minors of rows 0 and 1, c those of rows 2 and 3. Both use the same order of
    // column pairs: 01, 02, 03, 12, 13, 23. Determinant and inverse depend on this order.
    double s[6];
    double c[6];
};

Minors ComputeMinors(const Matrix4x4& a) {
    // Widens before multiplying, so the products and differences are taken in double.
    auto e = [&a](int row, int col) { return static_cast<double>(a(row, col)); };
    Minors n;
    n.s[0] = e(0, 0) * e(1, 1) - e(1, 0) * e(0, 1);
    n.s[1] = e(0, 0) * e(1, 2) - e(1, 0) * e(0, 2);
    n.s[2] = e(0, 0) * e(1, 3) - e(1, 0) * e(0, 3);
    n.s[3] = e(0, 1) * e(1, 2) - e(1, 1) * e(0, 2);
    n.s[4] = e(0, 1) * e(1, 3) - e(1, 1) * e(0, 3);
    n.s[5] = e(0, 2) * e(1, 3) - e(1, 2) * e(0, 3);
    n.c[5] = e(2, 2) * e(3, 3) - e(3, 2) * e(2, 3);
    n.c[4] = e(2, 1) * e(3, 3) - e(3, 1) * e(2, 3);
    n.c[3] = e(2, 1) * e(3, 2) - e(3, 1) * e(2, 2);
    n.c[2] = e(2, 0) * e(3, 3) - e(3, 0) * e(2, 3);
    n.c[1] = e(2, 0) * e(3, 2) - e(3, 0) * e(2, 2);
    n.c[0] = e(2, 0) * e(3, 1) - e(3, 0) * e(2, 1);
    return n;
}

// Laplace expansion along the top two rows: each s[i] pairs with c[5 - i], the minor of the two
// other columns. For a diagonal of 2, 3, 4, 1 only s[0] = 6 and c[5] = 4 are non-zero, giving 24.
double Determinant(const Minors& n) {
    return n.s[0] * n.c[5] - n.s[1] * n.c[4] + n.s[2] * n.c[3] + n.s[3] * n.c[2] - n.s[4] * n.c[1] +
           n.s[5] * n.c[0];
}

}  // namespace

float Matrix4x4::determinant() const {
    return static_cast<float>(Determinant(ComputeMinors(*this)));
}

// Builds the adjugate from the minors and divides it by the determinant. It tests the double
// determinant, not determinant(): a uniform scale of 1e-16 has determinant 1e-48, which is 0 as a
// float but can still be inverted here.
Matrix4x4 Matrix4x4::inverse() const {
    Minors n = ComputeMinors(*this);
    double det = Determinant(n);
    // A singular matrix, or one whose determinant is infinite or NaN, gives the zero matrix
    // instead of an exception, so callers that need a real inverse must check for it.
    if (det == 0.0 || !std::isfinite(det)) {
        return zero();
    }
    double inv = 1.0 / det;
    const double* s = n.s;
    const double* c = n.c;
    auto e = [this](int row, int col) { return static_cast<double>((*this)(row, col)); };
    // The adjugate, already transposed, so r[row][col] goes straight to out(row, col). The first
    // two columns use the c minors, the last two the s minors.
    double r[4][4] = {
        {e(1, 1) * c[5] - e(1, 2) * c[4] + e(1, 3) * c[3],
         -e(0, 1) * c[5] + e(0, 2) * c[4] - e(0, 3) * c[3],
         e(3, 1) * s[5] - e(3, 2) * s[4] + e(3, 3) * s[3],
         -e(2, 1) * s[5] + e(2, 2) * s[4] - e(2, 3) * s[3]},
        {-e(1, 0) * c[5] + e(1, 2) * c[2] - e(1, 3) * c[1],
         e(0, 0) * c[5] - e(0, 2) * c[2] + e(0, 3) * c[1],
         -e(3, 0) * s[5] + e(3, 2) * s[2] - e(3, 3) * s[1],
         e(2, 0) * s[5] - e(2, 2) * s[2] + e(2, 3) * s[1]},
        {e(1, 0) * c[4] - e(1, 1) * c[2] + e(1, 3) * c[0],
         -e(0, 0) * c[4] + e(0, 1) * c[2] - e(0, 3) * c[0],
         e(3, 0) * s[4] - e(3, 1) * s[2] + e(3, 3) * s[0],
         -e(2, 0) * s[4] + e(2, 1) * s[2] - e(2, 3) * s[0]},
        {-e(1, 0) * c[3] + e(1, 1) * c[1] - e(1, 2) * c[0],
         e(0, 0) * c[3] - e(0, 1) * c[1] + e(0, 2) * c[0],
         -e(3, 0) * s[3] + e(3, 1) * s[1] - e(3, 2) * s[0],
         e(2, 0) * s[3] - e(2, 1) * s[1] + e(2, 2) * s[0]},
    };
    Matrix4x4 out;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            // Scaling in double and narrowing last means each element is rounded to float just
            // once.
            out(row, col) = static_cast<float>(r[row][col] * inv);
        }
    }
    return out;
}

}  // namespace engine
