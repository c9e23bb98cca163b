// The framework buttons' registration and the restart button.
#include "game_flow/screens/FrameworkButtons.h"

#include "game_flow/game/Game.h"

// Registers the button bases and a restart button whose click calls Game::DoRestart directly,
// without the CanRestart check and AskForRestart call that GameScreenButton goes through.
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::MenuButton, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::ToggleButton, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(game_flow::RestartButton, GameFramework::SimpleGame::MenuButton);

namespace game_flow {

void RestartButton::OnClick() {
    if (GameFramework::Game* g = GameFramework::Game::Instance())
        g->DoRestart();
}

}  // namespace game_flow
