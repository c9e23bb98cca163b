// Keeps a transform under the finger of a drag handle: when a drag starts it
// records the offset between the touch start and the transform's screen
// point, and late in every frame of the drag it moves the transform to the
// world point under (finger - offset) at the depth the transform has in
// front of the camera. The camera is the scene's main camera when none is
// set at the first frame. Missing parts leave it without effect.
#pragma once

#include "engine/math/Vector.h"
#include "engine/render/Camera.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Transform.h"
#include "input_ui/dragging/DraggingHandle.h"

namespace input_ui {

class DraggingMover : public engine::Behaviour {
public:
    engine::Ref<DraggingHandle> draggingHandle;
    engine::Ref<engine::Transform> transformToDrag;
    engine::Ref<engine::Camera> draggingMovementCamera;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("draggingHandle", draggingHandle);
        v("transformToDrag", transformToDrag);
        v("draggingMovementCamera", draggingMovementCamera);
    }

    engine::Camera* DraggingMovementCamera() const { return draggingMovementCamera.Get(); }
    bool IsDragging() const;
    // Screen pixels.
    engine::Vector2 dragOffset() const { return dragOffset_; }

    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    void OnStartDragging();

    engine::Vector2 dragOffset_;
    engine::Ref<DraggingHandle> subscribedHandle_;
    engine::EventToken startToken_;
};

}  // namespace input_ui
