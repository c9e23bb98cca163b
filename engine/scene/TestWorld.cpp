// Test world set-up and stepping.
#include "engine/scene/TestWorld.h"

#include "engine/math/Random.h"
#include "engine/time/Clock.h"
#include "engine/time/Time.h"

namespace engine {

TestWorld::TestWorld() {
    NewApplicationRun();
}

TestWorld::~TestWorld() {
    NewApplicationRun();
}

void TestWorld::NewApplicationRun() {
    Lifecycle::ResetAll();
    detail::ResetTime();
    Clock::UseSimulated();
    Random::InitState(0);
}

void TestWorld::Step(int frames) {
    for (int i = 0; i < frames; ++i)
        Frame::Run(frameDelta_);
}

void TestWorld::StepSeconds(double seconds) {
    double end = Time::unscaledTime() + seconds - 1e-9;
    while (Time::unscaledTime() < end)
        Frame::Run(frameDelta_);
}

}  // namespace engine
