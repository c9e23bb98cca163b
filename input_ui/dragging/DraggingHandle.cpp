// The drag handle's subscriptions and forced starts.
#include "input_ui/dragging/DraggingHandle.h"

#include "engine/scene/TypeRegistry.h"

// Turns the controller's swipe event and the button's up event into a start and stop pair, with
// dragging_ as the only state of the drag. The position getters read the controller on each call
// and cache nothing. ForceDraggingStart and GiveToTouch act on the controller instead of raising
// the start event themselves.
ENGINE_REGISTER_COMPONENT(input_ui::DraggingHandle, engine::Behaviour);

namespace input_ui {

float DraggingHandle::DraggingDistance() const {
    const auto* c = touchButtonController.Get();
    return c ? c->TouchDistanceFromStart_Pixel() : 0.0f;
}

engine::Vector3 DraggingHandle::DraggingMovement() const {
    const auto* c = touchButtonController.Get();
    return c ? c->TouchMovementFromStart_Pixel() : engine::Vector3::zero();
}

engine::Vector2 DraggingHandle::DraggingPosition() const {
    const auto* c = touchButtonController.Get();
    return c ? c->CurrentTouchPosition() : engine::Vector2::zero();
}

engine::Vector2 DraggingHandle::DraggingStartPosition() const {
    const auto* c = touchButtonController.Get();
    return c ? c->StartTouchPosition() : engine::Vector2::zero();
}

void DraggingHandle::Start() {
    if (auto* c = touchButtonController.Get()) {
        subscribedController_ = c;
        // The end of a swipe is ignored, because a finger may rest in mid-drag; the drag lasts
        // until the button's up step. The flag keeps a second swipe in the same drag from raising
        // another start.
        swipeToken_ = c->onSwipe.Subscribe(this, [this](bool swiping) {
            if (swiping && !dragging_)
                StartDragging();
        });
    }
    if (auto* b = button.Get()) {
        subscribedButton_ = b;
        // Button raises onUp for a release as well as for a cancel, so both end the drag.
        upToken_ = b->onUp.Subscribe(this, [this] {
            if (dragging_)
                StopDragging();
        });
    }
    if (auto* c = touchButtonController.Get(); c && c->IsSwiping() && !dragging_)
        StartDragging();
}

void DraggingHandle::OnDestroy() {
    // The references saved in Start are used here because the public fields may point elsewhere by
    // now.
    if (auto* c = subscribedController_.Get())
        c->onSwipe.Unsubscribe(swipeToken_);
    if (auto* b = subscribedButton_.Get())
        b->onUp.Unsubscribe(upToken_);
    subscribedController_ = nullptr;
    subscribedButton_ = nullptr;
}

void DraggingHandle::StartDragging() {
    // Set before the event, so that a listener asking IsDragging already gets true.
    dragging_ = true;
    onStartDragging.Raise(this);
}

void DraggingHandle::StopDragging() {
    dragging_ = false;
    onStopDragging.Raise(this);
}

void DraggingHandle::ForceDraggingStart() {
    auto* c = touchButtonController.Get();
    if (dragging_ || !c)
        return;
    // With no minimum distance a touched controller reports a swipe, which
    // starts the drag.
    const float previous = c->swipe.minDistance_centimeter;
    // The zero distance must hold during the forced update only. Were the old value not put back,
    // later touches would count as swipes without moving.
    c->swipe.minDistance_centimeter = 0.0f;
    c->ForceUpdateController();
    c->swipe.minDistance_centimeter = previous;
}

void DraggingHandle::GiveToTouch(int touchIndex) {
    if (auto* c = touchButtonController.Get())
        c->ForceStartTouch(touchIndex, true);
}

}  // namespace input_ui
