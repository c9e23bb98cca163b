// Game behaviours that play a haptic feedback on a run transition.
#pragma once

#include "core/haptics/HapticFeedbackManager.h"
#include "game_flow/game/GameBehaviour.h"

namespace game_flow {

// The authored feedback type shared by the behaviours that play one type.
class HapticFeedbackOnGameEventBase : public GameFramework::GameBehaviour {
public:
    core::EHapticFeedbackType feedbackType = core::EHapticFeedbackType::SelectionChange;

    template <class V>
    void Fields(V& v) {
        GameBehaviour::Fields(v);
        v("feedbackType", feedbackType);
    }

protected:
    void Play() const { core::HapticFeedbackManager::TriggerHapticFeedback(feedbackType, false); }
};

class HapticFeedbackOnLoadGame : public HapticFeedbackOnGameEventBase {
protected:
    void OnLoadGame() override { Play(); }
};

class HapticFeedbackOnLoadGameEnd : public HapticFeedbackOnGameEventBase {
protected:
    void OnLoadGameEnd(bool) override { Play(); }
};

class HapticFeedbackOnGameStart : public HapticFeedbackOnGameEventBase {
protected:
    void OnGameStart() override { Play(); }
};

class HapticFeedbackOnGameOver : public HapticFeedbackOnGameEventBase {
public:
    HapticFeedbackOnGameOver() { feedbackType = core::EHapticFeedbackType::Failure; }

protected:
    void OnGameOver() override { Play(); }
};

// Success after a completion that the screen button made out of a game over,
// whatever its flag; otherwise Success or Failure by the flag.
class HapticFeedbackOnLevelCompleted : public GameFramework::GameBehaviour {
protected:
    void OnLevelCompleted(bool success) override;
};

}  // namespace game_flow
