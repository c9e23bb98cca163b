// The continue offer and the skip offer over a scripted advertisement
// caller: the countdown and its display, continuing, refusing, running out,
// the cases where no offer is made, restarts and level completions during
// the countdown, the reactions to a confirmed game over, and the skip button
// with its availability-driven activator.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/activation/Activator.h"
#include "core/haptics/HapticFeedbackManager.h"
#include "engine/base/Log.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/TestWorld.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game_flow/ads/AdsManager.h"
#include "game_flow/continue/ContinueButton.h"
#include "game_flow/continue/ContinueManager.h"
#include "game_flow/continue/SkipButton.h"
#include "game_flow/game/Game.h"
#include "game_flow/money/MoneyManager.h"
#include "platform/haptics/HapticPlugin.h"

namespace GameFramework::SimpleGame {
namespace {

using Strings = std::vector<std::string>;

// A single list shared by the scripted caller and the event subscribers, so the comparisons check
// the order between the two sources as well as their content. The function-local static outlives
// each test, which is why SetUp and the tests empty it explicitly.
Strings& Journal() {
    static Strings journal;
    return journal;
}

// Availability set by the test; opportunities, interstitials and rewarded
// requests written to the journal; each request answered when the test says.
class ScriptedCaller : public UniAds::AdsCaller {
public:
    bool available = true;
    std::vector<engine::Callback<bool>> requests;

    bool RewardedAdAvailable() const override { return available; }
    void NotifyRewardedOpportunityStart(const std::string& id) override {
        Journal().push_back("start " + id);
    }
    void NotifyRewardedOpportunityEnd(const std::string& id) override {
        Journal().push_back("end " + id);
    }
    void NotifyInterstitialOpportunity() override { Journal().push_back("interstitial"); }
    // Logs the request and keeps its callback unanswered, so a test can let time pass, click again
    // or destroy objects before calling Answer.
    void ShowRewardedAd(const std::string& id, engine::Callback<bool> answer) override {
        Journal().push_back("show " + id);
        requests.push_back(std::move(answer));
    }

    // The field changes before the notification goes out, so a listener that queries
    // RewardedAdAvailable while being notified reads the new value.
    void SetAvailable(bool a) {
        available = a;
        NotifyRewardedAvailable(a);
    }
    // Answers the oldest pending request. With none pending, the assertion records a failure and
    // returns from this method, but the calling test carries on.
    void Answer(bool rewarded) {
        ASSERT_FALSE(requests.empty());
        // The callback is copied out and its entry erased before it runs, so an answer that leads
        // to a new request can append to the list without disturbing the callback being executed.
        engine::Callback<bool> answer = requests.front();
        requests.erase(requests.begin());
        answer(rewarded);
    }
};

class ContinueTest : public ::testing::Test {
protected:
    engine::TestWorld world;
    // These pointers are filled by Build and own nothing; the objects belong to the scene. The
    // caller stays null when Build runs without ads, and a test that destroys an object must not
    // use its pointer afterwards.
    Game* game = nullptr;
    ContinueManager_Ads* manager = nullptr;
    ScriptedCaller* caller = nullptr;
    UniActivation::Activator* screen = nullptr;
    engine::Text* countdown = nullptr;
    engine::Button* continueButton = nullptr;

    // Played haptics are reached through a process-wide instance, like the journal, so both are
    // emptied here; otherwise FailureHaptics would count entries left by an earlier test.
    void SetUp() override {
        Journal().clear();
        platform::HapticPlugin::Instance().ClearPlayed();
    }

