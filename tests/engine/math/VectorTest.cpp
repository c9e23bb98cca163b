// Vector conventions and the helpers whose edge cases callers rely on:
// handedness of Cross and SignedAngle, the normalisation threshold, clamped
// versus unclamped interpolation, and the vector smoothing step.
#include "engine/math/Vector.h"

#include <gtest/gtest.h>

#include "tests/engine/math/MathTestUtil.h"

namespace engine {
namespace {

using testing::Near;

// Pins the sign conventions and edge cases of the vector types, mostly on Vector3 with a few
// matching checks on Vector2 and Vector4. Exact comparison is used where a result must be a given
// value, such as a reached target or a zero fallback, and Near where rounding is expected. The
// SmoothDamp tests carry a velocity from call to call, because each step reads it and writes it
// back.
TEST(Vector3, CrossAndSignedAngleFollowTheLeftHandedAxes) {
    EXPECT_EQ(Vector3::Cross(Vector3::right(), Vector3::up()), Vector3::forward());
    EXPECT_EQ(Vector3::Cross(Vector3::up(), Vector3::forward()), Vector3::right());
    EXPECT_EQ(Vector3::Cross(Vector3::forward(), Vector3::right()), Vector3::up());
    EXPECT_FLOAT_EQ(Vector3::SignedAngle(Vector3::forward(), Vector3::right(), Vector3::up()),
                    90.0f);
    EXPECT_FLOAT_EQ(Vector3::SignedAngle(Vector3::forward(), Vector3::left(), Vector3::up()),
                    -90.0f);
    // Parallel vectors have a zero cross product: the sign counts as positive.
    EXPECT_FLOAT_EQ(Vector3::SignedAngle(Vector3::forward(), Vector3::back(), Vector3::up()),
                    180.0f);
}

TEST(Vector3, AngleIsUnsignedAndZeroForZeroVectors) {
    struct Case {
        Vector3 from, to;
        float degrees;
    };
    // Both quarter turns give +90, as Angle knows no side. For parallel vectors a cosine rounded
    // past 1 would make the arc cosine NaN, and a zero vector has no direction, so its angle is
    // defined as 0.
    const Case cases[] = {
        {{1, 0, 0}, {0, 0, 1}, 90.0f},   {{1, 0, 0}, {0, 0, -1}, 90.0f},
        {{1, 0, 0}, {-3, 0, 0}, 180.0f}, {{1, 1, 0}, {2, 2, 0}, 0.0f},
        {{0, 0, 0}, {1, 0, 0}, 0.0f},    {{1, 0, 0}, {1, 1, 0}, 45.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Vector3::Angle(c.from, c.to), c.degrees, 1e-3f);
    }
    EXPECT_NEAR(Vector2::Angle({1, 0}, {0, -1}), 90.0f, 1e-4f);
}

TEST(Vector3, NormalizedIsZeroAtOrBelowTheThreshold) {
    // A length of 1e-5 still counts as zero, while 2e-5 is enough to give a full unit vector.
    EXPECT_EQ(Vector3(1e-5f, 0, 0).normalized(), Vector3::zero());
    EXPECT_EQ(Vector3(0, 2e-5f, 0).normalized(), Vector3::up());
    EXPECT_TRUE(Near(Vector3(3, 0, 4).normalized(), {0.6f, 0, 0.8f}));
    Vector3 v{0, 0, -7};
    v.Normalize();
    EXPECT_EQ(v, Vector3::back());
    EXPECT_EQ(Vector2(0, 0).normalized(), Vector2::zero());
}

TEST(Vector3, InterpolationAndMovement) {
    Vector3 a{0, 0, 0}, b{10, -10, 2};
    EXPECT_EQ(Vector3::Lerp(a, b, 1.5f), b);
    EXPECT_EQ(Vector3::Lerp(a, b, -1.0f), a);
    EXPECT_EQ(Vector3::LerpUnclamped(a, b, 1.5f), Vector3(15, -15, 3));
    // The target is 5 away, so a step of 2.5 ends halfway. A step of exactly 5 returns the target
    // itself.
    EXPECT_TRUE(Near(Vector3::MoveTowards(a, {3, 0, 4}, 2.5f), {1.5f, 0, 2}));
    EXPECT_EQ(Vector3::MoveTowards(a, {3, 0, 4}, 5.0f), Vector3(3, 0, 4));
    // Length 10 is cut to 5 by halving each component; the shorter vector on the next line comes
    // back unchanged.
    EXPECT_TRUE(Near(Vector3::ClampMagnitude({0, 6, 8}, 5.0f), {0, 3, 4}));
    EXPECT_EQ(Vector3::ClampMagnitude({0, 3, 0}, 5.0f), Vector3(0, 3, 0));
}

TEST(Vector3, ProjectionsAndReflection) {
    // The normal need not have unit length: the dot product 15 divided by its squared length 25,
    // times 5, gives 3. A zero normal would divide by zero and yields the zero vector instead.
    EXPECT_TRUE(Near(Vector3::Project({2, 3, 4}, {0, 5, 0}), {0, 3, 0}));
    EXPECT_EQ(Vector3::Project({2, 3, 4}, Vector3::zero()), Vector3::zero());
    EXPECT_TRUE(Near(Vector3::ProjectOnPlane({2, 3, 4}, {0, 5, 0}), {2, 0, 4}));
    // The part along the normal is reversed: (1, -1, 0) - 2 * (-1) * up = (1, 1, 0).
    EXPECT_EQ(Vector3::Reflect({1, -1, 0}, Vector3::up()), Vector3(1, 1, 0));
    EXPECT_EQ(Vector2::Reflect({1, -1}, Vector2::up()), Vector2(1, 1));
}

TEST(Vector3, IndexingCoversTheComponentsAndRejectsOthers) {
    Vector3 v{1, 2, 3};
    // Writing through the index changes the component itself, so the sum is 1 + 2 + 5 = 8.
    v[2] = 5;
    EXPECT_EQ(v[0] + v[1] + v[2], 8.0f);
    EXPECT_THROW(v[3], std::out_of_range);
    // A negative index must be rejected too, not only one past the end.
    EXPECT_THROW(Vector2()[-1], std::out_of_range);
    EXPECT_EQ(Vector4(1, 2, 3, 4)[3], 4.0f);
}

TEST(Vector3, SmoothDampMatchesTheScalarStepOnOneAxis) {
    Vector3 velocity{};
    float scalarVelocity = 0.0f;
    Vector3 value{};
    float scalar = 0.0f;
    for (int i = 0; i < 20; ++i) {
        // The target differs from the start only in z, so the vector step must follow the scalar
        // one there and leave x at exactly 0. Each version keeps its own velocity between steps.
        value = Vector3::SmoothDamp(value, {0, 0, 10}, velocity, 0.3f, 0.02f);
        scalar = Mathf::SmoothDamp(scalar, 10.0f, scalarVelocity, 0.3f, 0.02f);
        EXPECT_NEAR(value.z, scalar, 1e-4f);
        EXPECT_NEAR(velocity.z, scalarVelocity, 1e-3f);
        EXPECT_EQ(value.x, 0.0f);
    }
}

TEST(Vector3, SmoothDampLandsOnTheTargetInsteadOfPassingIt) {
    // A large velocity towards the target would carry the value beyond it.
    Vector3 velocity{0, 0, 100};
    Vector3 value = Vector3::SmoothDamp({0, 0, 0}, {0, 0, 1}, velocity, 0.5f, 0.1f);
    EXPECT_EQ(value, Vector3(0, 0, 1));
    // The velocity is cleared along with the clamp; otherwise the next step would leave the target
    // again.
    EXPECT_EQ(velocity, Vector3::zero());

    // The speed limit bounds how far the value may still be from the target.
    Vector3 limitedVelocity{};
    // A top speed of 2 over a smoothing time of 1 limits the remaining distance to 2, so a target
    // 100 away moves the value just as an unlimited step towards 2 does.
    Vector3 limited =
        Vector3::SmoothDamp({0, 0, 0}, {100, 0, 0}, limitedVelocity, 1.0f, 0.1f, 2.0f);
    Vector3 freeVelocity{};
    Vector3 free = Vector3::SmoothDamp({0, 0, 0}, {2, 0, 0}, freeVelocity, 1.0f, 0.1f);
    EXPECT_TRUE(Near(limited, free));

    Vector2 velocity2{-50, 0};
    // Vector2 follows the same landing rule, here when moving in the negative direction.
    EXPECT_EQ(Vector2::SmoothDamp({1, 0}, {0, 0}, velocity2, 0.5f, 0.1f), Vector2(0, 0));
    EXPECT_EQ(velocity2, Vector2::zero());
}

}  // namespace
}  // namespace engine
