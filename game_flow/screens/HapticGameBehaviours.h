// Game behaviours that play a haptic feedback on a run transition.
#pragma once

#include "core/haptics/HapticFeedbackManager.h"
#include "game_flow/game/GameBehaviour.h"

namespace game_flow {

class HapticFeedbackOnLoadGame : public GameFramework::GameBehaviour {
public:
    core::EHapticFeedbackType feedbackType = core::EHapticFeedbackType::SelectionChange;
    template <class V>
    void Fields(V& v) {
        GameBehaviour::Fields(v);
        v("feedbackType", feedbackType);
    }

protected:
    void OnLoadGame() override;
};

class HapticFeedbackOnLoadGameEnd : public GameFramework::GameBehaviour {
public:
    core::EHapticFeedbackType feedbackType = core::EHapticFeedbackType::SelectionChange;
    template <class V>
    void Fields(V& v) {
        GameBehaviour::Fields(v);
        v("feedbackType", feedbackType);
    }

protected:
    void OnLoadGameEnd(bool reloadSceneAfter) override;
};

class HapticFeedbackOnGameStart : public GameFramework::GameBehaviour {
public:
    core::EHapticFeedbackType feedbackType = core::EHapticFeedbackType::SelectionChange;
    template <class V>
    void Fields(V& v) {
        GameBehaviour::Fields(v);
        v("feedbackType", feedbackType);
    }

protected:
    void OnGameStart() override;
};

class HapticFeedbackOnGameOver : public GameFramework::GameBehaviour {
public:
    core::EHapticFeedbackType feedbackType = core::EHapticFeedbackType::Failure;
    template <class V>
    void Fields(V& v) {
        GameBehaviour::Fields(v);
        v("feedbackType", feedbackType);
    }

protected:
    void OnGameOver() override;
};

// Success after a completion that the screen button made out of a game over,
// whatever its flag; otherwise Success or Failure by the flag.
class HapticFeedbackOnLevelCompleted : public GameFramework::GameBehaviour {
protected:
    void OnLevelCompleted(bool success) override;
};

}  // namespace game_flow
