// The SDK's advertisements in the real sdk-test scene: consent handed to the
// mediation SDK before it starts, the banner after its load delay, a paced
// interstitial closed by a recorded tap, rewarded answers, and the call log
// sdk/ads.jsonl in the data folder, which a run without consent never
// writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "SceneFlowSupport.h"
#include "engine/scene/Application.h"
#include "engine/time/Clock.h"
#include "platform/ads/MediationSdk.h"
#include "publisher_sdk/ads/BannerInsert.h"
#include "publisher_sdk/ads/MediationManager.h"
#include "publisher_sdk/ads/ZestoAdsManager.h"
#include "publisher_sdk/bootstrap/ZestoSDKManager.h"
#include "publisher_sdk/bootstrap/ZestoSavekeep.h"

namespace flows {
namespace {

namespace fs = std::filesystem;
using platform::MediationSdk;
using publisher_sdk::ZestoAdsManager;
using publisher_sdk::ZestoSavekeep;
using Strings = std::vector<std::string>;

// Each test gets its own data folder and follows one path: Start loads the scene, stores the
// consent flags and finishes start-up, the test moves the simulated clock or plays a tap, and the
// results are read from the mediation SDK's state and from its call log. Start has to come first,
// because until it calls OnPrivacySet the ads manager is null.
class SdkAdsFlow : public SceneFlow {
protected:
    TempDir data;

    fs::path adsLog() const { return data.path() / MediationSdk::kLogFile; }

    // The scene loaded, then start-up finished as the consent manager will:
    // the three flags stored, then OnPrivacySet.
    void Start(bool allowed) {
        // The data folder is set before the scene loads, so whatever start-up writes lands where
        // adsLog() looks.
        engine::Application::SetDataDirectory(data.path());
        ASSERT_TRUE(LoadGameScene("sdk-test"));
        world.Step(5);
        ASSERT_NE(ZestoAdsManager::Instance(), nullptr);
        // Five frames without an answer leave no ads manager and no log, so every call a test
        // reads later was made after the flags were stored.
        EXPECT_EQ(ZestoAdsManager::Instance()->adsManager(), nullptr);
        EXPECT_FALSE(fs::exists(adsLog()));
        // The flags are stored before OnPrivacySet because the consent calls that follow carry
        // their values: with allowed false the log opens with consent false, age restricted true
        // and do-not-sell true.
        for (auto key : {ZestoSavekeep::AnalyticsEnabled, ZestoSavekeep::AdsEnabled,
                         ZestoSavekeep::AgeEnabled})
            ZestoSavekeep::SetBool(key, allowed);
        publisher_sdk::ZestoSDKManager::Instance()->OnPrivacySet();
    }
    // A tap at the centre of a place given in fractions of the screen, soon.
    void Tap(engine::Rect place) {
        // Recorded times count on the run's clock, so the tap is placed just ahead of it. Called
        // at 20.0 s, the tap is written for 20.1 s and the step below runs to 20.4 s. The helper
        // is called as flows::Tap because this member hides the plain name.
        const double t = engine::Clock::RealtimeSinceStartup() + 0.1;
        ASSERT_NO_FATAL_FAILURE(Play(flows::Tap(t, place.center().x, place.center().y)));
        world.StepSeconds(0.4);
    }
};

TEST_F(SdkAdsFlow, ConsentGoesToTheMediationSdkBeforeItStartsAndTheBannerShowsAfterItsLoad) {
    Start(true);
    world.Step(2);
    Strings calls = AdCalls(data.path());
    // The range below takes six elements, so a shorter log has to end the test here.
    ASSERT_GE(calls.size(), 6u);
    EXPECT_EQ(
        Strings(calls.begin(), calls.begin() + 6),
        (Strings{"SetHasUserConsent true", "SetIsAgeRestrictedUser false", "SetDoNotSell false",
                 "SetDataProcessingOptions", "SetSdkKey", "InitializeSdk"}));
    // Two frames after start-up the banner is not up. This false and the true after 3.1 s more
    // together show that it waits for its load.
    EXPECT_FALSE(MediationSdk::Instance().IsBannerShowing());
    ASSERT_NE(publisher_sdk::BannerInsert::Instance(), nullptr);
    world.StepSeconds(3.1);  // the stand-in's load delay
    EXPECT_TRUE(MediationSdk::Instance().IsBannerShowing());
    calls = AdCalls(data.path());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "CreateBanner"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "ShowBanner"), calls.end());
    const publisher_sdk::BannerInsert* insert = publisher_sdk::BannerInsert::Instance();
    ASSERT_NE(insert->UiInsert.Get(), nullptr);
    EXPECT_TRUE(insert->UiInsert->sceneObject().activeInHierarchy());
}

