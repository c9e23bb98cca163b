// A world for tests: every TestWorld starts a new application run and steps
// frames on the simulated clock. Scenes are built in code inside Load(),
// which makes them go live as one load, like a scene file; SceneManager
// scenes work as well.
//
// A new application run tears down every object (persistent ones included,
// with their OnDisable and OnDestroy), runs the run-reset hooks other
// folders register (dropping loaded assets and templates), resets every
// AppStatic, the time, the clocks, the generator, the application state and
// the registered scenes, and installs a fresh in-memory key-value store.
//
// When a TestWorld is destroyed it starts one more run and then checks, in
// debug builds, that no component, event subscription, routine or delayed
// call survived it; what survived is reported through the failure reporter
// (by default: logged, then abort) and dropped. An event that is not an
// AppStatic and is still alive with an owner-less subscription counts as
// such a survivor, so declare test-local events after the TestWorld member.
#pragma once

#include <functional>
#include <string>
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
    // Called by every new application run after the teardown, before the
    // per-run statics are reset; registered once (at static
    // initialisation), they stay for the process.
    static void AddRunResetHook(std::function<void()> hook);
    // Receives the description of what survived a test world (a test suite
    // installs one that fails the current test).
    static void SetFailureReporter(std::function<void(const std::string&)> reporter);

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
