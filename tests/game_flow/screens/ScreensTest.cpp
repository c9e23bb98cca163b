// The full-screen button, the framework buttons, the state-driven activator
// controllers and the haptic game behaviours.
#include <gtest/gtest.h>

#include "core/activation/Activator.h"
#include "core/haptics/HapticFeedbackManager.h"
#include "engine/input/Input.h"
#include "engine/scene/TestWorld.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Selectable.h"
#include "game_flow/game/Game.h"
#include "game_flow/game/Game_CustomRestarter.h"
#include "game_flow/screens/FrameworkButtons.h"
#include "game_flow/screens/GameScreenButton.h"
#include "game_flow/screens/HapticGameBehaviours.h"
#include "game_flow/screens/StateActivatorControllers.h"
#include "platform/haptics/HapticPlugin.h"

namespace game_flow {
namespace {

using GameFramework::EGameRestartMode;
using GameFramework::EGameState;
using GameFramework::Game;
namespace GS = GameFramework::SimpleGame;

// Drives a Game through its states with direct calls and checks how the screen components answer:
// activators select the group that fits the state, the full-screen button turns presses and
// releases into state changes, and the restart button and haptic behaviour act on the outcome.
// BuildGame loads one Game in managed restart mode and stores it in the fixture, so it has to run
// before code that reads game. Tap presses and releases with no frame between, so the clock moves
// only where a test steps the world itself.
class ScreensTest : public ::testing::Test {
public:
    engine::TestWorld world;
    Game* game = nullptr;

