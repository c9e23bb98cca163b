// The level spawner and its one-entry template cache.
#include "driving/level/LevelSpawner.h"

#include "engine/scene/AppStatic.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TypeRegistry.h"

// Turns a spawner's object name into a level instance in two steps that Start runs in order: find
// the template, then instantiate it. The steps are linked only by loaded_, so SpawnLevel does
// nothing until a load has succeeded, and each further call places another copy.
ENGINE_REGISTER_COMPONENT(driving::Level, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(driving::LevelSpawner, engine::Behaviour);

namespace driving {
namespace {

struct Cache {
    std::string lastLoadedLevelAssetPath;
    engine::Ref<engine::Template> level;
};

Cache& TheCache() {
    static engine::AppStatic<Cache> cache;
    return *cache;
}

// The level template at `path`: null, without a word, when there is none or
// its root is not a Level.
engine::Template* LoadLevelTemplate(const std::string& path) {
    if (!engine::Resources::Exists<engine::Template>(path))
        return nullptr;
    engine::Template* found = engine::Resources::LoadTemplate(path);
    if (!found || !found->RootHasComponent(engine::TypeRegistry::Get<Level>()))
        return nullptr;
    return found;
}

}  // namespace

const std::string& LevelSpawner::LevelAssetPath() const {
    return sceneObject().name();
}

const std::string& LevelSpawner::LastLoadedLevelAssetPath() {
    return TheCache().lastLoadedLevelAssetPath;
}

engine::Template* LevelSpawner::CachedLevel() {
    return TheCache().level.Get();
}

void LevelSpawner::LoadNewLevelIfNeeded() {
    const std::string& path = LevelAssetPath();
    // Leaves both loaded_ and the shared cache untouched, so another spawner's entry survives.
    if (path.empty())
        return;
    Cache& cache = TheCache();
    // A hit needs a live template as well as an equal path. After a failed load the path matches
    // but the template is null, so the same path is looked up again.
    engine::Template* level = cache.level && cache.lastLoadedLevelAssetPath == path
                                  ? cache.level.Get()
                                  : LoadLevelTemplate(path);
    loaded_ = level;
    // Written after a failed load too, which drops the previous level's template from the cache.
    cache.level = level;
    cache.lastLoadedLevelAssetPath = path;
}

void LevelSpawner::SpawnLevel() {
    if (engine::Template* level = loaded_.Get()) {
        engine::InstantiateTemplate(*level, engine::Vector3::zero(), engine::Quaternion::identity(),
                                    &SpawnedLevelRoot());
    }
}

void LevelSpawner::Start() {
    LoadNewLevelIfNeeded();
    SpawnLevel();
}

}  // namespace driving
