// First-load components.
#include "game_flow/game/CallFirstLoadGame.h"

#include "game_flow/game/Game.h"

// Three lifecycle hooks, Awake, OnEnable and Start, lead to one helper that asks the registered
// Game for its first load. Game ignores the request once it has loaded, so several of these can
// share a scene and the earliest hook wins.
ENGINE_REGISTER_COMPONENT(GameFramework::CallFirstLoadGame_OnLastAwake, engine::Behaviour,
                          GameFramework::CallFirstLoadGame_OnLastAwake::kExecutionOrder);
ENGINE_REGISTER_COMPONENT(GameFramework::CallFirstLoadGame_OnFirstEnable, engine::Behaviour,
                          GameFramework::CallFirstLoadGame_OnFirstEnable::kExecutionOrder);
ENGINE_REGISTER_COMPONENT(GameFramework::CallFirstLoadGame_OnStart, engine::Behaviour,
                          GameFramework::CallFirstLoadGame_OnStart::kExecutionOrder);

namespace GameFramework {
namespace {
void CallFirstLoad() {
    if (Game* g = Game::Instance())
        g->CallFirstLoadGame();
}
}  // namespace

void CallFirstLoadGame_OnLastAwake::Awake() {
    CallFirstLoad();
}

void CallFirstLoadGame_OnFirstEnable::OnEnable() {
    if (!firstEnable)
        return;
    // Cleared before the call, so a disable and enable during the load does not ask again.
    firstEnable = false;
    CallFirstLoad();
}

void CallFirstLoadGame_OnStart::Start() {
    CallFirstLoad();
}

}  // namespace GameFramework
