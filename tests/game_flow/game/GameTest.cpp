// The run's state machine: transitions and their guards, the listener
// registry under nested transitions, catch-up, restarts and first loads.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "engine/base/Log.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TestWorld.h"
#include "engine/scene/Transform.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/time/Time.h"
#include "game_flow/game/CallFirstLoadGame.h"
#include "game_flow/game/Game.h"
#include "game_flow/game/GameBehaviour.h"
#include "game_flow/game/Game_CustomRestarter.h"

namespace GameFramework {
namespace {

std::vector<std::string>& Journal() {
    static std::vector<std::string> j;
    return j;
}

// A listener that writes every hook it receives as "label:Hook" and can run
// code inside any of them.
class Listener : public GameBehaviour {
public:
    std::string label;
    // Actions keyed by the exact hook text, including its suffix: an action under "LoadGame" does
    // not run for "LoadGame(first)", and "LevelCompleted(true)" does not match a failed level.
    std::map<std::string, std::function<void()>> on;

protected:
    // The entry is written before the action runs, so whatever a nested transition writes follows
    // the hook that caused it.
    void Note(const std::string& hook) {
        Journal().push_back(label + ":" + hook);
        if (auto it = on.find(hook); it != on.end()) {
            // Run from a copy, because the action may destroy this listener or change its map
            // while executing.
            auto fn = it->second;
            fn();
        }
    }
    // The "first" mark is about this listener's own first load, not the game's: one that joins
    // after several loads still writes "LoadGame(first)" when it catches up.
    void OnLoadGame() override { Note(FirstGameLoad() ? "LoadGame(first)" : "LoadGame"); }
    void OnLoadGameEnd(bool reload) override {
        Note(reload ? "LoadGameEnd(reload)" : "LoadGameEnd");
    }
    void OnGameStart() override { Note("GameStart"); }
    void OnInterlude() override { Note("Interlude"); }
    void OnInterludeEnd() override { Note("InterludeEnd"); }
    void OnGameOver() override { Note("GameOver"); }
    void OnLevelCompleted(bool s) override {
        Note(s ? "LevelCompleted(true)" : "LevelCompleted(false)");
    }
};

// Counts the requests that reach the custom handler. The base class passes the first one there and
// lets the second restart the game.
class TestRestarter : public Game_CustomRestarter_DoRestartOnSecondCall_Base {
public:
    int handled = 0;

protected:
    void HandleCustomRestart() override { ++handled; }
};

// Counts its calls without restarting anything, so a load seen in the sequence test must come from
// the sequence itself.
class CountingRestarter : public Game_CustomRestarter_Base {
public:
    int handled = 0;

protected:
    void HandleCustomRestart() override { ++handled; }
};

using Strings = std::vector<std::string>;

class GameTest : public ::testing::Test {
protected:
    engine::TestWorld world;
    Game* game = nullptr;

    void SetUp() override { Journal().clear(); }

