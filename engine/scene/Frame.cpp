// The frame loop and its time keeping. Headless frames all have the same
// delta, and unscaled time is then frame count x delta rather than a running
// sum, so a run's times are exact and reproducible.
#include "engine/scene/Frame.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

#include "engine/base/Log.h"
#include "engine/scene/Lifecycle.h"
#include "engine/time/Clock.h"
#include "engine/time/Time.h"

namespace engine {
namespace {

struct Hook {
    int id;
    FrameStage stage;
    int priority;
    // Shared, so a hook that removes itself while it runs stays alive to
    // the end of its call without a copy of the function.
    std::shared_ptr<const std::function<void()>> fn;
};

struct FrameState {
    std::vector<Hook> hooks;
    int nextId = 1;
    std::function<bool()> sceneLoads;
    double alpha = 0;
    // Scaled time consumed by fixed steps so far.
    double fixedConsumed = 0;
    // Unscaled time is base + frames x delta while the delta stays the same.
    double unscaledBase = 0;
    double lastDelta = -1;
    int64_t framesAtDelta = 0;
};

FrameState& F() {
    static FrameState state;
    return state;
}

void RunHooks(FrameStage stage) {
    // Hooks may be added or removed by a hook; walk a snapshot of ids, in
    // storage kept from frame to frame (one per nesting level).
    static std::deque<std::vector<int>> snapshots;
    static std::size_t depth = 0;
    if (snapshots.size() <= depth)
        snapshots.emplace_back();
    std::vector<int>& ids = snapshots[depth];
    ids.clear();
    for (const Hook& h : F().hooks) {
        if (h.stage == stage)
            ids.push_back(h.id);
    }
    ++depth;
    struct Leave {
        ~Leave() { --depth; }
    } leave;
    for (int id : ids) {
        auto it = std::find_if(F().hooks.begin(), F().hooks.end(),
                               [&](const Hook& h) { return h.id == id; });
        if (it == F().hooks.end())
            continue;
        std::shared_ptr<const std::function<void()>> fn = it->fn;
        (*fn)();
    }
}

void AdvanceTime(double unscaledDelta) {
    auto& t = detail::MutableTime();
    double dt = std::clamp(unscaledDelta, 0.0, t.maximumDeltaTime);
    FrameState& f = F();
    if (t.frameCount == 0) {
        f.unscaledBase = t.unscaledTime;
        f.lastDelta = dt;
        f.framesAtDelta = 0;
        f.fixedConsumed = t.fixedTime;
    }
    if (dt != f.lastDelta) {
        f.unscaledBase = t.unscaledTime;
        f.lastDelta = dt;
        f.framesAtDelta = 0;
    }
    ++f.framesAtDelta;
    ++t.frameCount;
    t.unscaledDeltaTime = dt;
    t.unscaledTime = f.unscaledBase + static_cast<double>(f.framesAtDelta) * dt;
    t.deltaTime = dt * t.timeScale;
    t.time += t.deltaTime;
    if (Clock::IsSimulated())
        Clock::Advance(dt);
}

void RunFixedSteps() {
    auto& t = detail::MutableTime();
    FrameState& f = F();
    int steps = 0;
    double step = t.fixedDeltaTime;
    while (t.timeScale > 0) {
        step = t.fixedDeltaTime;
        if (f.fixedConsumed + step > t.time + 1e-9)
            break;
        if (steps == Time::kMaximumFixedStepsPerFrame) {
            f.fixedConsumed = t.time;  // drop the surplus
            break;
        }
        t.fixedTime = f.fixedConsumed;
        t.fixedUnscaledTime = t.unscaledTime - (t.time - f.fixedConsumed) / t.timeScale;
        f.fixedConsumed += step;
        ++steps;

        Lifecycle::RunStartPhase();
        t.inFixedTimeStep = true;
        RunHooks(FrameStage::FixedStepBegin);
        Lifecycle::RunPass(kHookFixedUpdate);
        RunHooks(FrameStage::FixedStepAfterPass);
        RunHooks(FrameStage::FixedStepPhysics);
        t.inFixedTimeStep = false;
        Lifecycle::ReleaseRemoved();
    }
    f.alpha = step > 0 ? std::clamp((t.time - f.fixedConsumed) / step, 0.0, 1.0) : 0.0;
}

}  // namespace

void Frame::Run(double unscaledDelta) {
    AdvanceTime(unscaledDelta);
    Lifecycle::RunStartPhase();
    Lifecycle::ReleaseRemoved();
    RunFixedSteps();
    RunHooks(FrameStage::AfterFixedSteps);
    RunHooks(FrameStage::Input);
    RunHooks(FrameStage::UIEvents);
    Lifecycle::RunPass(kHookUpdate);
    Lifecycle::ReleaseRemoved();
    RunHooks(FrameStage::Timers);
    RunHooks(FrameStage::Animators);
    Lifecycle::RunPass(kHookLateUpdate);
    Lifecycle::ReleaseRemoved();
    bool settled = false;
    for (int round = 0; round < 10; ++round) {
        bool destroyed = Lifecycle::ProcessDestroys();
        bool loaded = F().sceneLoads && F().sceneLoads();
        Lifecycle::ReleaseRemoved();
        if (!destroyed && !loaded) {
            settled = true;
            break;
        }
    }
    if (!settled) {
        Log::Error(
            "Frame : destroys and scene loads still pending after 10 rounds; the rest "
            "wait for the next frame");
    }
    RunHooks(FrameStage::Render);
    Lifecycle::ReleaseRemoved();
}

int Frame::AddHook(FrameStage stage, std::function<void()> hook, int priority) {
    FrameState& f = F();
    Hook h{f.nextId++, stage, priority,
           std::make_shared<const std::function<void()>>(std::move(hook))};
    auto at = std::upper_bound(f.hooks.begin(), f.hooks.end(), h, [](const Hook& a, const Hook& b) {
        if (a.stage != b.stage)
            return a.stage < b.stage;
        return a.priority < b.priority;
    });
    f.hooks.insert(at, std::move(h));
    return f.hooks.empty() ? 0 : f.nextId - 1;
}

void Frame::RemoveHook(int id) {
    std::erase_if(F().hooks, [&](const Hook& h) { return h.id == id; });
}

void Frame::SetSceneLoadHandler(std::function<bool()> handler) {
    F().sceneLoads = std::move(handler);
}

double Frame::FixedStepAlpha() {
    return F().alpha;
}

}  // namespace engine
