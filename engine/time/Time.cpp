// Storage of the frame's clocks.
#include "engine/time/Time.h"

#include "engine/base/Log.h"
#include "engine/time/Clock.h"

namespace engine {

namespace detail {

// Serves the frame's clocks from one TimeState shared by the whole process and used without a
// lock. The getters read it, while the setters correct out-of-range values before storing them.
// Real time since start-up is the exception, since it comes from Clock.
TimeState& MutableTime() {
    static TimeState state;
    return state;
}

void ResetTime() {
    // Replaces the whole state, so custom scales and steps return to their defaults and the
    // small-step warning can appear again.
    MutableTime() = TimeState();
}

}  // namespace detail

using detail::MutableTime;

double Time::time() {
    return MutableTime().time;
}
double Time::deltaTime() {
    const auto& t = MutableTime();
    // The stored frame delta is left untouched during a fixed step and applies again once the flag
    // clears.
    return t.inFixedTimeStep ? t.fixedDeltaTime : t.deltaTime;
}
double Time::unscaledTime() {
    return MutableTime().unscaledTime;
}
double Time::unscaledDeltaTime() {
    return MutableTime().unscaledDeltaTime;
}
double Time::fixedTime() {
    return MutableTime().fixedTime;
}
double Time::fixedUnscaledTime() {
    return MutableTime().fixedUnscaledTime;
}
double Time::fixedDeltaTime() {
    return MutableTime().fixedDeltaTime;
}
double Time::timeScale() {
    return MutableTime().timeScale;
}
double Time::maximumDeltaTime() {
    return MutableTime().maximumDeltaTime;
}
int64_t Time::frameCount() {
    return MutableTime().frameCount;
}
bool Time::inFixedTimeStep() {
    return MutableTime().inFixedTimeStep;
}
double Time::realtimeSinceStartup() {
    return Clock::RealtimeSinceStartup();
}

void Time::SetTimeScale(double scale) {
    MutableTime().timeScale = scale < 0 ? 0 : scale;
}

void Time::SetFixedDeltaTime(double step) {
    auto& t = MutableTime();
    if (step < kMinimumFixedDeltaTime) {
        if (!t.warnedSmallFixedStep) {
            Log::Warning("Time : fixedDeltaTime below 0.0001 s raised to 0.0001 s");
            t.warnedSmallFixedStep = true;
        }
        step = kMinimumFixedDeltaTime;
    }
    t.fixedDeltaTime = step;
}

void Time::SetMaximumDeltaTime(double maximum) {
    // Zero, negative and NaN values all fail this comparison and select the default of a third of
    // a second.
    MutableTime().maximumDeltaTime = maximum > 0 ? maximum : kDefaultMaximumDeltaTime;
}

}  // namespace engine
