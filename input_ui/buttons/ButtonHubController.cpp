// The hub's subscriptions and its combined update.
#include "input_ui/buttons/ButtonHubController.h"

#include "engine/scene/TypeRegistry.h"

// Funnels every watched event into UpdateControlledButton, which scans the inputs anew and moves
// the controlled button to match. Awake makes the subscriptions and brings the controlled button
// in line once; OnDestroy drops them with the tokens stored beside each reference. No count of
// pressed inputs is kept, so a missed event cannot leave a wrong total behind.
ENGINE_REGISTER_COMPONENT(UniButton::ButtonHubController, engine::Behaviour);

namespace UniButton {

void ButtonHubController::Awake() {
    if (Button* controlled = controlledButton.Get()) {
        subscribedControlled_ = controlled;
        controlledToken_ =
            controlled->onEnable.Subscribe(this, [this] { UpdateControlledButton(false); });
    }
    // Inputs that are already down count at once, since their press was raised before the
    // subscriptions below exist.
    UpdateControlledButton(false);
    for (const engine::Ref<Button>& input : inputButtons) {
        Button* button = input.Get();
        if (!button)
            continue;
        engine::EventToken token = button->onStateChange.Subscribe(
            this, [this](Button*, bool canceled) { OnInputStateChange(canceled); });
        // The token stays with the button it came from, so OnDestroy unsubscribes correctly even
        // if inputButtons is changed later.
        inputTokens_.emplace_back(input, token);
    }
}

void ButtonHubController::OnDestroy() {
    for (auto& [input, token] : inputTokens_) {
        if (Button* button = input.Get())
            button->onStateChange.Unsubscribe(token);
    }
    inputTokens_.clear();
    if (Button* controlled = subscribedControlled_.Get())
        controlled->onEnable.Unsubscribe(controlledToken_);
    subscribedControlled_ = nullptr;
}

void ButtonHubController::OnInputStateChange(bool canceled) {
    Button* controlled = controlledButton.Get();
    if (!controlled || !controlled->isActiveAndEnabled() || !isActiveAndEnabled())
        return;
    UpdateControlledButton(canceled);
}

void ButtonHubController::UpdateControlledButton(bool canceled) {
    Button* controlled = controlledButton.Get();
    if (!controlled)
        return;
    bool any = false;
    for (const engine::Ref<Button>& input : inputButtons) {
        if (Button* button = input.Get(); button && button->Pressed()) {
            any = true;
            break;
        }
    }
    // With inputs A and B down, releasing A still finds B and changes nothing; releasing B then
    // clicks the controlled button, while cancelling B cancels it without a click.
    if (controlled->Pressed()) {
        if (any)
            return;
        if (canceled)
            controlled->Cancel();
        else if (controlled->buttonType == Button::EButtonType::ClickButton)
            controlled->ReleaseStep();
        // A toggle button stays down.
    } else if (any) {
        controlled->Press();
    }
}

}  // namespace UniButton
