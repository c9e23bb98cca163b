// Fuzzes the authored-data loader with every component type of the game
// registered: the input is the text of a scene file ({"objects": [...]}) or
// of a template file (one object entry). What parses is compiled, built into
// the scene as one load (so every component goes live), run for a few
// frames and torn down with a new application run, whose survivor check
// aborts when anything outlived it. Templates, tuning assets and texts the
// input names load from the real game/ folder, the seeds' home.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/assets/Json.h"
#include "engine/assets/ProjectSettings.h"
#include "engine/assets/Prototype.h"
#include "engine/assets/Resources.h"
#include "engine/base/Log.h"
#include "engine/scene/TestWorld.h"

namespace {
engine::ProjectSettings& Project() {
    static engine::ProjectSettings project;
    return project;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::LogCapture quiet;
    if (!engine::ProjectSettings::Load(GETAWAY_GAME_DIR))
        return 1;
    Project() = engine::ProjectSettings::Current();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace detail = engine::detail;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    engine::LogCapture quiet;
    // First, so that the templates the input names load in this run.
    engine::TestWorld world;
    engine::ProjectSettings::SetCurrent(Project());
    engine::Resources::SetGameDirectory(GETAWAY_GAME_DIR);
    std::string error;
    detail::Json doc = detail::ParseAuthoredJson(text, error);
    if (doc.is_discarded())
        return 0;
    const bool scene = doc.is_object() && doc.contains("objects");
    detail::Prototype proto;
    const bool compiled = scene ? detail::CompileScene(doc, "fuzz.scene.json", proto, error)
                                : detail::CompileTemplate(doc, "fuzz.json", proto, error);
    if (!compiled)
        return 0;

    world.Load([&] { detail::Instantiate(proto, nullptr); });
    world.Step(3);
    return 0;
}
