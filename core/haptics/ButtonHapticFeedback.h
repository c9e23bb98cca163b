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

#include "core/haptics/HapticFeedbackManager.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/ui/Selectable.h"

namespace core {

class ButtonHapticFeedback : public engine::Behaviour {
public:
    EHapticFeedbackType feedbackType = EHapticFeedbackType::SelectionChange;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("feedbackType", feedbackType);
    }

    engine::Button* button() const { return button_.Get(); }

    void Awake() override;
    void OnDestroy() override;

private:
    engine::Ref<engine::Button> button_;
    engine::EventToken token_;
};

class ToggleButtonHapticFeedback : public engine::Behaviour {
public:
    EHapticFeedbackType feedbackTypeOn = EHapticFeedbackType::SelectionChange;
    EHapticFeedbackType feedbackTypeOff = EHapticFeedbackType::SelectionChange;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("feedbackTypeOn", feedbackTypeOn);
        v("feedbackTypeOff", feedbackTypeOff);
    }

    engine::Toggle* button() const { return button_.Get(); }

    void Awake() override;
    void OnDestroy() override;

private:
    engine::Ref<engine::Toggle> button_;
    engine::EventToken token_;
};

class ToggleEnableHapticFeedbackButton : public engine::Behaviour {
public:
    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
    }

    engine::Toggle* button() const { return button_.Get(); }

    void Awake() override;
    void OnDestroy() override;

private:
    engine::Ref<engine::Toggle> button_;
    engine::EventToken token_;
};

}  // namespace core
