// Controls: Button and Toggle, on top of Selectable (the interactable switch).
//
// A control is interactable when its own `interactable` is set and every
// CanvasGroup on its object and above it is interactable (see Canvas.h). It
// reacts to a click the event system delivers to it (so it needs a graphic
// that is a raycast target on its object or below it) when it is active,
// enabled and interactable; otherwise the click is swallowed.
//
// Toggle: `isOn` is read and written through isOn()/SetIsOn(); SetIsOn and
// a click raise onValueChanged only when the value changes;
// SetIsOnWithoutNotify never raises it. Loading the field does not raise it.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/ui/EventSystem.h"

namespace engine {

class Selectable : public Behaviour {
public:
    bool interactable = true;

    template <class V>
    void Fields(V& v) {
        Behaviour::Fields(v);
        v("interactable", interactable);
    }

    bool IsInteractable() const;
};

class Button : public Selectable, public IPointerClickHandler {
public:
    Event<> onClick;

    template <class V>
    void Fields(V& v) {
        Selectable::Fields(v);
    }

    void OnPointerClick(PointerEventData& data) override;
};

class Toggle : public Selectable, public IPointerClickHandler {
public:
    Event<bool> onValueChanged;

    template <class V>
    void Fields(V& v) {
        Selectable::Fields(v);
        v("isOn", isOn_);
    }

    bool isOn() const { return isOn_; }
    void SetIsOn(bool value);
    void SetIsOnWithoutNotify(bool value) { isOn_ = value; }

    void OnPointerClick(PointerEventData& data) override;

private:
    bool isOn_ = true;
};

}  // namespace engine
