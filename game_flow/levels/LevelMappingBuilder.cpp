// The `level-mapping` authoring builder: rebuilds the stored initialSequence
// and endLoops of the authored level manager from its mapping settings and
// rewrites the manager's template. The manager is kept in a template of its
// own because the rewrite lists every field of the whole file; nothing else
// is touched. The game never builds the mapping itself.
//
// The template is instantiated under an inactive holder, so none of its
// components wakes, and removed again before the builder returns.
#include <filesystem>
#include <string>

#include "engine/assets/AuthoredWriter.h"
#include "engine/assets/AuthoringBuilder.h"
#include "engine/assets/Resources.h"
#include "engine/base/Log.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/TypeRegistry.h"
#include "game_flow/levels/LevelManager.h"

namespace GameFramework::SimpleGame {
namespace {

constexpr const char* kTemplatePath = "flow/level-manager";
constexpr const char* kTemplateFile = "resources/flow/level-manager.template.json";

constexpr const char* kHeader =
    "// The level manager, alone in its template because `author level-mapping`\n"
    "// rewrites this file: edit the settings of levelIndicesMapping, then run the\n"
    "// builder to rebuild initialSequence and endLoops (never edit those by hand).\n";

std::string Where(const LevelManager& manager, const std::string& field) {
    return " | file = " + std::string(kTemplateFile) +
           " | object = " + manager.sceneObject().name() +
           " | field = " + manager.typeInfo().name() + ".levelIndicesMapping." + field;
}

// Checks and builds one manager's mapping; false when it cannot be built.
bool Build(LevelManager& manager) {
    LevelIndicesMapping& mapping = manager.levelIndicesMapping;
    if (mapping.endLoopsCount < 0) {
        engine::Log::Error("LevelIndicesMapping : the number of end loops cannot be negative" +
                           Where(manager, "endLoopsCount") +
                           " | value = " + std::to_string(mapping.endLoopsCount));
        return false;
    }
    for (const std::string& warning : mapping.SettingWarnings())
        engine::Log::Warning("LevelIndicesMapping : " + warning + Where(manager, "levelsToSkip"));
    mapping.Initialize();
    return true;
}

bool BuildLevelMapping(const std::filesystem::path& gameDir) {
    const std::filesystem::path file = gameDir / kTemplateFile;
    std::string before;
    if (!engine::ReadBuilderFile(file, before)) {
        engine::Log::Error(
            "LevelIndicesMapping : cannot read the level manager template | file = " +
            std::string(kTemplateFile));
        return false;
    }
    engine::Template* source = engine::Resources::LoadTemplate(kTemplatePath);
    if (!source)
        return false;

    engine::Ref<engine::SceneObject> holder = engine::SceneObject::Create("level-mapping");
    holder->SetActive(false);
    engine::SceneObject* root = engine::InstantiateTemplate(*source, &holder->transform());
    bool built = root != nullptr;
    std::vector<LevelManager*> managers;
    if (root)
        managers = root->GetComponentsInChildren<LevelManager>(true);
    if (built && managers.empty()) {
        engine::Log::Error("LevelIndicesMapping : the template holds no level manager | file = " +
                           std::string(kTemplateFile));
        built = false;
    }
    for (LevelManager* manager : managers)
        built = Build(*manager) && built;

    std::string after = built ? kHeader + engine::WriteTemplate(*root) : std::string();
    engine::DestroyImmediate(holder.Get());
    if (!built)
        return false;
    if (after == before)
        return true;
    if (engine::WriteBuilderFile(file, after))
        return true;
    engine::Log::Error("LevelIndicesMapping : cannot write the level manager template | file = " +
                       std::string(kTemplateFile));
    return false;
}

}  // namespace

ENGINE_REGISTER_AUTHORING_BUILDER("level-mapping",
                                  "the level manager's initial sequence and end loops",
                                  &BuildLevelMapping);

}  // namespace GameFramework::SimpleGame