    // Leaves the game in Play with an empty journal: it subscribes, loads the scene, performs the
    // first load and start, runs one frame, then discards whatever that setup wrote. Static events
    // are subscribed on each call, so a second call within one test needs a new application run
    // first.
    void Build(bool continueEnabled = true, bool withAds = true) {
        // Before the reactions subscribe, so the journal shows the
        // confirmation before what it causes.
        ContinueManager::onContinueCountdownToggle().Subscribe(
            [](bool on) { Journal().push_back(on ? "countdown on" : "countdown off"); });
        ContinueManager::onGameOverConfirmed().Subscribe([] { Journal().push_back("confirmed"); });
        ContinueManager::onContinue().Subscribe([] { Journal().push_back("continued"); });
        Game::onGameOver().Subscribe([] { Journal().push_back("game over"); });
        world.Load([&] {
            engine::SceneObject* g = engine::SceneObject::Create("Game");
            game = g->AddComponent<Game>();
            // With a managed restart the load happens inside AskForRestart instead of through a
            // scene reload, so the restart test can compare the whole sequence right after the
            // call, with the same objects still alive.
            game->restartMode = EGameRestartMode::ManagedRestart;
            g->AddComponent<core::HapticFeedbackManager>()->simulateHapticWithVibrationOnAndroid =
                true;
            g->AddComponent<UniMoney::MoneyManager>();
            if (withAds) {
                engine::SceneObject* ads = engine::SceneObject::Create("Ads");
                // Kept inactive while its three components are added, so they wake together when
                // the object is activated, with the manager, the caller and the selector already
                // side by side.
                ads->SetActive(false);
                ads->AddComponent<UniAds::AdsManager>();
                caller = ads->AddComponent<ScriptedCaller>();
                ads->AddComponent<UniAds::AdsCallerSelector_Always>();
                ads->SetActive(true);
            }
            engine::SceneObject* c = engine::SceneObject::Create("Continue");
            manager = c->AddComponent<ContinueManager_Ads>();
            manager->continueEnabled = continueEnabled;
            c->AddComponent<ContinueOpportunity_OnGameOver>();
            c->AddComponent<AddMoneyOnGameOverConfirmed>()->moneyName = "Gem";
            c->AddComponent<InterstitialPlacementOnGameOverConfirmed>();
            c->AddComponent<HapticFeedbackOnGameOverConfirmed>();

            engine::SceneObject* s = engine::SceneObject::Create("Screen");
            engine::SceneObject* panel = engine::SceneObject::Create("Panel");
            panel->transform().SetParent(&s->transform());
            screen = s->AddComponent<UniActivation::Activator>();
            // Group 0 stays empty and group 1 holds the panel. A selected index of 1 therefore
            // means the countdown screen is shown, and 0 means it is hidden.
            screen->activationGroups.resize(2);
            screen->activationGroups[1].gameObjects.push_back(panel);
            s->AddComponent<ActivatorController_Continue>()->activator = screen;
            countdown = panel->AddComponent<engine::Text>();
            panel->AddComponent<CountdownCounter>()->textComponent = countdown;
            continueButton = panel->AddComponent<engine::Button>();
            panel->AddComponent<ContinueButton>();
        });
        game->LoadGame();
        game->GameStart();
        world.Step();
        Journal().clear();
    }

