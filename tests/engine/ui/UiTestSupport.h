// Building blocks for UI tests: canvases and elements placed by their rectangle
// in the parent, taps pushed through the input snapshot, and a component that
// writes every pointer event it receives into a shared journal.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace engine::testing {

inline std::vector<std::string>& UiJournal() {
    static std::vector<std::string> journal;
    return journal;
}

// Notes "<label>.<event>" for every pointer event, and "<label>.Update".
class PointerProbe : public Behaviour,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler {
public:
    std::string label;
    bool noteUpdates = false;
    std::vector<PointerEventData> received;

    void OnPointerEnter(PointerEventData& d) override { Note("enter", d); }
    void OnPointerExit(PointerEventData& d) override { Note("exit", d); }
    void OnPointerDown(PointerEventData& d) override { Note("down", d); }
    void OnPointerUp(PointerEventData& d) override { Note("up", d); }
    void OnPointerClick(PointerEventData& d) override { Note("click", d); }
    void Update() override {
        if (noteUpdates)
            UiJournal().push_back(label + ".Update");
    }

private:
    void Note(const char* what, const PointerEventData& d) {
        UiJournal().push_back(label + "." + what);
        received.push_back(d);
    }
};

// A root canvas on its own object.
inline Canvas* MakeCanvas(const std::string& name = "Canvas", int sortingOrder = 0) {
    SceneObject* o = SceneObject::Create(name);
    o->AddComponent<RectTransform>();
    Canvas* canvas = o->AddComponent<Canvas>();
    canvas->sortingOrder = sortingOrder;
    return canvas;
}

// An object under `parent` whose rectangle is `r` in the parent's rectangle,
// measured from the parent's bottom-left corner.
inline RectTransform* MakeRect(const std::string& name, Component& parent, Rect r) {
    SceneObject* o = SceneObject::Create(name, &parent.transform());
    RectTransform* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = Vector2::zero();
    rt->anchorMax = Vector2::zero();
    rt->pivot = Vector2::zero();
    rt->anchoredPosition = r.position();
    rt->sizeDelta = r.size();
    return rt;
}

template <class G>
G* MakeGraphic(const std::string& name, Component& parent, Rect r) {
    return MakeRect(name, parent, r)->sceneObject().template AddComponent<G>();
}

// An image with a button on it.
inline Button* MakeButton(const std::string& name, Component& parent, Rect r) {
    return MakeGraphic<Image>(name, parent, r)->sceneObject().AddComponent<Button>();
}

// An image that notes its pointer events as `label`.
inline PointerProbe* MakeProbedImage(const std::string& name, Component& parent, Rect r,
                                     const std::string& label = "") {
    PointerProbe* probe =
        MakeGraphic<Image>(name, parent, r)->sceneObject().AddComponent<PointerProbe>();
    probe->label = label;
    return probe;
}

inline void Finger(TouchEvent::Kind kind, Vector2 position, std::int64_t source = 1) {
    Input::Push(TouchEvent{kind, 0, source, position});
}

// Press in one frame, release in the next.
inline void Tap(TestWorld& world, Vector2 position, std::int64_t source = 1) {
    Finger(TouchEvent::Kind::Down, position, source);
    world.Step();
    Finger(TouchEvent::Kind::Up, position, source);
    world.Step();
}

// Counts the raises of a button's click.
struct ClickCounter {
    int count = 0;
    void Watch(Button& b) {
        b.onClick.Subscribe(&b, [this] { ++count; });
    }
};

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        Input::ResetForNewRun();
        UiJournal().clear();
    }
    void TearDown() override { Input::ResetForNewRun(); }
    TestWorld world;
};

}  // namespace engine::testing
