// 1,000 animators, each playing a looping clip with two curves (a float field
// and a colour channel of a component beside it), advancing one frame: the
// frame's animator stage, timed by frame hooks around it, against a
// hand-written loop that evaluates the same two curves and writes the same
// fields directly. The ratio is what the animator (state machine, events,
// bindings, liveness checks) costs over doing the animation by hand.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "engine/animation/Animator.h"
#include "engine/scene/Frame.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/TestWorld.h"

namespace {

using Clock = std::chrono::steady_clock;

class Pulse : public engine::Behaviour {
public:
    float value = 0.0f;
    engine::Color color = engine::Color::white();
    template <class V>
    void Fields(V& v) {
        Behaviour::Fields(v);
        v("value", value);
        v("color", color);
    }
};

constexpr int kAnimators = 1000;
constexpr double kDelta = 1.0 / 60.0;

engine::AnimationCurve ValueCurve() {
    return engine::AnimationCurve({{0, 0, 0, 0}, {0.5f, 1, 0, 0}, {1, 0, 0, 0}});
}
engine::AnimationCurve AlphaCurve() {
    return engine::AnimationCurve({{0, 1, -1, -1}, {1, 0, -1, -1}});
}

struct Setup {
    std::unique_ptr<engine::AnimationClip> clip = std::make_unique<engine::AnimationClip>();
    std::unique_ptr<engine::AnimatorController> controller =
        std::make_unique<engine::AnimatorController>();
    std::vector<Pulse*> pulses;

    explicit Setup(engine::TestWorld& world) {
        clip->SetLength(1);
        clip->SetLoop(true);
        clip->AddCurve({"", "Pulse", "value", ValueCurve()});
        clip->AddCurve({"", "Pulse", "color.a", AlphaCurve()});
        engine::AnimatorState state;
        state.name = "Pulse";
        state.clip = clip.get();
        controller->AddState(std::move(state));
        world.Load([&] {
            for (int i = 0; i < kAnimators; ++i) {
                engine::SceneObject* o = engine::SceneObject::Create("A");
                pulses.push_back(o->AddComponent<Pulse>());
                o->AddComponent<engine::Animator>()->controller = controller.get();
            }
        });
        world.Step();  // bound and playing
    }
};

void BM_AnimatorStage(benchmark::State& state) {
    engine::TestWorld world;
    Setup setup(world);
    Clock::time_point begin;
    double stageSeconds = 0;
    int before = engine::Frame::AddHook(
        engine::FrameStage::Animators, [&] { begin = Clock::now(); }, -1000000);
    int after = engine::Frame::AddHook(
        engine::FrameStage::Animators,
        [&] { stageSeconds = std::chrono::duration<double>(Clock::now() - begin).count(); },
        1000000);
    for (auto _ : state) {
        engine::Frame::Run(kDelta);
        state.SetIterationTime(stageSeconds);
    }
    benchmark::DoNotOptimize(setup.pulses.front()->value);
    engine::Frame::RemoveHook(before);
    engine::Frame::RemoveHook(after);
    state.counters["us_per_animator"] = stageSeconds * 1e6 / kAnimators;
}

void BM_DirectWrites(benchmark::State& state) {
    engine::TestWorld world;
    Setup setup(world);
    engine::AnimationCurve value = ValueCurve(), alpha = AlphaCurve();
    double t = 0;
    for (auto _ : state) {
        t += kDelta;
        float phase = static_cast<float>(t - static_cast<long>(t));
        for (Pulse* p : setup.pulses) {
            p->value = value.Evaluate(phase);
            p->color.a = alpha.Evaluate(phase);
        }
        benchmark::ClobberMemory();
    }
}

}  // namespace

ENGINE_REGISTER_COMPONENT(Pulse, engine::Behaviour);

BENCHMARK(BM_AnimatorStage)->UseManualTime();
BENCHMARK(BM_DirectWrites);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The runs' times are ns per iteration of all the animators.
    const double animatorUs = reporter.Containing("AnimatorStage") / 1e3 / kAnimators;
    const double directUs = reporter.Containing("DirectWrites") / 1e3 / kAnimators;
    if (directUs > 0) {
        std::printf(
            "animator step: %.3f us per animator (two curves); direct curve writes: %.3f us; "
            "ratio %.1fx\n",
            animatorUs, directUs, animatorUs / directUs);
    }
    benchmark::Shutdown();
    return 0;
}
