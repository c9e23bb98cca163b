// Camera projection and the registry of enabled cameras. The conversions are
// computed directly from the camera-space frame rather than through inverted
// matrices, so that a point sent to the screen and back keeps its precision.
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/input/Screen.h"
#include "engine/math/Mathf.h"
#include "engine/math/NumberFormat.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/TypeRegistry.h"

// Converts points between world, viewport and screen space for a camera and keeps the sorted list
// of enabled cameras. OnEnable and OnDisable maintain that list, and main() and allCameras() read
// it. The projection methods first pass the public fields through Usable(), which replaces values
// that would break the maths, and take the aspect from pixelRect(), so a new screen size shows up
// at the next call. Screen conversions are the viewport ones combined with the pixel rectangle.
ENGINE_REGISTER_COMPONENT(engine::Camera, engine::Behaviour);

namespace engine {

namespace {

// Non-owning pointers, sorted by creation index. Being a function-local static, the list is built
// at the first call, whatever the order of static initialisation elsewhere.
std::vector<Camera*>& Registry() {
    static std::vector<Camera*> cameras;
    return cameras;
}

constexpr float kMinFieldOfView = 1e-5f;
// The tangent of half the angle grows without bound towards 180 degrees; at 179 it is still about
// 115.
constexpr float kMaxFieldOfView = 179.0f;
constexpr float kMinExtent = 1e-5f;
// Points on the camera plane of a perspective camera have no screen position;
// they are sent this close in front of (or behind) it instead of dividing by 0.
constexpr float kMinDepth = 1e-7f;

}  // namespace

// Projection parameters a matrix can be built from: a field of view in
// (0, 180), a positive orthographic size, a positive near plane (perspective)
// and a far plane beyond the near one. Authored values outside are clamped
// with one warning per camera.
struct Camera::Projection {
    float tanHalfFov;
    float size;
    float nearPlane;
    float farPlane;
    float aspect;
};

// Works on copies, so the authored fields stay as they were. Non-finite values become the
// defaults, and a negative orthographic size loses its sign: -5 is used as 5.
Camera::Projection Camera::Usable() const {
    float fov = std::isfinite(fieldOfView)
                    ? std::clamp(fieldOfView, kMinFieldOfView, kMaxFieldOfView)
                    : 60.0f;
    float size =
        std::isfinite(orthographicSize) ? std::max(std::abs(orthographicSize), kMinExtent) : 5.0f;
    float nearPlane = std::isfinite(nearClipPlane) ? nearClipPlane : 0.3f;
    // A perspective near plane must be positive because depth is divided by; an orthographic one
    // may be zero or negative.
    if (!orthographic)
        nearPlane = std::max(nearPlane, kMinExtent);
    float farPlane = std::isfinite(farClipPlane) ? farClipPlane : 1000.0f;
    // Done after the near plane is settled, since the projection matrix divides by far minus near.
    farPlane = std::max(farPlane, nearPlane + kMinExtent);
    // Just the fields the current mode depends on count here, so a bad field of view on an
    // orthographic camera stays silent. A NaN field differs from its replacement and is therefore
    // reported.
    bool changed = farPlane != farClipPlane ||
                   (orthographic ? size != orthographicSize
                                 : fov != fieldOfView || nearPlane != nearClipPlane);
    if (changed && !warnedProjection_) {
        warnedProjection_ = true;
        Log::Warning("Camera : " + sceneObject().Path() +
                     " has an unusable projection (fieldOfView " +
                     FormatFloatShortest(fieldOfView) + ", orthographicSize " +
                     FormatFloatShortest(orthographicSize) + ", nearClipPlane " +
                     FormatFloatShortest(nearClipPlane) + ", farClipPlane " +
                     FormatFloatShortest(farClipPlane) + "); clamped to usable values");
    }
    return {std::tan(fov * 0.5f * Mathf::Deg2Rad), size, nearPlane, farPlane, aspect()};
}

// The list is in creation order, so the first tag match is also the oldest one. Returns null when
// no camera is enabled.
Camera* Camera::main() {
    const auto& cameras = Registry();
    for (Camera* c : cameras) {
        if (c->sceneObject().CompareTag("MainCamera"))
            return c;
    }
    return cameras.empty() ? nullptr : cameras.front();
}

// This is the live list, not a snapshot: enabling or disabling a camera while iterating over it
// invalidates the iterators.
const std::vector<Camera*>& Camera::allCameras() {
    return Registry();
}

void Camera::OnEnable() {
    auto& cameras = Registry();
    if (std::find(cameras.begin(), cameras.end(), this) != cameras.end())
        return;
    // Inserting at the upper bound keeps the list sorted even when an old camera is enabled again
    // after newer ones.
    auto at = std::upper_bound(cameras.begin(), cameras.end(), this, [](Camera* a, Camera* b) {
        return a->creationIndex() < b->creationIndex();
    });
    cameras.insert(at, this);
}

void Camera::OnDisable() {
    std::erase(Registry(), this);
}

// Clamps edges rather than sizes: x 0.5 with width 0.75 on an 800 pixel screen ends at 1.25, is
// cut to 1, and gives pixels 400 to 800. The max() calls turn an inverted rectangle into an empty
// one instead of a negative size.
Rect Camera::pixelRect() const {
    float xMin = std::clamp(rect.xMin(), 0.0f, 1.0f);
    float yMin = std::clamp(rect.yMin(), 0.0f, 1.0f);
    float xMax = std::clamp(rect.xMax(), 0.0f, 1.0f);
    float yMax = std::clamp(rect.yMax(), 0.0f, 1.0f);
    auto w = static_cast<float>(Screen::width());
    auto h = static_cast<float>(Screen::height());
    return Rect::MinMaxRect(xMin * w, yMin * h, std::max(xMin, xMax) * w, std::max(yMin, yMax) * h);
}

int Camera::pixelWidth() const {
    return static_cast<int>(std::lround(pixelRect().width));
}

int Camera::pixelHeight() const {
    return static_cast<int>(std::lround(pixelRect().height));
}

float Camera::aspect() const {
    Rect r = pixelRect();
    return r.width > 0.0f && r.height > 0.0f ? r.width / r.height : 1.0f;
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    return cameraToWorldMatrix().inverse();
}

Matrix4x4 Camera::cameraToWorldMatrix() const {
    return Matrix4x4::TRS(transform().position(), transform().rotation(), Vector3::one());
}

// With near 1 and far 3 the perspective z row is 2z - 3: depth 1 gives -1 / 1 = -1 and depth 3
// gives 3 / 3 = 1. The orthographic row is z - 2, which reaches the same limits without a divide.
Matrix4x4 Camera::projectionMatrix() const {
    Projection p = Usable();
    float n = p.nearPlane;
    float f = p.farPlane;
    Matrix4x4 m;
    if (orthographic) {
        m(0, 0) = 1.0f / (p.size * p.aspect);
        m(1, 1) = 1.0f / p.size;
        m(2, 2) = 2.0f / (f - n);
        m(2, 3) = -(f + n) / (f - n);
        m(3, 3) = 1.0f;
    } else {
        m(0, 0) = 1.0f / (p.tanHalfFov * p.aspect);
        m(1, 1) = 1.0f / p.tanHalfFov;
        m(2, 2) = (f + n) / (f - n);
        m(2, 3) = -2.0f * f * n / (f - n);
        m(3, 2) = 1.0f;
    }
    return m;
}

// With a 90 degree view and aspect 2, camera-space (1, 0.5, 2) has half extents 2 and 1 per unit
// of depth, so x is (1 / 4 + 1) / 2 = 0.625 and y is (0.5 / 2 + 1) / 2 = 0.625.
Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    Projection p = Usable();
    Vector3 c = Quaternion::Inverse(transform().rotation()) * (world - transform().position());
    float halfHeight = p.size;
    float w = 1.0f;
    if (!orthographic) {
        halfHeight = p.tanHalfFov;
        // copysign keeps the side of the camera plane the point lies on. The returned z is still
        // the true depth, not this substitute.
        w = std::abs(c.z) < kMinDepth ? std::copysign(kMinDepth, c.z) : c.z;
    }
    float halfWidth = halfHeight * p.aspect;
    return {(c.x / (w * halfWidth) + 1.0f) * 0.5f, (c.y / (w * halfHeight) + 1.0f) * 0.5f, c.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
    Projection p = Usable();
    // The perspective view widens with depth, so the half height is scaled by z; a negative z
    // flips x and y, undoing the mirroring of points behind the camera.
    float halfHeight = orthographic ? p.size : p.tanHalfFov * viewport.z;
    float halfWidth = halfHeight * p.aspect;
    Vector3 c{(viewport.x * 2.0f - 1.0f) * halfWidth, (viewport.y * 2.0f - 1.0f) * halfHeight,
              viewport.z};
    return transform().position() + transform().rotation() * c;
}

Ray Camera::ViewportPointToRay(Vector3 viewport) const {
    Projection p = Usable();
    Vector3 origin = ViewportToWorldPoint({viewport.x, viewport.y, p.nearPlane});
    if (orthographic)
        return Ray(origin, transform().forward());
    // The same offset at depth 1. The origin is this vector times the near distance from the
    // camera, so the ray lies on the line from the camera through the viewport point.
    Vector3 c{(viewport.x * 2.0f - 1.0f) * p.tanHalfFov * p.aspect,
              (viewport.y * 2.0f - 1.0f) * p.tanHalfFov, 1.0f};
    return Ray(origin, transform().rotation() * c);
}

// An empty rectangle yields 0 instead of dividing by zero. With a rectangle from 400 to 800,
// screen x 500 becomes 0.25, and ViewportToScreenPoint turns that back into 500.
Vector3 Camera::ScreenToViewportPoint(Vector3 screen) const {
    Rect r = pixelRect();
    return {r.width > 0.0f ? (screen.x - r.x) / r.width : 0.0f,
            r.height > 0.0f ? (screen.y - r.y) / r.height : 0.0f, screen.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 viewport) const {
    Rect r = pixelRect();
    return {r.x + viewport.x * r.width, r.y + viewport.y * r.height, viewport.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ScreenPointToRay(Vector3 screen) const {
    return ViewportPointToRay(ScreenToViewportPoint(screen));
}

}  // namespace engine
