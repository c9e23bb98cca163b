// The running game's advertisements: the start scene selects the stand-in
// caller, a rewarded offer becomes available after the load delay and shows
// the full-screen placeholder, and recorded taps at the places listed in
// game/README.md answer it, without the game seeing them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/ProjectSettings.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneFile.h"
#include "engine/input/RecordedInput.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TestWorld.h"
#include "engine/time/Time.h"
#include "game_flow/ads/AdsCaller_StandIn.h"
#include "game_flow/ads/AdsManager.h"
#include "game_flow/game/Game.h"
#include "platform/ads/MediationSdk.h"

namespace flows {
namespace {

class Offer : public engine::Behaviour {
public:
    std::vector<bool> answers;
    void Ask() {
        UniAds::AdsManager::Instance()->ShowRewardedAd(
            "multiply_money",
            engine::Callback<bool>(this, [this](bool rewarded) { answers.push_back(rewarded); }));
    }
};

class AdsFlow : public ::testing::Test {
protected:
    engine::TestWorld world;
    std::unique_ptr<engine::RecordedInput> recording;
    Offer* offer = nullptr;

    void SetUp() override {
        ASSERT_TRUE(engine::ProjectSettings::Load(GETAWAY_GAME_DIR));
        engine::Resources::SetGameDirectory(GETAWAY_GAME_DIR);
        engine::RegisterProjectScenes();
        ASSERT_TRUE(engine::SceneManager::LoadSceneNow("main"));
        offer = engine::SceneObject::Create("Offer")->AddComponent<Offer>();
    }
    void Play(const std::string& lines) {
        std::string error;
        recording = engine::RecordedInput::Parse(lines, error);
        ASSERT_TRUE(recording) << error;
    }
    void StepTo(double seconds) { world.StepSeconds(seconds - engine::Time::unscaledTime()); }
};

TEST_F(AdsFlow, ARewardedOfferWatchedToTheEndAndClosedByATapIsRewarded) {
    auto* manager = UniAds::AdsManager::Instance();
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(dynamic_cast<UniAds::AdsCaller_StandIn*>(manager->Caller()), nullptr);
    StepTo(1);
    EXPECT_FALSE(manager->RewardedAdAvailable());  // still loading
    StepTo(3.2);
    ASSERT_TRUE(manager->RewardedAdAvailable());

    // Close at (0.88, 0.935), once the five-second countdown is over.
    Play("9.0 touch 1 began 0.88 0.935\n9.1 touch 1 ended 0.88 0.935\n");
    offer->Ask();
    StepTo(4);
    EXPECT_TRUE(platform::MediationSdk::Instance().IsFullScreenAdShowing());
    StepTo(9.5);
    EXPECT_FALSE(platform::MediationSdk::Instance().IsFullScreenAdShowing());
    EXPECT_EQ(offer->answers, (std::vector<bool>{true}));
    // The tap went to the ad, not to the cover screen under it.
    EXPECT_EQ(GameFramework::Game::Instance()->State(), GameFramework::EGameState::Cover);
}

TEST_F(AdsFlow, ClosingBeforeTheEndGivesNoRewardAndTheNextTapReachesTheGame) {
    StepTo(3.2);
    Play(
        "4.0 touch 1 began 0.88 0.935\n4.1 touch 1 ended 0.88 0.935\n"
        "5.0 touch 1 began 0.5 0.5\n5.1 touch 1 ended 0.5 0.5\n");
    offer->Ask();
    StepTo(4.5);
    EXPECT_EQ(offer->answers, (std::vector<bool>{false}));
    StepTo(5.5);
    EXPECT_EQ(GameFramework::Game::Instance()->State(), GameFramework::EGameState::Play);
}

}  // namespace
}  // namespace flows