    static int Money() { return UniMoney::MoneyManager::Instance()->GetMoney("Gem"); }
    // Counts the failure haptics since the last ClearPlayed; other haptic types played in the
    // meantime do not affect the result.
    static long FailureHaptics() {
        const auto& played = platform::HapticPlugin::Instance().Played();
        return std::count_if(played.begin(), played.end(), [](const platform::PlayedHaptic& p) {
            return p.type == platform::HapticType::Failure;
        });
    }
};

TEST_F(ContinueTest, AContinueWatchedReturnsToPlayOnceAndTheNextGameOverOffersNothing) {
    Build();
    game->GameOver();
    // The offer is opened from inside the game-over notification to the game's listeners, which
    // comes before the static event, so both offer entries precede "game over".
    EXPECT_EQ(Journal(), (Strings{"countdown on", "start continue", "game over"}));
    EXPECT_TRUE(manager->CountdownInProgress());
    EXPECT_FLOAT_EQ(manager->CountdownRemainingTime(), 5.0f);
    EXPECT_EQ(screen->SelectedIndex(), 1);

    // Two of the five seconds pass, so the click falls well inside the countdown instead of in the
    // frame that opened it.
    world.StepSeconds(2);
    Journal().clear();
    continueButton->onClick.Raise();
    // A click closes the offer before requesting the advertisement, so the countdown can no longer
    // run out while the answer is pending.
    EXPECT_EQ(Journal(), (Strings{"countdown off", "end continue", "show continue"}));
    continueButton->onClick.Raise();  // the countdown is over: nothing more is asked
    EXPECT_EQ(caller->requests.size(), 1u);
    Journal().clear();
    caller->Answer(true);
    // The countdown was already hidden by the click; continuing raises the hide event again, so
    // listeners must tolerate a second "off" without an "on" in between.
    EXPECT_EQ(Journal(), (Strings{"countdown off", "continued"}));
    EXPECT_EQ(game->State(), EGameState::Play);
    EXPECT_EQ(manager->ContinueUsedThisPlay(), 1);
    EXPECT_EQ(screen->SelectedIndex(), 0);

    // No continue left: no offer, and the game over is not confirmed either.
    Journal().clear();
    game->GameOver();
    // Eight seconds is longer than the five-second countdown, so a confirmation that was merely
    // delayed would still appear in the journal.
    world.StepSeconds(8);
    EXPECT_EQ(Journal(), (Strings{"game over"}));
    EXPECT_EQ(game->State(), EGameState::GameOver);
    // The money is granted on confirmation, so a balance of 0 is a second sign that neither game
    // over in this test was confirmed.
    EXPECT_EQ(Money(), 0);

    // A new load gives the continue back.
    game->LoadGame();
    game->GameStart();
    Journal().clear();
    game->GameOver();
    EXPECT_EQ(Journal(), (Strings{"countdown on", "start continue", "game over"}));
}

TEST_F(ContinueTest, TheCountdownShowsFiveToOneAndConfirmsInTheFrameItReachesZero) {
    Build();
    world.SetFrameDelta(0.25);
    game->GameOver();
    Strings shown;
    int frames = 0;
    // The limit of 40 frames, or 10 s, makes the test fail instead of hanging if the countdown
    // does not end.
    while (manager->CountdownInProgress() && frames < 40) {
        // Clearing on each pass leaves only the entries of the final frame after the loop, which
        // is how the test shows that closing and confirming happen in that same frame.
        Journal().clear();
        world.Step();
        ++frames;
        // A text is recorded when it differs from the previous one and the countdown is still
        // running after the step. After step 19, 0.25 s remains and the last text is "1"; step 20
        // ends the countdown, so no "0" is expected.
        if (manager->CountdownInProgress() && (shown.empty() || shown.back() != countdown->text))
            shown.push_back(countdown->text);
    }
    EXPECT_EQ(shown, (Strings{"5", "4", "3", "2", "1"}));
    EXPECT_EQ(frames, 20);  // 5 s in exact steps of 0.25 s
    // The offer closes before the confirmation.
    EXPECT_EQ(Journal(), (Strings{"countdown off", "end continue", "confirmed", "interstitial"}));
    EXPECT_EQ(screen->SelectedIndex(), 0);
    EXPECT_EQ(game->State(), EGameState::GameOver);
}

TEST_F(ContinueTest, AFailedAdvertisementConfirmsOnceAndEachReactionRunsOnce) {
    Build();
    game->GameOver();
    continueButton->onClick.Raise();
    Journal().clear();
    caller->Answer(false);
    // The click already stopped the countdown and the refusal confirmed the game over. Waiting
    // past five seconds shows that the old deadline does not confirm it a second time.
    world.StepSeconds(6);
    EXPECT_EQ(Journal(), (Strings{"confirmed", "interstitial"}));
    EXPECT_EQ(Money(), 1);
    EXPECT_EQ(FailureHaptics(), 1);
    EXPECT_EQ(game->State(), EGameState::GameOver);
    // The continue is counted when it is granted, not when it is requested, so a refused
    // advertisement does not use it up.
    EXPECT_EQ(manager->ContinueUsedThisPlay(), 0);
}

TEST_F(ContinueTest, WithoutAnOfferTheGameOverIsConfirmedInsideItsNotification) {
    struct Case {
        const char* name;
        bool continueEnabled, withAds, available;
    };
    for (const Case& c :
         {Case{"continues off", false, true, true}, Case{"no advertisement", true, true, false},
          Case{"no ads manager", true, false, false}}) {
        SCOPED_TRACE(c.name);
        // Build subscribes again for each case. Without a new run the earlier subscriptions would
        // still be there and each event would be written several times; money also has to start
        // from zero for the expected balance of 1.
        engine::TestWorld::NewApplicationRun();
        platform::HapticPlugin::Instance().ClearPlayed();
        // The case without ads does not assign the caller, so the pointer from the previous case
        // must be cleared before the null check below.
        caller = nullptr;
        Build(c.continueEnabled, c.withAds);
        if (caller)
            caller->SetAvailable(c.available);
        Journal().clear();
        game->GameOver();
        // Confirmed before Game tells its static listeners; the offer that
        // was never made is closed after the confirmation.
        const Strings expected =
            c.withAds ? Strings{"confirmed", "interstitial", "end continue", "game over"}
                      : Strings{"confirmed", "game over"};
        EXPECT_EQ(Journal(), expected);
        EXPECT_FALSE(manager->CountdownInProgress());
        EXPECT_EQ(Money(), 1);
        EXPECT_EQ(FailureHaptics(), 1);
    }
}

TEST_F(ContinueTest, WithoutAnAdsManagerAnAskedContinueIsGrantedWithoutAnAdvertisement) {
    Build();
    game->GameOver();
    // The ads manager sits on the same object as the caller, so this removes both while the offer
    // is open.
    engine::DestroyImmediate(&caller->sceneObject());
    ASSERT_EQ(UniAds::AdsManager::Instance(), nullptr);
    Journal().clear();
    continueButton->onClick.Raise();
    // The first "off" comes from closing the offer, the second from continuing. Here both happen
    // inside the click, whereas with an advertisement the second waits for the answer.
    EXPECT_EQ(Journal(), (Strings{"countdown off", "countdown off", "continued"}));
    EXPECT_EQ(game->State(), EGameState::Play);
}

TEST_F(ContinueTest, AnAnswerArrivingAfterTheManagerIsGoneDoesNothing) {
    Build();
    game->GameOver();
    continueButton->onClick.Raise();
    // The caller lives on another object, so the pending callback survives the manager and is
    // still invoked below; it must detect that its target has gone.
    engine::DestroyImmediate(&manager->sceneObject());
    Journal().clear();
    caller->Answer(true);
    EXPECT_EQ(Journal(), Strings{});
    EXPECT_EQ(game->State(), EGameState::GameOver);
}

TEST_F(ContinueTest, ARestartDuringTheCountdownConfirmsBeforeTheLoadEnds) {
    Build();
    // Subscribed after Build, so the journal receives the load end caused by the restart and
    // nothing from the setup.
    Game::onLoadGameEnd().Subscribe([](bool) { Journal().push_back("load end"); });
    game->GameOver();
    Journal().clear();
    game->AskForRestart();
    EXPECT_EQ(Journal(),
              (Strings{"countdown off", "end continue", "confirmed", "interstitial", "load end"}));
    EXPECT_EQ(Money(), 1);
}

TEST_F(ContinueTest, ALevelCompletionDuringTheCountdownHidesItAndLeavesTheOfferOpen) {
    Build();
    game->GameOver();
    Journal().clear();
    game->LevelCompleted(true);
    // Six seconds exceeds the five-second countdown, so this also shows that the hidden countdown
    // no longer runs out and confirms.
    world.StepSeconds(6);
    EXPECT_EQ(Journal(), (Strings{"countdown off"}));  // no "end continue", no confirmation
    EXPECT_EQ(screen->SelectedIndex(), 0);
    EXPECT_TRUE(manager->ContinueOpportunityInProgress());
    EXPECT_EQ(game->State(), EGameState::LevelCompleted);
}

TEST_F(ContinueTest, ASecondManagerWarnsAndRemovesItsObject) {
    Build();
    engine::LogCapture log;
    ContinueManager* second = nullptr;
    // The second manager is of the base type and the first of a derived one, so the singleton rule
    // must hold across the class hierarchy. The first manager remains in place through this load.
    world.Load(
        [&] { second = engine::SceneObject::Create("Second")->AddComponent<ContinueManager>(); });
    EXPECT_TRUE(
        log.Contains(engine::LogLevel::Warning, "A singleton can only be instantiated once!"));
    // Taken while the object still exists, because the reference can report its removal after the
    // step, which a raw pointer cannot.
    engine::Ref<ContinueManager> ref = second;
    world.Step();
    EXPECT_TRUE(ref.IsNull());
    EXPECT_EQ(ContinueManager::Instance(), manager);
}

// --- skip ---

TEST_F(ContinueTest, ASkipRewardedCompletesTheLevelAndARefusalOrALateAnswerDoesNothing) {
    Build();
    Game::onSkipLevel().Subscribe([] { Journal().push_back("skip"); });
    Game::onLevelCompleted().Subscribe(
        [](bool s) { Journal().push_back(s ? "completed" : "failed"); });
    SkipButton* skip = nullptr;
    engine::Button* button = nullptr;
    world.Load([&] {
        engine::SceneObject* o = engine::SceneObject::Create("Skip");
        button = o->AddComponent<engine::Button>();
        skip = o->AddComponent<SkipButton>();
    });
    button->onClick.Raise();
    caller->Answer(false);
    // The refusal adds no entry, and the button by itself reports no opportunity start or end;
    // those come from the activator tested below.
    EXPECT_EQ(Journal(), (Strings{"show skip_button"}));
    EXPECT_EQ(game->State(), EGameState::Play);

    // Answered after the button is gone (its screen reloaded, say).
    button->onClick.Raise();
    // Destroyed between the request and its answer, so the callback runs with its button gone and
    // must leave the level in Play.
    engine::DestroyImmediate(&skip->sceneObject());
    caller->Answer(true);
    EXPECT_EQ(game->State(), EGameState::Play);

    world.Load([&] {
        engine::SceneObject* o = engine::SceneObject::Create("Skip");
        button = o->AddComponent<engine::Button>();
        o->AddComponent<SkipButton>();
    });
    Journal().clear();
    button->onClick.Raise();
    caller->Answer(true);
    // The completion also hides the (idle) countdown.
    EXPECT_EQ(Journal(), (Strings{"show skip_button", "skip", "countdown off", "completed"}));
    EXPECT_EQ(game->State(), EGameState::LevelCompleted);
    EXPECT_TRUE(game->IsLevelSuccess());
}

TEST_F(ContinueTest, TheSkipActivatorFollowsAvailabilityWhileEnabled) {
    Build();
    // Set before the activator exists, so its initial index must come from querying availability,
    // not from a notification.
    caller->SetAvailable(false);
    UniActivation::Activator* activator = nullptr;
    engine::SceneObject* holder = nullptr;
    engine::LogCapture log;
    world.Load([&] {
        holder = engine::SceneObject::Create("SkipHolder");
        engine::SceneObject* shown = engine::SceneObject::Create("Shown");
        activator = holder->AddComponent<UniActivation::Activator>();
        activator->activationGroups.resize(2);
        activator->activationGroups[1].gameObjects.push_back(shown);
        holder->AddComponent<SkipButtonActivator>()->activator = activator;
    });
    EXPECT_EQ(activator->SelectedIndex(), 0);
    // The opportunity is reported as soon as the activator is enabled, even though no
    // advertisement is available and the button stays hidden.
    EXPECT_EQ(Journal(), (Strings{"start skip_button"}));
    caller->SetAvailable(true);
    EXPECT_EQ(activator->SelectedIndex(), 1);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info,
                             "SkipButtonActivator : OnRewardedAvailable : available = True"));
    caller->SetAvailable(false);
    EXPECT_EQ(activator->SelectedIndex(), 0);

    holder->SetActive(false);
    // This change is not followed while the holder is disabled. Enabling it again must therefore
    // read the current availability, since no further notification arrives.
    caller->SetAvailable(true);
    EXPECT_EQ(activator->SelectedIndex(), 0);
    EXPECT_EQ(Journal(), (Strings{"start skip_button", "end skip_button"}));
    holder->SetActive(true);  // shown at once when an advertisement is available
    EXPECT_EQ(activator->SelectedIndex(), 1);
}

}  // namespace
}  // namespace GameFramework::SimpleGame
