// The logical button's steps and its frame update.
#include "input_ui/buttons/Button.h"

#include "engine/scene/TypeRegistry.h"
#include "engine/time/Time.h"

ENGINE_REGISTER_COMPONENT(UniButton::Button, engine::Behaviour);

namespace UniButton {

void Button::Down() {
    pressedTime_ = 0.0f;
    pressed_ = true;
    hold.holdDuration = 0.0f;
    repeat.pressedTimeRemainingBeforeNextRepeat =
        repeat.repeating ? repeat.repeatButtonPeriod : repeat.firstRepeatButtonDelay;
    onDown.Raise();
    if (buttonType == EButtonType::ToggleButton)
        onToggle.Raise(true);
}

void Button::Up() {
    pressed_ = false;
    hold.held = false;
    hold.holdDuration = 0.0f;
    onUp.Raise();
    if (buttonType == EButtonType::ToggleButton)
        onToggle.Raise(false);
}

void Button::ReleaseStep() {
    if (buttonType != EButtonType::ToggleButton)
        onClick.Raise();
    Up();
    onStateChange.Raise(this, false);
}

void Button::HoldStep() {
    if (cancel.onHold) {
        Up();
        onStateChange.Raise(this, true);
    }
    onHold.Raise();
}

void Button::Press() {
    if (pressed_) {
        if (buttonType == EButtonType::ToggleButton)
            ReleaseStep();
        return;
    }
    Down();
    onStateChange.Raise(this, false);
}

void Button::Release() {
    if (buttonType == EButtonType::ToggleButton || !pressed_)
        return;
    ReleaseStep();
}

void Button::Cancel() {
    if (!pressed_)
        return;
    Up();
    onStateChange.Raise(this, true);
}

void Button::Toggle() {
    Toggle(!pressed_);
}

void Button::Toggle(bool pressed) {
    if (pressed) {
        Down();
        onStateChange.Raise(this, false);
    } else if (pressed_) {
        // An up button is left alone: releasing it would report a click that
        // nobody made.
        ReleaseStep();
    }
}

void Button::OnEnable() {
    onEnable.Raise();
}

void Button::OnDisable() {
    if (cancel.onDisable)
        Cancel();
}

void Button::Update() {
    if (!pressed_)
        return;
    const float dt = static_cast<float>(engine::Time::deltaTime());
    pressedTime_ += dt;

    hold.holdDuration += dt;
    if (!hold.held && hold.holdDuration >= hold.holdDelay) {
        hold.held = true;
        HoldStep();
    }

    repeat.repeating = false;
    // A hold that cancelled the press ends it: repeating now would click a
    // press that was just cancelled and press the button again with nothing
    // holding it.
    if (!repeat.repeatButton || !pressed_)
        return;
    repeat.pressedTimeRemainingBeforeNextRepeat -= dt;
    if (repeat.pressedTimeRemainingBeforeNextRepeat <= 0.0f) {
        repeat.repeating = true;
        ReleaseStep();
        Down();
        onStateChange.Raise(this, false);
    }
}

}  // namespace UniButton
