// Game behaviour registration and catch-up.
#include "game_flow/game/GameBehaviour.h"

#include "engine/scene/SceneObject.h"

// Turns engine callbacks and Game notifications into hooks, with one flag per phase so that a
// repeated call does not run a hook again. Awake and start form one pair of phases, game load and
// game start another. OnEnable and Start also catch up through DoLoadGame and DoGameStart, the
// same methods the notifications use. A game start reaches its hook only while a load is active.
ENGINE_REGISTER_COMPONENT(GameFramework::GameBehaviour, engine::Behaviour);

namespace GameFramework {

bool GameBehaviour::Destroyed() const {
    return !IsAlive() || sceneObject().IsBeingDestroyed();
}

void GameBehaviour::Awake() {
    if (awaken_)
        return;
    OnAwake();
    awaken_ = true;
}

void GameBehaviour::Start() {
    if (started_)
        return;
    OnStart();
    started_ = true;
    if (GameFramework::Game* g = Game(); g && g->IsGameStarted())
        DoGameStart();
}

void GameBehaviour::OnDestroy() {
    // Phases end in reverse order, and only those that began. Clearing each flag makes a second
    // call do nothing.
    if (started_) {
        OnStartEnd();
        started_ = false;
    }
    if (awaken_) {
        OnAwakeEnd();
        awaken_ = false;
    }
}

void GameBehaviour::OnEnable() {
    GameFramework::Game* g = Game();
    if (!g)
        return;
    g->Register(this);
    if (g->IsGameLoadedAtLeastOnce())
        DoLoadGame();
    if (g->IsGameStarted())
        DoGameStart();
}

void GameBehaviour::OnDisable() {
    if (GameFramework::Game* g = Game())
        g->Unregister(this);
}

void GameBehaviour::NotifyLoadGame() {
    // Cleared before the load, because DoGameStart ignores a start while this is set and would
    // drop the replay of an early one.
    gameStarted_ = false;
    DoLoadGame();
}

void GameBehaviour::DoLoadGame() {
    if (Destroyed() || gameLoaded_)
        return;
    if (!isActiveAndEnabled() && !haveBehaviourKnownAGameLoadAtLeastOnce_)
        return;
    gameLoaded_ = true;
    OnLoadGame();
    // Changed only after the hook, so OnLoadGame still sees FirstGameLoad() as true on the first
    // load.
    firstGameLoad_ = false;
    haveBehaviourKnownAGameLoadAtLeastOnce_ = true;
    if (gameStartedBeforeLoad_)
        DoGameStart();
}

void GameBehaviour::NotifyGameStart() {
    DoGameStart();
}

void GameBehaviour::DoGameStart() {
    if (Destroyed() || gameStarted_)
        return;
    gameStarted_ = true;
    if (gameLoaded_) {
        OnGameStart();
    } else {
        gameStartedBeforeLoad_ = true;
    }
}

void GameBehaviour::NotifyLoadGameEnd(bool reloadSceneAfter) {
    if (Destroyed() || !gameLoaded_)
        return;
    gameLoaded_ = false;
    gameStartedBeforeLoad_ = false;
    OnLoadGameEnd(reloadSceneAfter);
}

}  // namespace GameFramework
