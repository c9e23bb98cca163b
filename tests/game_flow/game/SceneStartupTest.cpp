// Every scene of the authored game: after its load, each game behaviour that
// is enabled and active is registered with the Game, in the order it went
// live (execution order, then creation order).
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/assets/ProjectSettings.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneFile.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TestWorld.h"
#include "game_flow/game/Game.h"
#include "game_flow/game/GameBehaviour.h"

namespace GameFramework {
namespace {

// Takes each scene named in the project settings through its own application run, then compares
// the Game's registered behaviours with a list rebuilt from the scene. That list comes from a
// search by type, keeps the active and enabled behaviours and is sorted by the two keys, so the
// comparison checks membership and order together.
TEST(SceneStartup, EveryLiveGameBehaviourIsRegisteredInTheOrderItWentLive) {
    engine::TestWorld world;
    ASSERT_TRUE(engine::ProjectSettings::Load(GETAWAY_GAME_DIR));
    // Copied, because the loop loads the settings again while it walks this list.
    std::vector<std::string> scenes = engine::ProjectSettings::Current().scenes;
    ASSERT_FALSE(scenes.empty());
    for (const std::string& path : scenes) {
        std::string name = engine::ProjectSettings::SceneName(path);
        SCOPED_TRACE(name);
        engine::TestWorld::NewApplicationRun();
        ASSERT_TRUE(engine::ProjectSettings::Load(GETAWAY_GAME_DIR));
        engine::Resources::SetGameDirectory(GETAWAY_GAME_DIR);
        engine::RegisterProjectScenes();
        ASSERT_TRUE(engine::SceneManager::LoadSceneNow(name));
        Game* game = Game::Instance();
        ASSERT_NE(game, nullptr);
        std::vector<GameBehaviour*> live;
        for (GameBehaviour* b : engine::FindObjectsOfType<GameBehaviour>()) {
            if (b->isActiveAndEnabled())
                live.push_back(b);
        }
        // Creation order only breaks ties: order 0 with creation index 9 still comes before order
        // 5 with index 2.
        std::stable_sort(live.begin(), live.end(), [](GameBehaviour* a, GameBehaviour* b) {
            if (a->executionOrder() != b->executionOrder()) {
                return a->executionOrder() < b->executionOrder();
            }
            return a->creationIndex() < b->creationIndex();
        });
        // Converted to interface pointers, the element type of this comparison with the registry.
        std::vector<IGameBehaviour*> expected(live.begin(), live.end());
        EXPECT_EQ(game->RegisteredBehaviours(), expected);
    }
}

}  // namespace
}  // namespace GameFramework
