// Loading a generated scene file of 5,000 objects with 3 components each
// (prepare: read, parse, check; build: create, set fields, resolve
// references, go live) against parsing the same JSON text alone: what the
// loader adds on top of the parser. Goal: the load at most 3x the parse.
// Then the teardown of that scene after no frame and after one.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchSupport.h"
#include "engine/assets/Json.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneFile.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/TestWorld.h"
#include "engine/scene/Transform.h"

namespace bench {

// The generated file writes "Police" while the member starts as Bandit, so loading has to look the
// name up and change the value.
enum class Team { Bandit, Police };
ENGINE_ENUM_NAMES(Team, {"Bandit", 0}, {"Police", 1})

class Mover : public engine::Behaviour {
public:
    float speed = 0;
    engine::Vector3 direction;
    Team team = Team::Bandit;
    // Hands each member to the visitor under the key that ObjectEntry writes in the file. The base
    // class goes first so that its own fields are visited too. Renaming a key here means changing
    // the generated text as well.
    template <class V>
    void Fields(V& v) {
        Behaviour::Fields(v);
        v("speed", speed);
        v("direction", direction);
        v("team", team);
    }
};

class Health : public engine::Behaviour {
public:
    // The file sets 80, so a loaded value differs from this default.
    int hitPoints = 100;
    float regeneration = 0;
    std::string label;
    bool invulnerable = false;
    template <class V>
    void Fields(V& v) {
        Behaviour::Fields(v);
        v("hitPoints", hitPoints);
        v("regeneration", regeneration);
        v("label", label);
        v("invulnerable", invulnerable);
    }
};

// Holds the field kinds that are more than one plain value: a reference to another object's
// component, a colour and a list of numbers.
class Link : public engine::Behaviour {
public:
    engine::Ref<Health> target;
    engine::Color tint;
    std::vector<float> weights;
    template <class V>
    void Fields(V& v) {
        Behaviour::Fields(v);
        v("target", target);
        v("tint", tint);
        v("weights", weights);
    }
};

}  // namespace bench

