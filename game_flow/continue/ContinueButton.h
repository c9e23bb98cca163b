// The continue screen: the activator controller that shows it while the
// countdown runs, the countdown's whole seconds (rounded up) and the button
// that asks for the continue. Each does nothing without a registered
// ContinueManager (or without its own target).
#pragma once

#include "core/activation/Activator.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Fields.h"
#include "engine/ui/Text.h"
#include "game_flow/screens/FrameworkButtons.h"

namespace GameFramework::SimpleGame {

// Index 1 while the countdown runs, 0 otherwise; 0 when created.
class ActivatorController_Continue : public engine::Behaviour {
public:
    engine::Ref<UniActivation::Activator> activator;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("activator", activator);
    }

    void Awake() override;
    void OnDestroy() override;

private:
    void Apply(bool countdownInProgress);
    engine::Subscription subscription_;
};

// Every frame: the manager's remaining countdown, rounded up, in decimal.
class CountdownCounter : public engine::Behaviour {
public:
    engine::Ref<engine::Text> textComponent;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("textComponent", textComponent);
    }

    void Update() override;
};

class ContinueButton : public MenuButton {
protected:
    void OnClick() override;
};

}  // namespace GameFramework::SimpleGame
