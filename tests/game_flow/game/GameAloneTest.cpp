// A Game made by code in a file that includes only Game.h of the game flow
// (the header is complete on its own), and the saved game count at its limit.
#include "game_flow/game/Game.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/base/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "engine/storage/KeyValueStore.h"

namespace GameFramework {
namespace {

TEST(GameAlone, GameCountStopsAtTheLargestIntWithOneWarning) {
    engine::TestWorld world;
    constexpr int kMax = std::numeric_limits<int>::max();
    Game::SetGameCount(kMax - 1);
    Game* game = nullptr;
    world.Load([&] { game = engine::SceneObject::Create("Game")->AddComponent<Game>(); });
    engine::LogCapture log;
    for (int round = 0; round < 3; ++round) {
        game->LoadGame();
        game->GameStart();
    }
    EXPECT_EQ(Game::GameCount(), kMax);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, Game::kGameCountKey), 1u);
}

}  // namespace
}  // namespace GameFramework
