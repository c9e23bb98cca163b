// Haptic game behaviours.
#include "game_flow/screens/HapticGameBehaviours.h"

#include "game_flow/screens/GameScreenButton.h"

ENGINE_REGISTER_COMPONENT(game_flow::HapticFeedbackOnLoadGame, GameFramework::GameBehaviour);
ENGINE_REGISTER_COMPONENT(game_flow::HapticFeedbackOnLoadGameEnd, GameFramework::GameBehaviour);
ENGINE_REGISTER_COMPONENT(game_flow::HapticFeedbackOnGameStart, GameFramework::GameBehaviour);
ENGINE_REGISTER_COMPONENT(game_flow::HapticFeedbackOnGameOver, GameFramework::GameBehaviour);
ENGINE_REGISTER_COMPONENT(game_flow::HapticFeedbackOnLevelCompleted, GameFramework::GameBehaviour);

namespace game_flow {

using core::EHapticFeedbackType;
using core::HapticFeedbackManager;

void HapticFeedbackOnLoadGame::OnLoadGame() {
    HapticFeedbackManager::TriggerHapticFeedback(feedbackType, false);
}

void HapticFeedbackOnLoadGameEnd::OnLoadGameEnd(bool) {
    HapticFeedbackManager::TriggerHapticFeedback(feedbackType, false);
}

void HapticFeedbackOnGameStart::OnGameStart() {
    HapticFeedbackManager::TriggerHapticFeedback(feedbackType, false);
}

void HapticFeedbackOnGameOver::OnGameOver() {
    HapticFeedbackManager::TriggerHapticFeedback(feedbackType, false);
}

void HapticFeedbackOnLevelCompleted::OnLevelCompleted(bool success) {
    GameScreenButton* button = GameScreenButton::Instance();
    GameFramework::Game* game = Game();
    bool afterGameOver =
        button && button->levelCompletedScreenAfterGameOver && game && game->IsGameOver();
    EHapticFeedbackType type =
        afterGameOver || success ? EHapticFeedbackType::Success : EHapticFeedbackType::Failure;
    HapticFeedbackManager::TriggerHapticFeedback(type, false);
}

}  // namespace game_flow
