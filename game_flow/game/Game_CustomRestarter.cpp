// Restarter behaviour.
#include "game_flow/game/Game_CustomRestarter.h"

#include "engine/base/Log.h"
#include "engine/scene/SceneObject.h"
#include "game_flow/game/Game.h"

// Answers restart requests according to how many came before. AskForRestart runs the hook first
// and counts afterwards, so the hook sees 0 on the first request. The second-call variant takes
// its custom step at 0 and restarts the Game from then on, while the sequence uses the count as an
// index into its list.
ENGINE_REGISTER_COMPONENT(GameFramework::Game_CustomRestarter_Base, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(GameFramework::Game_CustomRestarter_DoRestartOnSecondCall_Base,
                          GameFramework::Game_CustomRestarter_Base);
ENGINE_REGISTER_COMPONENT(GameFramework::Game_CustomRestarter_Sequence,
                          GameFramework::Game_CustomRestarter_Base);

namespace GameFramework {

void Game_CustomRestarter_Base::AskForRestart() {
    OnAskForRestart();
    ++callCount_;
}

void Game_CustomRestarter_Base::DoRestart() {
    if (Game* g = Game::Instance())
        g->DoRestart();
}

void Game_CustomRestarter_DoRestartOnSecondCall_Base::OnAskForRestart() {
    if (callCount_ <= 0) {
        HandleCustomRestart();
    } else {
        DoRestart();
    }
}

void Game_CustomRestarter_Sequence::HandleCustomRestart() {
    std::size_t i = static_cast<std::size_t>(callCount_);
    // With two entries, requests one and two go to entries 0 and 1; the third has i = 2 and
    // restarts the Game, as does every request on an empty list.
    if (i >= restartersSequence.size()) {
        DoRestart();
        return;
    }
    Game_CustomRestarter_Base* next = restartersSequence[i].Get();
    if (!next) {
        // A missing entry would stop every later restart; restart instead.
        engine::Log::Warning(
            "Game_CustomRestarter_Sequence : HandleCustomRestart : missing "
            "restarter | index = " +
            std::to_string(i) + " | object = " + sceneObject().Path());
        DoRestart();
        return;
    }
    next->AskForRestart();
}

}  // namespace GameFramework
