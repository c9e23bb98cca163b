// Subscriptions of the UI haptic components.
#include "core/haptics/ButtonHapticFeedback.h"

#include "engine/base/Log.h"

ENGINE_REGISTER_COMPONENT(core::ButtonHapticFeedback, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(core::ToggleButtonHapticFeedback, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(core::ToggleEnableHapticFeedbackButton, engine::Behaviour);

namespace core {

namespace {

template <class Control>
Control* FindControl(engine::Behaviour& owner, const char* typeName, const char* controlName) {
    Control* control = owner.GetComponent<Control>();
    if (!control) {
        engine::Log::Warning(std::string(typeName) + " : no " + controlName + " on " +
                             owner.DebugName());
    }
    return control;
}

}  // namespace

void ButtonHapticFeedback::Awake() {
    engine::Button* b = FindControl<engine::Button>(*this, "ButtonHapticFeedback", "button");
    button_ = b;
    if (!b)
        return;
    token_ = b->onClick.Subscribe(
        this, [this] { HapticFeedbackManager::TriggerHapticFeedback(feedbackType, false); });
}

void ButtonHapticFeedback::OnDestroy() {
    if (engine::Button* b = button_.Get())
        b->onClick.Unsubscribe(token_);
    token_ = {};
}

void ToggleButtonHapticFeedback::Awake() {
    engine::Toggle* t = FindControl<engine::Toggle>(*this, "ToggleButtonHapticFeedback", "toggle");
    button_ = t;
    if (!t)
        return;
    token_ = t->onValueChanged.Subscribe(this, [this](bool on) {
        HapticFeedbackManager::TriggerHapticFeedback(on ? feedbackTypeOn : feedbackTypeOff, false);
    });
}

void ToggleButtonHapticFeedback::OnDestroy() {
    if (engine::Toggle* t = button_.Get())
        t->onValueChanged.Unsubscribe(token_);
    token_ = {};
}

void ToggleEnableHapticFeedbackButton::Awake() {
    HapticFeedbackManager* manager = HapticFeedbackManager::Instance();
    if (!manager)
        return;
    engine::Toggle* t =
        FindControl<engine::Toggle>(*this, "ToggleEnableHapticFeedbackButton", "toggle");
    button_ = t;
    if (!t)
        return;
    token_ = t->onValueChanged.Subscribe(this, [](bool on) {
        if (HapticFeedbackManager* m = HapticFeedbackManager::Instance())
            m->SetUserHapticFeedbackEnable(on);
    });
    t->SetIsOn(manager->UserHapticFeedbackEnable());
}

void ToggleEnableHapticFeedbackButton::OnDestroy() {
    if (engine::Toggle* t = button_.Get())
        t->onValueChanged.Unsubscribe(token_);
    token_ = {};
}

}  // namespace core
