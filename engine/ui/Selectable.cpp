// Selectable, Button and Toggle.
#include "engine/ui/Selectable.h"

#include "engine/scene/TypeRegistry.h"
#include "engine/ui/Canvas.h"

// Registers the control types and turns a delivered click into an event or a flipped value, after
// checking that the control is active, enabled and interactable.
ENGINE_REGISTER_COMPONENT(engine::Selectable, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(engine::Button, engine::Selectable);
ENGINE_REGISTER_COMPONENT(engine::Toggle, engine::Selectable);

namespace engine {

bool Selectable::IsInteractable() const {
    return interactable && CanvasGroup::Combined(sceneObject()).interactable;
}

void Button::OnPointerClick(PointerEventData&) {
    if (!isActiveAndEnabled() || !IsInteractable())
        return;
    onClick.Raise();
}

void Toggle::SetIsOn(bool value) {
    if (isOn_ == value)
        return;
    // Stored before the event is raised, so a listener that calls isOn() reads the new value.
    isOn_ = value;
    onValueChanged.Raise(value);
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (!isActiveAndEnabled() || !IsInteractable())
        return;
    SetIsOn(!isOn_);
}

}  // namespace engine
