// The game kit over the real facade and managers: the run's starts and ends
// as the facade hears them in leveling and endless mode, the advertisement
// adapter's banner, relayed availability and rewarded answers, the privacy
// adapter, and the A/B cohort switches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SdkTestSupport.h"
#include "core/activation/Activator.h"
#include "engine/base/Log.h"
#include "engine/scene/Application.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "engine/storage/KeyValueStore.h"
#include "game_flow/ads/AdsManager.h"
#include "game_flow/continue/ContinueManager.h"
#include "game_flow/game/Game.h"
#include "game_flow/levels/LevelManager.h"
#include "game_flow/levels/ScoreManager.h"
#include "game_flow/screens/GameScreenButton.h"
#include "publisher_sdk/ads/ZestoAdsManager.h"
#include "publisher_sdk/analytics/ZestoAnalyticsManager.h"
#include "publisher_sdk/bootstrap/ZestoABTestManager.h"
#include "publisher_sdk/bootstrap/ZestoSavekeep.h"
#include "publisher_sdk/facade/ZestoSDK.h"
#include "publisher_sdk/gamekit/ZestoSDKAdsCaller.h"
#include "publisher_sdk/gamekit/ZestoSDKTrackEvents.h"
#include "publisher_sdk/gamekit/ZestoSDK_ABTest.h"
#include "publisher_sdk/rating/ZestoRatingManager.h"

namespace TarvoGameKit {
namespace {

using GameFramework::Game;
using GameFramework::SimpleGame::ContinueManager;
using GameFramework::SimpleGame::LevelManager;
using GameFramework::SimpleGame::ScoreManager;
using publisher_sdk::ZestoSDK;
using Strings = std::vector<std::string>;

// The facade's hub and rating manager (a game end needs the hub's started
// game), with every start and end the facade raises written down.
class GameKitTest : public ::testing::Test {
protected:
    // One world lasts for the whole test. Table tests begin a new application run for every case
    // inside it, which is why the SDK objects are made by StartSdk and not by SetUp: they have to
    // be created again after each new run.
    engine::TestWorld world;
    publisher_sdk::testing::TempGame sdkGame;
    engine::LogCapture log;
    // Starts and ends share one list, so a test checks their order as well as their number. Exact
    // comparison also catches an event heard twice.
    Strings calls;

    void SetUp() override {
        sdkGame.Write("ZestoSDKSettings.asset.json", publisher_sdk::testing::SettingsAsset(""));
    }

