// Level content: a level is one object template whose root carries Level;
// a LevelSpawner, named after that template's resource path
// ("levels/level1"), loads it on its first frame and places the copy at the
// world origin, unrotated, under itself. Which spawner is active is the
// level activator's choice (one activation group per level).
//
// One template is cached for all spawners for the whole run (it survives
// scene reloads, a new run clears it): a restart of the same level spawns
// from it without a resource load, another path loads afresh and replaces
// it, and the path is remembered even when nothing was found. An empty
// name, a missing template and one whose root has no Level spawn nothing and
// report nothing; the scene runs on without a level.
#pragma once

#include <string>

#include "engine/assets/Resources.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

namespace driving {

class Level : public engine::Behaviour {};

class LevelSpawner : public engine::Behaviour {
public:
    const std::string& LevelAssetPath() const;
    engine::Transform& SpawnedLevelRoot() const { return transform(); }
    // The template this spawner loaded (null before its first frame, or when
    // nothing answered its path).
    engine::Template* LoadedLevel() const { return loaded_.Get(); }

    void LoadNewLevelIfNeeded();
    void SpawnLevel();

    void Start() override;

    // The cache shared by all spawners: the last path and what it gave.
    static const std::string& LastLoadedLevelAssetPath();
    static engine::Template* CachedLevel();

private:
    engine::Ref<engine::Template> loaded_;
};

}  // namespace driving
