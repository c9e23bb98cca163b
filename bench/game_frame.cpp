// Whole frames of the game: the driving level (drive-test, run started at
// once) with 1, 20 and 100 cars driving circles (the level's car plus copies
// of the car template, 30 m apart on a wide ground so they never meet),
// headless, without drawing (the null renderer) and with it (the offscreen
// GL renderer, each frame finished with glFinish so llvmpipe's work counts).
// Prints ms per frame, the ratio to the 1-car frame and the allocations per
// steady frame (every operator new in the measured frames). One more row
// has 20 cars among 5,000 static props (box colliders on a grid beside the
// road), without drawing.
//
// Then a whole 60 s headless run of the level as the game plays it
// (3,600 frames of 1/60 s), three ways: the simulation alone (null
// renderer), drawing only the frame the closing screenshot reads, and
// drawing every frame.
//
// Without an offscreen GL context the drawing rows are skipped.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "driving/controllers/Vehicle_Human_DrivingController.h"
#include "driving/vehicle/Vehicle.h"
#include "driving/vehicle/VehicleFlags.h"
#include "engine/app/Window.h"
#include "engine/assets/Resources.h"
#include "engine/physics/Collider.h"
#include "engine/render/RenderBackend.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "engine/scene/Transform.h"

// Every allocation of the process, counted while `g_counting` is set.
namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
}  // namespace

// GCC sees the inlined malloc behind operator new and the free behind
// operator delete and takes them for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    if (g_counting.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrame = 1.0 / 60.0;
constexpr float kSpacing = 30.0f;
constexpr int kGroundLayer = 8;

bool g_gl = false;

// The level's car made to drive by set input, like every copy.
void Drive(driving::Vehicle& v) {
    if (auto* c = v.GetComponent<driving::Vehicle_Human_DrivingController_Base>())
        c->SetEnabled(false);
    if (driving::Vehicle_DrivingEnabled* flag = v.drivingEnabled.Get())
        flag->SetDrivingEnabled(true);
    v.input->accelerate = 0.6f;
    v.input->steer = 0.5f;
}

// The level with `cars` cars driving, settled and up to speed; false when
// it did not load.
bool BuildLevel(engine::TestWorld& world, int cars, int props = 0) {
    bench::UseGameProject(GETAWAY_GAME_DIR);
    if (!engine::SceneManager::LoadSceneNow("drive-test"))
        return false;
    auto* main = engine::FindObjectOfType<driving::Vehicle>();
    engine::Template* car = engine::Resources::LoadTemplate("cars/car.template.json");
    if (!main || !car)
        return false;
    int grid = 1;
    while (grid * grid < cars)
        ++grid;
    std::vector<driving::Vehicle*> all{main};
    world.Load([&] {
        bench::AddWideGround({grid * kSpacing + 60, 1, 1000});
        engine::SceneObject* propRoot = engine::SceneObject::Create("Props");
        for (int i = 0; i < props; ++i) {
            engine::SceneObject* prop = engine::SceneObject::Create("Prop", &propRoot->transform());
            prop->SetLayer(kGroundLayer);
            prop->transform().SetPosition({-400.0f - (i % 50) * 4.0f, 0.5f, (i / 50) * 4.0f});
            prop->AddComponent<engine::BoxCollider>();
        }
        for (int i = 1; i < cars; ++i) {
            engine::SceneObject* o = engine::InstantiateTemplate(*car);
            o->transform().SetPosition(
                {(i % grid - grid / 2) * kSpacing, 0.5f, (i / grid) * kSpacing});
            all.push_back(o->GetComponent<driving::Vehicle>());
        }
    });
    for (driving::Vehicle* v : all)
        Drive(*v);
    world.Step(120);  // settled, up to speed and turning
    return true;
}

