// Building the UI draw list.
#include "engine/ui/DrawList.h"

#include <algorithm>

#include "engine/scene/Lifecycle.h"
#include "engine/scene/Transform.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// Runs the frame's layout, then turns each visited graphic that has a rectangle into an item
// holding its corners in screen pixels, their bounds, a pixel scale and the group-faded colour,
// which the graphic itself completes in PopulateDrawItem.
std::vector<UIDrawItem> UIDrawList::Build() {
    CanvasUpdate::Run();
    std::vector<UIDrawItem> items;
    CanvasUpdate::ForEachGraphic([&](const CanvasUpdate::GraphicVisit& visit) {
        Graphic& g = visit.graphic;
        RectTransform* rect = g.rectTransform();
        if (!rect)
            return;
        UIDrawItem item;
        item.graphic = &g;
        item.canvas = &visit.canvas;
        item.camera = visit.camera;
        item.sortingOrder = visit.canvas.sortingOrder;

        std::array<Vector3, 4> world = rect->GetWorldCorners();
        // The bounds grow from a real corner; starting at zero would stretch them to the screen
        // origin.
        Vector2 lo = RectTransformUtility::WorldToScreenPoint(visit.camera, world[0]);
        Vector2 hi = lo;
        for (std::size_t i = 0; i < world.size(); ++i) {
            item.corners[i] = RectTransformUtility::WorldToScreenPoint(visit.camera, world[i]);
            lo = Vector2::Min(lo, item.corners[i]);
            hi = Vector2::Max(hi, item.corners[i]);
        }
        item.rect = Rect::MinMaxRect(lo.x, lo.y, hi.x, hi.y);
        Rect local = rect->rect();
        const Transform& t = rect->transform();
        Vector2 origin = RectTransformUtility::WorldToScreenPoint(
            visit.camera, t.TransformPoint({local.xMin(), local.yMin(), 0.0f}));
        // Projecting a point one local unit along x takes in scale, rotation and camera: corner
        // (100, 50) and unit point (100, 52) give 2 pixels per unit.
        Vector2 unitX = RectTransformUtility::WorldToScreenPoint(
            visit.camera, t.TransformPoint({local.xMin() + 1.0f, local.yMin(), 0.0f}));
        item.pixelsPerUnit = (unitX - origin).magnitude();

        item.groupAlpha = visit.group.alpha;
        item.color = g.color;
        item.color.a *= item.groupAlpha;
        // Runs after the shared fields are set, so an override can read or replace them.
        Lifecycle::Guarded(g, "PopulateDrawItem", [&] { g.PopulateDrawItem(item); });
        items.push_back(std::move(item));
    });
    return items;
}

}  // namespace engine
