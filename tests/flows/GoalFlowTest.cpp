// Reaching a level's goal in the running game: a recorded straight drive up
// the road of level 1 ends in its goal gate, which completes the level and
// saves level 2; Collect and then Next on the reward panel reload the scene
// into level 2 within the same run, and the next run on the same data folder
// spawns level 2 and nothing of level 1. The goal marker shows the distance
// on the way. In this executable, beside the reward flow, because the GL
// driver leaks at exit.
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
#include "game_flow/game/Game.h"

namespace flows {
namespace {

using GameFramework::Game;

// Full throttle ahead from 0.2 s, held until `release`.
std::string StraightDrive(double release) {
    return ThrottleUp(0.2) + TouchLine(release, "ended", 0.5, 0.6);
}

// The drive to level 1's goal, then Collect (0.50 0.25) and Next (0.50 0.30)
// on the reward panel (places: game/README.md).
std::string DriveToTheGoalThenNext() {
    return StraightDrive(7.0) + Tap(8.5, 0.5, 0.25) + Tap(9.0, 0.5, 0.3);
}

struct GoalRun {
    double completedAt = -1;
    int loads = 0;                       // loads after the first frame
    std::vector<std::string> distances;  // the marker's text, once a second
    // At the end: the spawned level roots, as "spawner/root".
    std::vector<std::string> levels;
};

// Runs the game in this process over `dataDir` and watches it.
GoalRun Play(const std::filesystem::path& dataDir, const std::string& recording, double seconds) {
    TempDir dir;
    const auto input = dir.Write("goal.rec", recording);
    GoalRun run;
    bool subscribed = false;
    double nextSample = 1.0;
    const int status = RunGameHere(DriveTestArgs(dataDir, input, seconds), [&] {
        if (!subscribed) {
            subscribed = true;
            Game::onLoadGame().Subscribe([&] { ++run.loads; });
        }
        const double now = engine::Time::unscaledTime();
        const Game* game = Game::Instance();
        if (run.completedAt < 0 && game && game->IsLevelCompleted())
            run.completedAt = now;
        if (now >= nextSample) {
            nextSample += 1.0;
            for (auto* text : engine::FindObjectsOfType<engine::Text>()) {
                if (text->sceneObject().Path().ends_with("GoalMarker/Canvas/CarAnchor/Distance"))
                    run.distances.push_back(text->text);
            }
        }
        run.levels.clear();
        for (auto* level : engine::FindObjectsOfType<driving::Level>(true)) {
            engine::Transform* spawner = level->transform().parent();
            run.levels.push_back((spawner ? spawner->sceneObject().name() : "-") + "/" +
                                 level->sceneObject().name());
        }
    });
    EXPECT_EQ(status, 0);
    return run;
}

TEST(GoalFlow, TheExecutableDrivenIntoLevelOnesGoalSavesLevelTwo) {
    TempDir dir;
    TempDir data;
    const auto rec = dir.Write("goal1.rec", StraightDrive(7.0));
    RunResult r = RunGetaway({"--headless", "--data-dir", data.path().string(), "--scene",
                              "drive-test", "--input", rec.string(), "--seconds", "8"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(SavedInt(data.path(), "SimpleGame_Level"), 2);
    EXPECT_EQ(r.output.find("[warning]"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("[error]"), std::string::npos) << r.output;
}

TEST(GoalFlow, NextAfterTheGoalPlaysLevelTwoAndTheNextRunStartsThere) {
    TempDir data;
    GoalRun first = Play(data.path(), DriveToTheGoalThenNext(), 10.5);
    EXPECT_GT(first.completedAt, 2.0) << "the car needs a while to get there";
    EXPECT_LT(first.completedAt, 8.0);
    ASSERT_FALSE(first.distances.empty());
    EXPECT_TRUE(first.distances.front().ends_with("m")) << first.distances.front();
    EXPECT_NE(first.distances.front(), first.distances.back()) << "the distance shrinks";
    EXPECT_EQ(first.loads, 1) << "one reload, into level 2";
    EXPECT_EQ(first.levels, (std::vector<std::string>{"levels/level2/Level2"}));
    EXPECT_EQ(SavedInt(data.path(), "SimpleGame_Level"), 2);

    GoalRun next = Play(data.path(), "", 0.5);
    EXPECT_EQ(next.levels, (std::vector<std::string>{"levels/level2/Level2"}));
}

}  // namespace
}  // namespace flows
