// The full-screen button behind the play view: a press and release on it
// starts the run from the cover screen, ends an interlude, and, once the run
// has ended, asks the Game to restart (or turns a game over into a level
// completion). One per scene: the first registers when created, a second one
// warns and removes its own object.
//
// A finger still down when the button is created (the tap that reloaded the
// scene, say) must not start the new run: the next press is ignored unless a
// frame passes with the primary pointer released first. The primary pointer
// is the earliest-begun live touch or, when no touch is live, the left mouse
// button.
#pragma once

#include "core/haptics/HapticFeedbackManager.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/ui/EventSystem.h"

namespace game_flow {

class GameScreenButton : public engine::Behaviour {
public:
    bool levelCompletedScreenAfterGameOver = false;
    bool levelCompletedScreenAfterGameOver_IsSuccess = false;
    bool handleRestart = false;
    bool clickToStart = false;
    bool handleInterludeEnd = true;
    bool clickToEndInterlude = false;
    core::EHapticFeedbackType haptic_restart = core::EHapticFeedbackType::SelectionChange;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("levelCompletedScreenAfterGameOver", levelCompletedScreenAfterGameOver);
        v("levelCompletedScreenAfterGameOver_IsSuccess",
          levelCompletedScreenAfterGameOver_IsSuccess);
        v("handleRestart", handleRestart);
        v("clickToStart", clickToStart);
        v("handleInterludeEnd", handleInterludeEnd);
        v("clickToEndInterlude", clickToEndInterlude);
        v("haptic_restart", haptic_restart);
    }

    static GameScreenButton* Instance();
    bool Pressed() const { return pressed_; }

    static engine::Event<>& onDown();
    static engine::Event<>& onDownDuringGamePlay();
    static engine::Event<>& onUp();
    static engine::Event<>& onUpDuringGamePlay();

    void OnPointerDown();
    void OnPointerUp();
    void TriggerDown();
    void TriggerUp();

    // Whether the primary pointer is held in this frame's input snapshot.
    static bool PrimaryPointerHeld();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    bool pressed_ = false;
    bool ignoreNextDown_ = false;
    bool restartButtonDown_ = false;
    bool startButtonDown_ = false;
    bool endInterludeButtonDown_ = false;
};

}  // namespace game_flow
