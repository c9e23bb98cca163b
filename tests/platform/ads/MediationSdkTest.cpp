// The mediation SDK stand-in: loads after the delay on unscaled time,
// scripted failures, the full-screen placeholder (drawn on top, holding the
// pointers, answered by taps at its fixed places, surviving scene loads) and
// the banner strip.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../../support/TempFolder.h"
#include "engine/base/Log.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/scene/Application.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TestWorld.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "platform/ads/MediationSdk.h"

namespace platform {
namespace {

using Strings = std::vector<std::string>;

// Drives the mediation SDK singleton through loads, shows, taps and closes in a stepped world and
// compares the events it raises with an expected journal. SetUp makes loads finish without delay,
// sets a watch time of one second and subscribes the journal. Load results arrive in a later step
// and never inside the call, so tests step before they check. LoadRewarded gives a test a ready ad
// and an empty journal, and Tap plays the player's finger on the placeholder.
class MediationSdkTest : public ::testing::Test {
protected:
    engine::TestWorld world;
    Strings journal;
    std::int64_t finger = 0;

    MediationSdk& Sdk() { return MediationSdk::Instance(); }

    void SetUp() override {
        Sdk().settings.loadDelay = 0;
        Sdk().settings.watchDuration = 1;
        // Builds a listener that writes its label and the ad unit id. The events carry different
        // further arguments, so the rest are accepted as a pack and ignored. The label is kept as
        // a pointer, which is fine for string literals because they live as long as the program.
        auto note = [this](const char* what) {
            return [this, what](const std::string& id, const auto&...) {
                journal.push_back(std::string(what) + " " + id);
            };
        };
        MediationSdk& sdk = Sdk();
        sdk.onRewardedLoaded.Subscribe(note("loaded"));
        sdk.onRewardedLoadFailed.Subscribe(note("load failed"));
        sdk.onRewardedDisplayed.Subscribe(note("displayed"));
        sdk.onRewardedDisplayFailed.Subscribe(note("display failed"));
        sdk.onRewardedClicked.Subscribe(note("clicked"));
        sdk.onRewardedReceivedReward.Subscribe(note("reward"));
        sdk.onRewardedHidden.Subscribe(note("hidden"));
        // Interstitials share the labels "loaded" and "hidden" with rewarded ads; the unit id in
        // the entry tells them apart.
        sdk.onInterstitialLoaded.Subscribe(note("loaded"));
        sdk.onInterstitialHidden.Subscribe(note("hidden"));
        sdk.onRewardedRevenuePaid.Subscribe(note("revenue"));
        sdk.onFullScreenAdClosed.Subscribe([this] { journal.push_back("closed"); });
    }
    // A tap at a fraction of the screen, pressed and released one frame apart.
    void Tap(engine::Rect place) {
        // The places are fractions of the screen, so the centre is multiplied by the current size
        // to get pixels.
        const engine::Vector2 c = place.center();
        const engine::Vector2 at{c.x * engine::Screen::width(), c.y * engine::Screen::height()};
        // A new finger id for each tap, so it cannot be taken for the continuation of an earlier
        // touch.
        ++finger;
        engine::Input::Push(engine::TouchEvent{engine::TouchEvent::Kind::Down, 0, finger, at});
        world.Step();
        engine::Input::Push(engine::TouchEvent{engine::TouchEvent::Kind::Up, 0, finger, at});
        world.Step();
    }
    void LoadRewarded() {
        Sdk().LoadRewardedAd("r");
        world.Step();
        // A failed ASSERT leaves only this helper, not the test that called it. After it the
        // journal is emptied, so a test's expectations start at the show.
        ASSERT_TRUE(Sdk().IsRewardedAdReady("r"));
        journal.clear();
    }
};

TEST_F(MediationSdkTest, ALoadCompletesAfterTheDelayOnUnscaledTimeAndNeverInsideTheCall) {
    Sdk().settings.loadDelay = 0.5;
    engine::Time::SetTimeScale(0);  // a paused game still gets its ads
    Sdk().LoadRewardedAd("r");
    Sdk().LoadRewardedAd("r");  // while loading: nothing more
    EXPECT_TRUE(journal.empty());
    world.StepSeconds(0.45);
    EXPECT_FALSE(Sdk().IsRewardedAdReady("r"));
    // 0.45 s is still short of the 0.5 s delay; another 0.1 s makes 0.55 s and passes it, although
    // the time scale is 0.
    world.StepSeconds(0.1);
    EXPECT_TRUE(Sdk().IsRewardedAdReady("r"));
    EXPECT_FALSE(Sdk().IsInterstitialReady("r"));  // a unit has one format
    EXPECT_EQ(journal, (Strings{"loaded r"}));
    // Both calls are recorded, yet the journal holds a single "loaded", so the second did not
    // start another load.
    EXPECT_EQ(Sdk().Calls(), (Strings{"LoadRewardedAd r", "LoadRewardedAd r"}));
}

TEST_F(MediationSdkTest, ScriptedFailuresAndNoFill) {
    // The scripted failure covers one load, so the first fails and the second succeeds.
    Sdk().FailNextLoads(AdFormat::Rewarded, 1, "offline");
    Sdk().LoadRewardedAd("r");
    world.Step();
    Sdk().LoadRewardedAd("r");
    world.Step();
    EXPECT_EQ(journal, (Strings{"load failed r", "loaded r"}));

    journal.clear();
    Sdk().FailNextDisplays(AdFormat::Rewarded, 1);
    // The first show fails as scripted and uses up the ad; the next one fails because nothing is
    // loaded. Both report the same event.
    Sdk().ShowRewardedAd("r");
    world.Step();
    EXPECT_FALSE(Sdk().IsFullScreenAdShowing());
    EXPECT_FALSE(Sdk().IsRewardedAdReady("r"));  // used up all the same
    Sdk().ShowRewardedAd("r");                   // nothing loaded
    world.Step();
    EXPECT_EQ(journal, (Strings{"display failed r", "display failed r"}));

    journal.clear();
    // Unlike the counted failures, no fill stays on until it is turned off, so two loads in a row
    // fail.
    Sdk().SetNoFill(AdFormat::Rewarded, true);
    for (int i = 0; i < 2; ++i) {
        Sdk().LoadRewardedAd("r");
        world.Step();
    }
    EXPECT_EQ(journal, (Strings{"load failed r", "load failed r"}));
}

TEST_F(MediationSdkTest, ARewardedAdRewardsOnlyWhenWatchedToTheEnd) {
    struct Case {
        const char* name;
        double watchFor;
        Strings expected;
    };
    // The watch time is 1 s, so 0.5 s falls short and 1.1 s passes it. Revenue comes with the
    // display in both cases; the reward comes only in the second, before the ad is hidden.
    const Case cases[] = {
        {"closed early", 0.5, {"displayed r", "revenue r", "hidden r", "closed"}},
        {"watched", 1.1, {"displayed r", "revenue r", "reward r", "hidden r", "closed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Showing an ad uses it up, so each case loads its own.
        LoadRewarded();
        Sdk().ShowRewardedAd("r");
        EXPECT_TRUE(Sdk().IsFullScreenAdShowing());
        world.StepSeconds(c.watchFor);
        Tap(MediationSdk::kClosePlace);
        EXPECT_FALSE(Sdk().IsFullScreenAdShowing());
        EXPECT_EQ(journal, c.expected);
    }
}

TEST_F(MediationSdkTest, ThePlaceholderIsOnTopTakesThePointersAndSurvivesASceneLoad) {
    engine::SceneManager::RegisterScene("other", [] { engine::SceneObject::Create("Thing"); });
    LoadRewarded();
    Sdk().ShowRewardedAd("r");
    world.Step();
    std::vector<engine::Canvas*> canvases = engine::Canvas::RootCanvasesInDrawOrder();
    ASSERT_FALSE(canvases.empty());
    // The last canvas in draw order is drawn over the others.
    EXPECT_EQ(canvases.back()->sortingOrder, MediationSdk::kFullScreenSortingOrder);
    EXPECT_TRUE(engine::Input::pointerCaptured());

    ASSERT_TRUE(engine::SceneManager::LoadSceneNow("other"));
    // This point is neither Close nor the click place: the journal below holds a single click,
    // which comes from the tap on kClickPlace.
    engine::Input::Push(engine::TouchEvent{engine::TouchEvent::Kind::Down, 0, 99, {270, 480}});
    world.Step();
    EXPECT_EQ(engine::Input::touchCount(), 0);  // the game sees no finger
    engine::Input::Push(engine::TouchEvent{engine::TouchEvent::Kind::Up, 0, 99, {270, 480}});
    world.Step();
    Tap(MediationSdk::kClickPlace);
    EXPECT_TRUE(Sdk().IsFullScreenAdShowing());  // a tap elsewhere or on the ad keeps it
    EXPECT_EQ(journal, (Strings{"displayed r", "revenue r", "clicked r"}));

    // A mouse click on Close works as well as a finger.
    const engine::Vector2 c = MediationSdk::kClosePlace.center();
    const engine::Vector2 at{c.x * engine::Screen::width(), c.y * engine::Screen::height()};
    engine::Input::Push(engine::MouseButtonEvent{0, true, at});
    world.Step();
    engine::Input::Push(engine::MouseButtonEvent{0, false, at});
    world.Step();
    EXPECT_FALSE(Sdk().IsFullScreenAdShowing());
    EXPECT_FALSE(engine::Input::pointerCaptured());
    // The canvases are looked at a frame after the close, so that an object destroyed at the end
    // of a frame is no longer in the list.
    world.Step();
    for (engine::Canvas* canvas : engine::Canvas::RootCanvasesInDrawOrder())
        EXPECT_NE(canvas->sortingOrder, MediationSdk::kFullScreenSortingOrder);
}

TEST_F(MediationSdkTest, TheBannerIsAStripAtTheTopOrBottomCentreWhileLoadedAndWanted) {
    for (BannerPosition position : {BannerPosition::TopCenter, BannerPosition::BottomCenter}) {
        const bool top = position == BannerPosition::TopCenter;
        SCOPED_TRACE(top ? "top" : "bottom");
        engine::TestWorld::NewApplicationRun();
        // Set again because SetUp ran before this new application run.
        Sdk().settings.loadDelay = 0;
        Sdk().CreateBanner("b", position);
        Sdk().ShowBanner("b");
        // Showing only states the wish; the strip needs the finished load as well, which comes
        // with the next step.
        EXPECT_FALSE(Sdk().IsBannerShowing());  // not loaded yet
        world.Step();
        ASSERT_TRUE(Sdk().IsBannerShowing());
        engine::Canvas* canvas = engine::Canvas::RootCanvasesInDrawOrder().back();
        EXPECT_EQ(canvas->sortingOrder, MediationSdk::kBannerSortingOrder);
        auto& strip = *canvas->sceneObject()
                           .transform()
                           .GetChild(0)
                           .sceneObject()
                           .GetComponent<engine::RectTransform>();
        // An anchor y of 1 is the top edge of the canvas and 0 the bottom edge.
        EXPECT_EQ(strip.anchorMin.y, top ? 1.0f : 0.0f);
        EXPECT_EQ(strip.sizeDelta, (engine::Vector2{320, 50}));
        // Unlike the full-screen placeholder, the banner leaves the pointers to the game.
        EXPECT_FALSE(engine::Input::pointerCaptured());
        Sdk().HideBanner("b");
        EXPECT_FALSE(Sdk().IsBannerShowing());
    }
}

TEST_F(MediationSdkTest, ARewardScriptedAfterTheCloseArrivesThenAndOnlyForAWatchedAd) {
    Sdk().settings.rewardAfterClose = 2.0;
    struct Case {
        const char* name;
        double watchFor;
        Strings afterClose;  // what the 3 s after the close bring
    };
    const Case cases[] = {
        {"watched", 1.1, {"hidden r", "closed", "reward r"}},
        {"closed early", 0.5, {"hidden r", "closed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadRewarded();
        Sdk().ShowRewardedAd("r");
        world.StepSeconds(c.watchFor);
        // Drops the display and revenue entries, so only what follows the close is compared.
        journal.clear();
        // Closed by a call and not by a tap, which would step two frames and blur the timing
        // measured from here.
        Sdk().CloseFullScreenAd();
        world.StepSeconds(1.9);
        // 1.9 s is still short of the 2 s reward delay, so both cases look the same here. The next
        // 1.1 s bring the total to 3 s, and only the watched ad gets its reward.
        EXPECT_EQ(journal, (Strings{"hidden r", "closed"}));
        world.StepSeconds(1.1);
        EXPECT_EQ(journal, c.afterClose);
    }
}

TEST_F(MediationSdkTest, EachImpressionPaysItsFormatsRevenueAndAnEmptyUnitFailsItsLoad) {
    // In the order banner, interstitial, rewarded, as the checks below read them back.
    Sdk().settings.revenue = {0.001, 0.02, 0.05};
    Sdk().settings.networkName = "NetworkA";
    std::vector<AdInfo> paid;
    auto keep = [&](const std::string&, const AdInfo& info) { paid.push_back(info); };
    Sdk().onBannerRevenuePaid.Subscribe(keep);
    Sdk().onInterstitialRevenuePaid.Subscribe(keep);
    Sdk().onRewardedRevenuePaid.Subscribe(keep);
    Strings failures;
    auto fail = [&](const std::string& id, const AdErrorInfo& e) {
        // The brackets keep an empty id visible in the message.
        failures.push_back("[" + id + "] " + e.message);
    };
    Sdk().onBannerLoadFailed.Subscribe(fail);
    Sdk().onInterstitialLoadFailed.Subscribe(fail);
    Sdk().onRewardedLoadFailed.Subscribe(fail);

    // The banner is not shown by a call in this test, yet it pays first of the three, so its
    // impression comes with the load.
    Sdk().CreateBanner("b", BannerPosition::BottomCenter);
    Sdk().LoadInterstitial("i");
    Sdk().LoadRewardedAd("r");
    world.Step();
    Sdk().ShowInterstitial("i");
    world.Step();
    // One full-screen ad at a time: the interstitial is closed before the rewarded ad is shown.
    Sdk().CloseFullScreenAd();
    Sdk().ShowRewardedAd("r");
    world.Step();
    // An ASSERT, because the lines below index into the list.
    ASSERT_EQ(paid.size(), 3u);
    EXPECT_EQ(paid[0].adFormat, "BANNER");
    EXPECT_EQ(paid[0].revenue, 0.001);
    EXPECT_EQ(paid[1].adFormat, "INTER");
    EXPECT_EQ(paid[1].revenue, 0.02);
    EXPECT_EQ(paid[2].adFormat, "REWARDED");
    EXPECT_EQ(paid[2].revenue, 0.05);
    EXPECT_EQ(paid[2].networkName, "NetworkA");
    EXPECT_EQ(paid[2].adUnitIdentifier, "r");

    Sdk().CloseFullScreenAd();
    Sdk().CreateBanner("", BannerPosition::TopCenter);
    Sdk().LoadInterstitial("");
    Sdk().LoadRewardedAd("");
    EXPECT_TRUE(failures.empty());  // never inside the call
    world.Step();
    EXPECT_EQ(failures,
              (Strings{"[] Invalid ad unit id", "[] Invalid ad unit id", "[] Invalid ad unit id"}));
}

TEST_F(MediationSdkTest, StartUpCallsAreRecordedAndLoggedAsJsonLinesWithoutTheKey) {
    // A long, distinctive text, so the searches below cannot find it by accident.
    const std::string key = "k3y-" + std::string(82, 'x');
    testsupport::TempFolder data("getaway-ads-");
    // Set before the first SDK call, so the file gets a line for each call and its lines match the
    // recorded list one to one.
    engine::Application::SetDataDirectory(data.path());
    engine::LogCapture log;
    int initialised = 0;
    Sdk().onSdkInitialized.Subscribe([&] { ++initialised; });

    Sdk().SetHasUserConsent(false);
    Sdk().SetIsAgeRestrictedUser(true);
    Sdk().SetDoNotSell(true);
    Sdk().SetDataProcessingOptions({"LDU"}, 1, 1000);
    Sdk().SetSdkKey(key);
    Sdk().InitializeSdk();
    // Initialising works like a load: the event and the flag change in the next step, not inside
    // the call.
    EXPECT_EQ(initialised, 0);
    EXPECT_FALSE(Sdk().IsInitialized());
    world.Step();
    EXPECT_EQ(initialised, 1);
    EXPECT_TRUE(Sdk().HasSdkKey());
    EXPECT_EQ(Sdk().HasUserConsent(), false);
    Sdk().CreateBanner("b", BannerPosition::TopCenter);
    Sdk().SetBannerBackgroundColor("b", engine::Color::white());
    Sdk().LoadInterstitial("i");
    world.Step();
    Sdk().ShowInterstitial("i");
    Sdk().CloseFullScreenAd();
    Sdk().ShowMediationDebugger();

    // The key's entry has no argument while the other setters show theirs. Closing is recorded as
    // "Close" with the unit that was on screen, although the call itself names none.
    const Strings calls{"SetHasUserConsent false",
                        "SetIsAgeRestrictedUser true",
                        "SetDoNotSell true",
                        "SetDataProcessingOptions LDU 1 1000",
                        "SetSdkKey",
                        "InitializeSdk",
                        "CreateBanner b TopCenter",
                        "SetBannerBackgroundColor b #FFFFFF",
                        "LoadInterstitial i",
                        "ShowInterstitial i",
                        "Close i",
                        "ShowMediationDebugger"};
    EXPECT_EQ(Sdk().Calls(), calls);

    std::ifstream in(data.path() / MediationSdk::kLogFile);
    std::stringstream text;
    text << in.rdbuf();
    // The raw text is searched before parsing, so the key would be found in whatever field it
    // stood.
    EXPECT_EQ(text.str().find(key), std::string::npos);
    std::istringstream lines(text.str());
    std::vector<nlohmann::json> parsed;
    // parse throws on malformed text, so each line has to be a complete JSON value by itself.
    for (std::string line; std::getline(lines, line);)
        parsed.push_back(nlohmann::json::parse(line));
    // With equal counts, the indexes used below are the same as in the list of calls: 3 is the
    // data processing options and 10 the close.
    ASSERT_EQ(parsed.size(), calls.size());
    EXPECT_EQ(parsed[0]["time"], "2000-01-01T00:00:00Z");
    EXPECT_EQ(parsed[0]["call"], "SetHasUserConsent");
    EXPECT_EQ(parsed[0]["value"], false);
    EXPECT_EQ(parsed[3]["options"], nlohmann::json::array({"LDU"}));
    EXPECT_EQ(parsed[3]["state"], 1000);
    // The whole object is compared, so an additional field, such as one with the key, would fail
    // here.
    EXPECT_EQ(parsed[4], (nlohmann::json{{"time", "2000-01-01T00:00:00Z"}, {"call", "SetSdkKey"}}));
    EXPECT_EQ(parsed[6]["position"], "TopCenter");
    EXPECT_EQ(parsed[10]["call"], "Close");
    EXPECT_EQ(parsed[10]["format"], "INTER");
    // The engine's own log is searched too, as a message there could also give the key away.
    for (const engine::LogEntry& entry : log.Entries())
        EXPECT_EQ(entry.text.find(key), std::string::npos) << entry.text;
}

TEST_F(MediationSdkTest, WithoutADataFolderCallsAreOnlyRecordedAndAnUnwritableLogWarnsOnce) {
    // No data directory is set yet, so this call goes to the in-memory list alone.
    Sdk().InitializeSdk();
    EXPECT_EQ(Sdk().Calls(), (Strings{"InitializeSdk"}));

    testsupport::TempFolder data("getaway-ads-");
    // A plain file with this name prevents a folder of the same name, so the log below it cannot
    // be written.
    std::ofstream(data.path() / "sdk") << "a file where the folder should be";
    engine::Application::SetDataDirectory(data.path());
    engine::LogCapture log;
    Sdk().LoadInterstitial("i");
    Sdk().LoadRewardedAd("r");
    // Two calls fail to reach the log, but only the first gives a warning.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "cannot write"), 1u);
    // Initialising plus the two loads: recording in memory does not depend on the log file.
    EXPECT_EQ(Sdk().Calls().size(), 3u);
}

}  // namespace
}  // namespace platform
