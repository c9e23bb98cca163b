// World-to-canvas projections.
#include "input_ui/widgets/UIUtility.h"

#include <algorithm>

#include "engine/input/Screen.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace UniUI {
namespace {

// World points reach a canvas rectangle in two steps: the gameplay camera projects them to the
// screen, then the canvas camera carries the screen point into the rectangle. The last function,
// which converts between two rectangles, needs no camera and passes through world space instead.
// The class keeps no state, so results hold only for the cameras, screen size and layout of the
// moment and must be asked for again when these move.
engine::Vector2 Flat(engine::Vector3 v) {
    return {v.x, v.y};
}

}  // namespace

const engine::Camera* UIUtility::CanvasCamera(const engine::Canvas& canvas) {
    return canvas.renderingCamera();
}

engine::Vector3 UIUtility::GameplayToCanvasWorldPosition(const engine::Canvas& canvas,
                                                         const engine::Camera& gameplayCamera,
                                                         engine::Vector3 gameplayPosition) {
    engine::Vector3 screen = gameplayCamera.WorldToScreenPoint(gameplayPosition);
    // On a screen 1080 wide, a projected x of 1300 becomes 1080 and -40 becomes 0, so the marker
    // stops at the edge. Depth is not clamped, because its sign is still needed below.
    engine::Vector2 clamped{
        std::clamp(screen.x, 0.0f, static_cast<float>(engine::Screen::width())),
        std::clamp(screen.y, 0.0f, static_cast<float>(engine::Screen::height()))};
    engine::Vector3 world;
    if (const auto* rect = canvas.sceneObject().GetComponent<engine::RectTransform>())
        engine::RectTransformUtility::ScreenPointToWorldPointInRectangle(
            *rect, clamped, CanvasCamera(canvas), world);
    // A negative depth means the point is behind the gameplay camera.
    if (screen.z < 0) {
        world.x = -world.x;
        world.y = -world.y;
    }
    return world;
}

engine::Vector3 UIUtility::GameplayToCanvasWorldPosition_Clamped(
    const engine::Canvas& canvas, const engine::Camera& gameplayCamera,
    engine::Vector3 gameplayPosition, const engine::RectTransform& rectTransform) {
    engine::Vector2 screen = Flat(gameplayCamera.WorldToScreenPoint(gameplayPosition));
    engine::Vector2 local;
    engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(rectTransform, screen,
                                                                     CanvasCamera(canvas), local);
    // The rectangle's bounds are relative to its pivot: 100 wide with a centred pivot gives x from
    // -50 to 50, the same space as the local point.
    engine::Rect r = rectTransform.rect();
    local.x = std::clamp(local.x, r.xMin(), r.xMax());
    local.y = std::clamp(local.y, r.yMin(), r.yMax());
    return rectTransform.transform().TransformPoint({local.x, local.y, 0.0f});
}

engine::Vector2 UIUtility::WorldToRectTransformLocalPosition(
    const engine::Canvas& canvas, const engine::RectTransform& parentRectTransform,
    const engine::Camera& worldCamera, engine::Vector3 worldPosition) {
    engine::Vector3 screen = worldCamera.WorldToScreenPoint(worldPosition);
    engine::Vector2 local;
    engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(
        parentRectTransform, Flat(screen), CanvasCamera(canvas), local);
    // With the point behind the camera, (10, -4) comes back as (-10, 4). Nothing is clamped, so
    // the result can lie outside the parent.
    return screen.z < 0 ? engine::Vector2{-local.x, -local.y} : local;
}

engine::Vector2 UIUtility::RectTransformToRectTransformLocalPosition(
    const engine::RectTransform& parentRectTransformFrom,
    const engine::RectTransform& parentRectTransformTo, engine::Vector2 localPosition) {
    // World space is the common ground, so the two rectangles may differ in parent, scale or
    // rotation. Depth relative to the target's plane is dropped at the end.
    engine::Vector3 world = parentRectTransformFrom.transform().TransformPoint(
        {localPosition.x, localPosition.y, 0.0f});
    return Flat(parentRectTransformTo.transform().InverseTransformPoint(world));
}

}  // namespace UniUI
