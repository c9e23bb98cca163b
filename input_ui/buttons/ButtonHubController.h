// Drives one button from the combined state of several others: the
// controlled button goes down when any input is pressed and comes up when
// none is (a click, or a cancel when the last input's change was a cancel).
// A toggle button driven this way goes down on the first input press and only
// a cancelled input change brings it up again.
//
// Subscriptions are made when the hub is created and dropped when it is
// destroyed; input entries that are missing or destroyed are skipped, and a
// missing controlled button leaves the hub without effect. Input changes are
// ignored while the hub or the controlled button is not active and enabled.
#pragma once

#include <utility>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "input_ui/buttons/Button.h"

namespace UniButton {

class ButtonHubController : public engine::Behaviour {
public:
    engine::Ref<Button> controlledButton;
    std::vector<engine::Ref<Button>> inputButtons;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("controlledButton", controlledButton);
        v("inputButtons", inputButtons);
    }

    void Awake() override;
    void OnDestroy() override;

private:
    void OnInputStateChange(bool canceled);
    void UpdateControlledButton(bool canceled);

    engine::Ref<Button> subscribedControlled_;
    engine::EventToken controlledToken_;
    std::vector<std::pair<engine::Ref<Button>, engine::EventToken>> inputTokens_;
};

}  // namespace UniButton
