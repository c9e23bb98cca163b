// The frame's clocks as game code reads them: scaled and unscaled time and
// deltas, the fixed step, the time scale and the frame count. Times are
// doubles; the frame loop (engine/scene/Frame) is the only writer.
//
// Inside a fixed step (FixedUpdate, routines waiting for a fixed step and
// contact callbacks) deltaTime() is the fixed step.
#pragma once

#include <cstdint>

namespace engine {

class Time {
public:
    static double time();
    static double deltaTime();
    static double unscaledTime();
    static double unscaledDeltaTime();
    static double fixedTime();
    static double fixedUnscaledTime();
    static double fixedDeltaTime();
    static double timeScale();
    static double maximumDeltaTime();
    static int64_t frameCount();
    static bool inFixedTimeStep();
    // The run's clock; goes on while the game is paused.
    static double realtimeSinceStartup();

    static void SetTimeScale(double scale);
    // Re-read before every fixed step; raised to 0.0001 s (with one warning)
    // when smaller.
    static void SetFixedDeltaTime(double step);
    static void SetMaximumDeltaTime(double maximum);

    static constexpr double kDefaultFixedDeltaTime = 0.02;
    static constexpr double kMinimumFixedDeltaTime = 0.0001;
    static constexpr double kDefaultMaximumDeltaTime = 1.0 / 3.0;
    static constexpr int kMaximumFixedStepsPerFrame = 50;
};

namespace detail {

struct TimeState {
    double time = 0;
    double deltaTime = 0;
    double unscaledTime = 0;
    double unscaledDeltaTime = 0;
    double fixedTime = 0;
    double fixedUnscaledTime = 0;
    double fixedDeltaTime = Time::kDefaultFixedDeltaTime;
    double timeScale = 1;
    double maximumDeltaTime = Time::kDefaultMaximumDeltaTime;
    int64_t frameCount = 0;
    bool inFixedTimeStep = false;
    bool warnedSmallFixedStep = false;
};

TimeState& MutableTime();
void ResetTime();

}  // namespace detail

}  // namespace engine
