// The run's state machine. The notification loop walks the registry by index
// and, while any loop runs, queues registry changes; the outermost loop
// applies them (additions first) before the transition's static events.
#include "game_flow/game/Game.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/scene/AppStatic.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneManager.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/time/Time.h"
#include "game_flow/game/GameBehaviour.h"
#include "game_flow/game/Game_CustomRestarter.h"

// Keeps a run's state as a few flags and moves between them through guarded transitions. A typical
// transition sets its flag, notifies the registered listeners, then raises its own static event
// and finally onGameStateChange, so whoever is called already reads the new state. Update advances
// the timers behind the restart and interlude delays. Loading ends the previous load first, and
// restarting either loads again in place or reloads the active scene.
ENGINE_REGISTER_COMPONENT(GameFramework::Game, engine::Behaviour,
                          GameFramework::Game::kExecutionOrder);

namespace GameFramework {
namespace {

// Shared by successive Game objects, so the two first-load flags here span scene reloads, while
// the members of similar name start afresh with each Game.
struct Statics {
    engine::Ref<Game> instance;
    bool firstGameLoadEndStatic = false;
    bool firstGameLoadStatic = true;
    engine::Event<> onLoadGame;
    engine::Event<bool> onLoadGameEnd;
    engine::Event<> onGameStart;
    engine::Event<> onInterlude;
    engine::Event<> onInterludeEnd;
    engine::Event<> onGameOver;
    engine::Event<bool> onLevelCompleted;
    engine::Event<bool> onLevelCompletedEnd;
    engine::Event<> onGameStateChange;
    engine::Event<> onSkipLevel;
};

Statics& S() {
    static engine::AppStatic<Statics> statics;
    return *statics;
}

// Warns when a game behaviour that cannot be registered (same execution
// order as Game, created before it) is loaded.
const bool kLoadCheckRegistered = [] {
    // gameSeen carries over from object to object, so the check follows the order of the whole
    // span, not of one object.
    engine::SceneLoader::AddCheck([](std::span<engine::SceneObject* const> objects) {
        bool gameSeen = false;
        for (engine::SceneObject* o : objects) {
            for (std::size_t i = 0; i < o->componentCount(); ++i) {
                engine::Component& c = o->componentAt(i);
                if (dynamic_cast<Game*>(&c))
                    gameSeen = true;
                if (!gameSeen && dynamic_cast<GameBehaviour*>(&c) &&
                    c.executionOrder() == Game::kExecutionOrder) {
                    engine::Log::Warning(
                        "Game : a GameBehaviour of order -32000 is created before the Game and "
                        "will not be registered : " +
                        c.DebugName());
                }
            }
        }
    });
    return true;
}();

}  // namespace

Game* Game::Instance() {
    return S().instance.Get();
}

bool Game::IsFirstGameLoadStatic() {
    return S().firstGameLoadStatic;
}

engine::Event<>& Game::onLoadGame() {
    return S().onLoadGame;
}
engine::Event<bool>& Game::onLoadGameEnd() {
    return S().onLoadGameEnd;
}
engine::Event<>& Game::onGameStart() {
    return S().onGameStart;
}
engine::Event<>& Game::onInterlude() {
    return S().onInterlude;
}
engine::Event<>& Game::onInterludeEnd() {
    return S().onInterludeEnd;
}
engine::Event<>& Game::onGameOver() {
    return S().onGameOver;
}
engine::Event<bool>& Game::onLevelCompleted() {
    return S().onLevelCompleted;
}
engine::Event<bool>& Game::onLevelCompletedEnd() {
    return S().onLevelCompletedEnd;
}
engine::Event<>& Game::onGameStateChange() {
    return S().onGameStateChange;
}
engine::Event<>& Game::onSkipLevel() {
    return S().onSkipLevel;
}

// Several flags can be set at once, so the order of the tests decides. Skipping a level from a
// game over leaves gameOver_ set, yet the state reads LevelCompleted.
EGameState Game::State() const {
    if (levelCompleted_)
        return EGameState::LevelCompleted;
    if (gameOver_)
        return EGameState::GameOver;
    if (interlude_)
        return EGameState::Interlude;
    if (gameStarted_)
        return EGameState::Play;
    return EGameState::Cover;
}

bool Game::CanRestart() const {
    return (gameOver_ && timeSinceGameOver_ >= delayBeforeCanRestart) ||
           (levelCompleted_ && timeSinceLevelCompleted_ >= delayBeforeCanRestart);
}

bool Game::CanEndInterlude() const {
    return interlude_ && timeSinceInterludeStarted_ >= delayBeforeCanEndInterlude;
}

int Game::GameCount() {
    return engine::KeyValueStore::Main().GetInt(kGameCountKey, 0);
}

void Game::SetGameCount(int count) {
    engine::KeyValueStore::Main().SetInt(kGameCountKey, count);
}

bool Game::Debug_LogEnabled() {
    Game* g = Instance();
    return g && g->isActiveAndEnabled() && g->debug_logEnabled;
}

void Game::Log(const std::string&) {}

void Game::Awake() {
    if (Game* other = Instance(); other && other != this) {
        engine::Destroy(&sceneObject());
        return;
    }
    S().instance = this;
}

void Game::OnDestroy() {
    // A duplicate removed by Awake also comes through here and must not clear the registration of
    // the first Game.
    if (S().instance == this)
        S().instance = nullptr;
}

void Game::OnApplicationQuit() {
    LoadGameEnd(false);
}

void Game::Update() {
    float dt = static_cast<float>(engine::Time::deltaTime());
    // Play time stands still on the cover, during an interlude and after either ending.
    if (IsGamePlay())
        playTime_ += dt;
    if (interlude_)
        timeSinceInterludeStarted_ += dt;
    if (gameOver_)
        timeSinceGameOver_ += dt;
    if (levelCompleted_)
        timeSinceLevelCompleted_ += dt;
}

template <class Notify>
void Game::NotifyAll(Notify notify) {
    // A listener may start another transition, which enters this function again; the depth tells
    // the nested loops from the outermost one.
    ++loopDepth_;
    // By index: the list does not change while any loop runs.
    for (std::size_t i = 0; i < gameBehaviours_.size(); ++i) {
        if (IGameBehaviour* b = gameBehaviours_[i].Get())
            notify(*b);
    }
    if (--loopDepth_ > 0)
        return;
    // Additions go first so that a listener both registered and unregistered during the loop ends
    // up absent. The other way round, its removal would find nothing and the addition would stay.
    for (auto& b : toRegister_)
        gameBehaviours_.push_back(b);
    for (auto& b : toUnregister_) {
        auto it = std::find(gameBehaviours_.begin(), gameBehaviours_.end(), b);
        if (it != gameBehaviours_.end())
            gameBehaviours_.erase(it);
    }
    toRegister_.clear();
    toUnregister_.clear();
    // Drops the entries whose listener was destroyed without unregistering; the loop above skips
    // them until then.
    std::erase_if(gameBehaviours_, [](const auto& b) { return b.IsNull(); });
}

// Duplicates are not filtered: a listener registered twice is notified twice and needs two
// removals. One added during a loop first hears a later notification.
void Game::Register(IGameBehaviour* behaviour) {
    if (!behaviour)
        return;
    (loopDepth_ > 0 ? toRegister_ : gameBehaviours_).push_back(behaviour);
}

void Game::Unregister(IGameBehaviour* behaviour) {
    if (!behaviour)
        return;
    engine::Ref<IGameBehaviour> ref(behaviour);
    if (loopDepth_ > 0) {
        // The entry stays in the list for now, so a listener that is still alive can hear the rest
        // of the running loop.
        toUnregister_.push_back(ref);
        return;
    }
    auto it = std::find(gameBehaviours_.begin(), gameBehaviours_.end(), ref);
    if (it != gameBehaviours_.end())
        gameBehaviours_.erase(it);
}

std::vector<IGameBehaviour*> Game::RegisteredBehaviours() const {
    std::vector<IGameBehaviour*> out;
    for (const auto& b : gameBehaviours_) {
        if (IGameBehaviour* p = b.Get())
            out.push_back(p);
    }
    return out;
}

void Game::CallFirstLoadGame() {
    if (!gameLoadedAtLeastOnce_)
        LoadGame();
}

void Game::LoadGame() {
    // Ends the previous load while gameOver_ and levelCompleted_ are still set, so load end
    // listeners can read how the run finished.
    if (gameLoaded_)
        LoadGameEnd(false);
    playTime_ = timeSinceInterludeStarted_ = timeSinceGameOver_ = timeSinceLevelCompleted_ = 0;
    gameLoaded_ = true;
    // The first load finds firstGameLoadEnd_ false and keeps firstGameLoad_ true; the second finds
    // it true and clears firstGameLoad_. The static pair works alike, but across scene reloads.
    if (firstGameLoadEnd_)
        firstGameLoad_ = false;
    if (S().firstGameLoadEndStatic)
        S().firstGameLoadStatic = false;
    gameOver_ = levelCompleted_ = false;
    // Set before the listeners run, so a CallFirstLoadGame from one of them does not load again.
    gameLoadedAtLeastOnce_ = true;
    NotifyAll([](IGameBehaviour& b) { b.NotifyLoadGame(); });
    S().onLoadGame.Raise();
    firstGameLoadEnd_ = true;
    S().firstGameLoadEndStatic = true;
    // GameStart raises onGameStateChange itself, so an immediate start raises it twice, both times
    // with the run already started.
    if (immediateStart)
        GameStart();
    S().onGameStateChange.Raise();
}

void Game::LoadGameEnd(bool reloadSceneAfter) {
    // The ending flags are left alone here; LoadGame clears them.
    gameLoaded_ = gameStarted_ = false;
    NotifyAll([&](IGameBehaviour& b) { b.NotifyLoadGameEnd(reloadSceneAfter); });
    S().onLoadGameEnd.Raise(reloadSceneAfter);
}

void Game::GameStart() {
    if (gameStarted_)
        return;
    // Counted before anyone is notified, so a listener that reads GameCount finds this run
    // included.
    engine::KeyValueStore::Main().IncrementInt(kGameCountKey);
    gameStarted_ = true;
    NotifyAll([](IGameBehaviour& b) { b.NotifyGameStart(); });
    S().onGameStart.Raise();
    S().onGameStateChange.Raise();
}

// gameStarted_ is not tested, so an interlude can also begin from the cover. IsGamePlay stays
// false until it ends.
void Game::Interlude() {
    if (levelCompleted_ || gameOver_ || interlude_)
        return;
    interlude_ = true;
    NotifyAll([](IGameBehaviour& b) { b.NotifyInterlude(); });
    S().onInterlude.Raise();
    S().onGameStateChange.Raise();
}

void Game::InterludeEnd() {
    if (levelCompleted_ || gameOver_ || !interlude_)
        return;
    interlude_ = false;
    timeSinceInterludeStarted_ = 0;
    NotifyAll([](IGameBehaviour& b) { b.NotifyInterludeEnd(); });
    S().onInterludeEnd.Raise();
    S().onGameStateChange.Raise();
}

void Game::GameOver() {
    if (levelCompleted_ || gameOver_)
        return;
    // Set before notifying, so a listener that calls GameOver again returns at the guard.
    gameOver_ = true;
    NotifyAll([](IGameBehaviour& b) { b.NotifyGameOver(); });
    S().onGameOver.Raise();
    S().onGameStateChange.Raise();
}

// Registered listeners get no call for this; onGameStateChange is the one signal. gameStarted_ was
// kept through the game over, so a started run returns to play, or to its interlude if one was
// open.
void Game::CancelGameOver() {
    if (!gameOver_)
        return;
    gameOver_ = false;
    // Lets the next game over wait the full restart delay again.
    timeSinceGameOver_ = 0;
    S().onGameStateChange.Raise();
}

void Game::SkipCurrentLevel() {
    // Raised ahead of the completion, so listeners can tell a skip from a level that was played
    // through. It is raised even if the level is already completed, when the next call does
    // nothing.
    S().onSkipLevel.Raise();
    LevelCompleted(true);
}

void Game::LevelCompleted(bool success) {
    // Only an earlier completion blocks this; a game over does not, which lets a lost level still
    // be skipped.
    if (levelCompleted_)
        return;
    Log(std::string("Game : LevelCompleted : success = ") + (success ? "True" : "False"));
    levelCompleted_ = true;
    levelSuccess_ = success;
    NotifyAll([&](IGameBehaviour& b) { b.NotifyLevelCompleted(success); });
    S().onLevelCompleted.Raise(success);
    S().onGameStateChange.Raise();
    // Comes after the state change, for reactions that need the other completion listeners to have
    // finished.
    S().onLevelCompletedEnd.Raise(success);
}

void Game::AskForRestart() {
    // A custom restarter takes over the request entirely; DoRestart is not called from here in
    // that case.
    if (Game_CustomRestarter_Base* r = customRestarter.Get()) {
        r->AskForRestart();
    } else {
        DoRestart();
    }
}

void Game::DoRestart() {
    switch (restartMode) {
        case EGameRestartMode::ManagedRestart:
            // Needs no load end of its own, because LoadGame ends a running load with
            // reloadSceneAfter false.
            LoadGame();
            break;
        case EGameRestartMode::HardSceneReload:
            // Listeners are told before the scene is loaded again, with true to announce the
            // reload. A Game with no load in progress skips this.
            if (gameLoaded_)
                LoadGameEnd(true);
            engine::SceneManager::LoadScene(engine::SceneManager::GetActiveScene().name());
            break;
    }
}

}  // namespace GameFramework
