// The advertisement manager over a scripted fake adapter: interstitial
// pacing on the stepped clock, the rewarded flow and its answers, failure
// latches, notifications crossing from a worker thread, and the banner's
// sizes and backdrop.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "AdsTestSupport.h"
#include "engine/input/Screen.h"
#include "engine/scene/Application.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "engine/time/Clock.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "platform/editor/EditorSwitch.h"
#include "publisher_sdk/ads/AdsManagerBase.h"
#include "publisher_sdk/ads/BannerInsert.h"
#include "publisher_sdk/ads/ScreenUtility.h"
#include "publisher_sdk/ads/ZestoAdsManager.h"
#include "publisher_sdk/bootstrap/VorelThread.h"
#include "publisher_sdk/bootstrap/ZestoABTestManager.h"
#include "publisher_sdk/bootstrap/ZestoSDKSettings.h"

namespace publisher_sdk {

// Exercises the ads manager with an adapter whose availability is set by flags and whose shows are
// merely counted. A test plays the ad network's part by calling the manager's Notify methods, or
// the adapter's On methods, and then compares the recorded analytics events and callback answers.
// The fixture builds settings, consent, event hub and manager first, and Initialize attaches the
// adapter, so a test can also run without one. Time moves only when the world is stepped, which
// makes delays exact. The last tests cover banner measurements and the backdrop laid out from
// them.
class FakeAdapter : public AdsManagerBase {
public:
    bool banner = false, interstitial = false, rewarded = false;
    int interstitialsShown = 0, rewardedShown = 0;
    bool BannerAvailable() const override { return banner; }
    bool InterstitialAvailable() const override { return interstitial; }
    bool RewardedAvailable() const override { return rewarded; }
    void ShowInterstitial() override { ++interstitialsShown; }
    void ShowRewarded() override { ++rewardedShown; }
};

}  // namespace publisher_sdk

ENGINE_REGISTER_COMPONENT(publisher_sdk::FakeAdapter, publisher_sdk::AdsManagerBase);

namespace publisher_sdk {
namespace {

using engine::LogLevel;
using Strings = std::vector<std::string>;
using testing::AdEvents;
using testing::EventNames;

// Works on the engine's clock and keeps its UTC offset, so the result compares directly with the
// manager's timestamps. SecondsAgo(40) lies 40,000 ms back; fractions of a millisecond are cut
// off.
engine::DateTime SecondsAgo(double seconds) {
    const engine::DateTime now = engine::Clock::LocalNow();
    return engine::DateTime::FromUnixMillis(
        now.UnixMillis() - static_cast<std::int64_t>(seconds * 1000), now.OffsetMinutes());
}

class AdsManagerTest : public ::testing::Test {
protected:
    engine::TestWorld world;
    ZestoAnalyticsManager* hub = nullptr;
    ZestoAdsManager* ads = nullptr;
    // Stays null until Initialize, so Opportunity, which reads it, must not be called earlier.
    FakeAdapter* adapter = nullptr;

