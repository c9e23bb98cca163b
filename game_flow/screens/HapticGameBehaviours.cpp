// Haptic game behaviours.
#include "game_flow/screens/HapticGameBehaviours.h"

#include "game_flow/screens/GameScreenButton.h"

// Registers the haptic behaviours and chooses the feedback for a completed level, the one type
// here worked out from the run instead of read from feedbackType.
ENGINE_REGISTER_COMPONENT(game_flow::HapticFeedbackOnGameEventBase, GameFramework::GameBehaviour);
ENGINE_REGISTER_COMPONENT(game_flow::HapticFeedbackOnLoadGame,
                          game_flow::HapticFeedbackOnGameEventBase);
ENGINE_REGISTER_COMPONENT(game_flow::HapticFeedbackOnLoadGameEnd,
                          game_flow::HapticFeedbackOnGameEventBase);
ENGINE_REGISTER_COMPONENT(game_flow::HapticFeedbackOnGameStart,
                          game_flow::HapticFeedbackOnGameEventBase);
ENGINE_REGISTER_COMPONENT(game_flow::HapticFeedbackOnGameOver,
                          game_flow::HapticFeedbackOnGameEventBase);
ENGINE_REGISTER_COMPONENT(game_flow::HapticFeedbackOnLevelCompleted, GameFramework::GameBehaviour);

namespace game_flow {

void HapticFeedbackOnLevelCompleted::OnLevelCompleted(bool success) {
    GameScreenButton* button = GameScreenButton::Instance();
    GameFramework::Game* game = Game();
    // Needs both the button's option and a Game still reporting game over; with no button or no
    // Game, the flag alone decides.
    bool afterGameOver =
        button && button->levelCompletedScreenAfterGameOver && game && game->IsGameOver();
    using core::EHapticFeedbackType;
    // The || binds before the ?:, so success = false with afterGameOver = true gives Success, and
    // false with false gives Failure.
    EHapticFeedbackType type =
        afterGameOver || success ? EHapticFeedbackType::Success : EHapticFeedbackType::Failure;
    core::HapticFeedbackManager::TriggerHapticFeedback(type, false);
}

}  // namespace game_flow
