// The 2D layout of a UI object, beside its Transform (every object has
// exactly one Transform; a UI object adds a RectTransform).
//
// The rectangle is placed in its parent's rectangle: the anchors are
// fractions of the parent rectangle, the pivot a fraction of the own one;
// `anchoredPosition` is the pivot's offset from the anchor reference point
// (the anchors' box at the pivot's fractions) and `sizeDelta` what the size
// adds to the anchors' box. A RectTransform whose parent object has none lays
// out in a zero-size parent at the parent's origin.
//
// The layout drives the Transform: the pivot's place becomes the Transform's
// local x and y (z, rotation and scale stay the Transform's own, and count in
// every conversion). A root canvas drives its own rectangle and Transform
// from the screen (see Canvas.h). Code may move a UI object through its
// Transform: a local x/y written since the last layout is taken back into
// `anchoredPosition` (unless `anchoredPosition` itself was changed too, which
// then wins). The layout is applied whenever the rectangle is read through
// this class, when the component goes live, and for every canvas once a
// frame before the UI events and when the draw list is built; fields written
// directly reach the Transform at the next of these.
#pragma once

#include <array>

#include "engine/math/Ray.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector.h"
#include "engine/scene/Component.h"

namespace engine {

class Camera;
class Canvas;

class RectTransform : public Component {
public:
    enum class Axis { Horizontal = 0, Vertical = 1 };

    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 anchoredPosition;
    Vector2 sizeDelta{100.0f, 100.0f};
    Vector2 pivot{0.5f, 0.5f};

    template <class V>
    void Fields(V& v) {
        Component::Fields(v);
        v("anchorMin", anchorMin);
        v("anchorMax", anchorMax);
        v("anchoredPosition", anchoredPosition);
        v("sizeDelta", sizeDelta);
        v("pivot", pivot);
    }

    // The rectangle in the object's own space (the pivot at the origin).
    Rect rect() const;
    // The lower-left and upper-right corners' offsets from their anchors.
    Vector2 offsetMin() const;
    Vector2 offsetMax() const;
    void SetOffsetMin(Vector2 value);
    void SetOffsetMax(Vector2 value);
    // Makes the size along `axis` equal `size` with the anchors as they are;
    // this rectangle's layout is applied at once, the ones below it follow at
    // the next layout pass.
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    // Corners bottom left, top left, top right, bottom right.
    std::array<Vector3, 4> GetLocalCorners() const;
    std::array<Vector3, 4> GetWorldCorners() const;

    // The RectTransform of the parent object, if it has one.
    RectTransform* parentRectTransform() const;
    // The outermost canvas on this object or above it, if any.
    Canvas* canvas() const;

    // Applies the layout of this rectangle (and the ones above it) now.
    void ForceUpdateRectTransforms() const;

    void OnEnable() override;

private:
    friend class CanvasUpdate;
    friend class RectTransformUtility;

    // Reading the layout applies it, so the readers above are const for
    // their callers while these write the fields and the Transform.
    RectTransform& Mutable() const { return const_cast<RectTransform&>(*this); }
    // Lays this rectangle out in its parent's rectangle (null: zero-size).
    void LayOutIn(const Rect* parentRect);
    // Lays a root canvas's rectangle out over its screen area.
    void LayOutAsRootCanvas(const Canvas& canvas);
    // Lays this out after everything above it, up to a root canvas or a
    // parent without a rectangle.
    void LayOutFromTop();
    // The rectangle from the last layout.
    const Rect& laidOutRect() const { return rect_; }

    // What the last layout wrote, to tell code moves of the Transform apart.
    bool laidOut_ = false;
    Rect rect_;
    Vector2 lastAnchorReference_;
    Vector2 lastAnchoredPosition_;
    Vector2 lastLocalPosition_;
    ObjectId lastParent_;
};

// Conversions between screen points, world points and UI rectangles. The
// camera is the one the rectangle's canvas is seen through: null for a
// screen-space overlay canvas (whose world units are screen pixels).
class RectTransformUtility {
public:
    static Vector2 WorldToScreenPoint(const Camera* camera, Vector3 world);
    // The line of sight through a screen point: from the camera, or straight
    // along +z for an overlay.
    static Ray ScreenPointToRay(const Camera* camera, Vector2 screen);
    // Where the line of sight meets the rectangle's plane; false when it
    // misses it (parallel, or behind the camera).
    static bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screen,
                                                   const Camera* camera, Vector3& world);
    static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screen,
                                                   const Camera* camera, Vector2& local);
    // Whether the screen point falls inside the rectangle (minimum edges
    // included, maximum edges excluded).
    static bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screen,
                                             const Camera* camera);
};

}  // namespace engine
