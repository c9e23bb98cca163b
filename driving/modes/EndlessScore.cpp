// Score by play time (see EndlessScore.h).
#include "driving/modes/EndlessScore.h"

#include <cmath>

#include "engine/scene/TypeRegistry.h"
#include "game_flow/game/Game.h"
#include "game_flow/levels/ScoreManager.h"

// Offers the score manager a score worked out from the total play time on every update during
// play, so no count is kept here and a skipped frame loses nothing.
ENGINE_REGISTER_COMPONENT(driving::EndlessScoreManager_ScoreByPlayTime, engine::Behaviour);

namespace driving {

float EndlessScoreManager_ScoreByPlayTime::ElapsedTime() const {
    const GameFramework::Game* game = GameFramework::Game::Instance();
    return game ? game->PlayTime() : 0.0f;
}

void EndlessScoreManager_ScoreByPlayTime::Update() {
    const GameFramework::Game* game = GameFramework::Game::Instance();
    auto* score = GameFramework::SimpleGame::ScoreManager::Instance();
    if (!game || !score || !game->IsGamePlay())
        return;
    // Rounds down to whole points: 12.37 s gives 123.7 and so 123.
    score->SetScoreIfBetterThanCurrent(static_cast<int>(std::floor(ElapsedTime() * 10.0f)));
}

}  // namespace driving