    // Some tests call this again after starting a new run inside a loop, so it has to rebuild
    // everything the fixture points to.
    void SetUp() override {
        // The event list is shared beyond the fixture, so entries from an earlier test must go.
        AdEvents().clear();
        {
            engine::LogCapture quiet;  // no settings asset: the code defaults
            ZestoSDKSettings::Instance();
        }
        testing::GiveConsent();
        VorelThread::initVorelThread(false);
        hub = testing::RecordingHub();
        // Past the first day, so no trigger events unless a test wants them.
        ZestoAnalyticsManager::SetInstallDate(SecondsAgo(48 * 3600));
        ads = engine::SceneObject::Create("Ads")->AddComponent<ZestoAdsManager>();
    }
    void Initialize() {
        adapter = engine::SceneObject::Create("Adapter")->AddComponent<FakeAdapter>();
        // The adapter is handed over before Initialize, which would otherwise have none to work
        // with.
        ads->UseAdapter(adapter);
        ads->Initialize();
        // Drops the events of the start-up itself, so tests count from an empty list.
        AdEvents().clear();
    }
    // The opportunity's events and whether it showed an interstitial.
    Strings Opportunity() {
        AdEvents().clear();
        // The counter runs on through the test, so a show is detected by its increase, not its
        // value.
        const int before = adapter->interstitialsShown;
        ads->NotifyInterstitialOpportunity();
        Strings names = EventNames();
        if (adapter->interstitialsShown > before)
            names.push_back("(shown)");
        // The marker, when present, is last, which lets callers test back() alone.
        return names;
    }
};

TEST_F(AdsManagerTest, InterstitialsArePacedByTheDelaySinceTheLastOneClosed) {
    Initialize();
    adapter->interstitial = true;
    // Beyond the default 30 s delay, counted from initialisation as nothing has been shown yet.
    world.StepSeconds(35);
    EXPECT_EQ(Opportunity(), (Strings{"interstitial_opportunity", "interstitial_ideal",
                                      "interstitial_potential", "(shown)"}));
    ads->NotifyInterstitialEnd();  // the close restarts the delay

    world.StepSeconds(10);
    engine::LogCapture log;
    // A refused opportunity is still reported, but sends neither the ideal nor the potential
    // event.
    EXPECT_EQ(Opportunity(), (Strings{"interstitial_opportunity"}));
    EXPECT_TRUE(log.Contains(LogLevel::Info,
                             "ZestoAdsManager : NotifyInterstitialOpportunity : Interstitial can "
                             "only be displayed every 30s. Time since last interstitial : 10"));
    const EventProperty* network = testing::Property(AdEvents()[0].properties, "network");
    ASSERT_NE(network, nullptr);
    EXPECT_EQ(network->ValueText(), "ReachableViaLocalAreaNetwork");

    // 10 + 21 = 31 s since the close, just over the 30 s delay.
    world.StepSeconds(21);
    EXPECT_EQ(Opportunity(), (Strings{"interstitial_opportunity", "interstitial_ideal",
                                      "interstitial_potential", "(shown)"}));
}

TEST_F(AdsManagerTest, OpportunitiesWithNothingAvailableMarkTheIdealAndPotentialPointsOnly) {
    Initialize();
    const engine::DateTime start = ads->lastInterstitialTime;
    // Each round is 40 s after the last, so the ideal and potential points are reached again
    // although no ad was shown.
    for (int i = 0; i < 2; ++i) {
        world.StepSeconds(40);
        EXPECT_EQ(Opportunity(), (Strings{"interstitial_opportunity", "interstitial_ideal",
                                          "interstitial_potential"}));
    }
    // Only the time of a real interstitial is left alone; moving it here would delay the next ad
    // for nothing.
    EXPECT_EQ(ads->lastInterstitialTime, start);
    EXPECT_EQ(adapter->interstitialsShown, 0);
}

TEST_F(AdsManagerTest, AShownInterstitialCountsAsPotentialFromHalfTheDelay) {
    Initialize();
    adapter->interstitial = true;
    // Half of the 30 s delay is 15 s, and the two values lie on either side of it.
    for (double since : {20.0, 10.0}) {
        SCOPED_TRACE(since);
        // The last show and the last ideal point are both 40 s old, so they pass in each round and
        // the potential time alone decides the difference.
        ads->lastInterstitialTime = ads->lastIdealInterstitialTime = SecondsAgo(40);
        ads->lastPotentialInterstitialTime = SecondsAgo(since);
        const Strings expected =
            since >= 15 ? Strings{"interstitial_opportunity", "interstitial_ideal",
                                  "interstitial_potential", "(shown)"}
                        : Strings{"interstitial_opportunity", "interstitial_ideal", "(shown)"};
        EXPECT_EQ(Opportunity(), expected);
        // The potential time moves to now even in the 10 s round, where no potential event was
        // sent. Exact equality holds because the clock stands still between steps.
        EXPECT_EQ(ads->lastPotentialInterstitialTime, engine::Clock::LocalNow());
    }
}

TEST_F(AdsManagerTest, TheMediationTestCohortsDelayFiveAndFifteenSeconds) {
    for (int cohort : {1, 2}) {
        SCOPED_TRACE(cohort);
        // Each cohort needs a fresh run, followed by a manual SetUp because the test framework
        // calls it just once per test.
        engine::TestWorld::NewApplicationRun();
        SetUp();
        ZestoSDKSettings& s = ZestoSDKSettings::Instance();
        s.enableAbTest = true;
        s.abTestType = ZestoABTestType::Mediation;
        ZestoSavekeep::SetString(ZestoSavekeep::FirstInstallAppVersion,
                                 engine::Application::version());
        // The version and cohort are saved before the A/B manager is created, so they are in place
        // when it starts.
        ZestoSavekeep::SetInt(ZestoSavekeep::CohortIndex, cohort);
        {
            engine::LogCapture quiet;
            engine::SceneObject::Create("AB")->AddComponent<ZestoABTestManager>();
        }
        const double delay = cohort == 1 ? 5 : 15;
        Initialize();
        adapter->interstitial = true;
        // One second short of the delay, 4 s or 14 s, is refused; the further 1.1 s brings it to
        // 5.1 s or 15.1 s and the ad is shown.
        world.StepSeconds(delay - 1);
        EXPECT_EQ(Opportunity(), (Strings{"interstitial_opportunity"}));
        world.StepSeconds(1.1);
        EXPECT_EQ(Opportunity().back(), "(shown)");
    }
}

TEST_F(AdsManagerTest, TriggerEventsAreSentOnlyInTheFirstDayAfterInstall) {
    Initialize();
    adapter->interstitial = adapter->rewarded = true;
    ads->NotifyRewardedAvailable(true);
    // One value on each side of the 24-hour limit.
    for (double hours : {23.0, 25.0}) {
        SCOPED_TRACE(hours);
        ZestoAnalyticsManager::SetInstallDate(SecondsAgo(hours * 3600));
        // Set afresh each round, since the pacing delay would otherwise be able to hide the
        // trigger event.
        ads->lastInterstitialTime = SecondsAgo(40);
        AdEvents().clear();
        ads->NotifyInterstitialOpportunity();
        ads->ShowRewarded("continue", {});
        const Strings expected =
            hours < 24 ? Strings{"$interstitial_trigger", "$rewarded_trigger"} : Strings{};
        EXPECT_EQ(EventNames("$"), expected);
    }
}

TEST_F(AdsManagerTest, ARewardedAdAnswersItsCallbackOnceAtTheEnd) {
    Initialize();
    adapter->rewarded = true;
    // Both the manager's remembered availability and the adapter's own flag must be true for the
    // ad to be shown.
    ads->NotifyRewardedAvailable(true);
    std::vector<bool> answers;
    auto* owner = engine::SceneObject::Create("Offer");
    ads->ShowRewarded("continue", {owner, [&](bool ok) { answers.push_back(ok); }});
    EXPECT_EQ(adapter->rewardedShown, 1);
    // Passing frames alone must not answer; the callback waits for the end notification.
    world.Step(2);
    EXPECT_TRUE(answers.empty());
    ads->NotifyRewardedEnd(true);
    ads->NotifyRewardedEnd(false);  // a spurious second end answers nothing
    EXPECT_EQ(answers, (std::vector<bool>{true}));
    // The event is sent for both ends, although the second no longer has a callback to answer.
    EXPECT_EQ(EventNames(), (Strings{"rewarded_end", "rewarded_end"}));
}

TEST_F(AdsManagerTest, ARewardedRequestThatCannotEndIsAnsweredFalseInTheNextFrameOnce) {
    struct Case {
        const char* name;
        // Whether an adapter is attached, what the manager was last told about availability, what
        // the adapter says when asked, and whether the show fails after it was accepted.
        bool adapter, cached, ready, displayFails;
    };
    const Case cases[] = {
        {"not available", true, false, false, false},
        {"the adapter lost its ad", true, true, false, false},
        {"no adapter", false, false, false, false},
        {"display failure", true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::TestWorld::NewApplicationRun();
        SetUp();
        engine::LogCapture log;
        if (c.adapter) {
            Initialize();
            adapter->rewarded = c.ready;
            ads->NotifyRewardedAvailable(c.cached);
        }
        std::vector<bool> answers;
        auto* owner = engine::SceneObject::Create("Offer");
        ads->ShowRewarded("continue", {owner, [&](bool ok) { answers.push_back(ok); }});
        // Here the request was accepted, so the failure has to be reported by the adapter before
        // an answer is due.
        if (c.displayFails)
            adapter->OnRewardedDisplayFailure();
        EXPECT_TRUE(answers.empty());  // never inside the call
        world.Step();
        EXPECT_EQ(answers, (std::vector<bool>{false}));
        // More frames show that the queued answer is not delivered twice.
        world.Step(3);
        EXPECT_EQ(answers, (std::vector<bool>{false}));
        // No ad ran in any of these cases, so no end may be reported.
        EXPECT_TRUE(EventNames("rewarded_end").empty());
        EXPECT_EQ(log.Count(LogLevel::Warning, "ZestoAdsManager : ShowRewarded : No ads manager"),
                  c.adapter ? 0u : 1u);
    }
}

TEST_F(AdsManagerTest, OnlyASuccessfulRewardedAdRestartsTheInterstitialDelay) {
    Initialize();
    adapter->interstitial = true;
    for (bool success : {false, true}) {
        SCOPED_TRACE(success);
        // Old enough that pacing would allow an ad, unless the rewarded end moves this time.
        ads->lastInterstitialTime = SecondsAgo(100);
        ads->NotifyRewardedEnd(success);
        // After a success only 29 s count, below the 30 s delay; after a failure the total is 129
        // s and the ad is shown.
        world.StepSeconds(29);
        const bool shown = Opportunity().back() == "(shown)";
        EXPECT_EQ(shown, !success);
    }
}

TEST_F(AdsManagerTest, AvailabilityListenersHearChangesOnly) {
    std::vector<bool> heard;
    ads->onRewardedAvailable.Subscribe([&](bool a) { heard.push_back(a); });
    ads->NotifyRewardedAvailable(true);  // no adapter yet: nothing
    Initialize();
    // The flag starts false, so the five notifications hold three changes: to true, to false and
    // to true again.
    for (bool a : {true, true, false, false, true})
        ads->NotifyRewardedAvailable(a);
    EXPECT_EQ(heard, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(ads->IsRewardedAvailable);
}

TEST_F(AdsManagerTest, RepeatedLoadFailuresTrackOneFetchFailureUntilASuccess) {
    Initialize();
    ads->NotifyInterstitialRequest();
    ads->NotifyInterstitialLoadingFailure("No Fill");
    // These three rounds add no event at all: while the failure stands, the repeated requests are
    // silent too.
    for (int i = 0; i < 3; ++i) {
        ads->NotifyInterstitialRequest();
        ads->NotifyInterstitialLoadingFailure("No Fill");
    }
    world.StepSeconds(2);
    // The success is tracked as a fetch and lifts the latch, so the next request and failure are
    // reported again.
    ads->NotifyInterstitialLoaded();
    ads->NotifyInterstitialRequest();
    ads->NotifyInterstitialLoadingFailure("offline");
    // Each ad kind has its own latch: these two failures make one rewarded_fetch, and the banner's
    // two make one banner_fetch.
    ads->NotifyRewardedLoadingFailure("offline");
    ads->NotifyRewardedLoadingFailure("offline");
    ads->NotifyBannerLoadingFailure("offline");
    ads->NotifyBannerRequest();
    ads->NotifyBannerLoadingFailure("offline");
    EXPECT_EQ(EventNames(), (Strings{"interstitial_request", "interstitial_fetch",
                                     "interstitial_fetch", "interstitial_request",
                                     "interstitial_fetch", "rewarded_fetch", "banner_fetch"}));
    // Index 2 is the success, after the first request and its failed fetch; index 4 is the failure
    // that followed it.
    const EventProperties& loaded = AdEvents()[2].properties;
    EXPECT_EQ(testing::Property(loaded, "success")->ValueText(), "True");
    EXPECT_EQ(testing::Property(loaded, "error")->ValueText(), "none");
    EXPECT_EQ(testing::Property(AdEvents()[4].properties, "error")->ValueText(), "offline");
}

TEST_F(AdsManagerTest, NotificationsFromAWorkerThreadReachTheManagerAtTheNextDrainInOrder) {
    Initialize();
    std::vector<std::thread::id> threads;
    std::vector<bool> answers;
    auto* owner = engine::SceneObject::Create("Offer");
    adapter->rewarded = true;
    // Set directly, without a notification, so that ShowRewarded accepts the request.
    ads->IsRewardedAvailable = true;
    ads->ShowRewarded("x", {owner, [&](bool ok) {
                                answers.push_back(ok);
                                threads.push_back(std::this_thread::get_id());
                            }});
    AdEvents().clear();
    // The adapter's On methods may be called off the main thread because their effect is put off
    // until the world's next step.
    std::thread worker([a = adapter] {
        a->OnBannerClick();
        a->OnInterstitialClick();
        a->OnRewardedClick();
        a->OnRewardedEnd(true);
    });
    // Joining first guarantees that all four notifications were posted, so the empty list below
    // shows deferral and not a slow thread.
    worker.join();
    EXPECT_TRUE(AdEvents().empty());
    world.Step();
    EXPECT_EQ(EventNames(),
              (Strings{"banner_click", "interstitial_click", "rewarded_click", "rewarded_end"}));
    EXPECT_EQ(answers, (std::vector<bool>{true}));
    // The callback ran on the thread that stepped the world, not on the worker.
    EXPECT_EQ(threads, (std::vector<std::thread::id>{std::this_thread::get_id()}));

    // A notification posted after the manager is gone finds none.
    adapter->OnInterstitialEnd();
    // Destroyed between the posting and the step that handles it, the moment at which a stored
    // manager pointer would dangle.
    engine::DestroyImmediate(&ads->sceneObject());
    world.Step();
    // Still the four earlier events, as the late interstitial end added none.
    EXPECT_EQ(EventNames().size(), 4u);
}

TEST_F(AdsManagerTest, WithoutAnAdapterEveryOperationWarnsOrDoesNothing) {
    engine::LogCapture log;
    ads->ShowBanner();
    ads->HideBanner();
    ads->NotifyInterstitialOpportunity();
    ads->ShowMediationTestSuite();
    ads->UpdatePrivacySettings();
    ads->NotifyRewardedAvailable(true);
    for (const char* op : {"ShowBanner", "NotifyInterstitialOpportunity", "ShowMediationTestSuite"})
        EXPECT_TRUE(log.Contains(
            LogLevel::Warning, std::string("ZestoAdsManager : ") + op + " : No ads manager set up"))
            << op;
    // The total proves that the other three calls, HideBanner, UpdatePrivacySettings and
    // NotifyRewardedAvailable, stay silent.
    EXPECT_EQ(log.Count(LogLevel::Warning), 3u);
    EXPECT_TRUE(AdEvents().empty());
    EXPECT_FALSE(ads->IsRewardedAvailable);
}

TEST_F(AdsManagerTest, InTheEditorNoAdapterIsCreatedYet) {
    platform::EditorSwitch::SetEditor(true);
    engine::LogCapture log;
    ads->Initialize();
    EXPECT_EQ(ads->adsManager(), nullptr);
    // Initialize goes on to show the banner even with no adapter, which is where this warning
    // comes from.
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "ZestoAdsManager : ShowBanner : No ads manager"));
    // The switch is static and not part of the fixture, so the test sets it back itself.
    platform::EditorSwitch::SetEditor(false);
}

TEST_F(AdsManagerTest, StartsAndCountersFollowTheAdapterAndRevenueSums) {
    Initialize();
    ads->NotifyBannerStart({{"network", "N"}, {"revenue", "0.25"}});
    ads->NotifyInterstitialStart({{"network", "N"}, {"revenue", "0.5"}});
    ads->NotifyRewardedStart({{"network", "Unknown"}, {"revenue", "0"}});
    EXPECT_EQ(ZestoSnapshot::TotalBanner(), 1);
    EXPECT_EQ(ZestoSnapshot::TotalInterstitial(), 1);
    EXPECT_EQ(ZestoSnapshot::TotalRewarded(), 1);
    // 0.25 + 0.5 + 0 = 0.75, summed over all three ad kinds from text values.
    EXPECT_FLOAT_EQ(ZestoSnapshot::CurrentRevenue(), 0.75f);
    // A banner start also reports its fetch, whereas the other two kinds send a "$" event ahead of
    // the plain one.
    EXPECT_EQ(EventNames(), (Strings{"banner_fetch", "banner_start", "$interstitial_start",
                                     "interstitial_start", "$rewarded_start", "rewarded_start"}));
    // A missing revenue entry counts as zero.
    EXPECT_EQ(ZestoAdsManager::GetRevenueFromProperties({{"network", "N"}}), 0.0f);
}

// --- screen and backdrop ---

TEST(ScreenUtility, DensitiesBannerSizesAndPosition) {
    engine::TestWorld world;
    struct Case {
        int width, height;
        float dpi;
        // Pixels per dp is the reported density over 160, so 480 gives 3; a screen that reports 0
        // is taken as 300, which gives 1.875.
        float reportedDpi, pixelsPerDp;
        engine::Vector2 bannerDp;  // 728 x 90 on a tablet
    };
    const Case cases[] = {
        {540, 960, 0, 300, 1.875f, {320, 50}},      // no density reported
        {1080, 1920, 480, 480, 3.0f, {320, 50}},    // a phone
        {1600, 2560, 320, 320, 2.0f, {728, 90}},    // a 9.4-inch tablet
        {2400, 2400, 300, 300, 1.875f, {728, 90}},  // 11.3 inches
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        engine::Screen::SetSize(c.width, c.height);
        engine::Screen::SetDpi(c.dpi);
        EXPECT_EQ(ScreenUtility::GetScreenDpi(), c.reportedDpi);
        EXPECT_FLOAT_EQ(ScreenUtility::DpToPixel(10), 10 * c.pixelsPerDp);
        EXPECT_FLOAT_EQ(ScreenUtility::PixelToDp(10 * c.pixelsPerDp), 10);
        EXPECT_EQ(ScreenUtility::IsTablet(), c.bannerDp.x == 728);
        // The size is returned in pixels: 320 x 50 dp at 1.875 is 600 x 93.75.
        EXPECT_EQ(ScreenUtility::GetBannerSize(), c.bannerDp * c.pixelsPerDp);
    }
    // A 9-inch tablet: 864 x 1152 pixels at 160 DPI is 5.4 x 7.2 inches.
    engine::Screen::SetSize(864, 1152);
    // The diagonal is the root of 5.4² + 7.2² = 81, exactly 9 inches, so the tablet limit includes
    // 9. At 160 DPI one dp is one pixel.
    engine::Screen::SetDpi(160);
    EXPECT_TRUE(ScreenUtility::IsTablet());
    EXPECT_EQ(ScreenUtility::GetBannerSize(), (engine::Vector2{728, 90}));
    engine::Screen::SetSize(540, 960);
    engine::Screen::SetDpi(0);
    EXPECT_EQ(ScreenUtility::GetBannerSize(), (engine::Vector2{600, 93.75f}));
    // The position is that of the banner's centre, so a height of 100 puts it at 50.
    EXPECT_EQ(ScreenUtility::GetBannerPosition({600, 100}), (engine::Vector2{0, 50}));
    engine::Screen::SetSafeArea(engine::Rect(0, 40, 540, 880));
    // The 40 pixels below the safe area lift the centre from 50 to 90.
    EXPECT_EQ(ScreenUtility::GetBannerPosition({600, 100}), (engine::Vector2{0, 90}));
}

TEST(BannerInsert, CoversTheBannerAndTheUnsafeBandAndFollowsOrientationAndSize) {
    engine::TestWorld world;
    engine::SceneObject* root = engine::SceneObject::Create("Backdrop");
    root->AddComponent<engine::Canvas>();
    auto* scaler = root->AddComponent<engine::CanvasScaler>();
    // Starts in a different mode from the one expected below, so the check proves that the insert
    // changes it; its sizes are in pixels and need an unscaled canvas.
    scaler->uiScaleMode = engine::CanvasScaler::ScaleMode::ScaleWithScreenSize;
    auto* strip = engine::SceneObject::Create("Strip", &root->transform())
                      ->AddComponent<engine::RectTransform>();
    strip->anchorMin = {0, 0};
    strip->anchorMax = {1, 0};
    strip->sizeDelta = {0, 10};
    auto* logo = engine::SceneObject::Create("Logo", &strip->transform())
                     ->AddComponent<engine::RectTransform>();
    engine::Screen::SetSafeArea(engine::Rect(0, 40, 540, 880));
    // The root is inactive while the insert is added and its fields are filled, so activation
    // finds both references set.
    root->SetActive(false);
    auto* insert = root->AddComponent<BannerInsert>();
    insert->UiInsert = strip;
    insert->ZestoLogo = logo;
    root->SetActive(true);
    EXPECT_EQ(BannerInsert::Instance(), insert);
    EXPECT_FALSE(strip->sceneObject().activeSelf());
    world.Step();
    EXPECT_EQ(scaler->uiScaleMode, engine::CanvasScaler::ScaleMode::ConstantPixelSize);
    // The strip covers banner and unsafe band, 93.75 + 40 = 133.75, and is centred at half of
    // that.
    EXPECT_EQ(strip->sizeDelta, (engine::Vector2{0, 93.75f + 40}));
    EXPECT_EQ(strip->anchoredPosition, (engine::Vector2{0, (93.75f + 40) / 2}));
    EXPECT_EQ(logo->sizeDelta, (engine::Vector2{600, 93.75f}));
    // The logo covers the banner alone, so its centre is 46.875 + 40 = 86.875, above the unsafe
    // band.
    EXPECT_EQ(logo->anchoredPosition, (engine::Vector2{0, 93.75f / 2 + 40}));

    int changes = 0;
    insert->OnOrientationChanged.Subscribe([&] { ++changes; });
    // At 300 DPI this is 8 x 5.33 inches, about 9.6 across the diagonal.
    engine::Screen::SetSize(2400, 1600);  // landscape, and a tablet at 300 DPI
    world.Step();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(logo->sizeDelta, (engine::Vector2{728 * 1.875f, 90 * 1.875f}));
    // About 4.5 inches across, so the banner shrinks to phone size; the layout follows the size
    // even when no orientation change is announced.
    engine::Screen::SetSize(1000, 900);  // still landscape, a phone
    world.Step();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(logo->sizeDelta, (engine::Vector2{600, 93.75f}));

    // Held through a Ref, which reads as null once the component is destroyed; a raw pointer could
    // not be checked.
    engine::Ref<BannerInsert> second =
        engine::SceneObject::Create("Second")->AddComponent<BannerInsert>();
    world.Step();
    EXPECT_EQ(BannerInsert::Instance(), insert);
    // The newcomer removes itself and the first insert stays the instance.
    EXPECT_FALSE(second.Get());
    insert->DisplayBannerInsert(true);
    EXPECT_TRUE(strip->sceneObject().activeSelf());
}

}  // namespace
}  // namespace publisher_sdk