    // Call this before the run starts, or the first start goes unrecorded. A test that needs the
    // facade without its managers leaves it out.
    void StartSdk() {
        engine::SceneObject::Create("Hub")->AddComponent<publisher_sdk::ZestoAnalyticsManager>();
        engine::SceneObject::Create("ZestoRatingManager")
            ->AddComponent<publisher_sdk::ZestoRatingManager>();
        engine::SceneObject* recorder = engine::SceneObject::Create("Recorder");
        ZestoSDK::onGameStart().Subscribe(
            recorder, [this](int level) { calls.push_back("start " + std::to_string(level)); });
        // The level is not written down, because an end repeats the level of its start; score and
        // success are what the tracker itself supplies.
        ZestoSDK::onGameEnd().Subscribe(recorder, [this](int score, bool success, int) {
            calls.push_back("end " + std::to_string(score) + (success ? " true" : " false"));
        });
    }
};

// --- run events ---

struct RunScene {
    // The scene owns these components. The pointers are filled in while it loads and must not be
    // used once its objects are gone.
    Game* game = nullptr;
    ScoreManager* score = nullptr;
    ContinueManager* continues = nullptr;
};

// Builds the smallest scene in which the tracker can report a run, then loads the game so that the
// caller can go straight to GameStart. The two flags pick leveling or endless mode, and whether a
// completion screen follows a game over.
RunScene BuildRun(engine::TestWorld& world, bool leveling, bool completedAfterGameOver) {
    RunScene s;
    world.Load([&] {
        s.game = engine::SceneObject::Create("Game")->AddComponent<Game>();
        // With no delay, a test can call Interlude and InterludeEnd one after the other without
        // stepping frames.
        s.game->delayBeforeCanEndInterlude = 0;
        engine::SceneObject::Create("Levels")->AddComponent<LevelManager>()->leveling = leveling;
        s.score = engine::SceneObject::Create("Score")->AddComponent<ScoreManager>();
        s.continues = engine::SceneObject::Create("Continue")->AddComponent<ContinueManager>();
        engine::SceneObject::Create("ScreenButton")
            ->AddComponent<game_flow::GameScreenButton>()
            ->levelCompletedScreenAfterGameOver = completedAfterGameOver;
        // The tracker gets no references from here; it has to find the game, the score and the
        // flag above by itself.
        engine::SceneObject::Create("Track")->AddComponent<ZestoSDKTrackEvents>();
    });
    s.game->LoadGame();
    return s;
}

TEST_F(GameKitTest, RunEventsReachTheFacadeInLevelingAndEndlessMode) {
    // Confirmed means a game over followed by the player's confirmation; the other values map to a
    // single outcome or an interlude.
    enum class End { Won, Lost, Confirmed, Interlude };
    struct Case {
        const char* name;
        bool leveling;
        bool completedAfterGameOver;
        End end;
        Strings calls;
    };
    // Level 7 and a game count of 4 before the start; the score is 30 against a best of
    // 20, so an endless run has beaten it.
    const Case cases[] = {
        {"level 7 won", true, false, End::Won, {"start 7", "end 30 true"}},
        {"level 7 lost", true, false, End::Lost, {"start 7", "end 30 false"}},
        {"level 7 lost and confirmed", true, false, End::Confirmed, {"start 7", "end 30 false"}},
        {"level 7 interlude", true, false, End::Interlude, {"start 7", "end 30 true", "start 7"}},
        {"endless confirmed", false, false, End::Confirmed, {"start 5", "end 30 true"}},
        {"endless completed", false, false, End::Lost, {"start 5", "end 30 true"}},
        {"endless interlude", false, false, End::Interlude, {"start 5", "end 30 true", "start -1"}},
        {"completion after game over: the confirmation is silent",
         true,
         true,
         End::Confirmed,
         {"start 7"}},
    };
    // In leveling mode the start carries the saved level, 7, and success follows the outcome. In
    // endless mode the start carries the game count, 4 + 1 = 5, and success means the best score
    // was beaten: 30 > 20 gives true even where the run ends with LevelCompleted(false). After an
    // interlude, leveling starts again at 7 and endless mode at -1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A clean run for every case, so that recorders and trackers of the last one cannot add to
        // calls.
        engine::TestWorld::NewApplicationRun();
        calls.clear();
        // The saved values are written after the new run begins and before the scene is built, so
        // the managers find them when they load.
        engine::KeyValueStore::Main().SetInt(LevelManager::kLevelSaveKey, 7);
        Game::SetGameCount(4);
        engine::KeyValueStore::Main().SetInt(ScoreManager::kBestScoreSaveKey, 20);
        StartSdk();
        RunScene s = BuildRun(world, c.leveling, c.completedAfterGameOver);
        s.game->GameStart();
        s.score->SetScore(30);
        switch (c.end) {
            case End::Won:
                s.game->LevelCompleted(true);
                break;
            case End::Lost:
                s.game->LevelCompleted(false);
                break;
            case End::Confirmed:
                // The game over alone does not settle the end, as the player may still continue;
                // the confirmation does.
                s.game->GameOver();
                s.continues->NotifyGameOverConfirmed();
                break;
            case End::Interlude:
                // The interlude closes the current game as a success and its end opens the next,
                // hence a start after the end in the expected list.
                s.game->Interlude();
                s.game->InterludeEnd();
                break;
        }
        EXPECT_EQ(calls, c.calls);
    }
}

// With the completion screen enabled, a game over passes through two signals, the confirmation and
// the completion. Only one may report the end, and the completion is the one that does.
TEST_F(GameKitTest, AGameOverTurnedIntoACompletionReportsTheEndOnce) {
    StartSdk();
    engine::KeyValueStore::Main().SetInt(LevelManager::kLevelSaveKey, 3);
    RunScene s = BuildRun(world, true, true);
    s.game->GameStart();
    s.score->SetScore(12);
    s.game->GameOver();
    s.continues->NotifyGameOverConfirmed();
    // This call produces "end 12 false"; the confirmation before it stayed silent because a
    // completion was still to come.
    s.game->LevelCompleted(false);
    // A second confirmation after the end: the facade has no started game.
    s.continues->NotifyGameOverConfirmed();
    EXPECT_EQ(calls, (Strings{"start 3", "end 12 false"}));
}

// The scene leaves out the score manager on purpose. The tracker then has no score to report and
// must stay quiet for starts as well as ends, without failing on the missing object.
TEST_F(GameKitTest, WithoutAScoreManagerNothingIsReportedAndNoListenerOutlivesTheScene) {
    StartSdk();
    Game* game = nullptr;
    world.Load([&] {
        game = engine::SceneObject::Create("Game")->AddComponent<Game>();
        engine::SceneObject::Create("Track")->AddComponent<ZestoSDKTrackEvents>();
    });
    game->LoadGame();
    game->GameStart();
    // Raised by hand, since the scene has no ContinueManager to do it.
    ContinueManager::onGameOverConfirmed().Raise();
    game->LevelCompleted(true);
    EXPECT_TRUE(calls.empty());
    // The confirmation is a per-run static: a destroyed tracker must be gone from it.
    engine::Destroy(engine::FindObjectOfType<ZestoSDKTrackEvents>());
    // The frame lets the destruction take effect before the subscribers are counted.
    world.Step();
    EXPECT_EQ(ContinueManager::onGameOverConfirmed().subscriberCount(), 0u);
}

// --- advertisement and privacy adapters ---

struct AdsScene {
    // Both pointers belong to the scene loaded last; another LoadAds call destroys that scene and
    // leaves them dangling.
    UniAds::AdsManager* manager = nullptr;
    ZestoSDKAdsCaller* caller = nullptr;
};

// Loads (or reloads) a scene with the game's manager and the adapter, which
// a selector on its object selects when `select` is set.
AdsScene LoadAds(bool select) {
    const std::string name = select ? "ads-selected" : "ads-unselected";
    // A scene is registered once per name and then only loaded, so a second LoadAds(true) is a
    // real reload of the same scene.
    if (!engine::SceneManager::HasScene(name)) {
        // The flag is captured by value because the builder runs at each load, long after this
        // function has returned.
        engine::SceneManager::RegisterScene(name, [select] {
            engine::SceneObject::Create("Ads")->AddComponent<UniAds::AdsManager>();
            engine::SceneObject* o = engine::SceneObject::Create("ZestoAds");
            o->AddComponent<ZestoSDKAdsCaller>();
            if (select)
                o->AddComponent<UniAds::AdsCallerSelector_Always>();
        });
    }
    EXPECT_TRUE(engine::SceneManager::LoadSceneNow(name));
    // Looked up after the load, so the result describes the new scene and not the one it replaced.
    return {UniAds::AdsManager::Instance(), engine::FindObjectOfType<ZestoSDKAdsCaller>()};
}

TEST_F(GameKitTest, TheAdsCallerRelaysAvailabilityOnlyWhileSelectedAndNotAfterAReload) {
    auto* sdkAds =
        engine::SceneObject::Create("SdkAds")->AddComponent<publisher_sdk::ZestoAdsManager>();
    // The SDK's manager has to outlive both loads: its subscriber count is what shows whether a
    // destroyed caller left its listener behind.
    engine::DontDestroyOnLoad(&sdkAds->sceneObject());
    Strings heard;
    // This subscription has no owner to end it and refers to a local list, so the test clears the
    // event itself before returning.
    UniAds::AdsManager::onRewardedAvailable().Subscribe(
        [&](bool a) { heard.push_back(a ? "available" : "gone"); });

    AdsScene selected = LoadAds(true);
    EXPECT_EQ(selected.manager->Caller(), selected.caller);
    // The value travels from the SDK manager's event through the selected caller to the game's
    // static event, and from there into heard.
    sdkAds->onRewardedAvailable.Raise(true);
    EXPECT_EQ(heard, Strings{"available"});

    // A caller nobody selected keeps quiet.
    LoadAds(false);
    // The new caller does subscribe, as the count of 1 below shows. Its silence therefore comes
    // from a check made when the event arrives, not from a missing subscription.
    heard.clear();
    sdkAds->onRewardedAvailable.Raise(false);
    EXPECT_TRUE(heard.empty());
    // The reload destroyed the first caller: its listener went with it.
    EXPECT_EQ(sdkAds->onRewardedAvailable.subscriberCount(), 1u);
    UniAds::AdsManager::onRewardedAvailable().Clear();
}

// No SDK ads manager exists here, so the facade's log lines are the evidence that a call got
// through.
TEST_F(GameKitTest, TheAdsCallerForwardsEverySlotToTheFacade) {
    AdsScene s = LoadAds(true);
    // Banner and interstitial are reported as available even without an ads manager; only the
    // rewarded slot answers false.
    EXPECT_TRUE(s.caller->BannerAvailable());
    EXPECT_TRUE(s.caller->InterstitialAvailable());
    EXPECT_FALSE(s.caller->RewardedAdAvailable());
    log.Clear();
    // HideBannerAtStart asks for a hidden banner; the SDK shows it all the same.
    s.manager->ShowBanner(false);
    s.manager->NotifyInterstitialPlacementOpportunity();
    s.manager->NotifyRewardedOpportunityStart("skip");
    // The adapter has no separate way to destroy a banner: this arrives at the facade as
    // HideBanner.
    s.caller->DestroyBanner();
    for (const char* line : {"ZestoSDK : ShowBanner", "ZestoSDK : NotifyInterstitialOpportunity",
                             "ZestoSDK : NotifyRewardedOpportunityStart : Rewarded Opportunity "
                             "Start for id: skip",
                             "ZestoSDK : HideBanner"})
        EXPECT_TRUE(log.Contains(engine::LogLevel::Verbose, line)) << line;
}

TEST_F(GameKitTest, ARewardedRequestWithoutTheSdkIsAnsweredFalseOnceAndNotForAGoneScene) {
    AdsScene s = LoadAds(true);
    // Created after the load, so the asker belongs to that scene and disappears with the next one.
    engine::SceneObject* asker = engine::SceneObject::Create("Asker");
    std::vector<bool> answers;
    s.manager->ShowRewardedAd("skip",
                              engine::Callback<bool>(asker, [&](bool r) { answers.push_back(r); }));
    // Three frames leave room for a repeated answer to show up; exactly one false is allowed.
    world.Step(3);
    EXPECT_EQ(answers, std::vector<bool>{false});

    // The same request again, this time with a reload before any frame can deliver its answer. The
    // callback is bound to the asker, so it has to be dropped and the list stays at one entry.
    s.manager->ShowRewardedAd("skip",
                              engine::Callback<bool>(asker, [&](bool r) { answers.push_back(r); }));
    LoadAds(true);  // the asker's scene is gone before the answer
    world.Step(3);
    EXPECT_EQ(answers, std::vector<bool>{false});
}

TEST_F(GameKitTest, ThePrivacyCallerOpensTheSdksSettings) {
    world.Load([&] {
        engine::SceneObject::Create("Privacy")->AddComponent<UniPrivacy::PrivacyManager>();
        engine::SceneObject::Create("ZestoPrivacy")->AddComponent<ZestoSDKPrivacyCaller>();
    });
    // A frame passes before the request, so that both components have started and the adapter can
    // receive it.
    world.Step();
    // Drops anything logged during start-up, so the line found below comes from the request
    // itself.
    log.Clear();
    UniPrivacy::PrivacyManager::Instance()->ShowPrivacySettings();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Verbose, "ZestoSDK : ShowPrivacySettings"));
}

