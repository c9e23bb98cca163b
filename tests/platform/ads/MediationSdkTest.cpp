// The mediation SDK stand-in: loads after the delay on unscaled time,
// scripted failures, the full-screen placeholder (drawn on top, holding the
// pointers, answered by taps at its fixed places, surviving scene loads) and
// the banner strip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/input/Screen.h"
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

class MediationSdkTest : public ::testing::Test {
protected:
    engine::TestWorld world;
    Strings journal;
    std::int64_t finger = 0;

    MediationSdk& Sdk() { return MediationSdk::Instance(); }

    void SetUp() override {
        Sdk().settings.loadDelay = 0;
        Sdk().settings.watchDuration = 1;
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
        sdk.onInterstitialLoaded.Subscribe(note("loaded"));
        sdk.onInterstitialHidden.Subscribe(note("hidden"));
        sdk.onFullScreenAdClosed.Subscribe([this] { journal.push_back("closed"); });
    }
    // A tap at a fraction of the screen, pressed and released one frame apart.
    void Tap(engine::Rect place) {
        const engine::Vector2 c = place.center();
        const engine::Vector2 at{c.x * engine::Screen::width(), c.y * engine::Screen::height()};
        ++finger;
        engine::Input::Push(engine::TouchEvent{engine::TouchEvent::Kind::Down, 0, finger, at});
        world.Step();
        engine::Input::Push(engine::TouchEvent{engine::TouchEvent::Kind::Up, 0, finger, at});
        world.Step();
    }
    void LoadRewarded() {
        Sdk().LoadRewardedAd("r");
        world.Step();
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
    world.StepSeconds(0.1);
    EXPECT_TRUE(Sdk().IsRewardedAdReady("r"));
    EXPECT_FALSE(Sdk().IsInterstitialReady("r"));  // a unit has one format
    EXPECT_EQ(journal, (Strings{"loaded r"}));
    EXPECT_EQ(Sdk().Calls(), (Strings{"LoadRewardedAd r", "LoadRewardedAd r"}));
}

TEST_F(MediationSdkTest, ScriptedFailuresAndNoFill) {
    Sdk().FailNextLoads(AdFormat::Rewarded, 1, "offline");
    Sdk().LoadRewardedAd("r");
    world.Step();
    Sdk().LoadRewardedAd("r");
    world.Step();
    EXPECT_EQ(journal, (Strings{"load failed r", "loaded r"}));

    journal.clear();
    Sdk().FailNextDisplays(AdFormat::Rewarded, 1);
    Sdk().ShowRewardedAd("r");
    world.Step();
    EXPECT_FALSE(Sdk().IsFullScreenAdShowing());
    EXPECT_FALSE(Sdk().IsRewardedAdReady("r"));  // used up all the same
    Sdk().ShowRewardedAd("r");                   // nothing loaded
    world.Step();
    EXPECT_EQ(journal, (Strings{"display failed r", "display failed r"}));

    journal.clear();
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
    const Case cases[] = {
        {"closed early", 0.5, {"displayed r", "hidden r", "closed"}},
        {"watched", 1.1, {"displayed r", "reward r", "hidden r", "closed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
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
    EXPECT_EQ(canvases.back()->sortingOrder, MediationSdk::kFullScreenSortingOrder);
    EXPECT_TRUE(engine::Input::pointerCaptured());

    ASSERT_TRUE(engine::SceneManager::LoadSceneNow("other"));
    engine::Input::Push(engine::TouchEvent{engine::TouchEvent::Kind::Down, 0, 99, {270, 480}});
    world.Step();
    EXPECT_EQ(engine::Input::touchCount(), 0);  // the game sees no finger
    engine::Input::Push(engine::TouchEvent{engine::TouchEvent::Kind::Up, 0, 99, {270, 480}});
    world.Step();
    Tap(MediationSdk::kClickPlace);
    EXPECT_TRUE(Sdk().IsFullScreenAdShowing());  // a tap elsewhere or on the ad keeps it
    EXPECT_EQ(journal, (Strings{"displayed r", "clicked r"}));

    // A mouse click on Close works as well as a finger.
    const engine::Vector2 c = MediationSdk::kClosePlace.center();
    const engine::Vector2 at{c.x * engine::Screen::width(), c.y * engine::Screen::height()};
    engine::Input::Push(engine::MouseButtonEvent{0, true, at});
    world.Step();
    engine::Input::Push(engine::MouseButtonEvent{0, false, at});
    world.Step();
    EXPECT_FALSE(Sdk().IsFullScreenAdShowing());
    EXPECT_FALSE(engine::Input::pointerCaptured());
    world.Step();
    for (engine::Canvas* canvas : engine::Canvas::RootCanvasesInDrawOrder())
        EXPECT_NE(canvas->sortingOrder, MediationSdk::kFullScreenSortingOrder);
}

TEST_F(MediationSdkTest, TheBannerIsAStripAtTheTopOrBottomCentreWhileLoadedAndWanted) {
    for (BannerPosition position : {BannerPosition::TopCenter, BannerPosition::BottomCenter}) {
        const bool top = position == BannerPosition::TopCenter;
        SCOPED_TRACE(top ? "top" : "bottom");
        engine::TestWorld::NewApplicationRun();
        Sdk().settings.loadDelay = 0;
        Sdk().CreateBanner("b", position);
        Sdk().ShowBanner("b");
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
        EXPECT_EQ(strip.anchorMin.y, top ? 1.0f : 0.0f);
        EXPECT_EQ(strip.sizeDelta, (engine::Vector2{320, 50}));
        EXPECT_FALSE(engine::Input::pointerCaptured());
        Sdk().HideBanner("b");
        EXPECT_FALSE(Sdk().IsBannerShowing());
    }
}

}  // namespace
}  // namespace platform
