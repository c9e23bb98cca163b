// Pointer dispatch. The pointers' state lives for one application run; it
// holds only weak references, so objects removed between frames (a scene
// reload under a held finger) simply drop out of the delivery.
#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <map>

#include "engine/input/Input.h"
#include "engine/scene/AppStatic.h"
#include "engine/scene/Frame.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

// Turns touches and mouse button 0 into enter, exit, down, up and click calls on UI objects.
// Process lays out the canvases, then feeds the pointers through Press, Move and Release, which
// share one PointerState per pointer. Each of these finds the topmost graphic under the point and
// updates the hovered chain; Press and Release then search upward for the nearest object with a
// handler. Press must come first, because the other two work on the entry and the pressed object
// it records.
ENGINE_REGISTER_COMPONENT(engine::EventTrigger, engine::Behaviour);

namespace engine {
namespace {

constexpr int kMousePointerId = -1;

// An entry lasts from Press to Release, so enter and exit reach objects only during a press.
struct PointerState {
    PointerEventData data;
    // The hovered object and its parents, from the hit upward.
    std::vector<Ref<SceneObject>> hovered;
    // The next hovered chain, built here so a steady hover allocates nothing.
    std::vector<Ref<SceneObject>> next;
};

struct State {
    std::map<int, PointerState> pointers;
};

State& S() {
    static AppStatic<State> state;
    return *state;
}

// The constant exists for its initializer, which hooks Process into the UIEvents stage during
// static initialization.
const int kProcessHook = Frame::AddHook(FrameStage::UIEvents, &EventSystem::Process, 0);

// The one map from an event to its handler: calls fn with the hook's name and
// the interface method, `fn("OnPointerDown", &IPointerDownHandler::OnPointerDown)`,
// and returns what fn returns.
template <class Fn>
decltype(auto) WithHandlerMethod(EventTriggerType type, Fn&& fn) {
    switch (type) {
        case EventTriggerType::PointerEnter:
            return fn("OnPointerEnter", &IPointerEnterHandler::OnPointerEnter);
        case EventTriggerType::PointerExit:
            return fn("OnPointerExit", &IPointerExitHandler::OnPointerExit);
        case EventTriggerType::PointerDown:
            return fn("OnPointerDown", &IPointerDownHandler::OnPointerDown);
        case EventTriggerType::PointerUp:
            return fn("OnPointerUp", &IPointerUpHandler::OnPointerUp);
        case EventTriggerType::PointerClick:
            break;
    }
    return fn("OnPointerClick", &IPointerClickHandler::OnPointerClick);
}

bool Handles(Component& c, EventTriggerType type) {
    if (!c.IsAlive() || !c.isActiveAndEnabled())
        return false;
    // A trigger implements the handler interfaces whether or not anyone listens, so only its
    // listeners count. Otherwise an empty trigger on a label would end FindHandler's upward search
    // before the button above it.
    if (auto* trigger = dynamic_cast<EventTrigger*>(&c))
        return trigger->HasListeners(type);
    auto implements = [&]<class Handler>(const char*, void (Handler::*)(PointerEventData&)) {
        return dynamic_cast<Handler*>(&c) != nullptr;
    };
    return WithHandlerMethod(type, implements);
}

// Expects Handles to have just returned true: the reference cast throws std::bad_cast for a
// component without the interface.
void Call(Component& c, EventTriggerType type, PointerEventData& data) {
    auto call = [&]<class Handler>(const char* hook, void (Handler::*method)(PointerEventData&)) {
        Lifecycle::Guarded(c, hook, [&] { (dynamic_cast<Handler&>(c).*method)(data); });
    };
    WithHandlerMethod(type, call);
}

bool HasHandler(const SceneObject& object, EventTriggerType type) {
    for (std::size_t i = 0; i < object.componentCount(); ++i) {
        if (Handles(object.componentAt(i), type))
            return true;
    }
    return false;
}

// Calls every handler of `type` on the object; handlers removed or disabled
// by an earlier one are skipped.
void ExecuteOn(const SceneObject& object, EventTriggerType type, PointerEventData& data) {
    // Collected before any handler runs, so one that adds or removes components cannot upset the
    // index loop; a component added meanwhile misses this event.
    std::vector<Ref<Component>> handlers;
    for (std::size_t i = 0; i < object.componentCount(); ++i) {
        Component& c = object.componentAt(i);
        if (Handles(c, type))
            handlers.emplace_back(&c);
    }
    for (const Ref<Component>& ref : handlers) {
        Component* c = ref.Get();
        if (c && Handles(*c, type))
            Call(*c, type, data);
    }
}

// Starts at `from` itself and returns the nearest object with an enabled handler, or null when
// `from` is null or nothing up to the root handles the type.
SceneObject* FindHandler(SceneObject* from, EventTriggerType type) {
    for (SceneObject* o = from; o; o = o->parentObject()) {
        if (o->IsAlive() && HasHandler(*o, type))
            return o;
    }
    return nullptr;
}

SceneObject* ExecuteHierarchy(SceneObject* from, EventTriggerType type, PointerEventData& data) {
    SceneObject* target = FindHandler(from, type);
    if (target)
        ExecuteOn(*target, type, data);
    return target;
}

// Whether the visited graphic takes a ray at the screen point `point`.
bool TakesRay(const CanvasUpdate::GraphicVisit& visit, Vector2 point) {
    Graphic& g = visit.graphic;
    if (!g.raycastTarget || !visit.group.blocksRaycasts)
        return false;
    if (visit.camera && !visit.camera->pixelRect().Contains(point))
        return false;
    RectTransform* rect = g.rectTransform();
    return rect && RectTransformUtility::RectangleContainsScreenPoint(*rect, point, visit.camera);
}

RaycastResult HitOf(const CanvasUpdate::GraphicVisit& visit) {
    Graphic& g = visit.graphic;
    return {&g, &g.sceneObject(), &visit.canvas, visit.camera};
}

std::vector<RaycastResult> Raycast(Vector2 point) {
    std::vector<RaycastResult> hits;
    CanvasUpdate::ForEachGraphic([&](const CanvasUpdate::GraphicVisit& visit) {
        if (TakesRay(visit, point))
            hits.push_back(HitOf(visit));
    });
    // Graphics are visited back to front, so reversing puts the topmost hit first.
    std::reverse(hits.begin(), hits.end());
    return hits;
}

// The topmost hit is the last one drawn.
RaycastResult TopHit(Vector2 point) {
    RaycastResult top;
    CanvasUpdate::ForEachGraphic([&](const CanvasUpdate::GraphicVisit& visit) {
        if (TakesRay(visit, point))
            top = HitOf(visit);
    });
    return top;
}

// Sends exits, then enters, only where the old and new chains differ. Going from [label, button,
// canvas] to [icon, button, canvas] exits label and enters icon; button and canvas get nothing. An
// empty hit makes an empty chain, so everything hovered exits.
void UpdateHover(PointerState& p, const RaycastResult& hit) {
    p.next.clear();
    for (SceneObject* o = hit.object.Get(); o; o = o->parentObject())
        p.next.emplace_back(o);
    p.data.pointerEnter = hit.object;
    p.data.enterEventCamera = hit.camera;
    if (p.next == p.hovered)
        return;
    // Handlers may hover again: walk copies.
    std::vector<Ref<SceneObject>> old = std::move(p.hovered);
    p.hovered = p.next;
    std::vector<Ref<SceneObject>> chain = p.hovered;
    for (const Ref<SceneObject>& h : old) {
        if (std::find(chain.begin(), chain.end(), h) == chain.end()) {
            if (SceneObject* o = h.Get())
                ExecuteOn(*o, EventTriggerType::PointerExit, p.data);
        }
    }
    for (const Ref<SceneObject>& c : chain) {
        if (std::find(old.begin(), old.end(), c) == old.end()) {
            if (SceneObject* o = c.Get())
                ExecuteOn(*o, EventTriggerType::PointerEnter, p.data);
        }
    }
}

void Press(PointerState& p, Vector2 position) {
    PointerEventData& d = p.data;
    d.position = position;
    d.delta = Vector2::zero();
    d.pressPosition = position;
    RaycastResult hit = TopHit(position);
    UpdateHover(p, hit);
    // Read after the hover update, because an enter handler may have removed the hit object; the
    // press then goes to nobody.
    SceneObject* raw = hit.object.Get();
    d.rawPointerPress = raw;
    d.pressEventCamera = hit.camera;
    d.eligibleForClick = true;
    SceneObject* taker = ExecuteHierarchy(raw, EventTriggerType::PointerDown, d);
    // With no down handler, the press belongs to the nearest click handler, so pointerPress is
    // also set for an object that only takes clicks.
    if (!taker)
        taker = FindHandler(d.rawPointerPress.Get(), EventTriggerType::PointerClick);
    d.pointerPress = taker;
}

void Move(PointerState& p, Vector2 position) {
    p.data.delta = position - p.data.position;
    p.data.position = position;
    UpdateHover(p, TopHit(position));
}

void Release(PointerState& p, Vector2 position, bool canceled) {
    PointerEventData& d = p.data;
    d.delta = position - d.position;
    d.position = position;
    RaycastResult hit = TopHit(position);
    UpdateHover(p, hit);
    // Up starts from the pressed graphic wherever the pointer is now, so dragging off a button
    // still ends its press.
    ExecuteHierarchy(d.rawPointerPress.Get(), EventTriggerType::PointerUp, d);
    if (!canceled && d.eligibleForClick) {
        // A click needs the same handler above both graphics: pressing a button's label and
        // releasing on its icon both lead to the button. The search is made after the up handlers,
        // which may have disabled the target.
        SceneObject* target = FindHandler(d.rawPointerPress.Get(), EventTriggerType::PointerClick);
        if (target && target == FindHandler(hit.object.Get(), EventTriggerType::PointerClick))
            ExecuteOn(*target, EventTriggerType::PointerClick, d);
    }
    d.eligibleForClick = false;
    d.pointerPress = nullptr;
    d.rawPointerPress = nullptr;
    // The press fields are cleared first, so the exit handlers called here see no pressed object.
    UpdateHover(p, RaycastResult{});
}

// Drops anything kept under the same id. The reference stays valid while handlers run, since
// inserting into a std::map does not move its elements.
PointerState& NewPointer(int id) {
    PointerState& p = S().pointers[id];
    p = PointerState{};
    p.data.pointerId = id;
    return p;
}

void ProcessTouches() {
    for (const Touch& t : Input::touches()) {
        auto& pointers = S().pointers;
        auto it = pointers.find(t.fingerId);
        switch (t.phase) {
            case TouchPhase::Began:
                // A finger that begins again without having ended closes its old press as
                // canceled: up and exit are sent, but no click.
                if (it != pointers.end())
                    Release(it->second, t.position, true);
                Press(NewPointer(t.fingerId), t.position);
                break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary:
                if (it != pointers.end())
                    Move(it->second, t.position);
                break;
            case TouchPhase::Ended:
            case TouchPhase::Canceled:
                if (it != pointers.end()) {
                    Release(it->second, t.position, t.phase == TouchPhase::Canceled);
                    S().pointers.erase(t.fingerId);
                }
                break;
        }
    }
    // A touch that vanished from the snapshot without an end (the input was
    // reset) ends as canceled.
    std::vector<int> gone;
    // Ids are collected first, because erasing an entry inside this loop would invalidate its
    // iterator.
    for (const auto& [id, p] : S().pointers) {
        const auto& touches = Input::touches();
        bool seen = std::any_of(touches.begin(), touches.end(),
                                [id = id](const Touch& t) { return t.fingerId == id; });
        if (id != kMousePointerId && !seen)
            gone.push_back(id);
    }
    for (int id : gone) {
        auto it = S().pointers.find(id);
        // No touch is left to give a position, so the last one is reused and the delta becomes
        // zero.
        Release(it->second, it->second.data.position, true);
        S().pointers.erase(id);
    }
}

void ProcessMouse() {
    bool down = Input::GetMouseButtonDown(0);
    bool up = Input::GetMouseButtonUp(0);
    bool held = Input::GetMouseButton(0);
    Vector2 position = Input::mousePosition();
    auto& pointers = S().pointers;
    auto it = pointers.find(kMousePointerId);
    // A press and release within one frame starts a press now, as no entry exists yet, and ends it
    // next frame through `!held`. If up and down both arrive during a press, the old press is
    // released first and can click, then a new one starts.
    if (it != pointers.end() && (up || down || !held)) {
        Release(it->second, position, false);
        S().pointers.erase(kMousePointerId);
        it = S().pointers.end();
    }
    if (down)
        Press(NewPointer(kMousePointerId), position);
    else if (it != S().pointers.end())
        Move(it->second, position);
}

}  // namespace

EventToken EventTrigger::AddListener(EventTriggerType type, const Object* owner,
                                     Listener listener) {
    return Entry(type).Subscribe(owner, std::move(listener));
}

// Only this type's entry is searched, so the type must be the one the token was subscribed under.
bool EventTrigger::RemoveListener(EventTriggerType type, EventToken token) {
    return Entry(type).Unsubscribe(token);
}

// The enumerator's value is the index, so entries_ needs a slot for each type. Handles relies on
// this to decide whether a trigger takes an event.
bool EventTrigger::HasListeners(EventTriggerType type) const {
    return !entries_[static_cast<std::size_t>(type)].empty();
}

void EventTrigger::OnPointerEnter(PointerEventData& data) {
    Entry(EventTriggerType::PointerEnter).Raise(data);
}
void EventTrigger::OnPointerExit(PointerEventData& data) {
    Entry(EventTriggerType::PointerExit).Raise(data);
}
void EventTrigger::OnPointerDown(PointerEventData& data) {
    Entry(EventTriggerType::PointerDown).Raise(data);
}
void EventTrigger::OnPointerUp(PointerEventData& data) {
    Entry(EventTriggerType::PointerUp).Raise(data);
}
void EventTrigger::OnPointerClick(PointerEventData& data) {
    Entry(EventTriggerType::PointerClick).Raise(data);
}

// Lays out first, so the answer reflects changes made just before the call. It leaves pointer
// state alone, and the list is empty when nothing takes the ray.
std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 screenPosition) {
    CanvasUpdate::Run();
    return Raycast(screenPosition);
}

// Layout comes first because the hit tests depend on the rectangles it places. Touches precede the
// mouse, so graphics disabled by a touch handler are already out of the mouse's hit test.
void EventSystem::Process() {
    CanvasUpdate::Run();
    ProcessTouches();
    ProcessMouse();
}

}  // namespace engine