// --- A/B cohort ---

int& ActiveCalls() {
    // A static counter, because the component is made inside a scene and has no link to the test.
    // It keeps its value between cases, so each case has to reset it.
    static int calls = 0;
    return calls;
}

// Makes the cohort hook visible by counting its calls; the base class decides whether the hook
// runs.
class CountingABTest : public ZestoSDK_ABTest_Behaviour {
protected:
    void OnCohortActive() override { ++ActiveCalls(); }
};

TEST_F(GameKitTest, TheCohortPicksTheActivatorsGroupAndTheBehavioursThatRun) {
    struct Case {
        int cohort;  // -1: no A/B test running
        int shownGroup;
        int activeCalls;
    };
    // Without a test the index is -1, group 0 is shown as the default and no behaviour runs. With
    // cohort 1, group 1 is shown and the behaviour tied to cohort index 1 runs once.
    for (const Case c : {Case{-1, 0, 0}, Case{1, 1, 1}}) {
        SCOPED_TRACE(c.cohort);
        engine::TestWorld::NewApplicationRun();
        ActiveCalls() = 0;
        sdkGame.Write("ZestoSDKSettings.asset.json", publisher_sdk::testing::SettingsAsset(""));
        // For -1 no A/B manager is created at all, which is how "no test running" looks to the
        // components.
        if (c.cohort >= 0) {
            // An install already drawn into the cohort.
            publisher_sdk::ZestoSavekeep::SetString(
                publisher_sdk::ZestoSavekeep::FirstInstallAppVersion,
                engine::Application::version());
            // Saved before the manager is added, so that it takes over this index and the outcome
            // does not depend on a draw.
            publisher_sdk::ZestoABTestManager::SetCohortIndexSave(c.cohort);
            engine::SceneObject::Create("ABTest")
                ->AddComponent<publisher_sdk::ZestoABTestManager>();
        }
        std::vector<engine::SceneObject*> groups;
        world.Load([&] {
            engine::SceneObject* o = engine::SceneObject::Create("Variants");
            auto* activator = o->AddComponent<UniActivation::Activator>();
            // A group's position in the list is the cohort index it answers to. Three groups leave
            // one on each side of group 1, so an index off by one would show.
            for (int i = 0; i < 3; ++i) {
                groups.push_back(engine::SceneObject::Create("Group" + std::to_string(i)));
                UniActivation::ActivationGroup g;
                g.gameObjects.push_back(groups.back());
                // push_back copies g, so its object has to be added beforehand.
                activator->activationGroups.push_back(g);
            }
            o->AddComponent<ZestoSDK_ABTest_CohortActivator>()->activator = activator;
            auto* cohort = o->AddComponent<ZestoSDK_ABTest_Cohort>();  // cohortIndex 1
            // The cohort is linked after AddComponent returns but still within the load, so the
            // behaviour can rely on it only once the scene has been built.
            o->AddComponent<CountingABTest>()->cohort = cohort;
            o->AddComponent<ABTest_Template>();  // no cohort: nothing
        });
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(groups[i]->activeSelf(), i == c.shownGroup) << i;
        // A count of 1 also rules out the hook running twice for the same cohort.
        EXPECT_EQ(ActiveCalls(), c.activeCalls);
    }
}

}  // namespace
}  // namespace TarvoGameKit

// Registers the test's component together with its base type. The class sits in an unnamed
// namespace and cannot be named from another source file, so the registration has to stay in this
// one, with full names because it is outside both namespaces.
ENGINE_REGISTER_COMPONENT(TarvoGameKit::CountingABTest, TarvoGameKit::ZestoSDK_ABTest_Behaviour);
