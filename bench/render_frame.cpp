// One whole frame on the offscreen GL renderer: 500 lit cubes and 100 UI
// elements (80 quads, 20 texts) at 540 x 960, against an empty frame (one
// camera, nothing to draw). Each frame ends with glFinish so the GPU's work
// (llvmpipe's, without a GPU) is counted. Prints both frame times and their
// ratio. Without an offscreen GL context it says so and exits.
//
// Mesa's software path can be forced as in the pixel tests:
//   __EGL_VENDOR_LIBRARY_FILENAMES=/usr/share/glvnd/egl_vendor.d/50_mesa.json
//   LIBGL_ALWAYS_SOFTWARE=1 bench/render_frame
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <string>

#include "BenchSupport.h"
#include "engine/app/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/UiPainter.h"
#include "engine/scene/Frame.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "engine/scene/Transform.h"

namespace {

constexpr int kCubes = 500;
constexpr int kUiQuads = 80;
constexpr int kUiTexts = 20;

// Both benchmarks use this camera, so their frames share one view and differ by what is drawn.
void BuildCamera() {
    auto* camera = engine::SceneObject::Create("Camera")->AddComponent<engine::Camera>();
    camera->transform().SetPosition({0, 12, -30});
    camera->transform().SetRotation(engine::Quaternion::Euler(20, 0, 0));
}

// The objects are created inside the world's load, but the UI source is set through a free
// function, so the caller has to clear it. Its callback captures nothing and can therefore outlive
// this call.
void BuildScene(engine::TestWorld& world) {
    world.Load([] {
        BuildCamera();
        engine::SceneObject::Create("Sun")->AddComponent<engine::Light>()->transform().SetRotation(
            engine::Quaternion::Euler(50, 30, 0));
        engine::Material* materials[4];
        for (int i = 0; i < 4; ++i) {
            materials[i] = engine::Material::Create();
            // The colour runs from (0.2, 0.8, 0.5) for material 0 to (0.8, 0.2, 0.5) for material
            // 3.
            materials[i]->color = {0.2f + 0.2f * i, 0.8f - 0.2f * i, 0.5f, 1};
        }
        for (int i = 0; i < kCubes; ++i) {
            engine::SceneObject* cube = engine::SceneObject::Create("Cube");
            cube->AddComponent<engine::MeshFilter>()->builtinMesh = "Cube";
            cube->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(materials[i % 4]);
            // A grid of 25 columns and 20 rows, with x from -19.2 to 19.2 and z from 0 to 30.4.
            // Cube 30 is column 5 of row 1, so it stands at x = -11.2, z = 1.6.
            cube->transform().SetPosition({(i % 25 - 12) * 1.6f, 0, (i / 25) * 1.6f});
            cube->transform().SetRotation(engine::Quaternion::Euler(0, i * 7.0f, 0));
        }
    });
    engine::SetUiDrawSource([](engine::UiPainter& painter) {
        for (int i = 0; i < kUiQuads; ++i) {
            // Eight columns by ten rows. The last quad, i = 79, starts at (458, 830) and ends at
            // (514, 870), still inside the 540 x 960 frame.
            float x = static_cast<float>((i % 8) * 64 + 10);
            float y = static_cast<float>((i / 8) * 90 + 20);
            painter.DrawQuad({{x, y, 56, 40}, {1, 1, 1, 0.6f}});
        }
        for (int i = 0; i < kUiTexts; ++i) {
            engine::UiTextRun run;
            run.text = "Score " + std::to_string(i * 10);
            // The baselines go from 900 down to 140 in steps of 40, so no two texts share a line.
            run.baselineStart = {20, 900.0f - i * 40};
            run.fontSize = 28;
            run.bold = i % 2 == 0;
            run.color = engine::Color::white();
            painter.DrawText(run);
        }
    });
}

// The frame delta is fixed, so the simulated time per frame does not depend on how long a frame
// really takes.
void RunFrames(benchmark::State& state) {
    for (auto _ : state) {
        engine::Frame::Run(1.0 / 60.0);
        glFinish();
    }
}

void BM_FullFrame(benchmark::State& state) {
    engine::TestWorld world;
    BuildScene(world);
    engine::Frame::Run(1.0 / 60.0);  // uploads and text rasterising
    RunFrames(state);
    // Without this reset the quads and texts could still be drawn in the empty frame, which is
    // measured next.
    engine::SetUiDrawSource({});
}

void BM_EmptyFrame(benchmark::State& state) {
    engine::TestWorld world;
    world.Load([] { BuildCamera(); });
    engine::Frame::Run(1.0 / 60.0);
    RunFrames(state);
}

}  // namespace

// The unit matters to main, which divides the reported times by 1e6 to get milliseconds.
BENCHMARK(BM_FullFrame)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kNanosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Opened before the benchmarks run, because their frames and glFinish need its GL context.
    engine::Window window;
    engine::WindowOptions options;
    options.headless = true;
    window.Open(options);
    if (!window.rendersPixels()) {
        std::printf("render_frame: no offscreen GL context; nothing to measure\n");
        return 0;
    }
    bench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double fullMs = reporter.Containing("FullFrame") / 1e6;
    const double emptyMs = reporter.Containing("EmptyFrame") / 1e6;
    // A command-line filter can leave either benchmark out; the ratio needs both times.
    if (fullMs > 0 && emptyMs > 0) {
        std::printf(
            "frame with %d cubes and %d UI elements: %.3f ms; empty frame: %.3f ms; "
            "ratio %.2f\n",
            kCubes, kUiQuads + kUiTexts, fullMs, emptyMs, fullMs / emptyMs);
    }
    window.Close();
    benchmark::Shutdown();
    return 0;
}
