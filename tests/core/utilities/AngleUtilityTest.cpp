// Angle wrapping, heading distances, drag and the layer-mask test.
#include <gtest/gtest.h>

#include "core/utilities/AngleUtility.h"
#include "core/utilities/ComponentBuilderUtility.h"
#include "core/utilities/PhysicsUtility.h"
#include "engine/scene/TestWorld.h"
#include "engine/scene/Transform.h"

namespace core {
namespace {

// Checks the pure angle, drag and movement helpers against worked values, then component lookup
// and layer masks. The angle and drag tests need no scene. The movement test steps a TestWorld
// because the helper reads the frame time, and the component test needs a world to create its
// object in.
TEST(Angle2DUtility, WrapsAndMeasuresHeadings) {
    struct Case {
        float from, to, shortest, signedDistance;
    };
    // Both distances wrap the headings into -180..180 first. For -190 to 190 that gives 170 and
    // -170: the plain difference is -340, while the shortest turn crosses the 180 seam and is +20.
    const Case cases[] = {
        {350, 10, 20, 20},    {10, 350, -20, -20},   {0, 180, 180, 180},
        {180, 0, -180, -180}, {-190, 190, 20, -340}, {720, 90, 90, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.to);
        EXPECT_FLOAT_EQ(Angle2DUtility::ShortestDistanceBetweenAngleSigned(c.from, c.to),
                        c.shortest);
        EXPECT_FLOAT_EQ(Angle2DUtility::DistanceBetweenAngleSigned(c.from, c.to), c.signedDistance);
    }
    struct Wrap {
        float in, between180, between0And360, between0AndMinus360;
    };
    const Wrap wraps[] = {
        {-190, 170, 170, 530},
        {190, -170, 190, -170},
        {0, 0, 0, 0},
        {-30, -30, 330, 330},
    };
    for (const Wrap& w : wraps) {
        SCOPED_TRACE(w.in);
        EXPECT_FLOAT_EQ(Angle2DUtility::ExpressAngleBetween180AndMinus180(w.in), w.between180);
        EXPECT_FLOAT_EQ(Angle2DUtility::ExpressAngleBetween0And360(w.in), w.between0And360);
        EXPECT_FLOAT_EQ(Angle2DUtility::ExpressAngleBetween0AndMinus360(w.in),
                        w.between0AndMinus360);
    }
    // Vector overloads go through Angle(): (0, 1) is 90, (-1, 0) is 180.
    EXPECT_FLOAT_EQ(Angle2DUtility::ShortestDistanceBetweenAngleSigned(engine::Vector2{0, 1},
                                                                       engine::Vector2{-1, 0}),
                    90);
}

TEST(Angle3DUtility, SignedAngleAroundUpIsClockwiseSeenFromAbove) {
    using engine::Vector3;
    EXPECT_NEAR(
        Angle3DUtility::SignedAngleAroundAxis(Vector3::forward(), Vector3::right(), Vector3::up()),
        90, 1e-4);
    EXPECT_NEAR(
        Angle3DUtility::SignedAngleAroundAxis(Vector3::forward(), Vector3::left(), Vector3::up()),
        -90, 1e-4);
    // Lengths and the height along the axis drop out: (1, 5, 1) flattens to (1, 0, 1), which lies
    // 45 degrees from +z.
    EXPECT_NEAR(
        Angle3DUtility::SignedAngleAroundAxis(Vector3{0, 0, 2}, Vector3{1, 5, 1}, Vector3::up()),
        45, 1e-3);
}

TEST(PhysicsUtility, DragScalesAndSnapsToZero) {
    using engine::Vector3;
    // The factor is 1 - drag * dt. Here 60 * 0.02 = 1.2 would reverse the vector, so the result
    // stops at zero; a drag of 50 gives a factor of exactly 0.
    EXPECT_EQ(PhysicsUtility::ApplyDrag(Vector3{10, 0, 0}, 60, 0.02f, 0.01f), Vector3::zero());
    EXPECT_EQ(PhysicsUtility::ApplyDrag(Vector3{10, 0, 0}, 50, 0.02f, 0.01f), Vector3::zero());
    EXPECT_FLOAT_EQ(PhysicsUtility::ApplyDrag(10.0f, 2, 0.02f, 0.01f), 9.6f);
    // Without drag the value stays at 0.0101, equal to the threshold, so the snap to zero includes
    // the threshold itself.
    EXPECT_EQ(PhysicsUtility::ApplyDrag(0.0101f, 0, 0.02f, 0.0101f), 0.0f);
    EXPECT_FLOAT_EQ(PhysicsUtility::ApplyDrag(engine::Vector2{0, -5}, 1, 0.5f, 0.01f).y, -2.5f);
}

TEST(PhysicsUtility, GotoTargetAcceleratesAndStopsOnTheTarget) {
    engine::TestWorld world;
    world.Step();  // deltaTime = 1/60
    float speed = 0;
    bool reached = false;
    // One frame adds 60 / 60 = 1 to the speed, and the new speed already moves this frame: 1/60
    // towards -1.
    float at =
        PhysicsUtility::GotoTarget_Gravity_AlwaysToward(0.0f, -1.0f, speed, reached, 60.0f, 0.0f);
    EXPECT_FALSE(reached);
    EXPECT_FLOAT_EQ(speed, 1.0f);
    EXPECT_FLOAT_EQ(at, -1.0f / 60.0f);
    // The speed carries over from the call above and grows to 2, a move of 2/60. With the 0.48
    // tolerance that covers 0.513 of the 0.5 to go, so the position lands exactly on the target
    // and the speed resets.
    engine::Vector3 p = PhysicsUtility::GotoTarget_Gravity_AlwaysToward(
        engine::Vector3{0, 0, 0}, engine::Vector3{0, 0, 0.5f}, speed, reached, 60.0f, 0.48f);
    EXPECT_TRUE(reached);
    EXPECT_EQ(speed, 0.0f);
    EXPECT_EQ(p, (engine::Vector3{0, 0, 0.5f}));
    // The target is 1.5 away: a move of 1.0 plus the tolerance 0.5 just reaches it, while 0.9 plus
    // 0.5 falls short.
    EXPECT_TRUE(PhysicsUtility::IsMovementCrossingTarget(0.0f, 1.0f, -1.5f, 0.5f));
    EXPECT_FALSE(PhysicsUtility::IsMovementCrossingTarget(0.0f, 0.9f, -1.5f, 0.5f));
}

class Marker : public engine::Behaviour {};

TEST(ComponentBuilderUtility, GetsOrAddsAndTestsLayerMasks) {
    engine::TestWorld world;
    engine::SceneObject* o = engine::SceneObject::Create("O");
    Marker* added = ComponentBuilderUtility::GetOrAddComponent<Marker>(o);
    EXPECT_NE(added, nullptr);
    // Going through the transform finds the component added above instead of adding a second one.
    EXPECT_EQ(ComponentBuilderUtility::GetOrAddComponent<Marker>(&o->transform()), added);
    EXPECT_EQ(ComponentBuilderUtility::GetOrAddComponent<Marker>(
                  static_cast<engine::SceneObject*>(nullptr)),
              nullptr);
    // The mask 0b1010 holds layers 1 and 3.
    EXPECT_TRUE(VorelExtensions::Contains({0b1010}, 3));
    EXPECT_FALSE(VorelExtensions::Contains({0b1010}, 2));
    EXPECT_TRUE(VorelExtensions::Contains({1 << 1}, 33));  // layers wrap at 32
}

}  // namespace
}  // namespace core
