// Layout rebuilds and preferred sizes. The queue of marked rectangles is
// per application run.
#include "engine/ui/Layout.h"

#include <algorithm>
#include <vector>

#include "engine/scene/AppStatic.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"

namespace engine {
namespace {

// Runs layout controllers over a rectangle's tree, at once or from a queue of marked rectangles. A
// rebuild lays the tree out, collects the controllers, runs the horizontal and then the vertical
// step, and lays the tree out again. The queue holds references, which are resolved only when
// RebuildPending works through it.
struct Pending {
    std::vector<Ref<RectTransform>> marked;
};

Pending& Queue() {
    static AppStatic<Pending> pending;
    return *pending;
}

// An inactive object ends the descent, so its whole subtree is skipped. Collecting before the
// first step keeps this walk clear of hierarchy changes made by controllers.
void CollectControllers(const SceneObject& object, std::vector<Ref<Component>>& out) {
    if (!object.IsAlive() || !object.activeInHierarchy())
        return;
    for (std::size_t i = 0; i < object.componentCount(); ++i) {
        Component& c = object.componentAt(i);
        if (c.IsAlive() && c.isActiveAndEnabled() && dynamic_cast<ILayoutController*>(&c))
            out.emplace_back(&c);
    }
    for (std::size_t i = 0; i < object.childCount(); ++i)
        CollectControllers(object.childAt(i), out);
}

template <class Step>
void RunStep(const std::vector<Ref<Component>>& controllers, const char* name, Step step) {
    // Each reference is checked again because an earlier controller may have destroyed or disabled
    // this one. The cast holds, since CollectControllers admits only layout controllers.
    for (const Ref<Component>& ref : controllers) {
        Component* c = ref.Get();
        if (!c || !c->isActiveAndEnabled())
            continue;
        Lifecycle::Guarded(*c, name, [&] { step(*dynamic_cast<ILayoutController*>(c)); });
    }
}

}  // namespace

float LayoutUtility::GetPreferredSize(const RectTransform& rect, RectTransform::Axis axis) {
    // Starting at 0 means negative preferred sizes count as 0; widths of 80 and 120 give 120.
    float best = 0.0f;
    const SceneObject& object = rect.sceneObject();
    for (std::size_t i = 0; i < object.componentCount(); ++i) {
        Component& c = object.componentAt(i);
        auto* element = dynamic_cast<ILayoutElement*>(&c);
        if (!element || !c.IsAlive() || !c.isActiveAndEnabled())
            continue;
        best = std::max(best, axis == RectTransform::Axis::Horizontal ? element->preferredWidth()
                                                                      : element->preferredHeight());
    }
    return best;
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform& rect) {
    if (!rect.IsAlive())
        return;
    // Controllers read the sizes as they are now.
    CanvasUpdate::LayOutTree(rect);
    std::vector<Ref<Component>> controllers;
    CollectControllers(rect.sceneObject(), controllers);
    // All widths are set before the first height, so a height may depend on a width.
    RunStep(controllers, "SetLayoutHorizontal",
            [](ILayoutController& c) { c.SetLayoutHorizontal(); });
    RunStep(controllers, "SetLayoutVertical", [](ILayoutController& c) { c.SetLayoutVertical(); });
    // A controller may have destroyed the rectangle during the steps.
    if (rect.IsAlive())
        CanvasUpdate::LayOutTree(rect);
}

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform& rect) {
    std::vector<Ref<RectTransform>>& marked = Queue().marked;
    Ref<RectTransform> ref(&rect);
    // Marking a rectangle twice queues one rebuild, at the place of its first mark.
    if (std::find(marked.begin(), marked.end(), ref) == marked.end())
        marked.push_back(ref);
}

void LayoutRebuilder::RebuildPending() {
    // The loop works on a local list, so marks made by controllers cannot invalidate its
    // iteration.
    std::vector<Ref<RectTransform>> marked = std::move(Queue().marked);
    Queue().marked.clear();
    for (const Ref<RectTransform>& ref : marked) {
        RectTransform* r = ref.Get();
        // Destroyed or inactive rectangles are dropped here, not queued again.
        if (r && r->sceneObject().activeInHierarchy())
            ForceRebuildLayoutImmediate(*r);
    }
}

}  // namespace engine
