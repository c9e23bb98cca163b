// The SDK facade: game start and end with the best score and the rating
// opportunity, listeners by owner and token, and every operation without
// the SDK root or its managers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SdkTestSupport.h"
#include "engine/base/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "publisher_sdk/ads/ZestoAdsManager.h"
#include "publisher_sdk/analytics/ZestoAnalyticsManager.h"
#include "publisher_sdk/bootstrap/ZestoSavekeep.h"
#include "publisher_sdk/facade/ZestoSDK.h"
#include "publisher_sdk/privacy/ZestoPrivacyManager.h"
#include "publisher_sdk/rating/ZestoRatingManager.h"

namespace publisher_sdk {
namespace {

// Exercises the static ZestoSDK facade and observes it through its listeners, the stored values
// and its log lines. The fixture supplies an analytics hub, which a game needs to count as
// started, and a rating manager, which hears of game ends. Start and end calls work as a pair: an
// end without a preceding start is dropped. The last test builds its own world without managers,
// where answers come from the store or are fixed fallbacks.
class FacadeTest : public ::testing::Test {
protected:
    engine::TestWorld world;
    testing::TempGame game;
    engine::LogCapture log;

    // The settings asset is written before the managers are added, so it is in place whenever they
    // look for it.
    void SetUp() override {
        game.Write("ZestoSDKSettings.asset.json", testing::SettingsAsset(""));
        engine::SceneObject::Create("Hub")->AddComponent<ZestoAnalyticsManager>();
        engine::SceneObject::Create("ZestoRatingManager")->AddComponent<ZestoRatingManager>();
    }
};

TEST_F(FacadeTest, TheBestScoreIsStoredOnlyWhenStrictlyBeatenAndReportedToTheRating) {
    // With 120 stored, the first score only equals the best and must change nothing; 121 is the
    // smallest that beats it.
    ZestoSavekeep::SetInt(ZestoSavekeep::BestScore, 120);
    std::vector<std::string> ends;
    auto* listener = engine::SceneObject::Create("Listener");
    ZestoSDK::onGameEnd().Subscribe(listener, [&](int score, bool success, int level) {
        ends.push_back(std::to_string(score) + (success ? " won " : " lost ") +
                       std::to_string(level));
    });
    // Level -1: the rating counts a moment exactly when the score is beaten.
    for (int score : {120, 121}) {
        SCOPED_TRACE(score);
        // Clearing ties the rating line checked below to this score and not to the previous pass.
        log.Clear();
        // Each pass needs its own start, since the end of a game uses up the one before it.
        ZestoSDK::NotifyGameStart(-1);
        ZestoSDK::NotifyGameEnd(score, false);
        EXPECT_TRUE(log.Contains(engine::LogLevel::Verbose,
                                 std::string("ZestoRatingManager : TryToShowRateBox : "
                                             "mustShowRateBox = ") +
                                     (score == 121 ? "True" : "False")));
    }
    EXPECT_EQ(ZestoSDK::BestScore(), 121);
    EXPECT_EQ(ends, (std::vector<std::string>{"120 lost -1", "121 lost -1"}));
}

TEST_F(FacadeTest, AGameEndCountsOncePerStartWithTheStartsLevel) {
    std::vector<int> starts, endLevels;
    auto* listener = engine::SceneObject::Create("Listener");
    ZestoSDK::onGameStart().Subscribe(listener, [&](int level) { starts.push_back(level); });
    ZestoSDK::onGameEnd().Subscribe(listener,
                                    [&](int, bool, int level) { endLevels.push_back(level); });
    // Ignored in full: without a start there is no level to report, and no entry appears in
    // endLevels.
    ZestoSDK::NotifyGameEnd(10, true);  // no game started
    ZestoSDK::NotifyGameStart(7);
    // The level belongs to the start, so the end must still report 7 although the hub now says 9.
    ZestoAnalyticsManager::Instance()->CurrentLevel = 9;  // the game moved on meanwhile
    ZestoSDK::NotifyGameEnd(10, true);
    // The second end for the same start. Had it counted, the best score would be 50 instead of 10
    // and the rating counter 2 instead of 1.
    ZestoSDK::NotifyGameEnd(50, true);
    EXPECT_EQ(starts, (std::vector<int>{7}));
    EXPECT_EQ(endLevels, (std::vector<int>{7}));
    EXPECT_EQ(ZestoSDK::currentLevel(), 7);
    EXPECT_EQ(ZestoSDK::BestScore(), 10);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Verbose,
                             "ZestoSDK : NotifyGameEnd : score = 10 | success = True | level = 7"));
    EXPECT_EQ(ZestoSavekeep::GetInt(ZestoSavekeep::RatingCounter), 1);
}

