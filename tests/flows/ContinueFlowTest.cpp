// The continue and skip offers in the running game (drive-test). Continues
// are off there, so a lost run (the idle car rammed to death by the police)
// is confirmed at once: the gems of the confirmed reaction are saved and one
// interstitial opportunity reaches the advertisement manager's caller. The
// authored continue screen still counts down when continues are switched on
// in a test. The Play screen's skip button shows once a rewarded
// advertisement is ready; watched to the end it completes the level and the
// next level is saved.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "SceneFlowSupport.h"
#include "driving/cars/Health.h"
#include "driving/cars/PlayerVehicle.h"
#include "driving/vehicle/Vehicle.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/TestWorld.h"
#include "engine/scene/Transform.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/time/Time.h"
#include "engine/ui/Text.h"
#include "game_flow/ads/AdsManager.h"
#include "game_flow/continue/ContinueManager.h"
#include "game_flow/game/Game.h"

namespace flows {
namespace {

using GameFramework::EGameState;
using GameFramework::Game;
using GameFramework::SimpleGame::ContinueManager;
using GameFramework::SimpleGame::ContinueManager_Ads;

// The skip button (below the Play strip, at its right) tapped once the
// rewarded advertisement is ready, and the advertisement's Close tapped
// after its five seconds.
const char* const kSkipWatched =
    "3.5 touch 1 began 0.78 0.73\n3.6 touch 1 ended 0.78 0.73\n"
    "9.2 touch 2 began 0.88 0.935\n9.3 touch 2 ended 0.88 0.935\n";

class InterstitialCounter : public UniAds::AdsCaller {
public:
    int opportunities = 0;
    void NotifyInterstitialOpportunity() override { ++opportunities; }
};

constexpr const char* kGemKey = "MoneyManager_Money_Gem";

class ContinueFlow : public SceneFlow {
protected:
    void Load(const std::string& lines = "") {
        ASSERT_TRUE(LoadGameScene("drive-test"));
        if (!lines.empty()) {
            ASSERT_NO_FATAL_FAILURE(Play(lines));
        }
    }
    static engine::SceneObject* Find(const std::string& pathEnd) {
        for (auto* t : engine::FindObjectsOfType<engine::Transform>(true))
            if (t->sceneObject().Path().ends_with(pathEnd))
                return &t->sceneObject();
        ADD_FAILURE() << "nothing at " << pathEnd;
        return nullptr;
    }
};

TEST_F(ContinueFlow, ARunLostToTheRamsIsConfirmedAtOnceWithItsGemsAndOneInterstitialOpportunity) {
    Load();
    driving::PlayerVehicle* car =
        driving::VehicleManager::Instance()->MainVehicle()->GetComponent<driving::PlayerVehicle>();
    // Counted at the manager's caller, before any pacing of the SDK's.
    auto* counter = engine::SceneObject::Create("Counter")->AddComponent<InterstitialCounter>();
    UniAds::AdsManager::Instance()->Select(counter);
    int confirmed = 0;
    int confirmedAtGameOver = -1;
    ContinueManager::onGameOverConfirmed().Subscribe([&] { ++confirmed; });
    Game::onGameOver().Subscribe([&] { confirmedAtGameOver = confirmed; });
    const int gems = engine::KeyValueStore::Main().GetInt(kGemKey);

    Game* game = Game::Instance();
    while (game->State() != EGameState::GameOver && engine::Time::unscaledTime() < 60)
        world.Step();
    ASSERT_EQ(game->State(), EGameState::GameOver) << "not busted within a minute";
    EXPECT_TRUE(car->Dead());
    EXPECT_EQ(car->health->CurrentHealth(), 0) << "rammed to death";
    EXPECT_EQ(confirmedAtGameOver, 1) << "confirmed inside the game-over notification";
    world.StepSeconds(2);
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(engine::KeyValueStore::Main().GetInt(kGemKey), gems + 5);
    EXPECT_EQ(counter->opportunities, 1);
    EXPECT_FALSE(Find("ContinueScreen/Panel")->activeSelf()) << "no continue offered";
}

TEST_F(ContinueFlow, TheAuthoredContinueScreenCountsDownWhenContinuesAreOn) {
    Load();
    auto* manager = dynamic_cast<ContinueManager_Ads*>(ContinueManager::Instance());
    ASSERT_NE(manager, nullptr);
    EXPECT_FALSE(manager->continueEnabled);
    manager->continueEnabled = true;
    world.StepSeconds(3.2);
    ASSERT_TRUE(UniAds::AdsManager::Instance()->RewardedAdAvailable());
    Game::Instance()->GameOver();
    world.Step();
    engine::SceneObject* panel = Find("ContinueScreen/Panel");
    EXPECT_TRUE(panel->activeInHierarchy());
    EXPECT_EQ(Find("ContinueScreen/Panel/Countdown")->GetComponent<engine::Text>()->text, "5");
    world.StepSeconds(5.1);
    EXPECT_FALSE(panel->activeInHierarchy());
    EXPECT_EQ(Game::Instance()->State(), EGameState::GameOver);
}

TEST_F(ContinueFlow, TheSkipButtonShowsOnceARewardedAdvertisementIsReady) {
    Load();
    world.StepSeconds(1);
    engine::SceneObject* button = Find("Screens/Play/Skip/Button");
    EXPECT_FALSE(button->activeInHierarchy());
    world.StepSeconds(2.2);
    EXPECT_TRUE(button->activeInHierarchy());
}

TEST(ContinueFlowExecutable, ARunLostToTheRamsSavesTheGemsOfTheConfirmedGameOver) {
    TempDir dir;
    RunResult r = RunGetaway({"--headless", "--data-dir", dir.path().string(), "--scene",
                              "drive-test", "--seconds", "60"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(SavedInt(dir.path(), kGemKey), 105);  // 100 to start with
    EXPECT_EQ(SavedInt(dir.path(), "SimpleGame_Level").value_or(1), 1);
}

TEST(ContinueFlowExecutable, TheSkipButtonWatchedToTheEndCompletesTheLevel) {
    TempDir dir;
    auto rec = dir.Write("skip.rec", kSkipWatched);
    RunResult r = RunGetaway({"--headless", "--data-dir", dir.path().string(), "--scene",
                              "drive-test", "--input", rec.string(), "--seconds", "10"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(SavedInt(dir.path(), "SimpleGame_Level"), 2);
}

}  // namespace
}  // namespace flows
