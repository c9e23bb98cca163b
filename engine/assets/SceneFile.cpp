// Scene files as scene sources (see SceneFile.h).
#include "engine/assets/SceneFile.h"

#include "engine/assets/ProjectSettings.h"
#include "engine/assets/Prototype.h"
#include "engine/assets/Resources.h"
#include "engine/assets/ResourcesInternal.h"
#include "engine/base/Log.h"

namespace engine {

// Turns a scene path into objects in two steps that share prepared_: one reads, parses and
// compiles the file into a prototype, the other instantiates it and lets it go. Building therefore
// needs a successful prepare before each load. The registration function makes one such source per
// project scene and hands it to the scene manager.
FileSceneSource::FileSceneSource(std::string path) : path_(std::move(path)) {}
FileSceneSource::~FileSceneSource() = default;

bool FileSceneSource::Prepare(std::string& error) {
    // Dropped first, so a failed prepare leaves nothing to build rather than the result of an
    // earlier success.
    prepared_.reset();
    std::filesystem::path file = path_;
    if (file.is_relative())
        file = Resources::GameDirectory() / file;
    std::string text;
    if (!detail::ReadTextFile(file.string(), text)) {
        error = "cannot read scene file " + file.string();
        return false;
    }
    std::string parseError;
    detail::Json doc = detail::ParseCounted(text, parseError);
    if (doc.is_discarded()) {
        error = "cannot parse scene file " + path_ + ": " + parseError;
        return false;
    }
    auto proto = std::make_unique<detail::Prototype>();
    std::string shapeError;
    if (!detail::CompileScene(doc, path_, *proto, shapeError)) {
        error = "scene file " + path_ + ": " + shapeError;
        return false;
    }
    // Stored only after compiling succeeded; a partly filled prototype dies with the local
    // pointer.
    prepared_ = std::move(proto);
    return true;
}

void FileSceneSource::Build() {
    if (!prepared_) {
        Log::Error("Scene file : " + path_ + " was built without being prepared");
        return;
    }
    detail::Instantiate(*prepared_, nullptr);
    // The prototype holds the whole parsed file; a later load prepares anew.
    prepared_.reset();
}

int RegisterProjectScenes() {
    int count = 0;
    for (const std::string& path : ProjectSettings::Current().scenes) {
        std::string name = ProjectSettings::SceneName(path);
        // The first path keeps a contested name. Three paths of which two share a name give a
        // return value of 2.
        if (SceneManager::HasScene(name)) {
            Log::Error("Scene file : two scenes are named " + name + " in project.json; " + path +
                       " skipped");
            continue;
        }
        SceneManager::RegisterScene(name, std::make_shared<FileSceneSource>(path));
        ++count;
    }
    return count;
}

}  // namespace engine
