// A world for tests: every TestWorld starts a new application run (all
// objects torn down, time, clocks and generator reset) and steps frames on
// the simulated clock. Scenes are built in code inside Load(), which makes
// them go live as one load, like a scene file.
#pragma once

#include <utility>

#include "engine/scene/Frame.h"
#include "engine/scene/Lifecycle.h"

namespace engine {

class TestWorld {
public:
    static constexpr double kFrameDelta = 1.0 / 60.0;

    TestWorld();
    ~TestWorld();
    TestWorld(const TestWorld&) = delete;
    TestWorld& operator=(const TestWorld&) = delete;

    // Tears everything down and starts a fresh run.
    static void NewApplicationRun();

    void Step(int frames = 1);
    // Steps whole frames until at least `seconds` of unscaled time passed.
    void StepSeconds(double seconds);
    void SetFrameDelta(double delta) { frameDelta_ = delta; }

    template <class Build>
    void Load(Build&& build) {
        Lifecycle::BeginLoad();
        std::forward<Build>(build)();
        Lifecycle::EndLoad();
    }

private:
    double frameDelta_ = kFrameDelta;
};

}  // namespace engine