    // A scene with a Game listed first and listeners in the given order.
    void Build(std::initializer_list<const char*> labels, bool immediateStart = false) {
        // The Game is created before the listeners so that it exists when they register. No load
        // is requested here; tests call LoadGame themselves and decide when the hooks begin.
        world.Load([&] {
            engine::SceneObject* root = engine::SceneObject::Create("Game");
            game = root->AddComponent<Game>();
            game->immediateStart = immediateStart;
            for (const char* l : labels) {
                engine::SceneObject* o = engine::SceneObject::Create(l);
                o->AddComponent<Listener>()->label = l;
            }
        });
    }
    // Returns the first listener with this label, or null. Callers use the result directly, so the
    // label must belong to a listener that still exists.
    Listener* L(const char* name) {
        for (auto* l : engine::FindObjectsOfType<Listener>(true)) {
            if (l->label == name)
                return l;
        }
        return nullptr;
    }
    // Labels in the order in which the game notifies its listeners. Each registered behaviour has
    // to be a Listener, because the result of the cast is used without a null check.
    std::vector<std::string> Order() {
        Strings out;
        for (IGameBehaviour* b : game->RegisteredBehaviours()) {
            out.push_back(dynamic_cast<Listener*>(b)->label);
        }
        return out;
    }
};

TEST_F(GameTest, TransitionsFollowTheirGuardsAndTheStateTable) {
    Build({"a"});
    Strings events;
    // Builds a subscriber that appends the state number read when the event fires, so "over@3"
    // proves the state had changed before the event. The name is captured by value because the
    // subscriber outlives this call.
    auto note = [&](const char* name) {
        return [&events, name] {
            events.push_back(std::string(name) + "@" +
                             std::to_string(static_cast<int>(Game::Instance()->State())));
        };
    };
    Game::onLoadGame().Subscribe(nullptr, note("load"));
    Game::onGameStart().Subscribe(nullptr, note("start"));
    Game::onGameOver().Subscribe(nullptr, note("over"));
    Game::onGameStateChange().Subscribe(nullptr, note("state"));
    Game::onLevelCompleted().Subscribe(
        nullptr, [&](bool s) { events.push_back(s ? "done(true)" : "done(false)"); });
    Game::onLevelCompletedEnd().Subscribe(nullptr, [&](bool) { events.push_back("doneEnd"); });

    EXPECT_EQ(game->State(), EGameState::Cover);
    game->LoadGame();
    EXPECT_EQ(game->State(), EGameState::Cover);
    // Loading does not count as a game; the count rises when play starts, and the ignored second
    // start below does not add to it.
    EXPECT_EQ(Game::GameCount(), 0);
    game->GameStart();
    game->GameStart();  // ignored
    EXPECT_EQ(game->State(), EGameState::Play);
    EXPECT_EQ(Game::GameCount(), 1);
    world.StepSeconds(0.5);
    // Time advances in whole frames, so the play time is compared with a tolerance instead of
    // exactly.
    EXPECT_NEAR(game->PlayTime(), 0.5f, 0.02f);
    game->GameOver();
    game->GameOver();  // ignored
    EXPECT_EQ(game->State(), EGameState::GameOver);
    EXPECT_FALSE(game->CanRestart());
    world.Step(3);               // 0.05 s
    game->LevelCompleted(true);  // accepted after a game over
    EXPECT_EQ(game->State(), EGameState::LevelCompleted);
    EXPECT_FALSE(game->CanRestart());
    // Six frames, about 0.1 s, have now passed since the game over but just three since the
    // completion. The completion therefore does not restart the wait that began with the game
    // over.
    world.Step(3);  // the game-over timer passes 0.1 s first
    EXPECT_TRUE(game->CanRestart());
    game->LevelCompleted(false);  // ignored
    EXPECT_TRUE(game->IsLevelSuccess());

    // The completion event comes before the state event and its end event after it, while the
    // ignored calls leave no entry.
    EXPECT_EQ(events, (Strings{"load@0", "state@0", "start@1", "state@1", "over@3", "state@3",
                               "done(true)", "state@4", "doneEnd"}));
    EXPECT_EQ(Journal(), (Strings{"a:LoadGame(first)", "a:GameStart", "a:GameOver",
                                  "a:LevelCompleted(true)"}));
    // A new load starts over but leaves the saved count alone.
    game->LoadGame();
    EXPECT_EQ(game->State(), EGameState::Cover);
    EXPECT_EQ(Game::GameCount(), 1);
    // Reads the store directly to show that the count was saved and is not merely held in memory.
    EXPECT_EQ(engine::KeyValueStore::Main().GetInt("GameFramework_GameCount"), 1);
}

TEST_F(GameTest, CancelGameOverReturnsToPlayWithTheStateEventOnly) {
    Build({"a"});
    game->LoadGame();
    game->GameStart();
    game->GameOver();
    int stateEvents = 0;
    // Subscribed after the game over, so the counter sees the cancellation alone.
    Game::onGameStateChange().Subscribe(nullptr, [&] { ++stateEvents; });
    Journal().clear();
    game->CancelGameOver();
    EXPECT_EQ(game->State(), EGameState::Play);
    EXPECT_EQ(stateEvents, 1);
    EXPECT_TRUE(Journal().empty());
    // Cancelling must also lift the guard against a repeated game over, or this call would be
    // ignored.
    game->GameOver();
    EXPECT_EQ(Journal(), Strings{"a:GameOver"});
}

TEST_F(GameTest, ImmediateStartRaisesTheStateEventTwiceBothInPlay) {
    std::vector<EGameState> seen;
    // Subscribed before the scene is loaded, because the first load and start are triggered by the
    // scene's own component.
    Game::onGameStateChange().Subscribe(nullptr,
                                        [&] { seen.push_back(Game::Instance()->State()); });
    world.Load([&] {
        engine::SceneObject* o = engine::SceneObject::Create("Game");
        game = o->AddComponent<Game>();
        game->immediateStart = true;
        o->AddComponent<CallFirstLoadGame_OnStart>();
    });
    world.Step();
    // One event belongs to the start and one to the load. A plain load raises its event in Cover,
    // so seeing Play twice means the immediate start runs inside the load, before the load raises
    // its own event.
    EXPECT_EQ(seen, (std::vector<EGameState>{EGameState::Play, EGameState::Play}));
    EXPECT_EQ(Game::GameCount(), 1);
}

TEST_F(GameTest, ListenerChangesDuringALoopApplyAfterIt) {
    Build({"a", "b", "c"});
    game->LoadGame();
    game->GameStart();
    // a disables b inside OnLevelCompleted: b is still told, then removed.
    L("a")->on["LevelCompleted(true)"] = [this] { L("b")->SetEnabled(false); };
    // b enables a new listener d inside OnLevelCompleted: d catches up at
    // once and joins after the loop.
    engine::SceneObject* dObject = engine::SceneObject::Create("d");
    // Inactive until b's action runs; otherwise d would register now and receive the completion
    // like the others.
    dObject->SetActive(false);
    Listener* d = dObject->AddComponent<Listener>();
    d->label = "d";
    L("b")->on["LevelCompleted(true)"] = [dObject] { dObject->SetActive(true); };
    Journal().clear();
    game->LevelCompleted(true);
    // The catch-up replays the load and the start but not the completion in progress, and d is not
    // added to the running loop, so it has no "LevelCompleted(true)" entry.
    EXPECT_EQ(Journal(), (Strings{"a:LevelCompleted(true)", "b:LevelCompleted(true)",
                                  "d:LoadGame(first)", "d:GameStart", "c:LevelCompleted(true)"}));
    EXPECT_EQ(Order(), (Strings{"a", "c", "d"}));
}

TEST_F(GameTest, NestedTransitionsTellEveryListenerOnceInListOrder) {
    Build({"a", "b"});
    game->restartMode = EGameRestartMode::ManagedRestart;
    engine::SceneObject* cObject = engine::SceneObject::Create("c");
    cObject->SetActive(false);
    cObject->AddComponent<Listener>()->label = "c";
    game->LoadGame();
    game->GameStart();
    // The completion and the restart it triggers finish before c is enabled, so c joins a game
    // that is loaded but not started and catches up with a load alone.
    L("a")->on["GameOver"] = [this, cObject] {
        game->LevelCompleted(true);
        cObject->SetActive(true);
    };
    L("b")->on["LevelCompleted(true)"] = [this] { game->AskForRestart(); };
    Journal().clear();
    game->GameOver();
    // The outer game-over loop pauses at a while the inner transitions run completely. Then b
    // receives its GameOver although the state is already Cover, and c, which joined during that
    // loop, does not.
    EXPECT_EQ(Journal(), (Strings{
                             "a:GameOver",
                             "a:LevelCompleted(true)",
                             "b:LevelCompleted(true)",
                             "a:LoadGameEnd",
                             "b:LoadGameEnd",
                             "a:LoadGame",
                             "b:LoadGame",
                             "c:LoadGame(first)",  // catch-up on enable
                             "b:GameOver",
                         }));
    EXPECT_EQ(Order(), (Strings{"a", "b", "c"}));
    EXPECT_EQ(game->State(), EGameState::Cover);
}

TEST_F(GameTest, AListenerDestroyedByAnEarlierOneIsSkipped) {
    Build({"a", "b", "c"});
    game->LoadGame();
    // Destroying differs from disabling: a listener disabled during the loop is still told, while
    // a destroyed one must be skipped, since calling it would touch a dead object.
    L("a")->on["GameStart"] = [this] { engine::DestroyImmediate(&L("b")->sceneObject()); };
    Journal().clear();
    game->GameStart();
    EXPECT_EQ(Journal(), (Strings{"a:GameStart", "c:GameStart"}));
    EXPECT_EQ(Order(), (Strings{"a", "c"}));
}

TEST_F(GameTest, LateListenersCatchUpAndAStartBeforeAnyLoadIsReplayed) {
    Build({"a"});
    game->GameStart();  // no load yet: set aside
    EXPECT_EQ(Journal(), Strings{});
    game->LoadGame();
    // The start set aside earlier is replayed once the load has been announced, so listeners still
    // see the load before the start.
    EXPECT_EQ(Journal(), (Strings{"a:LoadGame(first)", "a:GameStart"}));
    EXPECT_EQ(game->State(), EGameState::Play);
    EXPECT_EQ(Game::GameCount(), 1);
    Journal().clear();
    engine::SceneObject* late = engine::SceneObject::Create("late");
    // Inactive while the label is set, because catching up writes to the journal as soon as the
    // object is activated.
    late->SetActive(false);
    late->AddComponent<Listener>()->label = "late";
    late->SetActive(true);
    EXPECT_EQ(Journal(), (Strings{"late:LoadGame(first)", "late:GameStart"}));
}

TEST_F(GameTest, RestartersComeFirstAndCountTheirCalls) {
    Build({"a"});
    game->restartMode = EGameRestartMode::ManagedRestart;
    TestRestarter* second = game->sceneObject().AddComponent<TestRestarter>();
    game->customRestarter = second;
    // The listener has its first load here, so the restarts below appear as "LoadGame" without the
    // "first" mark.
    game->LoadGame();
    Journal().clear();
    game->AskForRestart();
    EXPECT_EQ(second->handled, 1);
    EXPECT_EQ(Journal(), Strings{});
    game->AskForRestart();
    EXPECT_EQ(Journal(), (Strings{"a:LoadGameEnd", "a:LoadGame"}));

    // A sequence: the first request to the first, the second to the second
    // (missing: a warning and a restart), every later one restarts.
    auto* sequence = game->sceneObject().AddComponent<Game_CustomRestarter_Sequence>();
    auto* first = game->sceneObject().AddComponent<CountingRestarter>();
    // The empty second slot covers a restarter that is not assigned: the request is not lost but
    // falls back to a normal restart.
    sequence->restartersSequence = {first, nullptr};
    game->customRestarter = sequence;
    Journal().clear();
    game->AskForRestart();
    EXPECT_EQ(first->handled, 1);
    EXPECT_TRUE(Journal().empty());
    engine::LogCapture log;
    game->AskForRestart();
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "missing restarter"), 1u);
    game->AskForRestart();
    // Two restarts from three requests: the first went to the counting restarter, the second met
    // the empty slot and the third came after the end of the sequence.
    EXPECT_EQ(Journal(), (Strings{"a:LoadGameEnd", "a:LoadGame", "a:LoadGameEnd", "a:LoadGame"}));
    EXPECT_EQ(sequence->CallCount(), 3);
}

