// Scalar helpers: the smoothing step against values worked out by hand from
// its formula, and the angle/wrapping tables callers depend on.
#include "engine/math/Mathf.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(MathfSmoothDamp, FollowsTheCriticallyDampedStep) {
    // smoothTime 1, deltaTime 0.1: omega 2, x 0.2, e = 1 / 1.22108.
    struct Step {
        float value, velocity;
    };
    const Step expected[] = {
        {0.17263406f, 3.2757886f},
        {0.61055765f, 5.3653956f},
        {1.2120490f, 6.5909633f},
    };
    float value = 0.0f;
    float velocity = 0.0f;
    for (const Step& step : expected) {
        value = Mathf::SmoothDamp(value, 10.0f, velocity, 1.0f, 0.1f);
        EXPECT_NEAR(value, step.value, 1e-5f);
        EXPECT_NEAR(velocity, step.velocity, 1e-5f);
    }
    // Downwards, with a different smoothing time.
    float down = 0.0f;
    EXPECT_NEAR(Mathf::SmoothDamp(5.0f, -5.0f, down, 0.3f, 0.05f), 4.5554081f, 1e-5f);
    EXPECT_NEAR(down, -15.925680f, 1e-4f);
}

TEST(MathfSmoothDamp, LandsOnTheTargetWhenItWouldPassIt) {
    // c = -1, k = 9.6: the raw result 1 + 8.6e would be far past the target.
    float velocity = 100.0f;
    EXPECT_EQ(Mathf::SmoothDamp(0.0f, 1.0f, velocity, 0.5f, 0.1f), 1.0f);
    EXPECT_EQ(velocity, 0.0f);
    velocity = -100.0f;
    EXPECT_EQ(Mathf::SmoothDamp(0.0f, -1.0f, velocity, 0.5f, 0.1f), -1.0f);
    EXPECT_EQ(velocity, 0.0f);
    // Moving away from the target is not passing it.
    velocity = -100.0f;
    EXPECT_LT(Mathf::SmoothDamp(0.0f, 1.0f, velocity, 0.5f, 0.1f), 0.0f);
    EXPECT_NE(velocity, 0.0f);
}

TEST(MathfSmoothDamp, EdgeParameters) {
    // A smoothing time of 0 is raised to 0.0001 and all but arrives at once.
    float velocity = 0.0f;
    EXPECT_NEAR(Mathf::SmoothDamp(0.0f, 10.0f, velocity, 0.0f, 0.016f), 10.0f, 1e-3f);
    // No time passing changes nothing.
    velocity = 3.0f;
    EXPECT_EQ(Mathf::SmoothDamp(2.0f, 10.0f, velocity, 0.5f, 0.0f), 2.0f);
    EXPECT_EQ(velocity, 3.0f);
    // The speed limit bounds the remaining distance to maxSpeed * smoothTime.
    float limitedVelocity = 0.0f;
    float freeVelocity = 0.0f;
    float limited = Mathf::SmoothDamp(0.0f, 100.0f, limitedVelocity, 1.0f, 0.1f, 2.0f);
    float free = Mathf::SmoothDamp(0.0f, 2.0f, freeVelocity, 1.0f, 0.1f);
    EXPECT_FLOAT_EQ(limited, free);
    EXPECT_FLOAT_EQ(limitedVelocity, freeVelocity);
}

TEST(Mathf, SignOfZeroIsPositive) {
    EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(-0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(-2.5f), -1.0f);
    EXPECT_EQ(Mathf::Sign(1e-30f), 1.0f);
}

TEST(Mathf, AngleAndWrappingTables) {
    struct Case {
        float a, b, expected;
    };
    const Case deltaAngle[] = {
        {10, 350, -20}, {350, 10, 20},  {0, 180, 180}, {180, 0, 180},
        {0, 190, -170}, {0, -190, 170}, {720, 0, 0},   {-30, 30, 60},
    };
    for (const Case& c : deltaAngle) {
        EXPECT_NEAR(Mathf::DeltaAngle(c.a, c.b), c.expected, 1e-4f) << c.a << " -> " << c.b;
    }
    const Case repeat[] = {{5.5f, 2, 1.5f}, {-0.5f, 2, 1.5f}, {4, 2, 0},    {0, 2, 0},
                           {3, 0, 0},       {-360, 360, 0},   {725, 360, 5}};
    for (const Case& c : repeat) {
        EXPECT_NEAR(Mathf::Repeat(c.a, c.b), c.expected, 1e-5f) << c.a << " mod " << c.b;
    }
    const Case pingPong[] = {{0, 2, 0}, {1, 2, 1}, {2, 2, 2}, {3, 2, 1},
                             {4, 2, 0}, {5, 2, 1}, {-1, 2, 1}};
    for (const Case& c : pingPong) {
        EXPECT_NEAR(Mathf::PingPong(c.a, c.b), c.expected, 1e-5f) << c.a;
    }
}

TEST(Mathf, InterpolationClampsWhereNamed) {
    EXPECT_EQ(Mathf::Lerp(2, 4, 1.5f), 4.0f);
    EXPECT_EQ(Mathf::LerpUnclamped(2, 4, 1.5f), 5.0f);
    EXPECT_EQ(Mathf::InverseLerp(0, 10, 15), 1.0f);
    EXPECT_EQ(Mathf::InverseLerp(10, 0, 2.5f), 0.75f);
    EXPECT_EQ(Mathf::InverseLerp(5, 5, 7), 0.0f);
    EXPECT_EQ(Mathf::MoveTowards(0, 10, 3), 3.0f);
    EXPECT_EQ(Mathf::MoveTowards(0, -10, 3), -3.0f);
    EXPECT_EQ(Mathf::MoveTowards(9, 10, 3), 10.0f);
    EXPECT_EQ(Mathf::Clamp(7, 0, 5), 5);
    EXPECT_EQ(Mathf::Clamp01(-0.5f), 0.0f);
}

TEST(Mathf, ApproximatelyIsRelativeWithAFloorNearZero) {
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_TRUE(Mathf::Approximately(0.0f, 1e-7f));
    EXPECT_FALSE(Mathf::Approximately(0.0f, 1e-5f));
    EXPECT_TRUE(Mathf::Approximately(1e6f, 1e6f + 0.5f));
    EXPECT_FALSE(Mathf::Approximately(1e6f, 1e6f + 2.0f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.001f));
}

}  // namespace
}  // namespace engine
