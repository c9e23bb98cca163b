// The running game's advertisements: the start scene selects the SDK's
// caller, so once the consent is accepted the SDK starts the mediation SDK
// stand-in; a rewarded offer becomes available after the load delay and
// shows the full-screen placeholder, and recorded taps at the places listed
// in game/README.md answer it, without the game seeing them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SceneFlowSupport.h"
#include "engine/input/RecordedInput.h"
#include "engine/scene/TestWorld.h"
#include "engine/time/Time.h"
#include "game_flow/ads/AdsManager.h"
#include "game_flow/game/Game.h"
#include "platform/ads/MediationSdk.h"
#include "publisher_sdk/gamekit/ZestoSDKAdsCaller.h"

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

class AdsFlow : public SceneFlow {
protected:
    Offer* offer = nullptr;

    void SetUp() override {
        ASSERT_TRUE(LoadGameScene("main"));
        offer = engine::SceneObject::Create("Offer")->AddComponent<Offer>();
    }
};

TEST_F(AdsFlow, ARewardedOfferWatchedToTheEndAndClosedByATapIsRewarded) {
    auto* manager = UniAds::AdsManager::Instance();
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(dynamic_cast<TarvoGameKit::ZestoSDKAdsCaller*>(manager->Caller()), nullptr);
    // Close at (0.88, 0.935), once the five-second countdown is over.
    Play(kAcceptConsent + "10.0 touch 1 began 0.88 0.935\n10.1 touch 1 ended 0.88 0.935\n");
    StepTo(1);
    EXPECT_FALSE(manager->RewardedAdAvailable());  // still loading
    StepTo(4.2);
    ASSERT_TRUE(manager->RewardedAdAvailable());

    offer->Ask();
    StepTo(4.5);
    EXPECT_TRUE(platform::MediationSdk::Instance().IsFullScreenAdShowing());
    StepTo(10.5);
    EXPECT_FALSE(platform::MediationSdk::Instance().IsFullScreenAdShowing());
    EXPECT_EQ(offer->answers, (std::vector<bool>{true}));
    // The tap went to the ad, not to the cover screen under it.
    EXPECT_EQ(GameFramework::Game::Instance()->State(), GameFramework::EGameState::Cover);
}

TEST_F(AdsFlow, ClosingBeforeTheEndGivesNoRewardAndTheNextTapReachesTheGame) {
    Play(kAcceptConsent +
         "5.0 touch 1 began 0.88 0.935\n5.1 touch 1 ended 0.88 0.935\n"
         "6.0 touch 1 began 0.5 0.5\n6.1 touch 1 ended 0.5 0.5\n");
    StepTo(4.2);
    offer->Ask();
    StepTo(6.5);
    EXPECT_EQ(GameFramework::Game::Instance()->State(), GameFramework::EGameState::Play);
    // The SDK waits five seconds after the close for a late reward, then
    // answers.
    EXPECT_TRUE(offer->answers.empty());
    StepTo(10.5);
    EXPECT_EQ(offer->answers, (std::vector<bool>{false}));
}

}  // namespace
}  // namespace flows
