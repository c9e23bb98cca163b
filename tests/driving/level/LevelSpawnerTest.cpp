// The level spawner over a throw-away resources folder: the run-wide
// one-entry cache across scene reloads, and paths that spawn nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "driving/level/LevelSpawner.h"
#include "engine/assets/Resources.h"
#include "engine/base/Log.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "engine/scene/Transform.h"

namespace driving {
namespace {

namespace fs = std::filesystem;

// Spawns levels from a temporary folder of templates and checks what stays in the spawner's static
// cache. The constructor writes three templates and registers a scene whose setup creates a
// spawner for the path held in levelPath. LoadAndSpawn sets that path, loads the scene and runs
// one frame, then returns the spawner's first child, or null when it has none. The cache outlasts
// a scene load and is emptied by a new application run, so the destructor starts one before the
// folder goes.
class LevelSpawnerTest : public ::testing::Test {
protected:
    LevelSpawnerTest()
        : dir_(fs::temp_directory_path() /
               ("getaway-levels-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        fs::create_directories(dir_ / "resources/levels");
        Write("levels/a", R"({"name": "LevelA", "components": [{"type": "driving::Level"}],
                             "children": [{"name": "Road"}]})");
        Write("levels/b", R"({"name": "LevelB", "components": [{"type": "driving::Level"}]})");
        Write("levels/plain", R"({"name": "NotALevel"})");
        saved_ = engine::Resources::GameDirectory();
        engine::Resources::SetGameDirectory(dir_);
        // The setup reads levelPath when the scene loads, not here, so one registration serves
        // each path a test asks for. It also replaces the spawner pointer, so a pointer kept from
        // an earlier load must not be used.
        engine::SceneManager::RegisterScene("drive", [this] {
            spawner = engine::SceneObject::Create(levelPath)->AddComponent<LevelSpawner>();
            // The offset and quarter turn give the pose checks their meaning: a level placed
            // relative to its parent would appear at (5, 2, 0), not at the world origin.
            spawner->transform().SetPosition({5, 2, 0});
            spawner->transform().SetEulerAngles({0, 90, 0});
        });
    }
    ~LevelSpawnerTest() override {
        engine::TestWorld::NewApplicationRun();
        engine::Resources::SetGameDirectory(saved_);
        // With an error code, a failed removal is reported rather than thrown as a filesystem
        // error, which would end the program from inside a destructor.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    void Write(const std::string& path, const std::string& text) {
        std::ofstream(dir_ / "resources" / (path + ".template.json")) << text;
    }
    // Loads the scene anew (a reload when it runs already) and runs its
    // first frame; the spawned level's root, if any.
    engine::SceneObject* LoadAndSpawn(std::string path) {
        levelPath = std::move(path);
        engine::SceneManager::LoadSceneNow("drive");
        world.Step();
        return spawner->transform().childCount() == 0
                   ? nullptr
                   : &spawner->transform().GetChild(0).sceneObject();
    }

    engine::TestWorld world;
    std::string levelPath;
    LevelSpawner* spawner = nullptr;

private:
    fs::path dir_;
    fs::path saved_;
};

TEST_F(LevelSpawnerTest, TheSameLevelAfterAReloadSpawnsFromTheCache) {
    engine::SceneObject* level = LoadAndSpawn("levels/a");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->name(), "LevelA");
    EXPECT_NE(level->GetComponent<Level>(), nullptr);
    EXPECT_LT(level->transform().position().magnitude(), 1e-5f) << "at the world origin";
    EXPECT_LT(
        engine::Quaternion::Angle(level->transform().rotation(), engine::Quaternion::identity()),
        1e-3f);
    EXPECT_EQ(level->transform().parent(), &spawner->transform());
    EXPECT_EQ(LevelSpawner::LastLoadedLevelAssetPath(), "levels/a");

    // With the file gone, only the cache can still give the level.
    fs::remove(fs::path(engine::Resources::ResourcesDirectory()) / "levels/a.template.json");
    level = LoadAndSpawn("levels/a");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->name(), "LevelA");

    // Another path replaces the single entry, so from here the cache holds level b and no longer
    // level a.
    level = LoadAndSpawn("levels/b");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->name(), "LevelB");
    EXPECT_EQ(LevelSpawner::LastLoadedLevelAssetPath(), "levels/b");
    EXPECT_EQ(LevelSpawner::CachedLevel(), spawner->LoadedLevel());

    engine::TestWorld::NewApplicationRun();
    EXPECT_EQ(LevelSpawner::CachedLevel(), nullptr) << "a new run clears the cache";
    EXPECT_EQ(LevelSpawner::LastLoadedLevelAssetPath(), "");
}

TEST_F(LevelSpawnerTest, PathsWithoutALevelSpawnNothingAndTheSceneRunsOn) {
    ASSERT_NE(LoadAndSpawn("levels/a"), nullptr);
    engine::LogCapture log;
    // The order matters. Level a is cached beforehand, so a failed path must replace it, and the
    // empty path comes last, so the path recorded for the plain template is the one still there
    // after the loop.
    for (const char* path : {"levels/missing", "levels/plain", ""}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(LoadAndSpawn(path), nullptr);
        world.Step(3);
        EXPECT_EQ(spawner->LoadedLevel(), nullptr);
    }
    EXPECT_EQ(LevelSpawner::LastLoadedLevelAssetPath(), "levels/plain")
        << "an empty path leaves the cache as it is";
    EXPECT_EQ(LevelSpawner::CachedLevel(), nullptr);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
}

}  // namespace
}  // namespace driving
