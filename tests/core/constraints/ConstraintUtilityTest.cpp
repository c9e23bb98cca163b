// The damping laws of ConstraintUtility: which share of the gap survives a
// frame, the shortest way round for angles, and the rotation smoothing.
#include <gtest/gtest.h>

#include <cmath>

#include "core/constraints/ConstraintUtility.h"
#include "engine/math/Quaternion.h"

namespace core {
namespace {

using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

TEST(ConstraintUtility, ScalarDampsKeepTheShareOfTheGapThatTheLawSays) {
    const float kept = 1.0f - std::exp(-2.0f * 0.5f);  // lambda 2, dt 0.5
    struct Case {
        const char* what;
        float result, expected;
    };
    const Case cases[] = {
        {"Damp", ConstraintUtility::Damp(10, 0, 2, 0.5f), 10 * kept},
        {"Damp lambda 0 lands on the target", ConstraintUtility::Damp(10, 4, 0, 0.5f), 4},
        {"Damp with a longer frame keeps more", ConstraintUtility::Damp(10, 0, 2, 1.0f),
         10 * (1 - std::exp(-2.0f))},
        {"DampAngle across 350 to 10", ConstraintUtility::DampAngle(350, 10, 2, 0.5f),
         10 - 20 * kept},
        {"DampAngle lambda 0", ConstraintUtility::DampAngle(350, 10, 0, 0.5f), 10},
        {"SimpleDampAngle across 350 to 10", ConstraintUtility::SimpleDampAngle(350, 10, 1, 0.25f),
         355},
        {"SimpleDampAngle clamps its step", ConstraintUtility::SimpleDampAngle(350, 10, 10, 0.5f),
         370},
        {"SimpleDampAngle lambda 0 stays", ConstraintUtility::SimpleDampAngle(350, 10, 0, 0.5f),
         350},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.result, c.expected, 1e-4f) << c.what;
    }
}

TEST(ConstraintUtility, VectorAndRotationDampsInterpolateFromTheTargetByTheKeptShare) {
    const float kept = 1.0f - std::exp(-1.0f);
    Vector3 v = ConstraintUtility::Damp(Vector3{10, 0, -10}, Vector3{0, 2, 0}, 1, 1);
    EXPECT_NEAR(v.x, 10 * kept, 1e-5f);
    EXPECT_NEAR(v.y, 2 - 2 * kept, 1e-5f);
    EXPECT_NEAR(v.z, -10 * kept, 1e-5f);
    EXPECT_EQ(ConstraintUtility::Damp(Vector3{10, 0, -10}, Vector3{0, 2, 0}, 0, 1),
              (Vector3{0, 2, 0}));
    // A negative lambda gives a negative share, which would throw the value
    // past the target; vectors clamp the share and land on the target.
    EXPECT_EQ(ConstraintUtility::Damp(Vector2{4, 4}, Vector2{0, 0}, -5, 1), (Vector2{0, 0}));
    EXPECT_LT(ConstraintUtility::Damp(4.0f, 0.0f, -5, 1), 0.0f) << "floats do not clamp";
    EXPECT_NEAR(ConstraintUtility::Damp(Vector2{4, 0}, Vector2{0, 0}, 1, 1).x, 4 * kept, 1e-5f);

    Quaternion from = Quaternion::AngleAxis(90, Vector3::up());
    Quaternion to = Quaternion::identity();
    EXPECT_NEAR(Quaternion::Angle(ConstraintUtility::SDamp(from, to, 1, 1), to), 90 * kept, 1e-2f);
    EXPECT_NEAR(Quaternion::Angle(ConstraintUtility::SDamp(from, to, 0, 1), to), 0, 1e-2f);
    Quaternion n = ConstraintUtility::Damp(from, to, 1, 1);
    EXPECT_NEAR(Quaternion::Dot(n, n), 1, 1e-5f);
    EXPECT_EQ(n, Quaternion::Lerp(to, from, kept));
}

TEST(ConstraintUtility, RotationSmoothDampIsUnitTakesTheShortWayAndIgnoresTinyFrames) {
    Quaternion rot = Quaternion::identity();
    Quaternion target = Quaternion::AngleAxis(60, Vector3::up());
    Quaternion deriv{0, 0, 0, 0};
    EXPECT_EQ(ConstraintUtility::SmoothDamp(rot, target, deriv, 0.2f, 0.0f), rot);
    EXPECT_EQ(deriv, (Quaternion{0, 0, 0, 0}));

    // The same target on the other hemisphere: the turn still goes the short
    // way, towards +60 degrees about up.
    Quaternion negated{-target.x, -target.y, -target.z, -target.w};
    Quaternion step = ConstraintUtility::SmoothDamp(rot, negated, deriv, 0.2f, 1.0f / 60);
    EXPECT_NEAR(Quaternion::Dot(step, step), 1, 1e-5f);
    EXPECT_GT(Quaternion::Angle(rot, step), 0.1f);
    EXPECT_LT(Quaternion::Angle(step, target), 60);
    EXPECT_NEAR(Quaternion::Dot(deriv, step), 0, 1e-5f) << "the rate is a tangent";

    for (int i = 0; i < 300; ++i) {
        step = ConstraintUtility::SmoothDamp(step, negated, deriv, 0.2f, 1.0f / 60);
        ASSERT_NEAR(Quaternion::Dot(step, step), 1, 1e-4f);
    }
    EXPECT_LT(Quaternion::Angle(step, target), 0.1f);

    // A smoothing time of 0 is kept at the minimum, as for floats: it lands
    // without dividing by zero.
    Quaternion snap = ConstraintUtility::SmoothDamp(rot, target, deriv, 0.0f, 0.1f);
    EXPECT_LT(Quaternion::Angle(snap, target), 0.1f);
}

}  // namespace
}  // namespace core
