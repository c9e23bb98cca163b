// Binds the UI toggle on the same scene object to an activator: on selects
// index 1, off index 0. The toggle is found, subscribed to and its current
// value applied when the component is created (Awake); the subscription
// ends when it is destroyed. Without a toggle or an activator it warns and
// does nothing.
#pragma once

#include "core/activation/Activator.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/ui/Selectable.h"

namespace UniActivation {

class ToggleButton_ControlActivator : public engine::Behaviour {
public:
    engine::Ref<Activator> activator;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("activator", activator);
    }

    engine::Toggle* button() const { return button_.Get(); }

    void Awake() override;
    void OnDestroy() override;

private:
    void OnValueChanged(bool value);

    engine::Ref<engine::Toggle> button_;
    engine::EventToken token_;
};

}  // namespace UniActivation
