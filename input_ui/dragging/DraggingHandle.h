// Drag and drop on a touch controller: the handle starts dragging when the
// controller starts a swipe and stops when the button goes up. It subscribes
// on its first frame (starting at once when the controller already swipes)
// and unsubscribes when destroyed. Positions and distances are the
// controller's, in screen pixels. A missing controller or button leaves the
// handle without effect.
#pragma once

#include "engine/math/Vector.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "input_ui/buttons/Button.h"
#include "input_ui/touch/TouchButtonController.h"

namespace input_ui {

class DraggingHandle : public engine::Behaviour {
public:
    engine::Event<DraggingHandle*> onStartDragging;
    engine::Event<DraggingHandle*> onStopDragging;
    engine::Ref<UniButton::Button> button;
    engine::Ref<UniButton::TouchButtonController> touchButtonController;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("button", button);
        v("touchButtonController", touchButtonController);
    }

    bool IsDragging() const { return dragging_; }
    float DraggingDistance() const;
    engine::Vector3 DraggingMovement() const;
    engine::Vector2 DraggingPosition() const;
    engine::Vector2 DraggingStartPosition() const;

    // Starts a drag on the controller's current touch, if it has one.
    void ForceDraggingStart();
    // Takes that finger (or mouse button) at once and starts dragging.
    void GiveToTouch(int touchIndex);

    void Start() override;
    void OnDestroy() override;

private:
    void StartDragging();
    void StopDragging();

    bool dragging_ = false;
    engine::Ref<UniButton::TouchButtonController> subscribedController_;
    engine::EventToken swipeToken_;
    engine::Ref<UniButton::Button> subscribedButton_;
    engine::EventToken upToken_;
};

}  // namespace input_ui