TEST_F(GameTest, TwoHardReloadsInOneFrameGiveOneReloadAndTheCallerGoesOn) {
    int builds = 0;
    // The scene is registered as a builder, so a reload runs this code again and the number of
    // builds equals the number of loads.
    engine::SceneManager::RegisterScene("level", [&] {
        ++builds;
        engine::SceneObject* o = engine::SceneObject::Create("Game");
        o->AddComponent<Game>();
        o->AddComponent<CallFirstLoadGame_OnLastAwake>();
        engine::SceneObject::Create("a")->AddComponent<Listener>()->label = "a";
    });
    ASSERT_TRUE(engine::SceneManager::LoadSceneNow("level"));
    EXPECT_EQ(builds, 1);
    EXPECT_TRUE(Game::IsFirstGameLoadStatic());
    Game* first = Game::Instance();
    bool after = false;
    Journal().clear();
    // A hard reload tells the listeners immediately but swaps the scene in the next step, so the
    // first Game is still alive for the second call, which must not announce or queue another
    // reload.
    first->DoRestart();
    first->DoRestart();
    after = true;
    EXPECT_TRUE(after);
    EXPECT_EQ(Journal(), (Strings{"a:LoadGameEnd(reload)"}));
    world.Step();
    EXPECT_EQ(builds, 2);
    ASSERT_NE(Game::Instance(), nullptr);
    // The old pointer is compared but not dereferenced, because its object went away with the
    // reload.
    EXPECT_NE(Game::Instance(), first);
    // The instance flag belongs to the new Game, which has had one load; the static flag spans the
    // application run, where this is already the second.
    EXPECT_TRUE(Game::Instance()->IsFirstGameLoad());
    EXPECT_FALSE(Game::IsFirstGameLoadStatic());
}