void BM_Frame(benchmark::State& state) {
    bool draw = state.range(1) != 0;
    if (draw && !g_gl) {
        state.SkipWithError("no offscreen GL context");
        return;
    }
    engine::Window window;
    if (draw) {
        engine::WindowOptions options;
        options.headless = true;
        window.Open(options);
    }
    {
        engine::TestWorld world;
        if (!BuildLevel(world, static_cast<int>(state.range(0)))) {
            state.SkipWithError("the driving level did not load");
            return;
        }
        g_allocations = 0;
        g_counting = true;
        for (auto _ : state) {
            world.Step(1);
            if (draw)
                glFinish();
        }
        g_counting = false;
        state.counters["allocs_per_frame"] =
            double(g_allocations.load()) / double(state.iterations());
    }
    window.Close();
}

void BM_FrameWithProps(benchmark::State& state) {
    engine::TestWorld world;
    if (!BuildLevel(world, 20, 5000)) {
        state.SkipWithError("the driving level did not load");
        return;
    }
    for (auto _ : state)
        world.Step(1);
}

// The 60 s run: `mode` 0 without a renderer, 1 drawing only the last frame
// and reading it as the screenshot, 2 drawing every frame.
void BM_Minute(benchmark::State& state) {
    int mode = static_cast<int>(state.range(0));
    if (mode > 0 && !g_gl) {
        state.SkipWithError("no offscreen GL context");
        return;
    }
    std::string png = (std::filesystem::temp_directory_path() / "game_frame_minute.png").string();
    for (auto _ : state) {
        engine::Window window;
        if (mode > 0) {
            engine::WindowOptions options;
            options.headless = true;
            window.Open(options);
        }
        {
            engine::TestWorld world;
            bench::UseGameProject(GETAWAY_GAME_DIR);
            engine::SceneManager::LoadSceneNow("drive-test");
            if (auto* car = engine::FindObjectOfType<driving::Vehicle>())
                Drive(*car);
            engine::RenderBackend::SetDrawOnlyWhenRequested(mode == 1);
            for (int frame = 0; frame < 3600; ++frame) {
                if (mode == 1 && frame == 3599)
                    engine::RenderBackend::RequestDraw();
                world.Step(1);
            }
            if (mode > 0)
                engine::WriteScreenshot(png);
            engine::RenderBackend::SetDrawOnlyWhenRequested(false);
        }
        window.Close();
    }
    std::filesystem::remove(png);
}

}  // namespace

BENCHMARK(BM_Frame)
    ->ArgNames({"cars", "draw"})
    ->ArgsProduct({{1, 20, 100}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameWithProps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Minute)
    ->ArgName("mode")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    {
        engine::Window probe;
        engine::WindowOptions options;
        options.headless = true;
        g_gl = probe.Open(options) && probe.rendersPixels();
    }
    bench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (int draw = 0; draw <= 1; ++draw) {
        std::string suffix = draw ? "/draw:1" : "/draw:0";
        double one = reporter.Named("BM_Frame/cars:1" + suffix);
        if (one <= 0)
            continue;
        for (int cars : {1, 20, 100}) {
            double ms = reporter.Named("BM_Frame/cars:" + std::to_string(cars) + suffix);
            std::printf(
                "game_frame: %3d cars %s drawing: %.3f ms per frame, %.2fx the 1-car frame\n", cars,
                draw ? "with" : "without", ms, ms / one);
        }
    }
    if (double props = reporter.Named("BM_FrameWithProps"); props > 0) {
        std::printf("game_frame:  20 cars among 5,000 static props without drawing: %.3f ms\n",
                    props);
    }
    const char* modes[] = {"simulation alone", "drawing only the screenshot frame",
                           "drawing every frame"};
    for (int mode = 0; mode <= 2; ++mode) {
        const std::string name = "BM_Minute/mode:" + std::to_string(mode) + "/iterations:1";
        if (double ms = reporter.Named(name); ms > 0)
            std::printf("game_frame: 60 s headless run, %s: %.2f s\n", modes[mode], ms / 1e3);
    }
    benchmark::Shutdown();
    return 0;
}
