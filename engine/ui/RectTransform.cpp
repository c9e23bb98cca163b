// RectTransform layout and the screen/world/rectangle conversions.
#include "engine/ui/RectTransform.h"

#include <cmath>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/ui/Canvas.h"

// Computes rectangles from anchors, pivot and size, and writes the result to the Transform. A
// layout request climbs to a root canvas or to a parent without a rectangle, then lays out each
// level on the way back down, since a child needs its parent's finished rectangle. Each layout
// records what it wrote, so the next one can tell a move made through the Transform from its own
// output. The screen conversions intersect a line of sight with the rectangle's plane, after
// bringing the layout up to date.
ENGINE_REGISTER_COMPONENT(engine::RectTransform, engine::Component);

namespace engine {
namespace {

// The canvas on `o` when no object above it has one.
Canvas* RootCanvasOn(const SceneObject& o) {
    Canvas* canvas = o.GetComponent<Canvas>();
    if (!canvas)
        return nullptr;
    // A canvas below another one gets null here and is laid out like an ordinary rectangle.
    for (const SceneObject* p = o.parentObject(); p; p = p->parentObject()) {
        if (p->GetComponent<Canvas>())
            return nullptr;
    }
    return canvas;
}

float Along(Vector2 v, RectTransform::Axis axis) {
    return axis == RectTransform::Axis::Horizontal ? v.x : v.y;
}

}  // namespace

// Reading can write: it applies the layout of the whole chain above, and may move Transforms.
Rect RectTransform::rect() const {
    ForceUpdateRectTransforms();
    return rect_;
}

// With size 100, pivot 0.5 and position 0 this gives -50, and offsetMax gives 50.
Vector2 RectTransform::offsetMin() const {
    return anchoredPosition - Vector2::Scale(sizeDelta, pivot);
}

Vector2 RectTransform::offsetMax() const {
    return anchoredPosition + Vector2::Scale(sizeDelta, Vector2::one() - pivot);
}

// Moves the lower-left corner and leaves offsetMax alone. For size 100, pivot 0.5 and position 0,
// a value of -30 gives an offset of 20, size 80 and position 10, so the corners' offsets are -30
// and 50.
void RectTransform::SetOffsetMin(Vector2 value) {
    Vector2 offset = value - offsetMin();
    sizeDelta -= offset;
    anchoredPosition += Vector2::Scale(offset, Vector2::one() - pivot);
}

// The mirror case: growth is weighted by the pivot itself, which keeps offsetMin in place.
void RectTransform::SetOffsetMax(Vector2 value) {
    Vector2 offset = value - offsetMax();
    sizeDelta += offset;
    anchoredPosition += Vector2::Scale(offset, pivot);
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    RectTransform* parent = parentRectTransform();
    Vector2 parentSize = parent ? parent->rect().size() : Vector2::zero();
    // The part of the size that the anchors already supply. In a parent 400 wide, anchors at 0.25
    // and 0.75 span 200, so a size of 300 needs a sizeDelta of 100. Without a parent rectangle the
    // span is 0.
    float spanned = Along(parentSize, axis) * Along(anchorMax - anchorMin, axis);
    if (axis == Axis::Horizontal)
        sizeDelta.x = size - spanned;
    else
        sizeDelta.y = size - spanned;
    ForceUpdateRectTransforms();
}

std::array<Vector3, 4> RectTransform::GetLocalCorners() const {
    Rect r = rect();
    return {Vector3{r.xMin(), r.yMin(), 0.0f}, Vector3{r.xMin(), r.yMax(), 0.0f},
            Vector3{r.xMax(), r.yMax(), 0.0f}, Vector3{r.xMax(), r.yMin(), 0.0f}};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
    std::array<Vector3, 4> corners = GetLocalCorners();
    for (Vector3& c : corners)
        c = transform().TransformPoint(c);
    return corners;
}

RectTransform* RectTransform::parentRectTransform() const {
    SceneObject* parent = sceneObject().parentObject();
    return parent ? parent->GetComponent<RectTransform>() : nullptr;
}

Canvas* RectTransform::canvas() const {
    Canvas* outermost = nullptr;
    for (const SceneObject* o = &sceneObject(); o; o = o->parentObject()) {
        if (Canvas* c = o->GetComponent<Canvas>())
            outermost = c;
    }
    return outermost;
}

void RectTransform::ForceUpdateRectTransforms() const {
    Mutable().LayOutFromTop();
}

void RectTransform::LayOutFromTop() {
    // The root canvas test comes first, because such a canvas takes its rectangle from the screen
    // even if its parent object has a RectTransform.
    if (Canvas* rootCanvas = RootCanvasOn(sceneObject())) {
        LayOutAsRootCanvas(*rootCanvas);
    } else if (RectTransform* parent = parentRectTransform()) {
        parent->LayOutFromTop();
        // The parent's rectangle was computed on the line before, so the field is read directly;
        // rect() would lay the chain out again.
        LayOutIn(&parent->rect_);
    } else {
        LayOutIn(nullptr);
    }
}

void RectTransform::OnEnable() {
    ForceUpdateRectTransforms();
}

void RectTransform::LayOutIn(const Rect* parentRect) {
    Rect parent = parentRect ? *parentRect : Rect{};
    // For a parent from -200 to 200, anchors at 0.25 and 0.75 and pivot 0.5, the reference is -200
    // + 400 * 0.5 = 0.
    Vector2 anchorReference =
        parent.min() +
        Vector2::Scale(parent.size(), anchorMin + Vector2::Scale(anchorMax - anchorMin, pivot));
    Vector2 size = Vector2::Scale(parent.size(), anchorMax - anchorMin) + sizeDelta;

    Transform& t = transform();
    Vector3 local = t.localPosition();
    Transform* parentTransform = t.parent();
    ObjectId parentId = parentTransform ? parentTransform->id() : ObjectId{};
    // Before the first layout there is nothing to compare with, so the fields win. Later, with
    // reference 50 and position 10 the local value was 60; if code moves it to 75, the position
    // becomes 25.
    if (laidOut_ && anchoredPosition == lastAnchoredPosition_ &&
        ToVector2(local) != lastLocalPosition_) {
        // Moved through the Transform since the last layout: in the parent it
        // had then, or in the new one after a re-parenting that kept the
        // world pose.
        Vector2 reference = parentId == lastParent_ ? lastAnchorReference_ : anchorReference;
        anchoredPosition = ToVector2(local) - reference;
    }
    Vector2 target = anchorReference + anchoredPosition;
    // Writing only on a difference leaves the Transform untouched when the layout has not changed.
    if (ToVector2(local) != target)
        t.SetLocalPosition({target.x, target.y, local.z});

    laidOut_ = true;
    rect_ = Rect(-pivot.x * size.x, -pivot.y * size.y, size.x, size.y);
    lastAnchorReference_ = anchorReference;
    lastAnchoredPosition_ = anchoredPosition;
    // Read back from the Transform, so the next comparison is against what it really holds.
    lastLocalPosition_ = ToVector2(t.localPosition());
    lastParent_ = parentId;
}

// The canvas's anchors, size and position are overwritten at each layout, so values set on them do
// not last. A 1920 by 1080 area at scale 2 gives a size of 960 by 540.
void RectTransform::LayOutAsRootCanvas(const Canvas& canvas) {
    Rect pixels = canvas.pixelRect();
    float scale = canvas.scaleFactor();
    Vector2 size = pixels.size() / scale;
    anchorMin = Vector2::zero();
    anchorMax = Vector2::zero();
    sizeDelta = size;
    anchoredPosition = Vector2::Scale(size, pivot);
    rect_ = Rect(-pivot.x * size.x, -pivot.y * size.y, size.x, size.y);

    Vector3 position;
    Quaternion rotation = Quaternion::identity();
    float worldScale = scale;
    if (const Camera* camera = canvas.renderingCamera()) {
        // A plane facing the camera at the plane distance, filling its view.
        float d = canvas.planeDistance;
        position = camera->ViewportToWorldPoint({pivot.x, pivot.y, d});
        rotation = camera->transform().rotation();
        Vector3 top = camera->ViewportToWorldPoint({0.5f, 1.0f, d});
        Vector3 bottom = camera->ViewportToWorldPoint({0.5f, 0.0f, d});
        // World units covered by one screen pixel at the plane distance: a view 10 units high over
        // 1000 pixels gives 0.01, and a canvas scale of 2 makes that 0.02 per canvas unit.
        float perPixel = pixels.height > 0 ? (top - bottom).magnitude() / pixels.height : 1.0f;
        worldScale = perPixel * scale;
    } else {
        position = {pixels.x + pixels.width * pivot.x, pixels.y + pixels.height * pivot.y, 0.0f};
    }

    Transform& t = transform();
    if (t.position() != position)
        t.SetPosition(position);
    if (t.rotation() != rotation)
        t.SetRotation(rotation);
    Vector3 parentScale = t.parent() ? t.parent()->lossyScale() : Vector3::one();
    // Divides out the parent's scale: a world scale of 1 under a parent scaled by 2 needs a local
    // scale of 0.5. A zero parent axis skips the division.
    auto local = [&](float parentAxis) {
        return parentAxis != 0.0f ? worldScale / parentAxis : worldScale;
    };
    Vector3 localScale{local(parentScale.x), local(parentScale.y), local(parentScale.z)};
    if (t.localScale() != localScale)
        t.SetLocalScale(localScale);

    laidOut_ = true;
    lastAnchoredPosition_ = anchoredPosition;
    lastLocalPosition_ = ToVector2(t.localPosition());
    // Worked backwards so that reference plus anchoredPosition equals the local position, the same
    // relation LayOutIn records and relies on.
    lastAnchorReference_ = lastLocalPosition_ - anchoredPosition;
    lastParent_ = t.parent() ? t.parent()->id() : ObjectId{};
}

Vector2 RectTransformUtility::WorldToScreenPoint(const Camera* camera, Vector3 world) {
    return camera ? ToVector2(camera->WorldToScreenPoint(world)) : ToVector2(world);
}

Ray RectTransformUtility::ScreenPointToRay(const Camera* camera, Vector2 screen) {
    if (camera)
        return camera->ScreenPointToRay(screen);
    return Ray({screen.x, screen.y, 0.0f}, Vector3::forward());
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform& rect,
                                                              Vector2 screen, const Camera* camera,
                                                              Vector3& world) {
    // The Transform is read directly below, so pending field changes must reach it first.
    rect.ForceUpdateRectTransforms();
    Ray ray = ScreenPointToRay(camera, screen);
    const Transform& t = rect.transform();
    Vector3 normal = t.forward();
    float along = Vector3::Dot(ray.direction, normal);
    // A line almost parallel to the plane would make the division below blow up.
    if (std::fabs(along) < 1e-6f)
        return false;
    float distance = Vector3::Dot(t.position() - ray.origin, normal) / along;
    // An overlay's line of sight has no start; a camera sees only ahead.
    if (camera && distance < 0.0f)
        return false;
    world = ray.GetPoint(distance);
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect,
                                                              Vector2 screen, const Camera* camera,
                                                              Vector2& local) {
    Vector3 world;
    if (!ScreenPointToWorldPointInRectangle(rect, screen, camera, world))
        return false;
    // The point lies in the rectangle's plane, so dropping the local z loses nothing but rounding.
    local = ToVector2(rect.transform().InverseTransformPoint(world));
    return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screen,
                                                        const Camera* camera) {
    Vector2 local;
    // The conversion must come first: it applies the layout that laidOutRect() then reads without
    // another pass.
    return ScreenPointToLocalPointInRectangle(rect, screen, camera, local) &&
           rect.laidOutRect().Contains(local);
}

}  // namespace engine
