// The toggle-to-activator binding.
#include "core/activation/ToggleButton_ControlActivator.h"

#include "engine/base/Log.h"

// Sends the toggle's initial state and its later changes through one handler, so both reach the
// activator the same way. The token stored by Awake links the two ends of the subscription.
ENGINE_REGISTER_COMPONENT(UniActivation::ToggleButton_ControlActivator, engine::Behaviour);

namespace UniActivation {

void ToggleButton_ControlActivator::Awake() {
    button_ = GetComponent<engine::Toggle>();
    engine::Toggle* toggle = button_.Get();
    if (!toggle || !activator) {
        engine::Log::Warning("ToggleButton_ControlActivator : no toggle or no activator on " +
                             DebugName());
        return;
    }
    token_ = toggle->onValueChanged.Subscribe(this, &ToggleButton_ControlActivator::OnValueChanged);
    // Applies the state the toggle already has, so the activator need not wait for a change.
    OnValueChanged(toggle->isOn());
}

void ToggleButton_ControlActivator::OnDestroy() {
    // When Awake found a toggle but no activator, token_ is still default here.
    if (engine::Toggle* toggle = button_.Get())
        toggle->onValueChanged.Unsubscribe(token_);
    token_ = {};
}

void ToggleButton_ControlActivator::OnValueChanged(bool value) {
    if (Activator* a = activator.Get())
        a->SetSelectedIndex(value ? 1 : 0);
}

}  // namespace UniActivation
