// The full-screen button's press and release rules.
#include "game_flow/screens/GameScreenButton.h"

#include "core/haptics/HapticFeedbackManager.h"
#include "engine/base/Log.h"
#include "engine/input/Input.h"
#include "engine/scene/AppStatic.h"
#include "engine/scene/Lifecycle.h"
#include "game_flow/game/Game.h"

// Turns pointer presses and releases into Game transitions in two halves. A press either acts at
// once or arms a flag, depending on the click options; the release tests the Game's condition
// again and acts only if the flag is still armed. The static events are raised along the way, and
// the flags are cleared at the end of each release.
ENGINE_REGISTER_COMPONENT(game_flow::GameScreenButton, engine::Behaviour);

namespace game_flow {
namespace {

using GameFramework::EGameState;
using GameFramework::Game;

// The events sit beside the instance rather than in it, so listeners can subscribe before a button
// exists and keep their subscription when it is replaced.
struct Statics {
    engine::Ref<GameScreenButton> instance;
    engine::Event<> onDown;
    engine::Event<> onDownDuringGamePlay;
    engine::Event<> onUp;
    engine::Event<> onUpDuringGamePlay;
};

Statics& S() {
    static engine::AppStatic<Statics> statics;
    return *statics;
}

}  // namespace

GameScreenButton* GameScreenButton::Instance() {
    return S().instance.Get();
}
engine::Event<>& GameScreenButton::onDown() {
    return S().onDown;
}
engine::Event<>& GameScreenButton::onDownDuringGamePlay() {
    return S().onDownDuringGamePlay;
}
engine::Event<>& GameScreenButton::onUp() {
    return S().onUp;
}
engine::Event<>& GameScreenButton::onUpDuringGamePlay() {
    return S().onUpDuringGamePlay;
}

bool GameScreenButton::PrimaryPointerHeld() {
    for (const engine::Touch& t : engine::Input::touches()) {
        // Touches come in the order they began: the first live one is primary.
        if (t.phase != engine::TouchPhase::Ended && t.phase != engine::TouchPhase::Canceled) {
            return true;
        }
    }
    return engine::Input::GetMouseButton(0);
}

void GameScreenButton::Awake() {
    if (GameScreenButton* other = Instance(); other && other != this) {
        engine::Log::Warning("A singleton can only be instantiated once!");
        engine::Destroy(&sceneObject());
        return;
    }
    S().instance = this;
    auto* trigger = sceneObject().AddComponent<engine::EventTrigger>();
    if (trigger) {
        trigger->AddListener(engine::EventTriggerType::PointerDown, this,
                             [this](engine::PointerEventData&) { OnPointerDown(); });
        trigger->AddListener(engine::EventTriggerType::PointerUp, this,
                             [this](engine::PointerEventData&) { OnPointerUp(); });
    }
    // Starts the ignore rule only if something is held now; otherwise the first press counts.
    ignoreNextDown_ = PrimaryPointerHeld();
}

void GameScreenButton::Update() {
    // Reads the input rather than pointer events, so a release that happens off the button also
    // lifts the ignore.
    if (!PrimaryPointerHeld())
        ignoreNextDown_ = false;
}

void GameScreenButton::OnDestroy() {
    if (S().instance == this)
        S().instance = nullptr;
}

void GameScreenButton::OnPointerDown() {
    pressed_ = true;
    TriggerDown();
}

void GameScreenButton::OnPointerUp() {
    pressed_ = false;
    ignoreNextDown_ = false;
    TriggerUp();
}

void GameScreenButton::TriggerDown() {
    // An ignored press arms nothing and raises no down event, yet Pressed() is already true and
    // its release still raises onUp.
    if (ignoreNextDown_) {
        ignoreNextDown_ = false;
        return;
    }
    Game* g = Game::Instance();
    if (g) {
        // Tested before GameStart below, so the press that starts a run from Cover does not count
        // as a press during play.
        if (g->State() == EGameState::Play)
            S().onDownDuringGamePlay.Raise();
        if (handleRestart && g->CanRestart())
            restartButtonDown_ = true;
        if (handleInterludeEnd && g->CanEndInterlude()) {
            if (clickToEndInterlude) {
                endInterludeButtonDown_ = true;
            } else {
                g->InterludeEnd();
            }
        }
        if (clickToStart) {
            // Armed in whatever state the Game is in; the release is what requires Cover.
            startButtonDown_ = true;
        } else if (g->State() == EGameState::Cover) {
            g->GameStart();
        }
    }
    S().onDown.Raise();
}

void GameScreenButton::TriggerUp() {
    if (Game* g = Game::Instance()) {
        if (g->State() == EGameState::Play)
            S().onUpDuringGamePlay.Raise();
        if (restartButtonDown_ && handleRestart && g->CanRestart()) {
            // With the option on, a first click after a game over completes the level; once
            // IsLevelCompleted() is true, the next click takes the other branch and asks for the
            // restart.
            if (g->IsGameOver() && levelCompletedScreenAfterGameOver && !g->IsLevelCompleted()) {
                g->LevelCompleted(levelCompletedScreenAfterGameOver_IsSuccess);
            } else {
                g->AskForRestart();
                core::HapticFeedbackManager::TriggerHapticFeedback(haptic_restart, false);
            }
        }
        if (clickToStart && startButtonDown_ && g->State() == EGameState::Cover)
            g->GameStart();
        if (endInterludeButtonDown_ && handleInterludeEnd && g->CanEndInterlude()) {
            g->InterludeEnd();
        }
    }
    S().onUp.Raise();
    // Clearing all three, even when nothing acted, keeps a flag armed by this press from firing on
    // a later release.
    restartButtonDown_ = startButtonDown_ = endInterludeButtonDown_ = false;
}

}  // namespace game_flow
