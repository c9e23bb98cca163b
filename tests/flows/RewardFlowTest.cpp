// The level-end money reward in the running game: the game's own entry runs
// the driving level (drive-test, which starts at once) in this process with
// recorded taps. The car stays at the start, so a frame hook calls
// Game::LevelCompleted(true) at a set time, as the goal does (the drive into
// the goal is the goal flow's); the taps then work the real reward panel
// (places: game/README.md), and the saved gem balance tells what reached the
// wallet. In this executable, beside the wallet flow, because the GL driver
// leaks at exit.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SceneFlowSupport.h"
#include "engine/time/Time.h"
#include "game_flow/game/Game.h"
#include "game_flow/money/MoneyManager.h"

namespace flows {
namespace {

using GameFramework::Game;

struct RewardRun {
    double completeAt = 1.0;
    std::string taps;
    double seconds = 4;
    // Times at which to read the wallet, and what was read.
    std::vector<double> probes;
    std::vector<int> gems;
    // Loads after the first frame: restarts.
    int restarts = 0;
    bool endedInPlay = false;
};

void Play(RewardRun& run) {
    TempDir dir;
    const auto input = dir.Write("taps.rec", run.taps);
    TempDir data;
    bool completed = false, subscribed = false;
    std::size_t probe = 0;
    const int status = RunGameHere(DriveTestArgs(data.path(), input, run.seconds), [&] {
        if (!subscribed) {
            subscribed = true;
            Game::onLoadGame().Subscribe([&] { ++run.restarts; });
        }
        const double now = engine::Time::unscaledTime();
        if (!completed && now >= run.completeAt && Game::Instance()) {
            completed = true;
            Game::Instance()->LevelCompleted(true);
        }
        while (probe < run.probes.size() && now >= run.probes[probe]) {
            auto* wallet = UniMoney::MoneyManager::Instance();
            run.gems.push_back(wallet ? wallet->GetMoney("Gem") : -1);
            ++probe;
        }
        const Game* game = Game::Instance();
        run.endedInPlay = game && game->State() == GameFramework::EGameState::Play;
    });
    EXPECT_EQ(status, 0);
    run.gems.push_back(
        static_cast<int>(SavedInt(data.path(), "MoneyManager_Money_Gem").value_or(-1)));
}

// Panel places (fractions of the screen).
constexpr double kCenter = 0.5;
constexpr double kCollect = 0.25;  // "Collect" under the offer
constexpr double kOffer = 0.36;    // "GET X3", then "Collect" once multiplied
constexpr double kNext = 0.3;      // "Next" once the panel has closed
constexpr double kRefuse = 0.15;   // "No thanks", 2 s after the panel opens

TEST(RewardFlow, CollectedGemsFlyInAndAddUpToTheReward) {
    RewardRun run;
    run.taps = Tap(1.5, kCenter, kCollect) + Tap(1.5 + 0.5, kCenter, kCollect);
    run.probes = {1.62, 3.5};
    Play(run);
    // 100 on a fresh install; the 40 arrive with the coins, not with the tap,
    // and the second tap (the panel is closing) pays nothing more.
    EXPECT_EQ(run.gems, (std::vector<int>{100, 140, 140}));
}

TEST(RewardFlow, AWatchedAdvertisementTriplesTheReward) {
    RewardRun run;
    // The rewarded advertisement is ready 3 s into the level; its close
    // rewards once its 5 s countdown is over.
    run.completeAt = 3.5;
    run.taps = Tap(4.0, kCenter, kOffer) + Tap(9.5, 0.88, 0.935) + Tap(10.0, kCenter, kOffer);
    run.probes = {9.9};
    run.seconds = 12;
    Play(run);
    EXPECT_EQ(run.gems, (std::vector<int>{100, 220}));
}

TEST(RewardFlow, RefusingPaysTheBaseAtOnceAndRestartsOnce) {
    RewardRun run;
    run.taps =
        Tap(2.5, kCenter, kRefuse) + Tap(3.5, kCenter, kRefuse) + Tap(3.75, kCenter, kRefuse);
    run.probes = {3.0, 3.65, 3.9};
    run.seconds = 5;
    Play(run);
    EXPECT_EQ(run.gems, (std::vector<int>{100, 140, 140, 140})) << "hidden at 2.5 s, paid at 3.5 s";
    EXPECT_EQ(run.restarts, 1);
    EXPECT_TRUE(run.endedInPlay) << "the reloaded level plays";
}

TEST(RewardFlow, ARestartWhileTheCoinsFlyLosesNoGem) {
    RewardRun run;
    run.taps = Tap(1.5, kCenter, kCollect) + Tap(1.7, kCenter, kNext);
    run.probes = {1.75};
    Play(run);
    EXPECT_EQ(run.gems, (std::vector<int>{100, 140}));
    EXPECT_EQ(run.restarts, 1);
}

}  // namespace
}  // namespace flows
