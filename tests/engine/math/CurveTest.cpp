// Keyframe curves inside and outside their keys, steps, and key insertion.
#include "engine/math/Curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace engine {
namespace {

TEST(AnimationCurve, EmptyAndSingleKeyCurves) {
    AnimationCurve empty;
    EXPECT_EQ(empty.Evaluate(0.5f), 0.0f);
    AnimationCurve one({Keyframe{2, 7, 5, 5}});
    for (float t : {-10.0f, 2.0f, 3.0f}) {
        EXPECT_EQ(one.Evaluate(t), 7.0f) << t;
    }
}

TEST(AnimationCurve, LinearCurveInsideAndClampedOutside) {
    AnimationCurve line = AnimationCurve::Linear(0, 0, 2, 10);
    struct Case {
        float t, value;
    };
    const Case cases[] = {{-1, 0}, {0, 0}, {0.5f, 2.5f}, {1, 5}, {2, 10}, {3, 10}};
    for (const Case& c : cases) {
        EXPECT_NEAR(line.Evaluate(c.t), c.value, 1e-5f) << c.t;
    }
    EXPECT_EQ(line.Evaluate(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    AnimationCurve flat = AnimationCurve::Constant(0, 1, 4);
    EXPECT_EQ(flat.Evaluate(0.3f), 4.0f);
}

TEST(AnimationCurve, HermiteSegmentsUseOutAndInTangents) {
    // Zero tangents: smoothstep from 0 to 1.
    AnimationCurve ease({Keyframe{0, 0}, Keyframe{1, 1}});
    EXPECT_NEAR(ease.Evaluate(0.25f), 0.15625f, 1e-6f);
    EXPECT_NEAR(ease.Evaluate(0.5f), 0.5f, 1e-6f);
    // A bump: rising out of the first key, falling into the second.
    AnimationCurve bump({Keyframe{0, 0, 0, 2}, Keyframe{1, 0, -2, 0}});
    EXPECT_NEAR(bump.Evaluate(0.5f), 0.5f, 1e-6f);
    // The tangents are per unit of time: a segment twice as long bulges twice
    // as high for the same slopes.
    AnimationCurve wide({Keyframe{0, 0, 0, 2}, Keyframe{2, 0, -2, 0}});
    EXPECT_NEAR(wide.Evaluate(1.0f), 1.0f, 1e-6f);
}

TEST(AnimationCurve, InfiniteTangentMakesAStep) {
    float inf = std::numeric_limits<float>::infinity();
    AnimationCurve step({Keyframe{0, 1, 0, inf}, Keyframe{1, 5}, Keyframe{2, 9}});
    EXPECT_EQ(step.Evaluate(0.99f), 1.0f);
    EXPECT_EQ(step.Evaluate(1.0f), 5.0f);
    EXPECT_GT(step.Evaluate(1.5f), 5.0f);
}

TEST(AnimationCurve, KeysAreKeptInTimeOrder) {
    AnimationCurve curve(
        {Keyframe{2, 20}, Keyframe{0, 0}, Keyframe{2, 99}, Keyframe{std::nanf(""), 5}});
    ASSERT_EQ(curve.length(), 2u);
    EXPECT_EQ(curve.keys()[1].value, 20.0f);
    EXPECT_EQ(curve.AddKey(1, 10), 1);
    EXPECT_EQ(curve.AddKey(3, 30), 3);
    EXPECT_EQ(curve.AddKey(1, 11), -1);
    EXPECT_EQ(curve.AddKey(std::numeric_limits<float>::infinity(), 1), -1);
    ASSERT_EQ(curve.length(), 4u);
    EXPECT_EQ(curve.keys()[1], Keyframe(1, 10));
    EXPECT_EQ(curve.Evaluate(1), 10.0f);
}

}  // namespace
}  // namespace engine
