// Score by play time: ten points a second of play, only while in play, never
// lowering a higher score, and saved as the best score.
#include <gtest/gtest.h>

#include "driving/modes/EndlessScore.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/KeyValueStore.h"
#include "game_flow/game/Game.h"
#include "game_flow/levels/ScoreManager.h"
#include "tests/driving/DrivingTestSupport.h"

namespace driving {
namespace {

using GameFramework::Game;
using GameFramework::SimpleGame::ScoreManager;

// Runs a score manager and a play-time scorer together in a scene whose game has not started, so
// each test decides when play begins. The scorer turns play time into points and hands them to the
// manager, which keeps the score and stores the best one.
class EndlessScoreTest : public testing::DrivingTest {
protected:
    ScoreManager* score = nullptr;
    void Build() {
        BuildScene(
            [&] {
                score = engine::SceneObject::Create("Score")->AddComponent<ScoreManager>();
                engine::SceneObject::Create("Scorer")
                    ->AddComponent<EndlessScoreManager_ScoreByPlayTime>();
            },
            false);
        world.Step();
    }
};

TEST_F(EndlessScoreTest, TenPointsASecondOfPlayOnlyWhileInPlay) {
    Build();
    world.StepSeconds(1.0);
    EXPECT_EQ(score->Score(), 0) << "nothing on the cover";
    Game::Instance()->GameStart();
    world.StepSeconds(2.5);
    // 2.5 s at ten points a second is 25. The tolerance of 1 allows for whole points and for the
    // length of a frame.
    EXPECT_NEAR(score->Score(), 25, 1);
    EXPECT_EQ(engine::KeyValueStore::Main().GetInt("BestScore"), score->Score());
    Game::Instance()->GameOver();
    const int atGameOver = score->Score();
    world.StepSeconds(1.0);
    EXPECT_EQ(score->Score(), atGameOver) << "the end of play stops the count";
}

TEST_F(EndlessScoreTest, AHigherScoreIsKept) {
    Build();
    Game::Instance()->GameStart();
    score->AddScore(1000);
    world.StepSeconds(1.0);
    // One second of play is worth 10 points. They are compared with the 1000 and not added to it,
    // so the result is 1000 rather than 1010.
    EXPECT_EQ(score->Score(), 1000);
}

}  // namespace
}  // namespace driving
