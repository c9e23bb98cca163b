// The virtual stick read from a scripted finger: the value for each option
// set, the release, the comeback pull and a bad amplitude.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "input_ui/stick/TouchButtonController_Stick.h"
#include "tests/input_ui/TouchTestSupport.h"

namespace input_ui::test {
namespace {

using engine::Vector2;

// The finger's first position, and so the stick's centre until an option moves it.
constexpr Vector2 kDownAt{200, 400};
// Pixels per centimetre at the 254 DPI the touch tests run with: 254 / 2.54 = 100. A different
// test DPI would shift every expected stick value.
constexpr float kPixelsPerCm = 100.0f;

class StickTest : public TouchSceneTest {
protected:
    // Controller A, on the whole screen, drives the stick; the stick is
    // created after the scheduler so that it reads this frame's touch.
    void BuildStick(const std::function<void(TouchButtonController_Stick&)>& configure) {
        // Clearing the zones lets controller A accept a finger anywhere. configure runs last, so a
        // case can override any default set before it.
        Build([&] {
            a->touchZones.clear();
            stick =
                engine::SceneObject::Create("Stick")->AddComponent<TouchButtonController_Stick>();
            stick->touchButtonController = a;
            configure(*stick);
        });
    }

    // The finger goes down at kDownAt, then moves to each offset (cm), one
    // frame each.
    void Play(const std::vector<Vector2>& offsetsCm) {
        FingerDown(1, kDownAt);
        Frame();
        // Offsets count from kDownAt and not from the previous position: {0.4, 0} followed by
        // {0.2, 0} moves the finger back by 0.2 cm. The finger is left down, so a test that needs
        // a release adds it.
        for (Vector2 offset : offsetsCm) {
            FingerMove(1, kDownAt + offset * kPixelsPerCm);
            Frame();
        }
    }

