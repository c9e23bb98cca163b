// Scroll views: the normalised position, computed from the content's bounds
// seen in the viewport's own space.
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/TypeRegistry.h"

// Reads and sets how far the content is scrolled, as a fraction of the part that does not fit in
// the viewport. Both directions measure content and viewport along one axis in the viewport's
// space. Setting turns the wanted fraction into a shift, converts it to the space of the content's
// parent and adds it to anchoredPosition.
ENGINE_REGISTER_COMPONENT(engine::ScrollRect, engine::Behaviour);

namespace engine {
namespace {

struct Span {
    float min;
    float max;
};

// The content's extent along `axis` in the viewport's space.
Span ContentSpan(const RectTransform& content, const RectTransform& view, int axis) {
    // The span starts inverted so the first corner sets both ends. Using all four corners keeps it
    // right for rotated or scaled content.
    Span s{std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest()};
    for (Vector3 corner : content.GetWorldCorners()) {
        Vector3 local = view.transform().InverseTransformPoint(corner);
        float v = axis == 0 ? local.x : local.y;
        s.min = std::min(s.min, v);
        s.max = std::max(s.max, v);
    }
    return s;
}

Span ViewSpan(const RectTransform& view, int axis) {
    Rect r = view.rect();
    return axis == 0 ? Span{r.xMin(), r.xMax()} : Span{r.yMin(), r.yMax()};
}

// Content that fits, or exceeds the view by no more than this, reads as 0 and ignores sets, which
// also avoids dividing by almost nothing.
constexpr float kMinHidden = 1e-4f;

}  // namespace

RectTransform* ScrollRect::Viewport() const {
    if (RectTransform* v = viewport.Get())
        return v;
    return GetComponent<RectTransform>();
}

float ScrollRect::NormalizedAlong(int axis) const {
    RectTransform* c = content.Get();
    RectTransform* v = Viewport();
    if (!c || !v)
        return 0.0f;
    Span content = ContentSpan(*c, *v, axis);
    Span view = ViewSpan(*v, axis);
    float hidden = (content.max - content.min) - (view.max - view.min);
    if (hidden <= kMinHidden)
        return 0.0f;
    // A view from 0 to 100 over content from -150 to 250 hides 300, giving 150 / 300 = 0.5.
    // Content dragged past an edge gives values outside 0 to 1.
    return (view.min - content.min) / hidden;
}

void ScrollRect::SetNormalizedAlong(int axis, float value) {
    RectTransform* c = content.Get();
    RectTransform* v = Viewport();
    // A value that is not finite would otherwise end up in anchoredPosition.
    if (!c || !v || !std::isfinite(value) || !(axis == 0 ? horizontal : vertical))
        return;
    Span content = ContentSpan(*c, *v, axis);
    Span view = ViewSpan(*v, axis);
    float hidden = (content.max - content.min) - (view.max - view.min);
    if (hidden <= kMinHidden)
        return;
    // In the same example a value of 1 gives -300 + 150 = -150, which lines up the maximum edges
    // at 100.
    float shift = (view.min - value * hidden) - content.min;
    // The shift is in the viewport's space; the anchored position is in the
    // content's parent's.
    Vector3 world = v->transform().TransformVector(axis == 0 ? Vector3{shift, 0.0f, 0.0f}
                                                             : Vector3{0.0f, shift, 0.0f});
    Transform* parent = c->transform().parent();
    Vector3 inParent = parent ? parent->InverseTransformVector(world) : world;
    // Adding is correct because measuring the corners has already taken moves of the Transform
    // into anchoredPosition.
    c->anchoredPosition += ToVector2(inParent);
    c->ForceUpdateRectTransforms();
}

Vector2 ScrollRect::normalizedPosition() const {
    return {NormalizedAlong(0), NormalizedAlong(1)};
}

void ScrollRect::SetNormalizedPosition(Vector2 value) {
    SetNormalizedAlong(0, value.x);
    // Measured afresh after the horizontal move.
    SetNormalizedAlong(1, value.y);
}

void ScrollRect::SetHorizontalNormalizedPosition(float value) {
    SetNormalizedAlong(0, value);
}

void ScrollRect::SetVerticalNormalizedPosition(float value) {
    SetNormalizedAlong(1, value);
}

}  // namespace engine
