// The mediation adapter over the stand-in mediation SDK, driven through the
// advertisement manager: consent before initialise, fetching and retries,
// the reward decision, the ad information in the start events, revenue,
// the banner's place, and the SDK key kept out of every log.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/TempFolder.h"
#include "AdsTestSupport.h"
#include "engine/scene/Application.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "platform/ads/MediationSdk.h"
#include "publisher_sdk/ads/MediationManager.h"
#include "publisher_sdk/ads/ZestoAdsManager.h"
#include "publisher_sdk/bootstrap/VorelThread.h"
#include "publisher_sdk/bootstrap/ZestoSDKSettings.h"
#include "publisher_sdk/bootstrap/ZestoSavekeep.h"

namespace publisher_sdk {
namespace {

using platform::AdFormat;
using platform::MediationSdk;
using Strings = std::vector<std::string>;
using testing::AdEvents;
using testing::EventNames;

// Runs the advertisement manager and its mediation adapter against an in-process SDK that records
// its calls. Most tests adjust the SDK or the settings, call Start(), step the world to let loads,
// displays and timers run, and then compare the call list, the analytics events and the reward
// answers. The SDK and the event list are reached through global accessors, so tests that loop
// over cases begin a new application run and repeat SetUp() for each. Settings that affect
// initialising must be in place before Start().
MediationSdk& Sdk() {
    return MediationSdk::Instance();
}

std::size_t CountOf(const Strings& list, const std::string& item) {
    return static_cast<std::size_t>(std::count(list.begin(), list.end(), item));
}

class MediationManagerTest : public ::testing::Test {
protected:
    engine::TestWorld world;
    ZestoAdsManager* ads = nullptr;
    // Null until Start() has initialised the manager and fetched it.
    MediationManager* adapter = nullptr;
    // Gets one entry per reward callback, so its size also shows whether a show was answered
    // twice.
    std::vector<bool> answers;

