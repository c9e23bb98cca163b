// Scene files (*.scene.json) as SceneManager sources, and the registration of
// the project's scene list.
//
// Prepare() reads, parses and checks the file without touching the running
// scene: a file that is missing or not a scene at all fails there, with the
// reason; problems inside it (unknown types or fields, wrong values, dangling
// references) are reported once each and the offending item is skipped.
// Build() then creates every object in creation order, sets the fields and
// resolves the references; the surrounding load runs the load checks and
// makes everything go live together.
#pragma once

#include <memory>
#include <string>

#include "engine/scene/SceneManager.h"

namespace engine {

namespace detail {
struct Prototype;
}

class FileSceneSource final : public SceneSource {
public:
    // `path` is relative to the game directory (or absolute).
    explicit FileSceneSource(std::string path);
    ~FileSceneSource() override;

    bool Prepare(std::string& error) override;
    void Build() override;

    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::unique_ptr<detail::Prototype> prepared_;
};

// Registers every scene of ProjectSettings::Current() with SceneManager, in
// order (build index = position in project.json), under its file name
// without ".scene.json". Returns the number registered.
int RegisterProjectScenes();

}  // namespace engine
