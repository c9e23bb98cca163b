// The drag mover's offset and its late move.
#include "input_ui/dragging/DraggingMover.h"

#include "engine/scene/TypeRegistry.h"

// Ties the transform's screen point to the finger by a constant offset. OnStartDragging records
// dragOffset_ once per drag and LateUpdate applies it while the handle reports a drag, so no stop
// event is needed.
ENGINE_REGISTER_COMPONENT(input_ui::DraggingMover, engine::Behaviour);

namespace input_ui {

bool DraggingMover::IsDragging() const {
    const DraggingHandle* handle = draggingHandle.Get();
    return handle && handle->IsDragging();
}

void DraggingMover::Start() {
    if (!draggingMovementCamera)
        draggingMovementCamera = engine::Camera::main();
    if (DraggingHandle* handle = draggingHandle.Get()) {
        subscribedHandle_ = handle;
        startToken_ =
            handle->onStartDragging.Subscribe(this, [this](DraggingHandle*) { OnStartDragging(); });
        // A drag that began before the subscription has already raised its start event, so its
        // offset is taken here.
        if (handle->IsDragging())
            OnStartDragging();
    }
}

void DraggingMover::OnDestroy() {
    if (DraggingHandle* handle = subscribedHandle_.Get())
        handle->onStartDragging.Unsubscribe(startToken_);
    subscribedHandle_ = nullptr;
}

void DraggingMover::OnStartDragging() {
    const DraggingHandle* handle = draggingHandle.Get();
    const engine::Camera* camera = draggingMovementCamera.Get();
    const engine::Transform* target = transformToDrag.Get();
    if (!handle || !camera || !target)
        return;
    engine::Vector3 screen = camera->WorldToScreenPoint(target->position());
    // With the touch starting at (300, 200) and the transform at (280, 190) the offset is (20,
    // 10); a finger at (350, 260) then puts the transform at (330, 250).
    dragOffset_ = handle->DraggingStartPosition() - engine::Vector2(screen.x, screen.y);
}

void DraggingMover::LateUpdate() {
    const DraggingHandle* handle = draggingHandle.Get();
    const engine::Camera* camera = draggingMovementCamera.Get();
    engine::Transform* target = transformToDrag.Get();
    if (!handle || !handle->IsDragging() || !camera || !target)
        return;
    // Read anew on each call, so the drag moves the transform across the view and keeps whatever
    // depth it has now.
    const float depth = camera->WorldToScreenPoint(target->position()).z;
    const engine::Vector2 point = handle->DraggingPosition() - dragOffset_;
    target->SetPosition(camera->ScreenToWorldPoint({point.x, point.y, depth}));
}

}  // namespace input_ui
