// The `activation` authoring builder: stores what the activation companions
// would otherwise only know at run time, so that nothing rebuilds it when a
// scene starts. In every template under resources/ that holds instance
// lists, progressive fillers or activation sequences, it rebuilds the lists'
// copies (`instances` and the copies themselves), then the fillers' groups,
// then each sequence's step owners and step states at its start index, and
// rewrites the file when the result differs.
//
// The rewrite lists every field of the whole file, so such a template keeps
// nothing but its own objects: one that places other templates is refused
// (its placements would be written expanded), and so is a scene file that
// holds these components. The file's leading comment is kept. Templates are
// instantiated under an inactive holder, so none of their components wakes.
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/activation/ActivationSequence.h"
#include "core/activation/ActivatorFiller_ProgressiveSequence.h"
#include "core/activation/InstanceList.h"
#include "engine/assets/AuthoredWriter.h"
#include "engine/assets/AuthoringBuilder.h"
#include "engine/assets/Resources.h"
#include "engine/base/Log.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace UniActivation {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTemplateSuffix = ".template.json";

// A file is built when its text names one of these types.
bool HoldsBuiltData(const std::string& text) {
    for (const char* name :
         {"ActivationSequence", "ActivatorFiller_ProgressiveSequence", "InstanceList_"}) {
        if (text.find(name) != std::string::npos)
            return true;
    }
    return false;
}

// The comment lines before the first object, kept as the file's header.
std::string LeadingComment(const std::string& text) {
    std::string header;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("//", 0) != 0)
            break;
        header += line + "\n";
    }
    return header;
}

void BuildTree(engine::SceneObject& root) {
    for (InstanceList_Base* list : root.GetComponentsInChildren<InstanceList_Base>(true))
        list->UpdateList();
    for (auto* filler : root.GetComponentsInChildren<ActivatorFiller_ProgressiveSequence>(true))
        filler->Fill();
    for (ActivationSequence* sequence : root.GetComponentsInChildren<ActivationSequence>(true))
        sequence->BuildAuthoredStates();
}

// Builds one template file; false when it cannot be built.
bool BuildTemplate(const fs::path& resources, const fs::path& file) {
    const std::string shown = fs::relative(file, resources.parent_path()).generic_string();
    std::string before;
    if (!engine::ReadBuilderFile(file, before)) {
        engine::Log::Error("ActivationBuilder : cannot read the template | file = " + shown);
        return false;
    }
    if (!HoldsBuiltData(before))
        return true;
    if (before.find("\"template\"") != std::string::npos) {
        engine::Log::Error(
            "ActivationBuilder : a template with built activation data cannot place other "
            "templates | file = " +
            shown);
        return false;
    }
    std::string path = fs::relative(file, resources).generic_string();
    path.resize(path.size() - std::string(kTemplateSuffix).size());
    engine::Ref<engine::SceneObject> holder = engine::SceneObject::Create("activation-builder");
    holder->SetActive(false);
    engine::SceneObject* root = nullptr;
    bool clean = true;
    {
        // What the loader skipped (an unknown type or field) would be lost
        // by the rewrite; its lines are passed on, and the file is left.
        std::vector<engine::LogEntry> lines;
        {
            engine::LogCapture capture;
            if (engine::Template* source = engine::Resources::LoadTemplate(path))
                root = engine::InstantiateTemplate(*source, &holder->transform());
            lines = capture.Entries();
        }
        for (const engine::LogEntry& line : lines) {
            engine::Log::Write(line.level, line.text);
            if (line.level >= engine::LogLevel::Warning)
                clean = false;
        }
    }
    if (!clean && root) {
        engine::Log::Error(
            "ActivationBuilder : the template does not load cleanly, it is not rewritten | "
            "file = " +
            shown);
        root = nullptr;
    }
    std::string after;
    if (root) {
        BuildTree(*root);
        after = LeadingComment(before) + engine::WriteTemplate(*root);
    }
    engine::DestroyImmediate(holder.Get());
    if (!root)
        return false;
    if (after == before)
        return true;
    if (engine::WriteBuilderFile(file, after))
        return true;
    engine::Log::Error("ActivationBuilder : cannot write the template | file = " + shown);
    return false;
}

bool BuildActivation(const fs::path& gameDir) {
    bool built = true;
    const fs::path scenes = gameDir / "scenes";
    std::error_code ec;
    if (fs::is_directory(scenes, ec)) {
        for (const auto& entry : fs::directory_iterator(scenes)) {
            std::string text;
            if (entry.is_regular_file() && engine::ReadBuilderFile(entry.path(), text) &&
                HoldsBuiltData(text)) {
                engine::Log::Error(
                    "ActivationBuilder : keep sequences, instance lists and fillers in a "
                    "template of their own | file = scenes/" +
                    entry.path().filename().string());
                built = false;
            }
        }
    }
    const fs::path resources = gameDir / "resources";
    std::vector<fs::path> templates;
    if (fs::is_directory(resources, ec)) {
        for (const auto& entry : fs::recursive_directory_iterator(resources)) {
            const std::string name = entry.path().filename().string();
            if (entry.is_regular_file() && name.size() > std::string(kTemplateSuffix).size() &&
                name.ends_with(kTemplateSuffix))
                templates.push_back(entry.path());
        }
    }
    std::sort(templates.begin(), templates.end());
    for (const fs::path& file : templates)
        built = BuildTemplate(resources, file) && built;
    return built;
}

}  // namespace

ENGINE_REGISTER_AUTHORING_BUILDER(
    "activation", "instance-list copies, progressive fills and activation-step states",
    &BuildActivation);

}  // namespace UniActivation
