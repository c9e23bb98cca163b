// Frame time keeping and the fixed steps.
#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/base/Log.h"
#include "engine/time/Clock.h"
#include "engine/time/Time.h"

namespace engine::testing {
namespace {

class FixedCounter : public Behaviour {
public:
    int steps = 0;
    // Called after the step was counted, so what it changes can only affect the steps that follow.
    std::function<void()> onStep;
    void FixedUpdate() override {
        ++steps;
        // During a fixed step deltaTime() reads as the fixed step, not as the frame's delta.
        EXPECT_DOUBLE_EQ(Time::deltaTime(), Time::fixedDeltaTime());
        if (onStep)
            onStep();
    }
};

class TimeTest : public ::testing::Test {
protected:
    TestWorld world;
    FixedCounter* counter = nullptr;
    void SetUp() override {
        world.Load([&] { counter = SceneObject::Create("C")->AddComponent<FixedCounter>(); });
    }
};

TEST_F(TimeTest, UnscaledTimeIsFrameCountTimesTheDelta) {
    for (int n = 1; n <= 600; ++n) {
        world.Step();
        ASSERT_EQ(Time::frameCount(), n);
        // Exact equality is meant: adding 1/60 six hundred times would drift away from the
        // product.
        ASSERT_EQ(Time::unscaledTime(), n * (1.0 / 60.0));
        ASSERT_EQ(Time::unscaledDeltaTime(), 1.0 / 60.0);
    }
    EXPECT_EQ(Clock::RealtimeSinceStartup(), Time::unscaledTime());
    EXPECT_NEAR(Time::time(), 10.0, 1e-9);
    // 600 frames of 1/60 s are 10 s, which hold 500 steps of 0.02 s.
    EXPECT_EQ(counter->steps, 500);
}

TEST_F(TimeTest, TimeScaleZeroRunsNoFixedStepAndHoldsTime) {
    Time::SetTimeScale(0);
    world.Step(60);
    EXPECT_EQ(counter->steps, 0);
    EXPECT_EQ(Time::time(), 0.0);
    EXPECT_EQ(Time::deltaTime(), 0.0);
    EXPECT_GT(Time::unscaledTime(), 0.99);
    Time::SetTimeScale(2);
    // 3 frames of 1/60 s at double speed make 0.1 s, or 5 steps.
    world.Step(3);  // 0.1 s of scaled time
    EXPECT_EQ(counter->steps, 5);
}

TEST_F(TimeTest, TheFixedStepIsReadBeforeEveryStepAndHasAMinimum) {
    counter->onStep = [] { Time::SetFixedDeltaTime(0.01); };
    world.Step(3);  // 0.05 s: one 0.02 step, then 0.01 steps
    // 0.02 s leaves 0.03 s, which is 3 more steps of 0.01 s.
    EXPECT_EQ(counter->steps, 4);

    LogCapture log;
    Time::SetFixedDeltaTime(0.00001);
    Time::SetFixedDeltaTime(0.0);
    EXPECT_EQ(Time::fixedDeltaTime(), Time::kMinimumFixedDeltaTime);
    // Both values end at the minimum, yet the two calls give one warning together.
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
}

TEST_F(TimeTest, AtMostFiftyFixedStepsAFrameAndTheSurplusIsDropped) {
    counter->onStep = nullptr;
    Time::SetFixedDeltaTime(0.001);
    world.SetFrameDelta(0.2);
    world.Step();
    // 200 steps were due. If the other 150 were kept, the next frame would run 50 again and not
    // the 2 that fit in 0.002 s.
    EXPECT_EQ(counter->steps, 50);
    world.SetFrameDelta(0.002);
    world.Step();
    EXPECT_EQ(counter->steps, 52);
}

TEST_F(TimeTest, LongFramesAreCappedAtTheMaximumDelta) {
    world.SetFrameDelta(2.0);
    world.Step();
    EXPECT_DOUBLE_EQ(Time::unscaledDeltaTime(), Time::kDefaultMaximumDeltaTime);
}

}  // namespace
}  // namespace engine::testing
