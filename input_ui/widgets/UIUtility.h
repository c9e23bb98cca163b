// Projections of world points onto canvas rectangles, through the engine's
// conversions between world, screen and rectangle spaces. The canvas camera
// is the camera the canvas is seen through: none for a screen overlay.
//
// A point behind the projecting camera comes out of the projection mirrored
// through the screen centre; the functions that test for it negate their
// result so that a marker following it is drawn on the side the point really
// is. For WorldToRectTransformLocalPosition that negation is a mirror through
// the parent rectangle's pivot, which is the screen centre for a centred
// pivot. GameplayToCanvasWorldPosition negates a world point, which mirrors
// it only for a canvas centred on the world origin; on an overlay canvas
// (whose origin is the screen's bottom left) the negated point lies off
// screen, so nothing should rely on its behind-camera result.
#pragma once

#include "engine/math/Vector.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace UniUI {

class UIUtility {
public:
    // The camera `canvas` is seen through (null for an overlay).
    static const engine::Camera* CanvasCamera(const engine::Canvas& canvas);

    // The position's screen point through the gameplay camera, clamped to
    // the screen, as a world point on the canvas's own rectangle; x and y
    // negated when the position is behind the gameplay camera.
    static engine::Vector3 GameplayToCanvasWorldPosition(const engine::Canvas& canvas,
                                                         const engine::Camera& gameplayCamera,
                                                         engine::Vector3 gameplayPosition);
    // The position's screen point as a local point of `rectTransform`, clamped
    // to that rectangle, returned as the world point of (x, y, 0) in it. No
    // behind-camera test.
    static engine::Vector3 GameplayToCanvasWorldPosition_Clamped(
        const engine::Canvas& canvas, const engine::Camera& gameplayCamera,
        engine::Vector3 gameplayPosition, const engine::RectTransform& rectTransform);
    // The position's screen point through the world camera as a local point
    // of the parent rectangle; negated when behind the world camera.
    static engine::Vector2 WorldToRectTransformLocalPosition(
        const engine::Canvas& canvas, const engine::RectTransform& parentRectTransform,
        const engine::Camera& worldCamera, engine::Vector3 worldPosition);
    // A local position in one rectangle as a local 2D position in another.
    static engine::Vector2 RectTransformToRectTransformLocalPosition(
        const engine::RectTransform& parentRectTransformFrom,
        const engine::RectTransform& parentRectTransformTo, engine::Vector2 localPosition);
};

}  // namespace UniUI
