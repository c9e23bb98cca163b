// A scene: a named set of root objects. The runtime keeps the active scene
// and one persistent scene holding the objects marked to survive scene loads.
// Objects made by code go to the active scene.
//
// SceneLoader's checks run on every loaded set of objects (in creation order)
// before they go live; higher libraries register them so the engine stays
// free of game types.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

class SceneObject;

class Scene {
public:
    // Out of line, like the destructor: both need SceneObject complete.
    explicit Scene(std::string name, int buildIndex = -1);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    // The live root objects, in order (a copy; walks that run every frame
    // use rootCount and rootAt).
    std::vector<SceneObject*> rootObjects() const;
    // Every root slot in order, including roots removed but not yet
    // released (test IsAlive()).
    std::size_t rootCount() const { return roots_.size(); }
    SceneObject& rootAt(std::size_t i) const { return *roots_[i]; }

private:
    friend class Lifecycle;
    friend struct LifecycleAccess;
    std::string name_;
    int buildIndex_;
    std::vector<std::unique_ptr<SceneObject>> roots_;
};

class SceneLoader {
public:
    using Check = std::function<void(std::span<SceneObject* const> createdInOrder)>;
    static void AddCheck(Check check);
    static void RunChecks(std::span<SceneObject* const> createdInOrder);
};

}  // namespace engine