    void BuildGame() {
        world.Load([&] {
            game = engine::SceneObject::Create("Game")->AddComponent<Game>();
            game->restartMode = EGameRestartMode::ManagedRestart;
        });
    }
    GameScreenButton* AddScreenButton() {
        return engine::SceneObject::Create("Screen")->AddComponent<GameScreenButton>();
    }
    void Tap(GameScreenButton& b) {
        b.OnPointerDown();
        b.OnPointerUp();
    }
};

TEST_F(ScreensTest, StateControllersFollowEveryState) {
    BuildGame();
    struct Row {
        UniActivation::Activator* activator;
        const char* name;
    };
    std::vector<Row> rows;
    std::vector<bool> firstStates;
    // The pointer argument is null and only carries the controller type C, since the lambda's
    // template parameter has to be deduced from an argument.
    auto add = [&]<class C>(C*, const char* name) {
        engine::SceneObject* o = engine::SceneObject::Create(name);
        // The object stays inactive while it is wired. The activator and the subscription are then
        // in place when the controller goes live, and its first application is recorded.
        o->SetActive(false);
        auto* a = o->AddComponent<UniActivation::Activator>();
        // GameState selects indices 0 to 4 below, which needs five groups. The other controllers
        // only switch between 0 and 1 but share the same setup.
        a->activationGroups.resize(5);
        a->onUpdateActivation_withParameters.Subscribe(
            nullptr, [&firstStates](int, bool first) { firstStates.push_back(first); });
        o->AddComponent<C>()->activator = a;
        o->SetActive(true);
        rows.push_back({a, name});
    };
    add(static_cast<GS::ActivatorController_GameState*>(nullptr), "GameState");
    add(static_cast<GS::ActivatorController_GamePlay*>(nullptr), "GamePlay");
    add(static_cast<GS::ActivatorController_GameStarted*>(nullptr), "GameStarted");
    add(static_cast<GS::ActivatorController_Interlude*>(nullptr), "Interlude");
    add(static_cast<GS::ActivatorController_LevelCompleted*>(nullptr), "LevelCompleted");
    add(static_cast<GS::ActivatorController_LevelCompletedSuccess*>(nullptr), "Success");
    // No state has been loaded yet, so this shows that going live alone made each of the six
    // controllers apply once, flagged as the first time.
    EXPECT_EQ(firstStates, std::vector<bool>(6, true));

    // The columns follow the order of the add calls: GameState, GamePlay, GameStarted, Interlude,
    // LevelCompleted, Success. In Play they read 1, 1, 1, 0, 0, 0.
    auto indices = [&] {
        std::vector<int> out;
        for (const Row& r : rows)
            out.push_back(r.activator->SelectedIndex());
        return out;
    };
    using V = std::vector<int>;
    game->LoadGame();
    EXPECT_EQ(indices(), (V{0, 0, 0, 0, 0, 0})) << "Cover";
    game->GameStart();
    EXPECT_EQ(indices(), (V{1, 1, 1, 0, 0, 0})) << "Play";
    game->Interlude();
    // GamePlay drops to 0 during an interlude while GameStarted stays at 1: the run is paused, not
    // ended.
    EXPECT_EQ(indices(), (V{2, 0, 1, 1, 0, 0})) << "Interlude";
    game->InterludeEnd();
    game->GameOver();
    EXPECT_EQ(indices(), (V{3, 0, 1, 0, 0, 0})) << "GameOver";
    // Called straight from game over, with no new start between, to cover a lost run that still
    // ends as a completed level.
    game->LevelCompleted(true);
    EXPECT_EQ(indices(), (V{4, 0, 1, 0, 1, 1})) << "GameOver then LevelCompleted(true)";
    game->LoadGame();
    EXPECT_EQ(indices(), (V{0, 0, 0, 0, 0, 0})) << "a load ends the run";
    game->GameStart();
    game->LevelCompleted(false);
    // Differs from the successful completion only in the last column, which needs both the
    // completed state and a success.
    EXPECT_EQ(indices(), (V{4, 0, 1, 0, 1, 0})) << "LevelCompleted(false)";
    // Only the first application was instant.
    EXPECT_EQ(std::count(firstStates.begin(), firstStates.end(), true), 6);
}

TEST_F(ScreensTest, ScreenButtonSwitchesStatesAndTiming) {
    // One row per behaviour: configure sets the button's flags before any input, act supplies the
    // input, and expected is the state once act returns.
    struct Case {
        const char* name;
        std::function<void(GameScreenButton&)> configure;
        std::function<void(ScreensTest&, GameScreenButton&)> act;
        EGameState expected;
    };
    // Neither call steps a frame, so no restart delay has passed yet when this returns.
    auto atGameOver = [](ScreensTest& t) {
        t.game->GameStart();
        t.game->GameOver();
    };
    const Case cases[] = {
        {"press in Cover starts", [](GameScreenButton&) {},
         [](ScreensTest&, GameScreenButton& b) { b.OnPointerDown(); }, EGameState::Play},
        {"clickToStart waits for the release", [](GameScreenButton& b) { b.clickToStart = true; },
         [](ScreensTest&, GameScreenButton& b) { b.OnPointerDown(); }, EGameState::Cover},
        {"clickToStart starts on release", [](GameScreenButton& b) { b.clickToStart = true; },
         [](ScreensTest& t, GameScreenButton& b) { t.Tap(b); }, EGameState::Play},
        {"default never restarts", [](GameScreenButton&) {},
         [&](ScreensTest& t, GameScreenButton& b) {
             atGameOver(t);
             // The rows below restart after the same 0.2 s wait, so a tap that does nothing here
             // is due to handleRestart being off and not to timing.
             t.world.StepSeconds(0.2);
             t.Tap(b);
         },
         EGameState::GameOver},
        {"a press before the delay does not restart",
         [](GameScreenButton& b) { b.handleRestart = true; },
         [&](ScreensTest& t, GameScreenButton& b) {
             atGameOver(t);
             // Only the release falls after the delay. The press came at the moment of game over,
             // and that is enough to refuse the restart.
             b.OnPointerDown();
             t.world.StepSeconds(0.2);
             b.OnPointerUp();
         },
         EGameState::GameOver},
        {"press and release after the delay restart",
         [](GameScreenButton& b) { b.handleRestart = true; },
         [&](ScreensTest& t, GameScreenButton& b) {
             atGameOver(t);
             t.world.StepSeconds(0.2);
             // Ending in Cover and not in Play shows that a single tap restarts without also
             // starting the next run.
             t.Tap(b);
         },
         EGameState::Cover},
        {"a game over becomes a level completion first",
         [](GameScreenButton& b) {
             b.handleRestart = true;
             b.levelCompletedScreenAfterGameOver = true;
             b.levelCompletedScreenAfterGameOver_IsSuccess = true;
         },
         [&](ScreensTest& t, GameScreenButton& b) {
             atGameOver(t);
             t.world.StepSeconds(0.2);
             t.Tap(b);
             // Checked inside act because the row's expected value holds only the state, not the
             // outcome of the level.
             EXPECT_TRUE(t.game->IsLevelSuccess());
         },
         EGameState::LevelCompleted},
        {"and the next tap restarts at once",
         [](GameScreenButton& b) {
             b.handleRestart = true;
             b.levelCompletedScreenAfterGameOver = true;
         },
         [&](ScreensTest& t, GameScreenButton& b) {
             atGameOver(t);
             t.world.StepSeconds(0.2);
             t.Tap(b);
             // No time passes between the taps: the first goes from GameOver to LevelCompleted,
             // the second from there to Cover. The delay is not applied again.
             t.Tap(b);
         },
         EGameState::Cover},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the scene of the previous row. The screen button is a singleton, so one left over
        // would make the new button remove itself.
        engine::TestWorld::NewApplicationRun();
        BuildGame();
        // Leaves the game in Cover, the state from which the first rows press and the others start
        // their run.
        game->LoadGame();
        GameScreenButton* button = AddScreenButton();
        c.configure(*button);
        c.act(*this, *button);
        EXPECT_EQ(game->State(), c.expected);
    }
}

TEST_F(ScreensTest, APointerHeldAtCreationIgnoresTheNextPress) {
    auto touch = [](engine::TouchEvent::Kind kind) {
        engine::Input::Push(engine::TouchEvent{kind, 0, 1, {270, 480}});
    };
    for (bool releaseFirst : {false, true}) {
        SCOPED_TRACE(releaseFirst ? "released for a frame" : "still held");
        engine::TestWorld::NewApplicationRun();
        BuildGame();
        game->LoadGame();
        touch(engine::TouchEvent::Kind::Down);
        // Delivers the queued touch, so the pointer is already down when the button is created on
        // the next line.
        world.Step();
        GameScreenButton* button = AddScreenButton();
        if (releaseFirst) {
            touch(engine::TouchEvent::Kind::Up);
            // The first step takes in the release and the second is a whole frame without a
            // pointer, after which the next press counts normally.
            world.Step(2);
            button->OnPointerDown();
            EXPECT_EQ(game->State(), EGameState::Play);
        } else {
            // The held pointer costs exactly one press: this one leaves the game in Cover, and the
            // next starts it although no release came between.
            button->OnPointerDown();
            EXPECT_EQ(game->State(), EGameState::Cover);
            button->OnPointerDown();
            EXPECT_EQ(game->State(), EGameState::Play);
        }
    }
}

TEST_F(ScreensTest, ASecondScreenButtonWarnsAndRemovesItself) {
    BuildGame();
    GameScreenButton* first = AddScreenButton();
    engine::LogCapture log;
    // A Ref and not a raw pointer, because it can still be tested after the component it refers to
    // is gone. The log capture opens after the first button, so it counts only what the second one
    // causes.
    engine::Ref<GameScreenButton> second = AddScreenButton();
    world.Step();
    EXPECT_EQ(GameScreenButton::Instance(), first);
    EXPECT_FALSE(second);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "A singleton can only be instantiated once!"),
              1u);
}

