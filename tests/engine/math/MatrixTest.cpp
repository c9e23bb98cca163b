// Matrix layout (column-major, (row, col) access), TRS order and the
// inverse/point helpers.
#include "engine/math/Matrix4x4.h"

#include <gtest/gtest.h>

#include "tests/engine/math/MathTestUtil.h"

namespace engine {
namespace {

using testing::Near;

::testing::AssertionResult NearIdentity(const Matrix4x4& a) {
    Matrix4x4 id = Matrix4x4::identity();
    for (int i = 0; i < 16; ++i) {
        // The index in the message is the storage slot, counted down the columns: element 12 is
        // row 0, column 3, the x translation.
        if (std::fabs(a.m[i] - id.m[i]) > 1e-5f) {
            return ::testing::AssertionFailure() << "element " << i << " is " << a.m[i];
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(Matrix4x4, TrsScalesThenRotatesThenMovesInColumnMajorStorage) {
    Matrix4x4 m = Matrix4x4::TRS({5, 6, 7}, Quaternion::AngleAxis(90, Vector3::up()), {2, 1, 3});
    // Column 3 starts at slot 3 * 4 = 12, so the translation fills slots 12 to 14. Passing the raw
    // array to code that expects row-major order would transpose it.
    EXPECT_EQ(m.m[12], 5.0f);
    EXPECT_EQ(m(1, 3), 6.0f);
    EXPECT_EQ(m(3, 3), 1.0f);
    // Forward (0, 0, 1) is scaled by 3, turned by 90 degrees about y to (3, 0, 0), then moved to
    // (8, 6, 7). Rotating before scaling would stretch it by the x factor 2 and give (7, 6, 7).
    EXPECT_TRUE(Near(m.MultiplyPoint3x4(Vector3::forward()), {8, 6, 7}));
    EXPECT_TRUE(Near(m.MultiplyPoint3x4(Vector3::right()), {5, 6, 5}));
    EXPECT_TRUE(Near(m.MultiplyPoint(Vector3::right()), {5, 6, 5}));
    // A vector is a direction, so it is scaled and rotated but not moved.
    EXPECT_TRUE(Near(m.MultiplyVector(Vector3::right()), {0, 0, -2}));
    EXPECT_THROW(m(4, 0), std::out_of_range);
}

TEST(Matrix4x4, InverseRoundTripsTrs) {
    Quaternion r = Quaternion::Euler(10, 20, 30);
    Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, r, {2, 0.5f, 3});
    Matrix4x4 inv = m.inverse();
    EXPECT_TRUE(NearIdentity(m * inv));
    EXPECT_TRUE(NearIdentity(inv * m));
    Vector3 p{-4, 0.25f, 9};
    // The looser tolerance leaves room for float rounding through two matrix products on larger
    // coordinates.
    EXPECT_TRUE(Near(inv.MultiplyPoint3x4(m.MultiplyPoint3x4(p)), p, 1e-4f));
    // The inverse of a TRS is the inverse steps in reverse order.
    Matrix4x4 steps = Matrix4x4::TRS({}, Quaternion::identity(), {0.5f, 2, 1.0f / 3}) *
                      Matrix4x4::TRS({}, Quaternion::Inverse(r), Vector3::one()) *
                      Matrix4x4::TRS({-1, -2, -3}, Quaternion::identity(), Vector3::one());
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(inv.m[i], steps.m[i], 1e-5f) << i;
    }
    // Rotation and translation do not change volume, so the determinant is the product of the
    // scales: 2 * 0.5 * 3 = 3.
    EXPECT_NEAR(m.determinant(), 3.0f, 1e-5f);
}

TEST(Matrix4x4, SingularInverseIsZero) {
    // A y scale of 0 flattens space, so the determinant is 0 and no inverse exists. Callers get
    // the zero matrix rather than infinities or an exception.
    Matrix4x4 flat = Matrix4x4::TRS({1, 1, 1}, Quaternion::identity(), {1, 0, 1});
    EXPECT_EQ(flat.inverse(), Matrix4x4::zero());
}

TEST(Matrix4x4, ProductAppliesTheRightOperandFirst) {
    // The two transforms rotate about different axes and both move, so swapping the operands would
    // change the result.
    Matrix4x4 a = Matrix4x4::TRS({1, 0, 0}, Quaternion::Euler(0, 90, 0), Vector3::one());
    Matrix4x4 b = Matrix4x4::TRS({0, 0, 2}, Quaternion::Euler(30, 0, 0), {2, 2, 2});
    Vector3 p{0.5f, -1, 3};
    EXPECT_TRUE(Near((a * b).MultiplyPoint(p), a.MultiplyPoint(b.MultiplyPoint(p)), 1e-4f));
    Vector4 v{1, 2, 3, 1};
    Vector4 viaMatrix = (a * b) * v;
    Vector4 stepwise = a * (b * v);
    EXPECT_NEAR(viaMatrix.z, stepwise.z, 1e-4f);
}

TEST(Matrix4x4, MultiplyPointDividesByW) {
    Matrix4x4 m = Matrix4x4::identity();
    // With this bottom row w equals z, as in a perspective projection. The point (2, 4, 2) is
    // divided by 2, while MultiplyPoint3x4 ignores the bottom row and leaves it alone.
    m(3, 2) = 1.0f;  // w = z
    m(3, 3) = 0.0f;
    EXPECT_TRUE(Near(m.MultiplyPoint({2, 4, 2}), {1, 2, 1}));
    EXPECT_TRUE(Near(m.MultiplyPoint3x4({2, 4, 2}), {2, 4, 2}));
    // w == 0 leaves the point undivided instead of producing infinities.
    EXPECT_TRUE(Near(m.MultiplyPoint({2, 4, 0}), {2, 4, 0}));
}

TEST(Matrix4x4, TransposeSwapsRowsAndColumns) {
    Matrix4x4 m;
    for (int i = 0; i < 16; ++i) {
        // Every slot holds its own index, so a misplaced element cannot go unnoticed: m(2, 1) is
        // slot 1 * 4 + 2 = 6, and t(1, 2) must be 6 too.
        m.m[i] = static_cast<float>(i);
    }
    Matrix4x4 t = m.transpose();
    EXPECT_EQ(t(1, 2), m(2, 1));
    EXPECT_EQ(t(0, 3), m(3, 0));
    EXPECT_EQ(t.GetRow(2), m.GetColumn(2));
    EXPECT_EQ(Matrix4x4::Transpose(t), m);
}

}  // namespace
}  // namespace engine
