// Canvases, scalers, groups and the per-frame UI pass.
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/input/Screen.h"
#include "engine/math/Mathf.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"

// Keeps a registry of live canvases and runs two passes over the active root ones.
// CanvasUpdate::Run finishes pending layout rebuilds and then lays out each root's tree from the
// top down; ForEachGraphic visits enabled graphics in draw order, carrying the group state down
// from their ancestors, and does no layout itself. Scale and camera queries on an inner canvas are
// answered by its outermost canvas. The registry and the reused sorting buffers are static and
// have no lock, so these calls must not overlap between threads.
ENGINE_REGISTER_COMPONENT(engine::Canvas, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(engine::CanvasScaler, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(engine::CanvasGroup, engine::Behaviour);

namespace engine {
namespace {

// Every canvas that has woken and is not destroyed, in creation order.
std::vector<Canvas*>& Registry() {
    static std::vector<Canvas*> canvases;
    return canvases;
}

// Where an object sits in the hierarchy, as the indices from its scene (the
// active scene before the persistent one) down to it; appended to `key`.
void AppendHierarchyKey(const SceneObject& object, std::vector<std::size_t>& key) {
    // Other keys may already be in the vector, so only the part from here on is reversed at the
    // end.
    std::size_t start = key.size();
    const SceneObject* o = &object;
    for (; o->parentObject(); o = o->parentObject()) {
        const SceneObject& parent = *o->parentObject();
        std::size_t i = 0;
        while (i < parent.childCount() && &parent.childAt(i) != o)
            ++i;
        key.push_back(i);
    }
    Scene* scene = o->scene();
    std::size_t root = 0;
    if (scene) {
        while (root < scene->rootCount() && &scene->rootAt(root) != o)
            ++root;
    }
    key.push_back(root);
    // The climb collects indices from the object upwards, and the reversal puts the scene first.
    // The second child of the third root in the active scene pushes 1, 2, 0 and ends as 0, 2, 1. A
    // parent's key is a prefix of its child's, so the parent sorts first.
    key.push_back(scene == &Lifecycle::ActiveScene() ? 0 : 1);
    std::reverse(key.begin() + static_cast<std::ptrdiff_t>(start), key.end());
}

// Root canvases on active objects, enabled or not, in hierarchy order, into
// `out`. The keys are only built when there is more than one.
void ActiveRootCanvases(std::vector<Canvas*>& out) {
    out.clear();
    for (Canvas* c : Registry()) {
        if (c->IsAlive() && c->sceneObject().activeInHierarchy() && c->isRootCanvas())
            out.push_back(c);
    }
    if (out.size() < 2)
        return;
    // Holds positions in the shared key vector instead of pointers, because the vector may
    // reallocate while later keys are appended.
    struct Keyed {
        Canvas* canvas;
        std::size_t begin, end;
    };
    static std::vector<std::size_t> keys;
    static std::vector<Keyed> keyed;
    keys.clear();
    keyed.clear();
    for (Canvas* c : out) {
        std::size_t begin = keys.size();
        AppendHierarchyKey(c->sceneObject(), keys);
        keyed.push_back({c, begin, keys.size()});
    }
    // Canvases on one object keep their component order (creation order).
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return std::lexicographical_compare(keys.begin() + static_cast<std::ptrdiff_t>(a.begin),
                                            keys.begin() + static_cast<std::ptrdiff_t>(a.end),
                                            keys.begin() + static_cast<std::ptrdiff_t>(b.begin),
                                            keys.begin() + static_cast<std::ptrdiff_t>(b.end));
    });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        out[i] = keyed[i].canvas;
}

// The root canvases a walk goes over, in storage kept from frame to frame;
// a walk started inside another one gets storage of its own.
class RootsWalk {
public:
    // Chooses the shared storage if it is free, otherwise own_, which is declared before roots_. A
    // visit callback that calls ForceUpdateCanvases starts a second walk; with one common vector
    // it would clear the list the outer walk is still going through.
    RootsWalk() : roots_(Buffer().inUse ? own_ : Buffer().roots) {
        if (&roots_ == &Buffer().roots)
            Buffer().inUse = owner_ = true;
    }
    ~RootsWalk() {
        // Only the walk that took the shared storage releases it; a nested one ending must not
        // free it under the outer walk.
        if (owner_)
            Buffer().inUse = false;
    }
    RootsWalk(const RootsWalk&) = delete;
    RootsWalk& operator=(const RootsWalk&) = delete;
    std::vector<Canvas*>& roots() { return roots_; }

private:
    struct Shared {
        std::vector<Canvas*> roots;
        bool inUse = false;
    };
    static Shared& Buffer() {
        static Shared shared;
        return shared;
    }
    std::vector<Canvas*> own_;
    std::vector<Canvas*>& roots_;
    bool owner_ = false;
};

void VisitTree(const SceneObject& object, bool isRoot, CanvasGroup::State group, Canvas& root,
               Camera* camera,
               const std::function<void(const CanvasUpdate::GraphicVisit&)>& visit) {
    // Returning here drops the whole subtree, not just this object.
    if (!object.IsAlive() || !object.activeInHierarchy())
        return;
    if (!isRoot) {
        // A disabled inner canvas hides what it holds.
        for (std::size_t i = 0; i < object.componentCount(); ++i) {
            Component& c = object.componentAt(i);
            auto* canvas = dynamic_cast<Canvas*>(&c);
            if (canvas && c.IsAlive() && !canvas->enabled())
                return;
        }
    }
    // The group state is a by-value parameter, so a group affects this object's own graphics and
    // its descendants but not its siblings.
    group = CanvasGroup::Apply(group, object);
    for (std::size_t i = 0; i < object.componentCount(); ++i) {
        Component& c = object.componentAt(i);
        if (!c.IsAlive())
            continue;
        if (auto* graphic = dynamic_cast<Graphic*>(&c); graphic && graphic->isActiveAndEnabled())
            visit({*graphic, root, camera, group});
    }
    // Children come after their parent's graphics, in child order. A disabled graphic is skipped
    // above, but its children are still visited.
    for (std::size_t i = 0; i < object.childCount(); ++i)
        VisitTree(object.childAt(i), false, group, root, camera, visit);
}

}  // namespace

void Canvas::Awake() {
    auto& canvases = Registry();
    if (std::find(canvases.begin(), canvases.end(), this) == canvases.end()) {
        // Inserting by creation index keeps creation order even when canvases wake in a different
        // one.
        auto at = std::upper_bound(
            canvases.begin(), canvases.end(), this,
            [](Canvas* a, Canvas* b) { return a->creationIndex() < b->creationIndex(); });
        canvases.insert(at, this);
    }
    // CanvasUpdate::Run skips a canvas without a RectTransform, so one is added here.
    if (!GetComponent<RectTransform>())
        sceneObject().AddComponent<RectTransform>();
}

void Canvas::OnDestroy() {
    std::erase(Registry(), this);
}

Canvas::~Canvas() {
    // Does nothing if OnDestroy has already removed the canvas; otherwise it keeps a dangling
    // pointer out of the registry.
    std::erase(Registry(), this);
}

bool Canvas::isRootCanvas() const {
    for (const SceneObject* p = sceneObject().parentObject(); p; p = p->parentObject()) {
        if (p->GetComponent<Canvas>())
            return false;
    }
    return true;
}

Canvas* Canvas::rootCanvas() const {
    // Each canvas met on the way up replaces the last, so the outermost one remains, or this
    // canvas when there is none above.
    Canvas* outermost = const_cast<Canvas*>(this);
    for (const SceneObject* p = sceneObject().parentObject(); p; p = p->parentObject()) {
        if (Canvas* c = p->GetComponent<Canvas>())
            outermost = c;
    }
    return outermost;
}

float Canvas::scaleFactor() const {
    const Canvas* root = rootCanvas();
    // The recursion is one level deep, since the outermost canvas is its own root.
    if (root != this)
        return root->scaleFactor();
    CanvasScaler* scaler = GetComponent<CanvasScaler>();
    if (!scaler || !scaler->isActiveAndEnabled())
        return 1.0f;
    return scaler->ComputeScaleFactor(pixelRect().size());
}

// A null result has a meaning of its own: pixelRect then uses the whole screen, and the draw order
// treats the canvas as an overlay.
Camera* Canvas::renderingCamera() const {
    const Canvas* root = rootCanvas();
    if (root != this)
        return root->renderingCamera();
    if (renderMode != RenderMode::ScreenSpaceCamera)
        return nullptr;
    return worldCamera.Get();
}

Rect Canvas::pixelRect() const {
    if (const Camera* camera = renderingCamera())
        return camera->pixelRect();
    return Rect(0.0f, 0.0f, static_cast<float>(Screen::width()),
                static_cast<float>(Screen::height()));
}

void Canvas::ForceUpdateCanvases() {
    CanvasUpdate::Run();
}

std::vector<Canvas*> Canvas::RootCanvasesInDrawOrder() {
    std::vector<Canvas*> roots;
    RootCanvasesInDrawOrder(roots);
    return roots;
}

void Canvas::RootCanvasesInDrawOrder(std::vector<Canvas*>& roots) {
    ActiveRootCanvases(roots);
    // Disabled roots are dropped only for drawing; CanvasUpdate::Run still lays them out.
    std::erase_if(roots, [](Canvas* c) { return !c->enabled(); });
    if (roots.size() < 2)
        return;
    struct Keyed {
        Canvas* canvas;
        bool overlay;
        float depth;
    };
    static std::vector<Keyed> keyed;
    keyed.clear();
    for (Canvas* c : roots) {
        const Camera* camera = c->renderingCamera();
        keyed.push_back({c, camera == nullptr, camera ? camera->depth : 0.0f});
    }
    // Canvases with a camera come first, by rising camera depth, then overlays; sortingOrder
    // decides only within equal depth. Depth 0 with order 9 therefore precedes depth 1 with order
    // 5. Overlays all get depth 0, and the stable sort leaves full ties in hierarchy order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.overlay != b.overlay)
            return !a.overlay;
        if (a.depth != b.depth)
            return a.depth < b.depth;
        return a.canvas->sortingOrder < b.canvas->sortingOrder;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        roots[i] = keyed[i].canvas;
}

float CanvasScaler::ComputeScaleFactor(Vector2 size) const {
    // One flag covers both kinds of bad setting, so each scaler warns at most once.
    auto unusable = [&](const char* what) {
        if (!warned_) {
            warned_ = true;
            Log::Warning("CanvasScaler : " + sceneObject().Path() + " has " + what +
                         "; using a scale factor of 1");
        }
        return 1.0f;
    };
    if (uiScaleMode == ScaleMode::ConstantPixelSize) {
        // The negated comparison also catches NaN, which a test for values of zero or less would
        // let through.
        if (!(scaleFactor > 0.0f) || !std::isfinite(scaleFactor))
            return unusable("a scale factor that is not positive");
        return scaleFactor;
    }
    if (!(referenceResolution.x > 0.0f && referenceResolution.y > 0.0f) ||
        !std::isfinite(referenceResolution.x) || !std::isfinite(referenceResolution.y))
        return unusable("a reference resolution that is not positive");
    // An empty area has no usable logarithm. It gives 1 without a warning, as the scaler's
    // settings are not at fault.
    if (!(size.x > 0.0f && size.y > 0.0f))
        return 1.0f;
    // Interpolating the logarithms keeps a match of 0.5 neutral between a
    // screen twice as wide and one twice as tall.
    float match = std::isfinite(matchWidthOrHeight) ? Mathf::Clamp01(matchWidthOrHeight) : 0.0f;
    // With a reference of 800x600, a 1600x300 area gives logarithms 1 and -1; a match of 0.5
    // averages them to 0, a factor of 1. Match 0 follows the width alone and match 1 the height.
    float logWidth = std::log2(size.x / referenceResolution.x);
    float logHeight = std::log2(size.y / referenceResolution.y);
    return std::exp2(Mathf::Lerp(logWidth, logHeight, match));
}

CanvasGroup::State CanvasGroup::Apply(State above, const SceneObject& object) {
    auto groupAt = [&](std::size_t i) -> CanvasGroup* {
        Component& c = object.componentAt(i);
        auto* g = dynamic_cast<CanvasGroup*>(&c);
        return g && c.IsAlive() && g->isActiveAndEnabled() ? g : nullptr;
    };
    // This search needs its own pass: resetting the state while applying groups would also discard
    // those earlier on the same object.
    for (std::size_t i = 0; i < object.componentCount(); ++i) {
        if (CanvasGroup* g = groupAt(i); g && g->ignoreParentGroups) {
            above = State{};
            break;
        }
    }
    for (std::size_t i = 0; i < object.componentCount(); ++i) {
        CanvasGroup* g = groupAt(i);
        if (!g)
            continue;
        // Alphas multiply, so 0.5 inside 0.5 gives 0.25, and a non-finite alpha counts as opaque.
        // The two flags below, once false, stay false further down until a group ignores its
        // parents.
        float alpha = std::isfinite(g->alpha) ? Mathf::Clamp01(g->alpha) : 1.0f;
        above.alpha *= alpha;
        above.interactable = above.interactable && g->interactable;
        above.blocksRaycasts = above.blocksRaycasts && g->blocksRaycasts;
    }
    return above;
}

CanvasGroup::State CanvasGroup::Combined(const SceneObject& object) {
    const SceneObject* parent = object.parentObject();
    // Recurses to the topmost ancestor first, so groups apply from the outside in and an ignoring
    // group discards only what lies above it.
    return Apply(parent ? Combined(*parent) : State{}, object);
}

void CanvasUpdate::Run() {
    // Pending rebuilds run before the roots are collected and laid out, so the pass below works on
    // their results.
    LayoutRebuilder::RebuildPending();
    RootsWalk walk;
    std::vector<Canvas*>& roots = walk.roots();
    ActiveRootCanvases(roots);
    for (Canvas* canvas : roots) {
        if (RectTransform* r = canvas->GetComponent<RectTransform>())
            LayOutTree(*r);
    }
}

void CanvasUpdate::LayOutChildren(const SceneObject& object, const Rect* rect) {
    for (std::size_t i = 0; i < object.childCount(); ++i) {
        SceneObject& child = object.childAt(i);
        if (!child.IsAlive() || !child.activeInHierarchy())
            continue;
        if (RectTransform* r = child.GetComponent<RectTransform>()) {
            // The child's own rect must be settled before descending, because its children are
            // laid out within it.
            r->LayOutIn(rect);
            LayOutChildren(child, &r->laidOutRect());
        } else {
            // An object without a RectTransform has no rect to offer, so its children get null
            // rather than the rect of a more distant ancestor.
            LayOutChildren(child, nullptr);
        }
    }
}

void CanvasUpdate::LayOutTree(RectTransform& root) {
    root.ForceUpdateRectTransforms();
    LayOutChildren(root.sceneObject(), &root.laidOutRect());
}

void CanvasUpdate::ForEachGraphic(const std::function<void(const GraphicVisit&)>& visit) {
    RootsWalk walk;
    Canvas::RootCanvasesInDrawOrder(walk.roots());
    for (Canvas* canvas : walk.roots()) {
        const SceneObject& object = canvas->sceneObject();
        // Starts from the parent because VisitTree applies the groups on the canvas object itself;
        // including them here would multiply their alpha twice.
        CanvasGroup::State above = object.parentObject()
                                       ? CanvasGroup::Combined(*object.parentObject())
                                       : CanvasGroup::State{};
        VisitTree(object, true, above, *canvas, canvas->renderingCamera(), visit);
    }
}

}  // namespace engine
