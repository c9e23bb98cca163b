// Haptic feedback from UI controls on the same scene object: a button's
// clicks, a toggle's value changes, and the settings toggle that holds the
// user's haptics choice. Each finds its control, subscribes when created
// (Awake) and unsubscribes when destroyed; without a control it warns and
// does nothing. Feedback is never ignorable here.
//
// ToggleEnableHapticFeedbackButton needs the manager to exist when it is
// created (the manager's order -32000 makes it live first in a load);
// without one it does nothing. It shows the manager's current choice and
// every change of the toggle sets (and saves) the choice.
#pragma once

#include <utility>

#include "core/haptics/HapticFeedbackManager.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/ui/Selectable.h"

namespace core {

namespace detail {

// The control on the component's own object, bound when created and unbound
// when destroyed: `Changed` is the control's event the feedback follows.
template <class Control, auto Changed>
class ControlHapticFeedback : public engine::Behaviour {
public:
    Control* button() const { return button_.Get(); }

    void OnDestroy() override {
        if (Control* c = button_.Get())
            (c->*Changed).Unsubscribe(token_);
        token_ = {};
    }

protected:
    ControlHapticFeedback() = default;

    // Keeps `control` (which may be null) and subscribes fn to its event.
    template <class F>
    void Bind(Control* control, F&& fn) {
        button_ = control;
        if (control)
            token_ = (control->*Changed).Subscribe(this, std::forward<F>(fn));
    }

private:
    engine::Ref<Control> button_;
    engine::EventToken token_;
};

using ButtonFeedback = ControlHapticFeedback<engine::Button, &engine::Button::onClick>;
using ToggleFeedback = ControlHapticFeedback<engine::Toggle, &engine::Toggle::onValueChanged>;

}  // namespace detail

class ButtonHapticFeedback : public detail::ButtonFeedback {
public:
    EHapticFeedbackType feedbackType = EHapticFeedbackType::SelectionChange;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("feedbackType", feedbackType);
    }

    void Awake() override;
};

class ToggleButtonHapticFeedback : public detail::ToggleFeedback {
public:
    EHapticFeedbackType feedbackTypeOn = EHapticFeedbackType::SelectionChange;
    EHapticFeedbackType feedbackTypeOff = EHapticFeedbackType::SelectionChange;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("feedbackTypeOn", feedbackTypeOn);
        v("feedbackTypeOff", feedbackTypeOff);
    }

    void Awake() override;
};

class ToggleEnableHapticFeedbackButton : public detail::ToggleFeedback {
public:
    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
    }

    void Awake() override;
};

}  // namespace core
