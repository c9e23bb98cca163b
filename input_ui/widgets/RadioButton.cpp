// Radio button selection.
#include "input_ui/widgets/RadioButton.h"

#include "engine/scene/SceneObject.h"

// A click moves the shared activator to this button's index and then raises an event, which
// behaviours on the same object receive through the subscription they make in Awake.
ENGINE_REGISTER_COMPONENT(UniUI::UniActivation::ActivatorRadioButton, UniUI::MenuButton);
ENGINE_REGISTER_COMPONENT(UniUI::UniActivation::RadioButtonBase, engine::Behaviour);

namespace UniUI::UniActivation {

void ActivatorRadioButton::OnClick() {
    ::UniActivation::Activator* activator = radioButtonsActivator.Get();
    // A click on the selected index ends here, so listeners hear changes, not repeats.
    if (!activator || activator->SelectedIndex() == radioIndex)
        return;
    // The index is set before the event, so a listener that reads the activator finds the new
    // selection.
    activator->SetSelectedIndex(radioIndex);
    OnSelect();
}

void ActivatorRadioButton::SetInitialRadioButton() {
    if (::UniActivation::Activator* activator = radioButtonsActivator.Get())
        activator->SetFirstActiveState(radioIndex);
}

void RadioButtonBase::Awake() {
    if (awaken_)
        return;
    awaken_ = true;
    radioButton_ = GetComponent<ActivatorRadioButton>();
    if (ActivatorRadioButton* radio = radioButton_.Get())
        select_.Set(radio, radio->onSelect, this, [this] { OnSelect(); });
    OnAwake();
}

void RadioButtonBase::OnDestroy() {
    select_.Reset();
    // OnAwakeEnd pairs with OnAwake: an object destroyed before waking gets neither.
    if (awaken_)
        OnAwakeEnd();
}

void RadioButtonBase::SetInitialRadioButton() {
    if (ActivatorRadioButton* radio = radioButton_.Get())
        radio->SetInitialRadioButton();
}

}  // namespace UniUI::UniActivation
