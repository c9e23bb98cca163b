// Cameras: the projection from the world to the screen and back.
//
// A camera looks along +Z of its transform, with +Y up and +X right (the
// world is left-handed); its scale is ignored. Camera space is that frame,
// not mirrored, so a point in front of the camera has a positive camera z.
// The projection matrix maps camera space to clip space with x, y and z in
// [-1, 1] after the divide (z -1 at the near plane, +1 at the far plane) and
// w = camera z for perspective.
//
// Screen points are pixels from the bottom left of the screen; viewport
// points are fractions of the camera's own rectangle (0 to 1 from its bottom
// left). In the conversions the z of a screen or viewport point is the
// signed depth along the camera's forward axis in world units: points behind
// a perspective camera come out mirrored with a negative z.
//
// Camera::main() is the first enabled camera tagged "MainCamera", else the
// first enabled camera, in creation order; cameras register while enabled.
#pragma once

#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Ray.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector.h"
#include "engine/scene/Component.h"

namespace engine {

class Camera : public Behaviour {
public:
    bool orthographic = false;
    // The vertical view angle in degrees (perspective).
    float fieldOfView = 60.0f;
    // Half the view's height in world units (orthographic).
    float orthographicSize = 5.0f;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    // The part of the screen drawn to, as fractions of the screen from the
    // bottom left; the part outside the screen is cut off.
    Rect rect{0.0f, 0.0f, 1.0f, 1.0f};
    // Cameras draw in increasing depth.
    float depth = 0.0f;
    Color backgroundColor{0.19215687f, 0.3019608f, 0.47058824f, 0.019607844f};

    template <class V>
    void Fields(V& v) {
        Behaviour::Fields(v);
        v("orthographic", orthographic);
        v("fieldOfView", fieldOfView);
        v("orthographicSize", orthographicSize);
        v("nearClipPlane", nearClipPlane);
        v("farClipPlane", farClipPlane);
        v("rect", rectFields_);
        v("depth", depth);
        v("backgroundColor", backgroundColor);
    }

    static Camera* main();
    // The enabled cameras in creation order.
    static const std::vector<Camera*>& allCameras();

    // The camera's rectangle on the screen, in pixels from the bottom left.
    Rect pixelRect() const;
    int pixelWidth() const;
    int pixelHeight() const;
    // Width over height of the pixel rectangle (1 when it is empty).
    float aspect() const;

    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 cameraToWorldMatrix() const;
    Matrix4x4 projectionMatrix() const;

    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 WorldToViewportPoint(Vector3 world) const;
    // The world point seen at (x, y) at depth z in front of the camera.
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    // The ray through a screen or viewport point (z ignored), starting on the
    // near plane; along the camera's forward axis when orthographic.
    Ray ScreenPointToRay(Vector3 screen) const;
    Ray ScreenPointToRay(Vector2 screen) const { return ScreenPointToRay(ToVector3(screen)); }
    Ray ViewportPointToRay(Vector3 viewport) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;

    void OnEnable() override;
    void OnDisable() override;

private:
    // Lists `rect` as a nested record {x, y, width, height} for loading and
    // copying, while the camera keeps a plain Rect.
    struct RectFields {
        Rect* rect;
        template <class V>
        void Fields(V& v) {
            v("x", rect->x);
            v("y", rect->y);
            v("width", rect->width);
            v("height", rect->height);
        }
    };

    // The projection parameters made usable (see Usable() in the .cpp).
    struct Projection;
    Projection Usable() const;

    RectFields rectFields_{&rect};
    mutable bool warnedProjection_ = false;
};

}  // namespace engine
