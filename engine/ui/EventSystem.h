// The UI event system: pointer enter, exit, down, up and click, delivered to
// components on UI objects. It runs in every frame's UIEvents stage, after the
// input update and before the Update pass, after the frame's UI layout pass.
//
// Pointers: every touch of the input snapshot (its finger id) and the left
// mouse button (id -1) are separate pointers. A pointer exists while it is
// held (a touch began, moved or stationary; the button down) and in the
// frame it is released; the mouse acts as a finger, so there is no hovering
// without a press.
//
// Hits: the topmost graphic under the point (the one drawn last) that is a
// raycast target, active and enabled, not under a group that blocks
// raycasts, and whose rectangle holds the point. A camera canvas is hit only
// inside its camera's pixel rectangle.
//
// Delivery, for each pointer in snapshot order, then the mouse:
// - Enter/exit follow the hovered object: when the topmost hit changes, every
//   object that was on the old hit's parent chain and is not on the new one
//   gets exit (from the old hit upward), then every object on the new chain
//   that was not on the old one gets enter (from the new hit upward). A
//   pointer's release ends with exits for its whole chain.
// - Down goes to the nearest object, from the hit upward, that has a down
//   handler; every such handler on that object is called.
// - Up goes the same way from the object that was hit when pressed (the
//   pressed element), wherever the release happens.
// - Click goes to the nearest object with a click handler above the pressed
//   element when that is also the nearest one above the element under the
//   release point. A canceled touch (the application paused) gets up and
//   exit but no click.
// Handlers are components implementing the interfaces below (checked at each
// event, so they can be added at run time) and EventTrigger listeners, which
// count only for the event types they have listeners for. A handler that
// throws is logged and the others still run.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "engine/math/Vector.h"
#include "engine/render/Camera.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"

namespace engine {

class Canvas;
class Graphic;

enum class EventTriggerType { PointerEnter, PointerExit, PointerDown, PointerUp, PointerClick };
ENGINE_ENUM_NAMES(EventTriggerType, {"PointerEnter", 0}, {"PointerExit", 1}, {"PointerDown", 2},
                  {"PointerUp", 3}, {"PointerClick", 4})

struct PointerEventData {
    // The touch's finger id, or -1 for the left mouse button.
    int pointerId = -1;
    // Screen pixels from the bottom left; the delta since the last event.
    Vector2 position;
    Vector2 delta;
    Vector2 pressPosition;
    // The topmost hit under the pointer now, and the camera of its canvas
    // (null for an overlay canvas).
    Ref<SceneObject> pointerEnter;
    Ref<Camera> enterEventCamera;
    // The object whose handler took the press (the down handler, else the
    // click handler), the topmost hit at the press, and its camera.
    Ref<SceneObject> pointerPress;
    Ref<SceneObject> rawPointerPress;
    Ref<Camera> pressEventCamera;
    // Cleared by a handler that wants no click from this press.
    bool eligibleForClick = false;
};

class IPointerEnterHandler {
public:
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& data) = 0;
};
class IPointerExitHandler {
public:
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& data) = 0;
};
class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& data) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& data) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& data) = 0;
};

// Run-time pointer listeners on an object, several per event type, each one
// called (subscriptions are owned, as every Event's).
class EventTrigger : public Behaviour,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler {
public:
    using Listener = std::function<void(PointerEventData&)>;

    EventToken AddListener(EventTriggerType type, const Object* owner, Listener listener);
    bool RemoveListener(EventTriggerType type, EventToken token);
    bool HasListeners(EventTriggerType type) const;

    void OnPointerEnter(PointerEventData& data) override;
    void OnPointerExit(PointerEventData& data) override;
    void OnPointerDown(PointerEventData& data) override;
    void OnPointerUp(PointerEventData& data) override;
    void OnPointerClick(PointerEventData& data) override;

private:
    Event<PointerEventData&>& Entry(EventTriggerType type) {
        return entries_[static_cast<std::size_t>(type)];
    }
    std::array<Event<PointerEventData&>, 5> entries_;
};

struct RaycastResult {
    Ref<Graphic> graphic;
    Ref<SceneObject> object;
    Ref<Canvas> canvas;  // the root canvas
    Ref<Camera> camera;  // null for an overlay canvas
};

class EventSystem {
public:
    // Every graphic hit at the screen point, topmost first. Runs the UI
    // layout pass first.
    static std::vector<RaycastResult> RaycastAll(Vector2 screenPosition);

    // The frame's UI event step (installed in the UIEvents stage).
    static void Process();
};

}  // namespace engine
