// Rotation conventions pinned by table: which way AngleAxis turns, the Euler
// order Z-X-Y, Euler extraction, and the look/from-to/interpolation helpers.
#include "engine/math/Quaternion.h"

#include <gtest/gtest.h>

#include "tests/engine/math/MathTestUtil.h"

namespace engine {
namespace {

using testing::Near;
using testing::SameRotation;

// Checks Quaternion by what its rotations do to known vectors and by comparing results that
// different calls must agree on. Most expectations go through Near or SameRotation, which allow
// for rounding, while EXPECT_EQ marks results that must be exact, such as the identity returned
// for degenerate input. Turns built with AngleAxis serve as the yardstick for Euler, the look and
// from-to helpers and the interpolations, so its direction is pinned first. Negated supplies the
// second quaternion of a rotation: q and -q turn vectors alike, yet their dot products have
// opposite signs, which Angle, Slerp and Lerp must see through.
Quaternion Negated(Quaternion q) {
    return {-q.x, -q.y, -q.z, -q.w};
}

TEST(Quaternion, AngleAxisTurnsTheLeftHandedWay) {
    struct Case {
        float angle;
        Vector3 axis, input, expected;
    };
    // The last row has an axis of length 5, so the axis must be normalised before use. Half a turn
    // about Y flips x and z and keeps y: (1, 2, 3) becomes (-1, 2, -3).
    const Case cases[] = {
        // Clockwise seen from above: forward turns to the right.
        {90, Vector3::up(), Vector3::forward(), Vector3::right()},
        {-90, Vector3::up(), Vector3::forward(), Vector3::left()},
        // Positive pitch lowers the nose.
        {90, Vector3::right(), Vector3::forward(), Vector3::down()},
        // Positive roll tips up towards the left.
        {90, Vector3::forward(), Vector3::up(), Vector3::left()},
        {180, {0, 5, 0}, {1, 2, 3}, {-1, 2, -3}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Near(Quaternion::AngleAxis(c.angle, c.axis) * c.input, c.expected)) << c.angle;
    }
    // A zero axis gives no direction to turn about, so the angle is ignored and the result is
    // exactly the identity.
    EXPECT_EQ(Quaternion::AngleAxis(45, Vector3::zero()), Quaternion::identity());
}

TEST(Quaternion, ProductAppliesTheRightOperandFirst) {
    Quaternion a = Quaternion::AngleAxis(90, Vector3::up());
    Quaternion b = Quaternion::AngleAxis(90, Vector3::right());
    Vector3 v{0.3f, -1, 2};
    EXPECT_TRUE(Near((a * b) * v, a * (b * v)));
    // b acts first and pitches forward to down, which the yaw a then leaves alone. With the
    // operands swapped, a turns forward to right, and the pitch about right keeps it there, so the
    // two products tell the order apart.
    EXPECT_TRUE(Near((a * b) * Vector3::forward(), Vector3::down()));
    EXPECT_TRUE(Near((b * a) * Vector3::forward(), Vector3::right()));
    EXPECT_TRUE(SameRotation(Quaternion::Inverse(a) * a, Quaternion::identity()));
}

TEST(Quaternion, EulerAppliesZThenXThenY) {
    // The table mixes a pitch of exactly 90, negative angles and angles above 180, since composing
    // a rotation has no forbidden range.
    const Vector3 angles[] = {
        {10, 20, 30}, {90, 90, 0}, {-45, 170, -100}, {0, 0, 0}, {300, 15, 200}};
    for (Vector3 e : angles) {
        // The rightmost factor acts first, so this product rolls about Z, then pitches about X,
        // then yaws about Y.
        Quaternion expected = Quaternion::AngleAxis(e.y, Vector3::up()) *
                              Quaternion::AngleAxis(e.x, Vector3::right()) *
                              Quaternion::AngleAxis(e.z, Vector3::forward());
        EXPECT_TRUE(SameRotation(Quaternion::Euler(e), expected)) << e.x << " " << e.y;
        EXPECT_TRUE(SameRotation(Quaternion::Euler(e.x, e.y, e.z), expected));
    }
    // Pitching first keeps right where it is; yawing then swings it back.
    EXPECT_TRUE(Near(Quaternion::Euler(90, 90, 0) * Vector3::right(), Vector3::back()));
    // The pitch sends forward to down, and the yaw about the vertical axis cannot move it from
    // there.
    EXPECT_TRUE(Near(Quaternion::Euler(90, 90, 0) * Vector3::forward(), Vector3::down()));
}

TEST(Quaternion, EulerAnglesRoundTripAwayFromGimbalLock) {
    struct Case {
        Vector3 input, expected;
    };
    // Angles come back within [0, 360): -45 returns as 315, -100 as 260 and 720.5 as 0.5. The
    // pitches stay short of +-90, where the triple is still unique.
    const Case cases[] = {
        {{10, 20, 30}, {10, 20, 30}},           {{-45, 170, -100}, {315, 170, 260}},
        {{80, 350, 5}, {80, 350, 5}},           {{0, 0, 0}, {0, 0, 0}},
        {{-89, 720.5f, 359}, {271, 0.5f, 359}}, {{30, -90, 45}, {30, 270, 45}},
    };
    for (const Case& c : cases) {
        Vector3 e = Quaternion::Euler(c.input).eulerAngles();
        EXPECT_TRUE(Near(e, c.expected, 2e-3f)) << c.input.x << " " << c.input.y;
        EXPECT_GE(e.x, 0.0f);
        EXPECT_LT(e.x, 360.0f);
        EXPECT_LT(e.y, 360.0f);
        EXPECT_LT(e.z, 360.0f);
    }
    // Beyond +-90 of pitch the same rotation comes back as another triple.
    Quaternion q = Quaternion::Euler(120, 10, 20);
    // Pitch 120 with yaw 10 and roll 20 is the same rotation as (60, 190, 200), so only the
    // rotations can be compared, not the angles.
    EXPECT_TRUE(SameRotation(Quaternion::Euler(q.eulerAngles()), q));
}

TEST(Quaternion, EulerAnglesAtGimbalLockPutTheTurnIntoY) {
    for (float x : {90.0f, -90.0f}) {
        // At a pitch of +-90 yaw and roll turn about the same vertical line, so only their
        // combination survives. With z forced to 0, yaw 30 and roll 20 merge into a y of 10 when
        // looking down (30 - 20) and 50 when looking up (30 + 20).
        Quaternion q = Quaternion::Euler(x, 30, 20);
        Vector3 e = q.eulerAngles();
        EXPECT_NEAR(e.x, x > 0 ? 90.0f : 270.0f, 1e-2f);
        EXPECT_EQ(e.z, 0.0f);
        // The tolerances are wide here because the sine of the pitch is flat near 90 degrees: a
        // tiny rounding error in the quaternion shifts the recovered angle noticeably.
        EXPECT_TRUE(SameRotation(Quaternion::Euler(e), q, 0.05f));
    }
}

TEST(Quaternion, LookRotation) {
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::forward()), Quaternion::identity()));
    // A zero direction cannot be looked along and gives exactly the identity.
    EXPECT_EQ(Quaternion::LookRotation(Vector3::zero()), Quaternion::identity());
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation({1, 0, 1}), Quaternion::Euler(0, 45, 0)));
    // Looking straight down is a pitch of +90, matching the rule that positive pitch lowers the
    // nose.
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation({0, -1, 0}), Quaternion::Euler(90, 0, 0)));
    // The second argument sets the roll. Right is already perpendicular to forward, so the rotated
    // up must land on it exactly rather than on a projection of it.
    Quaternion rolled = Quaternion::LookRotation(Vector3::forward(), Vector3::right());
    EXPECT_TRUE(Near(rolled * Vector3::up(), Vector3::right()));
    // Forward parallel to up still points forward where asked.
    EXPECT_TRUE(Near(Quaternion::LookRotation(Vector3::up()) * Vector3::forward(), Vector3::up()));
    // Looking backwards must be a yaw of 180 degrees, not a pitch over the top, so up is checked
    // as well. The length of 2 must not matter.
    Quaternion back = Quaternion::LookRotation({0, 0, -2});
    EXPECT_TRUE(Near(back * Vector3::forward(), Vector3::back()));
    EXPECT_TRUE(Near(back * Vector3::up(), Vector3::up()));
}