    void SetUp() override {
        AdEvents().clear();
        // Looping tests call SetUp() again on the same fixture, whose members keep their values
        // between cases.
        answers.clear();
        {
            engine::LogCapture quiet;
            // The banner, interstitial and rewarded unit ids, which turn up again in the recorded
            // calls, as in "LoadInterstitial i".
            ZestoSDKSettings::Instance().MediationConfig = {"b", "i", "r", ""};
        }
        testing::GiveConsent();
        VorelThread::initVorelThread(false);
        testing::RecordingHub();
        ZestoAnalyticsManager::SetInstallDate(engine::DateTime{});  // long ago: no triggers
        Sdk().settings.loadDelay = 0;
        // A rewarded ad has to be watched for one second to earn its reward, so 1.1 s is enough in
        // the tests below and 0.3 s is not.
        Sdk().settings.watchDuration = 1;
        ads = engine::SceneObject::Create("Ads")->AddComponent<ZestoAdsManager>();
    }
    // Initialised, with every format loaded and the availability relayed.
    void Start() {
        ads->Initialize();
        // The manager hands out its adapter as a more general type; the cast gives null if it is
        // some other adapter, which the assertion catches.
        adapter = dynamic_cast<MediationManager*>(ads->adsManager());
        ASSERT_NE(adapter, nullptr);
        world.Step(3);
    }
    void ShowRewarded() {
        // A failed ASSERT in a helper leaves only the helper, so the calling test goes on and then
        // misses its answer.
        ASSERT_TRUE(ads->IsRewardedAvailable);
        ads->ShowRewarded("continue", {[this](bool ok) { answers.push_back(ok); }});
    }
};

TEST_F(MediationManagerTest, ConsentIsHandedOverBeforeInitialiseAndAgainWhenInitialised) {
    // The four bits of the row cover all 16 combinations. Row 5 is ads and age on, analytics and
    // the switch off: ads are personalised and the user is not age restricted, but do-not-sell is
    // true because analytics is off.
    for (int row = 0; row < 16; ++row) {
        const bool adsOn = row & 1, analytics = row & 2, age = row & 4, disable = row & 8;
        SCOPED_TRACE(row);
        engine::TestWorld::NewApplicationRun();
        // The framework calls this once per test, so each further row needs it by hand after the
        // new run.
        SetUp();
        // Written after SetUp(), which gives consent of its own, and before Start(), which passes
        // the flags on.
        ZestoSavekeep::SetBool(ZestoSavekeep::AdsEnabled, adsOn);
        ZestoSavekeep::SetBool(ZestoSavekeep::AnalyticsEnabled, analytics);
        ZestoSavekeep::SetBool(ZestoSavekeep::AgeEnabled, age);
        ZestoSDKSettings::Instance().disableGDPRManagement = disable;
        Start();
        const bool personalised = disable || (adsOn && age);
        const auto text = [](bool b) { return std::string(b ? "true" : "false"); };
        const Strings consent{
            "SetHasUserConsent " + text(personalised),
            "SetIsAgeRestrictedUser " + text(!(disable || age)),
            "SetDoNotSell " + text(!(disable || (analytics && age))),
            personalised ? "SetDataProcessingOptions 0 0" : "SetDataProcessingOptions LDU 1 1000"};
        // Ten calls in all: four for consent, the key, the initialising, and the same four again.
        Strings expected = consent;
        expected.insert(expected.end(), {"SetSdkKey", "InitializeSdk"});
        expected.insert(expected.end(), consent.begin(), consent.end());
        // The banner wish is passed on as soon as there is an adapter, so a
        // show comes before anything exists; it is not part of the consent.
        Strings calls = Sdk().Calls();
        std::erase(calls, "ShowBanner b");
        // Guards the range below, which would run past the end of a shorter list.
        ASSERT_GE(calls.size(), expected.size());
        // Only the beginning is compared, as the ad fetches follow it.
        EXPECT_EQ(Strings(calls.begin(), calls.begin() + expected.size()), expected);
    }
}

TEST_F(MediationManagerTest, EachFormatIsFetchedOnceInitialisedAndTheBannerShowsWhereSet) {
    for (BannerPosition position : {BannerPosition::Bottom, BannerPosition::Top}) {
        SCOPED_TRACE(static_cast<int>(position));
        engine::TestWorld::NewApplicationRun();
        SetUp();
        ZestoSDKSettings::Instance().bannerPosition = position;
        Start();
        const std::string place = position == BannerPosition::Top ? "TopCenter" : "BottomCenter";
        const Strings& calls = Sdk().Calls();
        // Skips the ten calls for consent, key and initialising, plus the early ShowBanner, which
        // makes 11.
        const Strings fetches(calls.begin() + 11, calls.end());
        EXPECT_EQ(fetches, (Strings{"CreateBanner b " + place, "SetBannerBackgroundColor b #FFFFFF",
                                    "ShowBanner b", "LoadInterstitial i", "LoadRewardedAd r"}));
        EXPECT_TRUE(Sdk().IsBannerShowing());
        EXPECT_TRUE(adapter->bannerExist);
        EXPECT_TRUE(ads->isInterstitialAvailable());
        EXPECT_TRUE(ads->IsRewardedAvailable);
        // All three requests go out before any fetch result comes back, and the banner starts
        // without a call from the test.
        EXPECT_EQ(EventNames(), (Strings{"banner_created", "banner_request", "interstitial_request",
                                         "rewarded_request", "impression", "banner_fetch",
                                         "banner_start", "interstitial_fetch", "rewarded_fetch"}));
    }
}

TEST_F(MediationManagerTest, TheRewardDecidesTheEndWithinFiveSecondsOfTheClose) {
    struct Case {
        const char* name;
        double rewardAfterClose;  // negative: before the close
        double watchFor;
        double answeredBy;  // seconds after the close
        bool success;
        bool rewardFlagLeft;  // a reward that did not end the wait leaves its flag
    };
    // The adapter waits five seconds after a close for a late reward. A reward at 2 s ends the
    // wait with success; one at 6 s finds the ad already answered false. In the third case 0.3 s
    // of watching earns nothing, so the wait runs out.
    const Case cases[] = {
        {"reward, then close", -1, 1.1, 0.1, true, true},
        {"close, reward 2 s later", 2, 1.1, 2.1, true, false},
        {"close without reward", -1, 0.3, 5.1, false, false},
        {"reward 6 s after the close", 6, 1.1, 5.1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::TestWorld::NewApplicationRun();
        SetUp();
        Sdk().settings.rewardAfterClose = c.rewardAfterClose;
        Start();
        ShowRewarded();
        world.StepSeconds(c.watchFor);
        // Leaves only what happens from the close onwards to be counted.
        AdEvents().clear();
        Sdk().CloseFullScreenAd();
        // Stops just short of the due time. With answeredBy at 5.1 there must be no answer at 4.9
        // s and exactly one at 5.1 s.
        world.StepSeconds(c.answeredBy - 0.2);
        EXPECT_TRUE(answers.empty());
        world.StepSeconds(0.2);
        EXPECT_EQ(answers, (std::vector<bool>{c.success}));
        EXPECT_FALSE(adapter->waitToReceiveReward);
        // A timeout still pending after the answer could answer the same show a second time.
        EXPECT_FALSE(adapter->IsInvoking("WaitToReceiveRewardTimeout"));
        // Takes the last case to 7.1 s, past its reward at 6 s, which must bring neither a second
        // answer nor a second end event.
        world.StepSeconds(2);
        EXPECT_EQ(answers.size(), 1u);
        EXPECT_EQ(CountOf(EventNames(), "rewarded_end"), 1u);
        EXPECT_EQ(adapter->rewardedAdSuccessBeforeClose, c.rewardFlagLeft);
        if (c.rewardFlagLeft) {  // it goes at the next show
            ShowRewarded();
            EXPECT_FALSE(adapter->rewardedAdSuccessBeforeClose);
        }
    }
}

TEST_F(MediationManagerTest, ARewardedAdThatFailsToDisplayIsAnsweredFalseWithoutAnEnd) {
    Start();
    int closed = 0;
    // A display that fails still has to raise the closed event once, although the ad was never
    // seen.
    ZestoAdsManager::OnAdClosed().Subscribe(ads, [&] { ++closed; });
    // Arranged after Start(), so the load succeeds and only the display fails.
    Sdk().FailNextDisplays(AdFormat::Rewarded, 1);
    ShowRewarded();
    AdEvents().clear();
    world.Step(3);
    EXPECT_EQ(answers, (std::vector<bool>{false}));
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(CountOf(EventNames(), "rewarded_end"), 0u);
    // One load from Start() and one after the failed display.
    EXPECT_EQ(CountOf(Sdk().Calls(), "LoadRewardedAd r"), 2u);  // the next one is fetched
    EXPECT_TRUE(ads->IsRewardedAvailable);
}

TEST_F(MediationManagerTest, AnotherCallersAdUnitsAreNotItsConcern) {
    Start();
    AdEvents().clear();
    // Makes the game's own interstitial fail while its rewarded ad loads, so the adapter hears of
    // both outcomes for units that are not its own.
    Sdk().FailNextLoads(AdFormat::Interstitial, 1);
    Sdk().LoadInterstitial("the-game's-own");
    Sdk().LoadRewardedAd("the-game's-own-rewarded");
    world.Step(3);
    EXPECT_TRUE(AdEvents().empty());
    EXPECT_FALSE(adapter->IsInvoking("RefetchInterstitial"));
    // The information about the adapter's own loaded ad must not be replaced or dropped by the
    // other unit's failure.
    EXPECT_TRUE(adapter->InterstitialAdInfo.has_value());
    EXPECT_EQ(adapter->InterstitialAdInfo->adUnitIdentifier, "i");
}

TEST_F(MediationManagerTest, FailedLoadsAreRetriedEveryThreeSecondsWithOneFailureEvent) {
    // Set before Start() so that the very first load fails too.
    Sdk().SetNoFill(AdFormat::Interstitial, true);
    Start();
    world.StepSeconds(10);
    EXPECT_EQ(CountOf(Sdk().Calls(), "LoadInterstitial i"), 4u);  // at 0, 3, 6 and 9 s
    EXPECT_TRUE(adapter->IsInvoking("RefetchInterstitial"));
    // Only the first failure is reported; the three retries send neither another fetch event nor
    // another request.
    EXPECT_EQ(CountOf(EventNames(), "interstitial_fetch"), 1u);
    EXPECT_EQ(CountOf(EventNames(), "interstitial_request"), 1u);
    Sdk().SetNoFill(AdFormat::Interstitial, false);
    // Long enough to take in the next retry at 12 s, whose success is reported as the second fetch
    // event.
    world.StepSeconds(3);
    EXPECT_EQ(CountOf(EventNames(), "interstitial_fetch"), 2u);
    EXPECT_TRUE(ads->isInterstitialAvailable());
}

TEST_F(MediationManagerTest,
       AnInterstitialReportsItsAdInformationAndRevenueAndEndsAfterTheRequest) {
    for (bool withInfo : {false, true}) {
        SCOPED_TRACE(withInfo);
        engine::TestWorld::NewApplicationRun();
        SetUp();
        Sdk().settings.revenue = {0.001, 0.02, 0.05};
        Start();
        // Stands for an ad shown with no information held, in which case the start event falls
        // back to "Unknown" and 0.
        if (!withInfo)
            adapter->InterstitialAdInfo.reset();
        int displayed = 0, closed = 0;
        ZestoAdsManager::OnAdDisplayed().Subscribe(ads, [&] { ++displayed; });
        ZestoAdsManager::OnAdClosed().Subscribe(ads, [&] { ++closed; });
        // Drops the banner's impression from Start(), which would otherwise be counted below.
        AdEvents().clear();
        ads->ShowInterstitial();
        world.Step(2);
        // The recorded names begin with a dollar sign, while the names listed by EventNames() are
        // compared without it.
        const auto starts = std::find_if(AdEvents().begin(), AdEvents().end(),
                                         [](auto& e) { return e.name == "$interstitial_start"; });
        ASSERT_NE(starts, AdEvents().end());
        // Refers into the recorded events, so it must not be used after they are cleared below.
        const EventProperties& start = starts->properties;
        EXPECT_EQ(testing::Property(start, "network")->ValueText(),
                  withInfo ? "StandIn" : "Unknown");
        EXPECT_EQ(testing::Property(start, "revenue")->ValueText(), withInfo ? "0.02" : "0");
        // The banner shown during Start() brings 0.001. With information the interstitial adds its
        // 0.02, making 0.021; without it the sum stays at 0.001.
        EXPECT_FLOAT_EQ(ZestoSnapshot::CurrentRevenue(), withInfo ? 0.021f : 0.001f);
        EXPECT_EQ(CountOf(EventNames(), "impression"), 1u);  // the paid revenue
        EXPECT_EQ(displayed, 1);
        AdEvents().clear();
        Sdk().CloseFullScreenAd();
        world.Step(3);
        EXPECT_EQ(closed, 1);
        const Strings names = EventNames();
        const auto request = std::find(names.begin(), names.end(), "interstitial_request");
        const auto end = std::find(names.begin(), names.end(), "interstitial_end");
        ASSERT_NE(end, names.end());
        // Closing asks for the next ad before the end is reported. If there were no request at
        // all, its iterator would be the list's end and this would fail too.
        EXPECT_LT(request, end);
    }
}

TEST_F(MediationManagerTest, TheSdkKeyIsInNoLogLineAndNotInTheCallLog) {
    const std::string key(MediationManager::applovinSDKKey());
    // Pins the length, so the searches below look for the whole key.
    ASSERT_EQ(key.size(), 86u);
    testsupport::TempFolder data("getaway-mediation-");
    // Set before Start(), so the SDK's call log is written to the temporary folder and can be read
    // back below.
    engine::Application::SetDataDirectory(data.path());
    engine::LogCapture log;
    Start();
    ads->ShowInterstitial();
    world.Step();
    Sdk().CloseFullScreenAd();
    ShowRewarded();
    // Just over the one second needed for the reward, so the close is answered true.
    world.StepSeconds(1.1);
    Sdk().CloseFullScreenAd();
    ads->ShowMediationTestSuite();
    world.Step(2);
    EXPECT_EQ(answers, (std::vector<bool>{true}));
    // Shows that the capture does receive verbose lines; without this the search below could pass
    // on an empty log.
    EXPECT_TRUE(
        log.Contains(engine::LogLevel::Verbose, "MediationManager : UpdatePrivacySettings"));
    for (const engine::LogEntry& entry : log.Entries())
        EXPECT_EQ(entry.text.find(key), std::string::npos) << entry.text;
    std::ifstream in(data.path() / MediationSdk::kLogFile);
    std::stringstream text;
    text << in.rdbuf();
    // Shows that the file was found and that the key call is in it, so the absence of the key
    // means something.
    EXPECT_NE(text.str().find("\"SetSdkKey\""), std::string::npos);
    EXPECT_EQ(text.str().find(key), std::string::npos);
}

}  // namespace
}  // namespace publisher_sdk
