// State-driven activator controllers.
#include "game_flow/screens/StateActivatorControllers.h"

namespace GS = GameFramework::SimpleGame;
// Registers the controllers and holds their shared update: each state change asks the derived
// class for an index and hands it to the activator.
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::ActivatorController_GameStateBase,
                          engine::Behaviour);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::ActivatorController_GameState,
                          GS::ActivatorController_GameStateBase);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::ActivatorController_GamePlay,
                          GS::ActivatorController_GameStateBase);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::ActivatorController_GameStarted,
                          GS::ActivatorController_GameStateBase);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::ActivatorController_Interlude,
                          GS::ActivatorController_GameStateBase);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::ActivatorController_LevelCompleted,
                          GS::ActivatorController_GameStateBase);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::ActivatorController_LevelCompletedSuccess,
                          GS::ActivatorController_GameStateBase);

namespace GameFramework::SimpleGame {

void ActivatorController_GameStateBase::Awake() {
    // Game's state event is reached without an instance, so no owner is passed, and a controller
    // created before the Game still gets later changes. The subscription lasts until OnDestroy,
    // not just while enabled.
    subscription_.Set(nullptr, Game::onGameStateChange(), this, [this] { Apply(false); });
    Apply(true);
}

void ActivatorController_GameStateBase::OnDestroy() {
    subscription_.Reset();
}

void ActivatorController_GameStateBase::Apply(bool first) {
    Game* game = Game::Instance();
    UniActivation::Activator* target = activator.Get();
    if (!game || !target)
        return;
    // Index is the only part that varies: in Interlude, for example, ActivatorController_Interlude
    // gives 1 and ActivatorController_GamePlay gives 0.
    int index = Index(*game);
    // The first application sets the starting state directly; later ones go through normal
    // selection.
    if (first) {
        target->SetFirstActiveState(index);
    } else {
        target->SetSelectedIndex(index);
    }
}

}  // namespace GameFramework::SimpleGame
