// The game's caller over the mediation SDK stand-in: availability relayed,
// one answer per request (rewarded only when watched), failed loads
// retried, interstitials paced, and nothing asked of the provider by a
// caller replaced within its load.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/scene/TestWorld.h"
#include "game_flow/ads/AdsCaller_StandIn.h"
#include "game_flow/ads/AdsManager.h"
#include "platform/ads/MediationSdk.h"

namespace UniAds {
namespace {

class Offer : public engine::Behaviour {
public:
    std::vector<bool> answers;
};

class AdsCallerStandInTest : public ::testing::Test {
protected:
    engine::TestWorld world;
    AdsManager* manager = nullptr;
    AdsCaller_StandIn* caller = nullptr;
    Offer* offer = nullptr;
    std::vector<bool> available;
    // Raised before each tap, so no two taps in a test share a touch id.
    std::int64_t finger = 0;

    platform::MediationSdk& Sdk() { return platform::MediationSdk::Instance(); }

    void Build(float minDelayBetweenInterstitials = 60) {
        // Subscribed before the load, so the first false, sent while nothing is loaded yet, is
        // recorded too.
        AdsManager::onRewardedAvailable().Subscribe([this](bool a) { available.push_back(a); });
        world.Load([&] {
            engine::SceneObject* o = engine::SceneObject::Create("Ads");
            // Kept inactive until the delays are set, so the components go live with the test's
            // values.
            o->SetActive(false);
            manager = o->AddComponent<AdsManager>();
            caller = o->AddComponent<AdsCaller_StandIn>();
            caller->loadDelay = 0;
            caller->watchDuration = 0.5f;
            caller->minDelayBetweenInterstitials = minDelayBetweenInterstitials;
            o->AddComponent<AdsCallerSelector_Always>();
            offer = engine::SceneObject::Create("Offer")->AddComponent<Offer>();
            o->SetActive(true);
        });
        world.Step();
    }
    void Ask() {
        manager->ShowRewardedAd("continue", engine::Callback<bool>(offer, [this](bool r) {
                                    offer->answers.push_back(r);
                                }));
    }
    void TapClose() {
        const engine::Vector2 c = platform::MediationSdk::kClosePlace.center();
        // The close place is given in fractions of the screen, while touch events take pixels.
        const engine::Vector2 at{c.x * engine::Screen::width(), c.y * engine::Screen::height()};
        ++finger;
        engine::Input::Push(engine::TouchEvent{engine::TouchEvent::Kind::Down, 0, finger, at});
        // The press gets a frame of its own, so press and release are not seen in the same frame.
        world.Step();
        engine::Input::Push(engine::TouchEvent{engine::TouchEvent::Kind::Up, 0, finger, at});
        world.Step(2);
    }
};

TEST_F(AdsCallerStandInTest, EachRequestIsAnsweredOnceAndRewardedOnlyWhenWatched) {
    Build();
    EXPECT_TRUE(manager->RewardedAdAvailable());
    EXPECT_EQ(available, (std::vector<bool>{false, true}));

    Ask();
    Ask();  // while one shows: refused on the next frame
    world.Step();
    EXPECT_EQ(offer->answers, (std::vector<bool>{false}));
    // Longer than the watch duration of 0.5, so closing now counts as watched; the 0.1 seconds
    // further down do not.
    world.StepSeconds(0.6);
    TapClose();
    EXPECT_EQ(offer->answers, (std::vector<bool>{false, true}));

    world.Step();  // the next one loads
    Ask();
    world.StepSeconds(0.1);
    TapClose();  // closed early
    EXPECT_EQ(offer->answers, (std::vector<bool>{false, true, false}));
    // One false and true pair from the first load, then one more for each of the two ads shown and
    // replaced.
    EXPECT_EQ(available, (std::vector<bool>{false, true, false, true, false, true}));
}

class OtherCaller : public AdsCaller {};

TEST_F(AdsCallerStandInTest, OnlyTheCallerStillSelectedAtTheFirstFrameAsksTheProvider) {
    Build();
    EXPECT_FALSE(Sdk().Calls().empty()) << "the selected caller loads its ads";

    // A later selector of the same load replaces it before its first frame.
    Sdk().ClearCalls();
    world.Load([&] {
        engine::SceneObject::Create("Ads")->AddComponent<AdsManager>();
        engine::SceneObject* standIn = engine::SceneObject::Create("StandIn");
        standIn->AddComponent<AdsCaller_StandIn>();
        standIn->AddComponent<AdsCallerSelector_Always>();
        engine::SceneObject* other = engine::SceneObject::Create("Other");
        other->AddComponent<OtherCaller>();
        other->AddComponent<AdsCallerSelector_Always>();
    });
    world.Step(3);
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(Sdk().Calls().empty()) << Sdk().Calls().front();
}

TEST_F(AdsCallerStandInTest, AFailedLoadIsRetriedAfterItsDelay) {
    // Has to come before Build, whose first step already makes the caller load.
    platform::MediationSdk::Instance().FailNextLoads(platform::AdFormat::Rewarded, 1);
    Build();
    EXPECT_FALSE(manager->RewardedAdAvailable());
    // Brackets the retry: nothing after 2.9 seconds, loaded again by 3.1.
    world.StepSeconds(2.9);
    EXPECT_FALSE(manager->RewardedAdAvailable());
    world.StepSeconds(0.2);
    EXPECT_TRUE(manager->RewardedAdAvailable());
}

TEST_F(AdsCallerStandInTest, InterstitialsShowAtOpportunitiesNoOftenerThanTheirMinimumDelay) {
    Build(10);
    manager->NotifyInterstitialPlacementOpportunity();  // too soon after the start
    EXPECT_FALSE(Sdk().IsFullScreenAdShowing());
    world.StepSeconds(10);
    manager->NotifyInterstitialPlacementOpportunity();
    EXPECT_TRUE(Sdk().IsFullScreenAdShowing());
    TapClose();
    // The delay of 10 seconds applies again after an ad was shown, so this opportunity is dropped.
    manager->NotifyInterstitialPlacementOpportunity();
    EXPECT_FALSE(Sdk().IsFullScreenAdShowing());
}

}  // namespace
}  // namespace UniAds
