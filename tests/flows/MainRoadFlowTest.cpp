// The main road through the executable's own loop (run in this process, so
// the game can be watched): on a fresh data folder level 1 is lost while the
// car stays put (the game over confirmed at once, with its gems; the play
// time's score saved as the best), Retry plays level 1 again, a recorded
// drive reaches its goal (the next level saved), Collect pays the reward
// into the wallet and Next reloads into level 2; the next launch on the same
// folder plays level 2 with the money kept. In this executable, beside the goal flows, because the
// GL driver leaks at exit.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "SceneFlowSupport.h"
#include "driving/level/LevelSpawner.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "engine/ui/Text.h"
#include "game_flow/continue/ContinueManager.h"
#include "game_flow/game/Game.h"

namespace flows {
namespace {

using GameFramework::EGameState;
using GameFramework::Game;

// Full throttle ahead from `from`, held for 8 s.
std::string StraightDrive(double from) {
    return ThrottleUp(from) + TouchLine(from + 8.0, "ended", 0.5, 0.6);
}

struct Watched {
    double gameOverAt = -1, completedAt = -1;
    int confirmed = 0;  // confirmed game overs
    int loads = 0;      // loads after the first frame
    std::string failedText, completedText, playText;
    std::vector<std::string> levels;  // the spawned level roots at the end
};

std::string TextAt(const std::string& pathEnd) {
    for (auto* text : engine::FindObjectsOfType<engine::Text>())
        if (text->sceneObject().Path().ends_with(pathEnd))
            return text->text;
    return "";
}

Watched Play(const std::filesystem::path& dataDir, const std::string& recording, double seconds) {
    TempDir dir;
    const auto input = dir.Write("road.rec", recording);
    Watched w;
    bool subscribed = false;
    const int status = RunGameHere(DriveTestArgs(dataDir, input, seconds), [&] {
        if (!subscribed) {
            subscribed = true;
            Game::onLoadGame().Subscribe([&] { ++w.loads; });
            GameFramework::SimpleGame::ContinueManager::onGameOverConfirmed().Subscribe(
                [&] { ++w.confirmed; });
        }
        const double now = engine::Time::unscaledTime();
        const Game* game = Game::Instance();
        if (!game)
            return;
        if (w.gameOverAt < 0 && game->State() == EGameState::GameOver) {
            w.gameOverAt = now;
            w.failedText = TextAt("Screens/GameOver/Level");
        }
        if (w.completedAt < 0 && game->IsLevelCompleted()) {
            w.completedAt = now;
            w.completedText = TextAt("Screens/LevelCompleted/Level");
        }
        if (game->State() == EGameState::Play)
            w.playText = TextAt("Canvas/Screens/Play");
        w.levels.clear();
        for (auto* level : engine::FindObjectsOfType<driving::Level>(true))
            w.levels.push_back(level->sceneObject().name());
    });
    EXPECT_EQ(status, 0);
    return w;
}

TEST(MainRoadFlow, LostIdleThenRetriedWonCollectedAndTheNextLaunchPlaysLevelTwo) {
    TempDir data;
    // Busted at about 31 s; Retry (0.50 0.30) at 36 s; the drive from 37 s
    // reaches the gate about 5 s later; Collect (0.50 0.25), then Next
    // (0.50 0.30) on the reward panel (places: game/README.md).
    const std::string road =
        Tap(36.0, 0.5, 0.3) + StraightDrive(37.0) + Tap(47.0, 0.5, 0.25) + Tap(47.6, 0.5, 0.3);
    Watched first = Play(data.path(), road, 49.0);
    EXPECT_GT(first.gameOverAt, 10.0);
    EXPECT_LT(first.gameOverAt, 35.5) << "busted before the Retry tap";
    EXPECT_EQ(first.failedText, "Level 01 Failed");
    EXPECT_EQ(first.confirmed, 1) << "confirmed at once: continues are off";
    EXPECT_GT(first.completedAt, 38.0);
    EXPECT_LT(first.completedAt, 46.0) << "the goal reached before Collect";
    EXPECT_EQ(first.completedText, "Level 01 Completed!");
    EXPECT_EQ(first.loads, 2) << "Retry and Next reload";
    EXPECT_EQ(first.levels, (std::vector<std::string>{"Level2"}));
    EXPECT_EQ(SavedInt(data.path(), "SimpleGame_Level"), 2);
    // 100 to start with, 5 for the confirmed game over, the reward's 40.
    EXPECT_EQ(SavedInt(data.path(), "MoneyManager_Money_Gem"), 145);
    EXPECT_EQ(SavedInt(data.path(), "GameFramework_GameCount"), 3);
    // Ten points a second of play: the 30 s or so of the lost run.
    EXPECT_GT(SavedInt(data.path(), "BestScore").value_or(0), 250);

    Watched next = Play(data.path(), "", 1.0);
    EXPECT_EQ(next.levels, (std::vector<std::string>{"Level2"}));
    EXPECT_EQ(next.playText, "Level 02");
    EXPECT_EQ(next.loads, 0);
    EXPECT_EQ(SavedInt(data.path(), "MoneyManager_Money_Gem"), 145) << "the money is kept";
    EXPECT_EQ(SavedInt(data.path(), "GameFramework_GameCount"), 4);
}

}  // namespace
}  // namespace flows