TEST_F(GameTest, ASecondGameRemovesItselfSilentlyAndQuitEndsTheLoad) {
    Build({"a"});
    engine::LogCapture log;
    engine::SceneObject* other = engine::SceneObject::Create("Other");
    other->AddComponent<Game>();
    // The duplicate may be removed at the end of the frame, so a step runs before the remaining
    // Games are counted.
    world.Step();
    EXPECT_EQ(Game::Instance(), game);
    EXPECT_EQ(engine::FindObjectsOfType<Game>().size(), 1u);
    EXPECT_TRUE(log.Entries().empty());
    // Quitting ends a load in progress, so one must have happened for the listener to be told. The
    // end is reported without the reload mark.
    game->LoadGame();
    Journal().clear();
    game->OnApplicationQuit();
    EXPECT_EQ(Journal(), Strings{"a:LoadGameEnd"});
}

TEST_F(GameTest, TheLoadCheckWarnsWhenAnEarlyListenerComesBeforeTheGame) {
    class EarlyListener : public GameBehaviour {};
    // Registered types outlast the test, so the flag avoids registering the class twice when the
    // test is repeated in one process.
    static bool registered = false;
    if (!registered) {
        // The very low order makes this listener wake before the Game, which is the situation the
        // load check has to report.
        engine::TypeRegistry::Register<EarlyListener, GameBehaviour>("EarlyListener", -32000);
        registered = true;
    }
    // Opened before the load because the warning is written while the scene is loading.
    engine::LogCapture log;
    world.Load([] {
        engine::SceneObject::Create("Early")->AddComponent<EarlyListener>();
        engine::SceneObject::Create("Game")->AddComponent<Game>();
    });
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "created before the Game"), 1u);
}

}  // namespace
}  // namespace GameFramework
