// Subscriptions of the UI haptic components.
#include "core/haptics/ButtonHapticFeedback.h"

#include "engine/base/Log.h"

// Connects UI controls to haptics: each Awake looks up the control on its own object and hands it
// to Bind with a callback that runs on every click or value change. Two of the components request
// feedback, while the third writes the user's haptics choice into the manager.
ENGINE_REGISTER_COMPONENT(core::ButtonHapticFeedback, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(core::ToggleButtonHapticFeedback, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(core::ToggleEnableHapticFeedbackButton, engine::Behaviour);

namespace core {

namespace {

// Returns null after the warning; Bind accepts that and then subscribes to nothing.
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
    Bind(FindControl<engine::Button>(*this, "ButtonHapticFeedback", "button"),
         [this] { HapticFeedbackManager::TriggerHapticFeedback(feedbackType, false); });
}

void ToggleButtonHapticFeedback::Awake() {
    Bind(FindControl<engine::Toggle>(*this, "ToggleButtonHapticFeedback", "toggle"), [this](
                                                                                         bool on) {
        HapticFeedbackManager::TriggerHapticFeedback(on ? feedbackTypeOn : feedbackTypeOff, false);
    });
}

void ToggleEnableHapticFeedbackButton::Awake() {
    HapticFeedbackManager* manager = HapticFeedbackManager::Instance();
    if (!manager)
        return;
    // The callback looks the manager up again on each change, so it holds no pointer that could
    // outlive it.
    Bind(FindControl<engine::Toggle>(*this, "ToggleEnableHapticFeedbackButton", "toggle"),
         [](bool on) {
             if (HapticFeedbackManager* m = HapticFeedbackManager::Instance())
                 m->SetUserHapticFeedbackEnable(on);
         });
    // Must follow Bind, because button() is null until Bind has stored the control.
    if (engine::Toggle* t = button())
        t->SetIsOn(manager->UserHapticFeedbackEnable());
}

}  // namespace core