// Counts the calls and does no restart of its own, so a count of zero means the restart went past
// it.
class CountingRestarter : public GameFramework::Game_CustomRestarter_Base {
public:
    int handled = 0;

protected:
    void HandleCustomRestart() override { ++handled; }
};

TEST_F(ScreensTest, RestartButtonSkipsTheRestarterAndTheDelay) {
    BuildGame();
    auto* restarter = game->sceneObject().AddComponent<CountingRestarter>();
    game->customRestarter = restarter;
    engine::SceneObject* o = engine::SceneObject::Create("Restart");
    // Keeps RestartButton from going live before the UI button and itself are both on the object.
    o->SetActive(false);
    auto* uiButton = o->AddComponent<engine::Button>();
    o->AddComponent<RestartButton>();
    o->SetActive(true);
    game->LoadGame();
    game->GameStart();
    game->GameOver();
    // Raised right after game over with no frame stepped. Reaching Cover therefore shows that no
    // delay applied, and the zero count that the restarter was not asked.
    uiButton->onClick.Raise();
    EXPECT_EQ(restarter->handled, 0);
    EXPECT_EQ(game->State(), EGameState::Cover);
}

TEST_F(ScreensTest, LevelCompletedHapticIsSuccessAfterAGameOverTurnedIntoACompletion) {
    world.Load([&] {
        engine::SceneObject* g = engine::SceneObject::Create("Game");
        game = g->AddComponent<Game>();
        auto* haptics = g->AddComponent<core::HapticFeedbackManager>();
        haptics->simulateHapticWithVibrationOnAndroid = true;
        engine::SceneObject::Create("H")->AddComponent<HapticFeedbackOnLevelCompleted>();
    });
    GameScreenButton* button = AddScreenButton();
    button->handleRestart = true;
    button->levelCompletedScreenAfterGameOver = true;
    // The completion is marked as not successful on purpose: the haptic expected below is Success
    // all the same.
    button->levelCompletedScreenAfterGameOver_IsSuccess = false;
    game->LoadGame();
    game->GameStart();
    game->GameOver();
    world.StepSeconds(0.2);
    // Drops whatever was played on the way to game over, so the list checked below holds only what
    // the tap caused.
    platform::HapticPlugin::Instance().ClearPlayed();
    Tap(*button);
    EXPECT_EQ(game->State(), EGameState::LevelCompleted);
    const auto& played = platform::HapticPlugin::Instance().Played();
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played.back().type, platform::HapticType::Success);
}

}  // namespace
}  // namespace game_flow
