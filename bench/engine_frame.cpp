// One Update pass over 10,000 components against a plain loop of virtual
// calls over the same components: the cost the scheduler adds per call.
// Goal: the pass at most 3x the plain loop.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "BenchSupport.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/TestWorld.h"

namespace {

// Measures the scheduler's pass and a bare loop over identically built worlds. Each benchmark
// fills its own world through the same builder, which also steps it once, and then times only its
// way of calling Update. The reporter keeps both times, and main turns them into a cost per
// component and a ratio.
class Spinner : public engine::Behaviour {
public:
    int counter = 0;
    // Keeps the increment from being optimised away while leaving the body tiny, so the cost of
    // the call dominates.
    void Update() override { benchmark::DoNotOptimize(++counter); }
};

constexpr int kComponents = 10000;

std::vector<engine::Component*> Build(engine::TestWorld& world) {
    std::vector<engine::Component*> all;
    world.Load([&] {
        for (int i = 0; i < kComponents; ++i) {
            all.push_back(engine::SceneObject::Create("S")->AddComponent<Spinner>());
        }
    });
    world.Step();  // Start them, so they join the pass
    return all;
}

void BM_UpdatePass(benchmark::State& state) {
    engine::TestWorld world;
    Build(world);
    for (auto _ : state)
        engine::Lifecycle::RunPass(engine::kHookUpdate);
    state.SetItemsProcessed(state.iterations() * kComponents);
    // An inverted rate is elapsed time divided by calls: 100 iterations in 2 ms make 1,000,000
    // calls, so 2 ns each.
    state.counters["ns_per_call"] =
        benchmark::Counter(double(state.iterations()) * kComponents,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PlainVirtualLoop(benchmark::State& state) {
    engine::TestWorld world;
    std::vector<engine::Component*> all = Build(world);
    for (auto _ : state) {
        // Calling through the base pointer keeps the dispatch virtual, which is the cost this
        // baseline stands for.
        for (engine::Component* c : all)
            c->Update();
    }
    state.SetItemsProcessed(state.iterations() * kComponents);
    state.counters["ns_per_call"] =
        benchmark::Counter(double(state.iterations()) * kComponents,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_UpdatePass);
BENCHMARK(BM_PlainVirtualLoop);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Reported times are nanoseconds per whole iteration, so 25,000 ns over 10,000 components
    // gives 2.5 ns.
    const double passNs = reporter.Containing("UpdatePass") / kComponents;
    const double plainNs = reporter.Containing("PlainVirtualLoop") / kComponents;
    // The baseline's time is 0 when a command-line filter left it out; there is then no ratio to
    // print.
    if (plainNs > 0) {
        std::printf(
            "update pass: %.2f ns per component call; plain virtual loop: %.2f ns; "
            "ratio %.2fx (goal: at most 3x)\n",
            passNs, plainNs, passNs / plainNs);
    }
    benchmark::Shutdown();
    return 0;
}
