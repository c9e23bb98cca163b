// Test world set-up, stepping and the end-of-test check. The run reset goes
// from the most dependent state to the least: objects (whose callbacks may
// still use everything else), then registered folders' state, per-run
// statics, the engine's own queues, and last the clocks.
#include "engine/scene/TestWorld.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/base/Log.h"
#include "engine/math/Random.h"
#include "engine/scene/AppStatic.h"
#include "engine/scene/Application.h"
#include "engine/scene/Event.h"
#include "engine/scene/Invoke.h"
#include "engine/scene/Routine.h"
#include "engine/scene/SceneManager.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/time/Clock.h"
#include "engine/time/Time.h"

namespace engine {
namespace {

struct Registrations {
    std::vector<std::function<void()>> runResetHooks;
    std::function<void(const std::string&)> reporter;
};

Registrations& Regs() {
    static Registrations regs;
    return regs;
}

// Everything but the forced clean-up of survivors.
void StartRun() {
    Lifecycle::TearDownAll();
    Lifecycle::ResetAll();
    auto hooks = Regs().runResetHooks;
    for (auto& hook : hooks)
        hook();
    detail::ResetAllAppStatics();
    Lifecycle::ReleaseRemoved();
    detail::ResetSceneManager();
    detail::ResetApplicationState();
    KeyValueStore::SetMain(KeyValueStore::InMemory());
    detail::ResetTime();
    Clock::UseSimulated();
    Random::InitState(0);
}

// Components cannot be dropped by force; those already reported are not
// reported again.
std::size_t gReportedComponents = 0;

[[maybe_unused]] std::string Survivors() {
    std::string out;
    auto note = [&](std::size_t n, const char* what) {
        if (n > 0)
            out += " " + std::to_string(n) + " " + what + ";";
    };
    note(Lifecycle::LiveObjectCount(), "scene object(s)");
    std::size_t components = Component::InstanceCount();
    if (components > gReportedComponents)
        note(components - gReportedComponents, "component(s)");
    note(detail::LiveSubscriptionCount(), "event subscription(s)");
    note(detail::LiveRoutineCount(), "routine(s)");
    note(detail::PendingInvokeCount(), "delayed call(s)");
    return out;
}

void DropSurvivors() {
    detail::StopAllRoutinesEverywhere();
    detail::DropAllInvokes();
    detail::ClearAllSubscriptions();
}

}  // namespace

TestWorld::TestWorld() {
    NewApplicationRun();
}

TestWorld::~TestWorld() {
    StartRun();
#ifndef NDEBUG
    std::string survivors = Survivors();
    if (!survivors.empty()) {
        gReportedComponents = Component::InstanceCount();
        std::string message = "TestWorld : survived the application run:" + survivors;
        if (Regs().reporter) {
            Regs().reporter(message);
        } else {
            Log::Error(message);
            std::fflush(stderr);
            std::abort();
        }
    }
#endif
    DropSurvivors();
}

void TestWorld::NewApplicationRun() {
    StartRun();
    DropSurvivors();
}

void TestWorld::AddRunResetHook(std::function<void()> hook) {
    Regs().runResetHooks.push_back(std::move(hook));
}

void TestWorld::SetFailureReporter(std::function<void(const std::string&)> reporter) {
    Regs().reporter = std::move(reporter);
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
