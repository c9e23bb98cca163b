// The logical button: a pressed state and the events around it, whatever
// presses it. Drivers (touch controllers, key buttons, hubs) call Press,
// Release and Cancel; listeners (renderers, triggers, click sounds, the stick,
// drag handles) subscribe to the events and never look at fingers.
//
// A click button is down while held and clicks when it is released normally;
// a toggle button flips on every press. Every change of the pressed state is
// followed by onStateChange(sender, canceled). While down, the frame step
// (scaled frame time, enabled buttons only) advances the press time, fires
// the hold once per press after holdDelay and, with repeat on, clicks and
// presses again at a fixed rhythm (the overshoot of a frame is not carried
// over). A disabled button keeps its state unless cancel.onDisable is set;
// its time, hold and repeat stand still.
//
// Event orders (click button): press: onDown, onStateChange(false);
// release: onClick, onUp, onStateChange(false); cancel: onUp,
// onStateChange(true). Toggle button: first press: onDown, onToggle(true),
// onStateChange(false); second press: onUp, onToggle(false),
// onStateChange(false).
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Fields.h"

namespace UniButton {

class Button : public engine::Behaviour {
public:
    enum class EButtonType { ClickButton = 0, ToggleButton = 1 };

    struct HoldParameters {
        float holdDelay = 0.5f;
        // Seconds held since the last down step.
        float holdDuration = 0.0f;
        // The hold has fired during the current press.
        bool held = false;

        bool IsHeld() const { return held; }

        template <class V>
        void Fields(V& v) {
            v("holdDelay", holdDelay);
        }
    };

    struct RepeatParameters {
        bool repeatButton = false;
        float firstRepeatButtonDelay = 0.25f;
        float repeatButtonPeriod = 0.05f;
        float pressedTimeRemainingBeforeNextRepeat = 0.0f;
        // True only during the frame in which a repeat fires.
        bool repeating = false;

        template <class V>
        void Fields(V& v) {
            v("repeatButton", repeatButton);
            v("firstRepeatButtonDelay", firstRepeatButtonDelay);
            v("repeatButtonPeriod", repeatButtonPeriod);
        }
    };

    struct CancelParameters {
        // The hold cancels the press.
        bool onHold = false;
        // Disabling the component cancels the press.
        bool onDisable = false;

        template <class V>
        void Fields(V& v) {
            v("onHold", onHold);
            v("onDisable", onDisable);
        }
    };

    // Raised after every change of the pressed state.
    engine::Event<Button*, bool> onStateChange;
    engine::Event<> onEnable;
    // Toggle buttons only: their down and up steps.
    engine::Event<bool> onToggle;
    engine::Event<> onDown;
    engine::Event<> onUp;
    engine::Event<> onClick;
    engine::Event<> onHold;

    EButtonType buttonType = EButtonType::ClickButton;
    HoldParameters hold;
    RepeatParameters repeat;
    CancelParameters cancel;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("buttonType", buttonType);
        v("hold", hold);
        v("repeat", repeat);
        v("cancel", cancel);
    }

    // A toggle button flips; a click button goes down unless it is down.
    void Press();
    // A click button that is down: click, up, state change. Nothing else.
    void Release();
    // A button that is down: up, then onStateChange(this, true). No click.
    void Cancel();
    // Toggle(!Pressed()).
    void Toggle();
    // true: the down step and onStateChange(false) whatever the state (a
    // pressed button restarts its press time, hold and repeat); false: the
    // release step when the button is down, nothing when it is up.
    void Toggle(bool pressed);

    bool Pressed() const { return pressed_; }
    float PressedTime() const { return pressedTime_; }

    // The release step (a click unless toggle type, the up step, the state
    // change), for drivers that combine other buttons.
    void ReleaseStep();

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void Down();
    void Up();
    void HoldStep();

    bool pressed_ = false;
    float pressedTime_ = 0.0f;
};

ENGINE_ENUM_NAMES(Button::EButtonType, {"ClickButton", 0}, {"ToggleButton", 1})

}  // namespace UniButton
