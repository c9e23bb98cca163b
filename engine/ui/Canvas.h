// Canvases, their scalers and UI groups.
//
// A root canvas (a Canvas with no Canvas above it) fills its screen area:
// the whole screen for an overlay, the camera's pixel rectangle for a
// camera canvas. Its RectTransform is driven: its size is that area divided
// by the scale factor; an overlay canvas sits in a world whose units are
// screen pixels (scaled by the scale factor), a camera canvas on a plane
// facing its camera at `planeDistance`, sized to fill the view. A camera
// canvas whose camera is missing is drawn as an overlay. A canvas below
// another canvas is part of the outer one's layout, drawing and events; when
// disabled it hides its subtree.
//
// Draw order: canvases seen through a camera first (by camera depth), then
// overlays; within each, by `sortingOrder`, ties by hierarchy order; within a
// canvas, hierarchy pre-order (later siblings on top).
//
// CanvasGroup: the alpha of every group on an element's object and above it
// multiplies the element's colour; an element is interactable and blocks
// raycasts only if every such group allows it. A group with
// `ignoreParentGroups` stops the combination at its object. Disabled groups
// count for nothing.
#pragma once

#include <functional>
#include <vector>

#include "engine/math/Rect.h"
#include "engine/math/Vector.h"
#include "engine/render/Camera.h"
#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Graphic;

class Canvas : public Behaviour {
public:
    enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera };

    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    Ref<Camera> worldCamera;
    float planeDistance = 100.0f;
    int sortingOrder = 0;

    template <class V>
    void Fields(V& v) {
        Behaviour::Fields(v);
        v("renderMode", renderMode);
        v("worldCamera", worldCamera);
        v("planeDistance", planeDistance);
        v("sortingOrder", sortingOrder);
    }

    // Adds the RectTransform a canvas needs when the object has none, and
    // joins the registry the UI pass walks (left in OnDestroy), so no frame
    // searches the scene for canvases.
    void Awake() override;
    void OnDestroy() override;
    ~Canvas() override;

    bool isRootCanvas() const;
    // The outermost canvas on this object or above it (this one when root).
    Canvas* rootCanvas() const;
    // The root canvas's scale factor: its enabled CanvasScaler's, else 1.
    float scaleFactor() const;
    // The camera the root canvas is seen through; null for an overlay.
    Camera* renderingCamera() const;
    // The root canvas's screen area, in pixels from the bottom left.
    Rect pixelRect() const;

    // Rebuilds the layouts marked for a rebuild and lays out every canvas.
    static void ForceUpdateCanvases();
    // The enabled root canvases on active objects, in draw order.
    static std::vector<Canvas*> RootCanvasesInDrawOrder();
    // The same into `out` (cleared first), reusing its storage.
    static void RootCanvasesInDrawOrder(std::vector<Canvas*>& out);
};
ENGINE_ENUM_NAMES(Canvas::RenderMode, {"ScreenSpaceOverlay", 0}, {"ScreenSpaceCamera", 1})

class CanvasScaler : public Behaviour {
public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    // ConstantPixelSize: screen pixels per canvas unit.
    float scaleFactor = 1.0f;
    // ScaleWithScreenSize: the screen size the layout was made for, and how
    // much the height (1) rather than the width (0) decides the scale, on a
    // logarithmic scale.
    Vector2 referenceResolution{800.0f, 600.0f};
    float matchWidthOrHeight = 0.0f;

    template <class V>
    void Fields(V& v) {
        Behaviour::Fields(v);
        v("uiScaleMode", uiScaleMode);
        v("scaleFactor", scaleFactor);
        v("referenceResolution", referenceResolution);
        v("matchWidthOrHeight", matchWidthOrHeight);
    }

    // The scale factor for a canvas area of `size` pixels. Values that make
    // no scale (a reference or constant factor that is not positive) give 1
    // with one warning per scaler.
    float ComputeScaleFactor(Vector2 size) const;

private:
    mutable bool warned_ = false;
};
ENGINE_ENUM_NAMES(CanvasScaler::ScaleMode, {"ConstantPixelSize", 0}, {"ScaleWithScreenSize", 1})

class CanvasGroup : public Behaviour {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    template <class V>
    void Fields(V& v) {
        Behaviour::Fields(v);
        v("alpha", alpha);
        v("interactable", interactable);
        v("blocksRaycasts", blocksRaycasts);
        v("ignoreParentGroups", ignoreParentGroups);
    }

    struct State {
        float alpha = 1.0f;
        bool interactable = true;
        bool blocksRaycasts = true;
    };
    // What the groups on `object` and above it allow.
    static State Combined(const SceneObject& object);
    // Folds the groups on `object` into the state of the groups above it.
    static State Apply(State above, const SceneObject& object);
};

// The per-frame UI pass: pending layout rebuilds, then the layout of every
// canvas tree. The event system runs it before dispatching, the draw list
// before it is built.
class CanvasUpdate {
public:
    static void Run();

    // One graphic met in draw order, with what its canvas and groups make of it.
    struct GraphicVisit {
        Graphic& graphic;
        Canvas& canvas;  // the root canvas
        Camera* camera;  // null for an overlay
        CanvasGroup::State group;
    };
    // Every active and enabled graphic of the drawn canvases, in draw order.
    static void ForEachGraphic(const std::function<void(const GraphicVisit&)>& visit);

    // Lays out `root` and every rectangle below it.
    static void LayOutTree(RectTransform& root);

private:
    static void LayOutChildren(const SceneObject& object, const Rect* rect);
};

}  // namespace engine