TEST(Quaternion, FromToRotation) {
    EXPECT_TRUE(SameRotation(Quaternion::FromToRotation({0, 0, 3}, {2, 0, 0}),
                             Quaternion::AngleAxis(90, Vector3::up())));
    EXPECT_EQ(Quaternion::FromToRotation(Vector3::zero(), Vector3::up()), Quaternion::identity());
    EXPECT_TRUE(SameRotation(Quaternion::FromToRotation(Vector3::up(), Vector3::up()),
                             Quaternion::identity()));
    // Opposite vectors have a zero cross product and so give no axis; a perpendicular one has to
    // be picked. The directions vary because one fixed axis would be parallel to some input. Only
    // the landing point is checked, as several axes are equally right.
    for (Vector3 from : {Vector3::forward(), Vector3::right(), Vector3{1, 2, 3}}) {
        Quaternion q = Quaternion::FromToRotation(from, -from);
        EXPECT_TRUE(Near(q * from.normalized(), -from.normalized())) << from.x;
    }
    Vector3 from{1, 2, -1}, to{-3, 0.5f, 2};
    // A rotation keeps lengths, and from and to differ in length, so only their directions can be
    // compared.
    EXPECT_TRUE(Near(Quaternion::FromToRotation(from, to) * from.normalized(), to.normalized()));
}

