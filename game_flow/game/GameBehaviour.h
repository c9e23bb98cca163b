// Base of every component that follows the run. It registers with the Game
// while enabled, turns notifications into hooks, and catches up on a load
// or a start that happened before it was enabled (or a start that came
// before any load, replayed right after the next one).
//
// Subclasses override the On... hooks; an override of an engine callback
// (Awake, Start, OnDestroy, OnEnable, OnDisable) calls the base first.
#pragma once

#include "engine/scene/Component.h"
#include "game_flow/game/Game.h"

namespace GameFramework {

class GameBehaviour : public engine::Behaviour, public IGameBehaviour {
public:
    bool FirstGameLoad() const { return firstGameLoad_; }
    bool HaveLevelStartAtLeastOnce() const { return haveBehaviourKnownAGameLoadAtLeastOnce_; }
    bool Started() const { return started_; }
    bool Awaken() const { return awaken_; }
    bool IsGameLoaded() const { return gameLoaded_; }
    bool IsGameStarted() const { return gameStarted_; }
    GameFramework::Game* Game() const { return Game::Instance(); }

    void NotifyLoadGame() override;
    void NotifyLoadGameEnd(bool reloadSceneAfter) override;
    void NotifyGameStart() override;
    void NotifyInterlude() override { OnInterlude(); }
    void NotifyInterludeEnd() override { OnInterludeEnd(); }
    void NotifyGameOver() override { OnGameOver(); }
    void NotifyLevelCompleted(bool success) override { OnLevelCompleted(success); }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void OnEnable() override;
    void OnDisable() override;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
    }

protected:
    virtual void OnLoadGame() {}
    virtual void OnLoadGameEnd(bool /*reloadSceneAfter*/) {}
    virtual void OnGameStart() {}
    virtual void OnInterlude() {}
    virtual void OnInterludeEnd() {}
    virtual void OnGameOver() {}
    virtual void OnLevelCompleted(bool /*success*/) {}
    virtual void OnAwake() {}
    virtual void OnAwakeEnd() {}
    virtual void OnStart() {}
    virtual void OnStartEnd() {}

private:
    void DoLoadGame();
    void DoGameStart();
    bool Destroyed() const;

    bool awaken_ = false;
    bool started_ = false;
    bool gameStartedBeforeLoad_ = false;
    bool firstGameLoad_ = true;
    bool haveBehaviourKnownAGameLoadAtLeastOnce_ = false;
    bool gameLoaded_ = false;
    bool gameStarted_ = false;
};

}  // namespace GameFramework