TEST_F(SdkAdsFlow, WithConsentRefusedTheSdkStartsWithoutConsentAndDoNotSell) {
    Start(false);
    world.Step(2);
    const Strings calls = AdCalls(data.path());
    ASSERT_GE(calls.size(), 6u);
    EXPECT_EQ(
        Strings(calls.begin(), calls.begin() + 6),
        (Strings{"SetHasUserConsent false", "SetIsAgeRestrictedUser true", "SetDoNotSell true",
                 "SetDataProcessingOptions", "SetSdkKey", "InitializeSdk"}));
    // Index 3 is SetDataProcessingOptions, the fourth call in the order just checked, so the two
    // checks depend on each other.
    EXPECT_EQ(JsonLines(adsLog())[3]["options"], nlohmann::json::array({"LDU"}));
}

TEST_F(SdkAdsFlow, APacedInterstitialShowsItsPlaceholderAndARecordedTapOnCloseEndsIt) {
    engine::LogCapture log;
    Start(true);
    ZestoAdsManager* ads = ZestoAdsManager::Instance();
    // A count, not a flag, so that an ad reporting its end twice fails the test.
    int closed = 0;
    ZestoAdsManager::OnAdClosed().Subscribe(ads, [&] { ++closed; });
    // The first request comes 10 s after start-up and is turned down; the second comes at 31.1 s
    // and is granted, so the pacing limit lies between the two.
    world.StepSeconds(10);
    ads->NotifyInterstitialOpportunity();  // too early
    EXPECT_FALSE(MediationSdk::Instance().IsFullScreenAdShowing());
    world.StepSeconds(21.1);
    ads->NotifyInterstitialOpportunity();
    EXPECT_TRUE(MediationSdk::Instance().IsFullScreenAdShowing());
    world.StepSeconds(5.5);
    Tap(MediationSdk::kClosePlace);
    EXPECT_FALSE(MediationSdk::Instance().IsFullScreenAdShowing());
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Verbose, "eventName = interstitial_end"));
    const Strings calls = AdCalls(data.path());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "Close"), calls.end());
}

TEST_F(SdkAdsFlow, ARewardedAdWatchedToTheEndAnswersTrueAndOneClosedEarlyFalse) {
    Start(true);
    world.StepSeconds(3.5);
    ZestoAdsManager* ads = ZestoAdsManager::Instance();
    // Both cases share one run, so the second ad can only be available if the wait at the end of
    // the first pass was long enough to load it.
    for (bool watched : {true, false}) {
        SCOPED_TRACE(watched);
        ASSERT_TRUE(ads->IsRewardedAvailable);
        std::vector<bool> answers;
        ads->ShowRewarded("continue", {[&](bool ok) { answers.push_back(ok); }});
        ASSERT_TRUE(MediationSdk::Instance().IsFullScreenAdShowing());
        // The tap lands 0.1 s after this wait: about 5.3 s into the ad counts as watched, about
        // 1.1 s as closed early.
        world.StepSeconds(watched ? 5.2 : 1.0);
        Tap(MediationSdk::kClosePlace);
        // Closed early, the adapter waits for a late reward before it ends.
        world.StepSeconds(watched ? 0.1 : 5.1);
        // Comparing the whole list also fails when no answer or a second one arrives.
        EXPECT_EQ(answers, (std::vector<bool>{watched}));
        world.StepSeconds(3.5);  // the next one loads
    }
}

TEST_F(SdkAdsFlow, OnlyAFinishedStartUpWritesTheCallLogAndNeverTheKey) {
    Start(true);
    world.Step(2);
    std::ifstream in(adsLog());
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    // Finding a known call first proves that the log has content; otherwise the search for the key
    // below would pass on an empty file.
    EXPECT_NE(text.find("\"InitializeSdk\""), std::string::npos);
    EXPECT_EQ(text.find(publisher_sdk::MediationManager::applovinSDKKey()), std::string::npos);

    // The executable gets a separate folder and no recorded input, so its consent question stays
    // unanswered and no call log may appear.
    TempDir run;
    RunResult r = RunGetaway(
        {"--headless", "--data-dir", run.path().string(), "--scene", "sdk-test", "--seconds", "2"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_FALSE(fs::exists(run.path() / MediationSdk::kLogFile));
}

}  // namespace
}  // namespace flows