// Uses plain TEST because the fixture would add the hub and the rating manager, whose absence is
// the point here.
TEST(FacadeWithoutSdk, EveryOperationIsSafeAndAnswersFromTheStore) {
    engine::TestWorld world;
    testing::TempGame game;
    game.Write("ZestoSDKSettings.asset.json", testing::SettingsAsset(""));
    engine::LogCapture log;
    ZestoSavekeep::SetInt(ZestoSavekeep::BestScore, 33);
    // The permissions are stored up front, as no privacy manager exists to give the two "allowed"
    // answers below.
    for (auto key :
         {ZestoSavekeep::AnalyticsEnabled, ZestoSavekeep::AdsEnabled, ZestoSavekeep::AgeEnabled})
        ZestoSavekeep::SetBool(key, true);
    auto* owner = engine::SceneObject::Create("Owner");

    EXPECT_EQ(ZestoSDK::version(), "4.0_Applovin_3.3");
    EXPECT_FALSE(ZestoSDK::IsRewardedAvailable());
    // -1 stands for no cohort, so it cannot be mistaken for the valid index 0.
    EXPECT_EQ(ZestoSDK::ABTestCohortVariantIndex(), -1);
    EXPECT_TRUE(ZestoSDK::IsAllowedToTrackData());
    EXPECT_TRUE(ZestoSDK::IsAllowedToPersonalizedAd());
    EXPECT_EQ(ZestoSDK::BestScore(), 33);
    EXPECT_EQ(ZestoSDK::SDKManager(), nullptr);
    EXPECT_EQ(ZestoSDK::PrivacyManager(), nullptr);
    EXPECT_EQ(ZestoSDK::AdsManager(), nullptr);
    EXPECT_EQ(ZestoSDK::RatingManager(), nullptr);

    ZestoSDK::ShowBanner();
    ZestoSDK::HideBanner();
    ZestoSDK::NotifyInterstitialOpportunity();
    ZestoSDK::NotifyRewardedOpportunityStart("skip");
    ZestoSDK::NotifyRewardedOpportunityEnd("skip");
    std::vector<bool> rewarded;
    // Even a refusal is delivered later, through the owner's callback, so callers meet the same
    // order of events whether or not an ad manager exists.
    ZestoSDK::ShowRewarded("skip",
                           engine::Callback<bool>(owner, [&](bool ok) { rewarded.push_back(ok); }));
    EXPECT_TRUE(rewarded.empty());  // never inside the call
    // These two listeners hang on events of managers that are absent, so the caller gets an
    // invalid token back.
    for (auto token : {ZestoSDK::AddRewardedAvailableListener(owner, [](bool) {}),
                       ZestoSDK::AddPrivacySettingsChangeListener(owner, [](bool, bool) {})})
        EXPECT_FALSE(token.IsValid());
    // The displayed and closed events live for the run.
    int displayed = 0;
    // The listener hears the first raise and not the second, which comes after its removal, so the
    // count stops at 1.
    auto shown = ZestoSDK::AddAdDisplayedListener(owner, [&] { ++displayed; });
    ZestoAdsManager::OnAdDisplayed().Raise();
    ZestoSDK::RemoveAdDisplayedListener(shown);
    ZestoAdsManager::OnAdDisplayed().Raise();
    EXPECT_EQ(displayed, 1);
    // Removing with an empty token has to be harmless, since the add calls above can return one.
    ZestoSDK::RemovePrivacySettingsChangeListener({});
    ZestoSDK::ShowPrivacySettings();
    ZestoSDK::NotifyGameStart(2);
    // 99 would beat the stored 33, so the unchanged best score at the end shows that this game
    // never counted.
    ZestoSDK::NotifyGameEnd(99, true);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    ZestoSDK::TrackEvent("custom", {{"a", 1}});
#pragma GCC diagnostic pop
    int initialised = 0;
    // Unlike the manager events above, this one can be subscribed to before any SDK root exists,
    // and gives a valid token.
    auto token = ZestoSDK::AddZestoSDKInitializedListener(owner, [&] { ++initialised; });
    EXPECT_TRUE(token.IsValid());
    ZestoSDK::RemoveZestoSDKInitializedListener(token);

    // The frame in which the pending rewarded answer, false, reaches its owner.
    world.Step();
    EXPECT_EQ(rewarded, (std::vector<bool>{false}));
    EXPECT_EQ(ZestoSDK::BestScore(), 33);  // no hub: no game was started
    // Missing managers are reported as warnings, so a game without the SDK logs no errors.
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
    EXPECT_TRUE(
        log.Contains(engine::LogLevel::Warning, "ZestoSDK : ShowRewarded : no ads manager"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning,
                             "ZestoSDK : ShowPrivacySettings : no privacy manager"));
    EXPECT_TRUE(
        log.Contains(engine::LogLevel::Verbose, "ZestoSDK : TrackEvent : eventName = custom"));
}

}  // namespace
}  // namespace publisher_sdk