ENGINE_REGISTER_COMPONENT(bench::Mover, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(bench::Health, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(bench::Link, engine::Behaviour);

namespace {

constexpr int kRoots = 100;
constexpr int kChildrenPerRoot = 49;  // 100 * (1 + 49) = 5,000 objects
// The generator, the reference wrap-around and the check after loading all rely on this count.
constexpr int kObjects = kRoots * (1 + kChildrenPerRoot);

// Writes one object as JSON text; `children` is a finished, comma-separated list, and when it is
// empty the key is left out. Object ids are 0 to 4999 and Health ids 100000 to 104999, so the two
// never clash. Each Link targets the Health of the next object: object 0 names 100001, and object
// 4999 wraps round to 100000. Apart from that last one, the target stands later in the file than
// the reference to it.
std::string ObjectEntry(int index, const std::string& children) {
    std::string i = std::to_string(index);
    std::string e = R"({"name": "Object )" + i + R"(", "id": )" + i +
                    R"(, "transform": {"position": [)" + i + R"(, 0.5, -2], "rotation": [0, )" +
                    std::to_string(index % 360) + R"(, 0]},
 "components": [
  {"type": "Mover", "fields": {"speed": )" +
                    std::to_string(index * 0.25) +
                    R"(, "direction": [0, 0, 1], "team": "Police"}},
  {"type": "Health", "id": )" +
                    std::to_string(100000 + index) +
                    R"(, "fields": {"hitPoints": 80, "regeneration": 1.5, "label": "unit )" + i +
                    R"(", "invulnerable": false}},
  {"type": "bench::Link", "fields": {"target": {"id": )" +
                    std::to_string(100000 + (index + 1) % kObjects) +
                    R"(}, "tint": [1, 0.5, 0.25, 1], "weights": [0.1, 0.2, 0.3]}}])";
    if (!children.empty())
        e += ",\n \"children\": [" + children + "]";
    return e + "}";
}

std::string GenerateScene() {
    std::string roots;
    int index = 0;
    for (int r = 0; r < kRoots; ++r) {
        // The root takes its number before its children, although its text is built after theirs
        // because it contains them. Root 0 has children 1 to 49, the next root is 50, and ids rise
        // in file order.
        int rootIndex = index++;
        std::string children;
        for (int c = 0; c < kChildrenPerRoot; ++c) {
            if (c > 0)
                children += ",\n";
            children += ObjectEntry(index++, "");
        }
        if (r > 0)
            roots += ",\n";
        roots += ObjectEntry(rootIndex, children);
    }
    // The first line is a comment, which strict JSON does not allow, so the text has to go through
    // the authored-file parser.
    return "// generated: " + std::to_string(kObjects) + " objects\n{\"objects\": [\n" + roots +
           "\n]}\n";
}

// Generated on the first call and then kept, so the parse benchmark, the file and the size printed
// by main all use the same text.
const std::string& SceneText() {
    static const std::string text = GenerateScene();
    return text;
}

std::filesystem::path SceneFile() {
    static const std::filesystem::path file = [] {
        auto path = std::filesystem::temp_directory_path() / "getaway-bench-scene_load.scene.json";
        // Binary mode keeps the newlines unchanged, so the file has the same bytes as the text
        // parsed in memory. The temporary stream closes the file at the end of this statement,
        // before the path is handed out.
        std::ofstream(path, std::ios::binary) << SceneText();
        return path;
    }();
    return file;
}

void BM_ParseJsonOnly(benchmark::State& state) {
    const std::string& text = SceneText();
    for (auto _ : state) {
        std::string error;
        engine::detail::Json doc = engine::detail::ParseAuthoredJson(text, error);
        // Keeps the compiler from dropping a parse whose result is not used.
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// Reads and builds the scene file as one load; false, with the benchmark
// stopped on the reason, when it cannot be read.
bool LoadScene(engine::FileSceneSource& source, benchmark::State& state) {
    std::string error;
    // A failed Prepare returns before BeginLoad, so no load is left open. The callers must then
    // leave their loop.
    if (!source.Prepare(error)) {
        state.SkipWithError(error.c_str());
        return false;
    }
    engine::Lifecycle::BeginLoad();
    source.Build();
    engine::Lifecycle::EndLoad();
    return true;
}

void BM_LoadSceneFile(benchmark::State& state) {
    engine::TestWorld world;
    engine::FileSceneSource source(SceneFile().string());
    for (auto _ : state) {
        if (!LoadScene(source, state))
            break;
        state.PauseTiming();
        // The exact count also shows that the previous iteration's objects are gone; leftovers
        // would push it above 5,000.
        if (engine::Lifecycle::LiveObjectCount() != kObjects) {
            state.SkipWithError("the scene did not load whole");
            break;
        }
        // Clears the scene while the clock is stopped, so teardown is not counted as load time and
        // the next iteration starts empty.
        engine::TestWorld::NewApplicationRun();
        state.ResumeTiming();
    }
}

// Tearing the loaded scene down (a new application run) after `frames`
// frames: with none run, every component still waits for its Start. Goal:
// the same time per object whatever the frame count (linear teardown).
void BM_TeardownAfterFrames(benchmark::State& state) {
    engine::TestWorld world;
    engine::FileSceneSource source(SceneFile().string());
    const int frames = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // The reverse of the load benchmark: loading and stepping happen with the clock stopped,
        // and the teardown alone is timed.
        state.PauseTiming();
        if (!LoadScene(source, state))
            break;
        world.Step(frames);
        state.ResumeTiming();
        engine::TestWorld::NewApplicationRun();
    }
}

}  // namespace

BENCHMARK(BM_ParseJsonOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSceneFile)->Unit(benchmark::kMillisecond);
// The arguments become the suffixes /0 and /1 in the benchmark names, which main uses to look up
// the two times.
BENCHMARK(BM_TeardownAfterFrames)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // These benchmarks report in milliseconds, so the values need no conversion.
    const double parseMs = reporter.Containing("ParseJsonOnly");
    const double loadMs = reporter.Containing("LoadSceneFile");
    const double teardown0Ms = reporter.Containing("TeardownAfterFrames/0");
    const double teardown1Ms = reporter.Containing("TeardownAfterFrames/1");
    if (parseMs > 0 && loadMs > 0) {
        std::printf(
            "scene of %d objects x 3 components (%zu bytes): load %.2f ms; JSON parse alone "
            "%.2f ms; ratio %.2fx (goal: at most 3x)\n",
            kObjects, SceneText().size(), loadMs, parseMs, loadMs / parseMs);
    }
    // Checked apart from the load figures, so a filtered run still prints the half it measured.
    if (teardown0Ms > 0 && teardown1Ms > 0) {
        std::printf(
            "teardown of %d objects: %.2f ms after no frame, %.2f ms after one; ratio %.2fx "
            "(goal: about 1x)\n",
            kObjects, teardown0Ms, teardown1Ms, teardown0Ms / teardown1Ms);
    }
    std::error_code ec;
    // If no benchmark asked for the file, this call writes it first and then removes it. The error
    // code overload reports a failed removal without throwing, and the result is ignored.
    std::filesystem::remove(SceneFile(), ec);
    benchmark::Shutdown();
    return 0;
}