TEST(Quaternion, AngleBetweenRotations) {
    Quaternion q = Quaternion::AngleAxis(350, Vector3::up());
    // 350 degrees one way is 10 the other, and the smaller angle is the one reported.
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), q), 10.0f, 1e-3f);
    EXPECT_NEAR(Quaternion::Angle(q, Negated(q)), 0.0f, 1e-3f);
    // The cosine of half of 0.01 degrees rounds to 1 in a float, so an angle taken from the plain
    // dot product would come out as 0 and miss this tolerance.
    EXPECT_NEAR(
        Quaternion::Angle(Quaternion::identity(), Quaternion::AngleAxis(0.01f, Vector3::right())),
        0.01f, 1e-4f);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Euler(0, 30, 0), Quaternion::Euler(0, -60, 0)), 90.0f,
                1e-3f);
}

TEST(Quaternion, SlerpAndLerpTakeTheShortWay) {
    Quaternion a = Quaternion::identity();
    Quaternion b = Quaternion::AngleAxis(90, Vector3::up());
    Quaternion half = Quaternion::AngleAxis(45, Vector3::up());
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0.5f), half));
    // The negated end has a negative dot product with a. Without a sign flip the path would run
    // the 270 degree way, and its middle would be a turn of -135 instead of 45.
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, Negated(b), 0.5f), half));
    EXPECT_TRUE(
        SameRotation(Quaternion::Slerp(a, b, 0.25f), Quaternion::AngleAxis(22.5f, Vector3::up())));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 3.0f), b));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, -1.0f), a));
    // Without the clamp, t = 2 continues at the same rate past b: twice 90 degrees is 180.
    EXPECT_TRUE(SameRotation(Quaternion::SlerpUnclamped(a, b, 2.0f),
                             Quaternion::AngleAxis(180, Vector3::up())));
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, Negated(b), 0.5f), half));
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, b, 7.0f), b));
    Quaternion lerped = Quaternion::Lerp(a, b, 0.3f);
    // A straight blend of two unit quaternions cuts the corner. Here its squared length would be
    // about 0.88, so Lerp has to normalise its result.
    EXPECT_NEAR(Quaternion::Dot(lerped, lerped), 1.0f, 1e-5f);
    // Nearly equal rotations must not divide by a vanishing sine.
    Quaternion c = Quaternion::AngleAxis(0.001f, Vector3::up());
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, c, 0.5f), a, 1e-3f));
}

TEST(Quaternion, RotateTowardsStepsAndReachesExactly) {
    Quaternion from = Quaternion::identity();
    Quaternion to = Quaternion::AngleAxis(90, Vector3::up());
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(from, to, 30),
                             Quaternion::AngleAxis(30, Vector3::up())));
    // A step larger than the 90 degrees left returns the target itself, bit for bit, so callers
    // can test for arrival with ==. The next check covers a remaining angle of zero.
    EXPECT_EQ(Quaternion::RotateTowards(from, to, 100), to);
    EXPECT_EQ(Quaternion::RotateTowards(to, to, 5), to);
    // A negative step moves away from the target, here to -10 degrees.
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(from, to, -10),
                             Quaternion::AngleAxis(-10, Vector3::up())));
}

TEST(Quaternion, ToAngleAxisAndNormalize) {
    float angle = -1;
    Vector3 axis;
    // The axis comes back with unit length although it was given with length 2.
    Quaternion::AngleAxis(120, {0, 0, -2}).ToAngleAxis(angle, axis);
    EXPECT_NEAR(angle, 120.0f, 1e-3f);
    EXPECT_TRUE(Near(axis, Vector3::back()));
    Quaternion::identity().ToAngleAxis(angle, axis);
    EXPECT_EQ(angle, 0.0f);
    // The identity has no axis of its own; right is reported, replacing the axis left in the
    // variable by the call before.
    EXPECT_EQ(axis, Vector3::right());

    EXPECT_EQ(Quaternion(0, 0, 0, 0).normalized(), Quaternion::identity());
    // Dividing by the length gives y = w = 0.7071, the sine and cosine of 45 degrees, hence a turn
    // of 90 about up.
    Quaternion q{0, 2, 0, 2};
    q.Normalize();
    EXPECT_TRUE(SameRotation(q, Quaternion::AngleAxis(90, Vector3::up())));
}

}  // namespace
}  // namespace engine