    TouchButtonController_Stick* stick = nullptr;
};

// Offsets are in centimetres, while the expected value is in amplitudes. The default amplitude is
// 0.5 cm, so a finger 0.3 cm from the centre reads 0.6.
struct StickCase {
    const char* name;
    std::function<void(TouchButtonController_Stick&)> configure;
    std::vector<Vector2> offsetsCm;
    Vector2 expected;
};

class StickValueTest : public StickTest, public ::testing::WithParamInterface<StickCase> {};

// The finger is still down after Play, hence the pressed check. The tolerance absorbs the rounding
// from centimetres to pixels and back.
TEST_P(StickValueTest, GivesTheExpectedValue) {
    BuildStick(GetParam().configure);
    Play(GetParam().offsetsCm);
    EXPECT_TRUE(stick->Pressed());
    EXPECT_NEAR(stick->Stick().x, GetParam().expected.x, 1e-4f);
    EXPECT_NEAR(stick->Stick().y, GetParam().expected.y, 1e-4f);
}

// With the amplitude of 0.5 cm, an offset of 1 cm is a raw value of 2, clamped to 1 by default.
// The round case has a raw (1.2, 1.6) of length 2, which is scaled back to (0.6, 0.8). Counter
// steering damps only the way back to the centre: 0.8 to 0.4 reads 0.6, whereas 0.4 to 0.8 reads
// the full 0.8.
INSTANTIATE_TEST_SUITE_P(
    Options, StickValueTest,
    ::testing::Values(
        StickCase{"Defaults", [](auto&) {}, {{1, 0}}, {1, 0}},
        StickCase{"Unclamped",
                  [](auto& s) {
                      // Both options have to be off. A tight stick would drag the centre after the
                      // finger and so limit the value to 1 even without the clamp.
                      s.keepTightStick = false;
                      s.clampToAmplitude = false;
                  },
                  {{1, 0}},
                  {2, 0}},
        StickCase{"Round", [](auto& s) { s.keepTightStick = false; }, {{0.6f, 0.8f}}, {0.6f, 0.8f}},
        StickCase{"Square",
                  [](auto& s) {
                      // A square stick clamps each axis by itself: the raw (1.2, 0.6) becomes (1,
                      // 0.6), where the round clamp would shorten y as well.
                      s.keepTightStick = false;
                      s.squareStick = true;
                  },
                  {{0.6f, 0.3f}},
                  {1, 0.6f}},
        StickCase{"OnTheCentre", [](auto&) {}, {{0, 0}}, {0, 0}},
        // From 0.8 back to 0.4 on the horizontal line: the swing is halved.
        StickCase{"CounterSteer",
                  [](auto& s) { s.useCounterSteer = true; },
                  {{0.4f, 0}, {0.2f, 0}},
                  {0.6f, 0}},
        StickCase{"CounterSteerOutward",
                  [](auto& s) { s.useCounterSteer = true; },
                  {{0.2f, 0}, {0.4f, 0}},
                  {0.8f, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// The stick writes the moved centre back into the controller's start position. With the finger at
// x = 300 and an amplitude of 50 pixels, the start moves from 200 to 250.
TEST_F(StickTest, KeepTightDragsTheCentreToOneAmplitudeBehindTheFinger) {
    BuildStick([](auto&) {});
    Play({{1, 0}});
    Vector2 finger = kDownAt + Vector2(100, 0);
    EXPECT_NEAR(a->StartTouchPosition().x, finger.x - 50, 1e-3f);
    EXPECT_NEAR(a->StartTouchPosition().y, finger.y, 1e-3f);
}

// Damping is done by shifting the centre, not only by changing the returned value. The finger ends
// at x = 220, and a reading of 0.6 needs a distance of 30 pixels, so the start moves from 200 to
// 190.
TEST_F(StickTest, CounterSteerMovesTheCentreSoTheStickReadsTheDampedValue) {
    BuildStick([](auto& s) { s.useCounterSteer = true; });
    Play({{0.4f, 0}, {0.2f, 0}});
    EXPECT_NEAR(stick->lastSteer(), 0.6f, 1e-4f);
    EXPECT_NEAR(a->CurrentTouchPosition().x - a->StartTouchPosition().x, 30, 1e-2f);
}

// 0.3 cm reads 0.6, so there is a value to clear. The zero is expected after a single frame, which
// relies on the stick running after the scheduler has handled the release.
TEST_F(StickTest, ReleasingTheFingerZeroesTheStickInTheSameFrame) {
    BuildStick([](auto&) {});
    Play({{0.3f, 0}});
    ASSERT_GT(stick->Stick().x, 0.5f);
    FingerUp(1, kDownAt + Vector2(30, 0));
    Frame();
    EXPECT_FALSE(stick->Pressed());
    EXPECT_EQ(stick->Stick(), Vector2::zero());
}

TEST_F(StickTest, ComebackPullsTheCentreTowardTheFingerAndKeepsItsVelocity) {
    BuildStick([](auto& s) {
        // The tight stick is switched off so that the comeback is the only thing that can move the
        // centre.
        s.keepTightStick = false;
        s.useStickComeback = true;
        s.comebackStickGravity = 60.0f;
    });
    Play({{0.25f, 0}});
    float previous = stick->Stick().x;
    // 0.25 cm would read exactly 0.5 without the pull, so a smaller value shows that it acts from
    // the first moved frame.
    EXPECT_LT(previous, 0.5f);
    for (int i = 0; i < 3; ++i) {
        Frame();
        EXPECT_LT(stick->Stick().x, previous);
        previous = stick->Stick().x;
    }
    Vector2 velocity = stick->comebackStickCurrentVelocity();
    // The velocity belongs to the shrinking stick reading: it is negative although the centre
    // itself travels to the right, toward the finger.
    EXPECT_LT(velocity.x, 0.0f);
    FingerUp(1, kDownAt);
    Frame();
    // Releasing the finger must leave the velocity exactly as it was, without a further smoothing
    // step or a reset.
    EXPECT_EQ(stick->comebackStickCurrentVelocity(), velocity);
}

// An amplitude of 0 cannot serve as a divisor, so the stick reads zero instead. Three frames run
// with the finger down, yet only one warning may appear. The capture is created before the scene
// so that an early warning is counted too.
TEST_F(StickTest, ANonPositiveAmplitudeWarnsOnceAndReadsZero) {
    engine::LogCapture logs;
    BuildStick([](auto& s) { s.amplitudeMax = 0.0f; });
    Play({{0.3f, 0}, {0.5f, 0}});
    EXPECT_EQ(stick->Stick(), Vector2::zero());
    EXPECT_EQ(logs.Count(engine::LogLevel::Warning, "amplitudeMax"), 1u);
}

TEST(StickStaticTest, MovementCrossesATargetWithinItsRadius) {
    EXPECT_TRUE(TouchButtonController_Stick::IsMovementCrossingTarget({0, 0}, 4, {5, 0}, 1));
    EXPECT_FALSE(TouchButtonController_Stick::IsMovementCrossingTarget({0, 0}, 3.9f, {5, 0}, 1));
}

}  // namespace
}  // namespace input_ui::test
