// Screens, badges and button states that follow the run: each controller
// derives one Activator index from the Game's state, applies it instantly
// when created and with the activator's delays and animations on every state
// change. Without a Game nothing is applied.
#pragma once

#include "core/activation/Activator.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "game_flow/game/Game.h"

namespace GameFramework::SimpleGame {

class ActivatorController_GameStateBase : public engine::Behaviour {
public:
    engine::Ref<UniActivation::Activator> activator;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("activator", activator);
    }

    virtual int Index(const Game& game) const = 0;

    void Awake() override;
    void OnDestroy() override;

private:
    void Apply(bool first);
    engine::Subscription subscription_;
};

// The numeric state: Cover 0 ... LevelCompleted 4.
class ActivatorController_GameState : public ActivatorController_GameStateBase {
public:
    int Index(const Game& g) const override { return static_cast<int>(g.State()); }
};

class ActivatorController_GamePlay : public ActivatorController_GameStateBase {
public:
    int Index(const Game& g) const override { return g.State() == EGameState::Play ? 1 : 0; }
};

// 1 while the run's started flag is set (game over and level completed too).
class ActivatorController_GameStarted : public ActivatorController_GameStateBase {
public:
    int Index(const Game& g) const override { return g.IsGameStarted() ? 1 : 0; }
};

class ActivatorController_Interlude : public ActivatorController_GameStateBase {
public:
    int Index(const Game& g) const override { return g.State() == EGameState::Interlude ? 1 : 0; }
};

class ActivatorController_LevelCompleted : public ActivatorController_GameStateBase {
public:
    int Index(const Game& g) const override {
        return g.State() == EGameState::LevelCompleted ? 1 : 0;
    }
};

class ActivatorController_LevelCompletedSuccess : public ActivatorController_GameStateBase {
public:
    int Index(const Game& g) const override {
        return g.State() == EGameState::LevelCompleted && g.IsLevelSuccess() ? 1 : 0;
    }
};

}  // namespace GameFramework::SimpleGame
