// Cameras: the projection both ways for both kinds of camera, the pixel
// rectangle, the main camera and the field copy of the viewport rectangle.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/base/Log.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/TestWorld.h"
#include "engine/scene/Transform.h"

namespace engine::testing {
namespace {

// Serves for pixels and world units alike; checks on unit directions and viewport fractions pass a
// tighter value.
constexpr float kTolerance = 2e-3f;

// Failures are reported at the lines in here, not at the caller, which is why the loop over points
// adds a SCOPED_TRACE.
void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = kTolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class CameraTest : public ::testing::Test {
protected:
    // Reset on both sides of a test, as this state is reached through static calls and does not
    // belong to the fixture.
    void SetUp() override { Input::ResetForNewRun(); }
    void TearDown() override { Input::ResetForNewRun(); }

    Camera* MakeCamera(const char* name = "Camera") {
        Camera* camera = nullptr;
        world.Load([&] { camera = SceneObject::Create(name)->AddComponent<Camera>(); });
        return camera;
    }

    // googletest builds a new fixture for each test, so each one starts with its own world. The
    // check that there is no main camera at first relies on this.
    TestWorld world;
};

TEST_F(CameraTest, LooksAlongForwardWithXRightAndYUp) {
    Camera* camera = MakeCamera();
    // Half the visible height at depth 10 for a 60 degree vertical field of view, about 5.77. Such
    // a point lands on the top edge, and scaled by 540 / 960 (about 3.25) it lands on the right
    // edge.
    float top = 10.0f * std::tan(30.0f * Mathf::Deg2Rad);
    ExpectNear(camera->WorldToScreenPoint({0, 0, 10}), {270, 480, 10});
    ExpectNear(camera->WorldToScreenPoint({0, top, 10}), {270, 960, 10});
    ExpectNear(camera->WorldToScreenPoint({top * 540.0f / 960.0f, 0, 10}), {540, 480, 10});
    // Behind the camera: negative depth, mirrored.
    ExpectNear(camera->WorldToScreenPoint({0, top, -10}), {270, 0, -10});

    camera->orthographic = true;
    // The orthographic half height is 5 and the half width 5 * 540 / 960 = 2.8125. Depth no longer
    // changes x and y, but is still returned in z.
    ExpectNear(camera->WorldToScreenPoint({0, 5, 3}), {270, 960, 3});
    ExpectNear(camera->WorldToScreenPoint({-5 * 540.0f / 960.0f, -5, 3}), {0, 0, 3});

    // Turned to look along +X, the camera sees world +Z on its left.
    camera->orthographic = false;
    camera->transform().SetRotation(Quaternion::Euler(0, 90, 0));
    camera->transform().SetPosition({1, 2, 3});
    // Seen from (1, 2, 3), this point is 10 along +X, the view direction, and 1 along +Z, so its
    // depth is 10 and its x falls left of the centre at 270.
    Vector3 onLeft = camera->WorldToScreenPoint({11, 2, 4});
    EXPECT_LT(onLeft.x, 270.0f);
    EXPECT_NEAR(onLeft.z, 10.0f, kTolerance);
}

// World points round the screen and back, for both projections, two screen
// sizes, a posed camera and a viewport that is not the whole screen.
TEST_F(CameraTest, WorldToScreenAndScreenToRayInvertEachOther) {
    Camera* camera = MakeCamera();
    camera->transform().SetPosition({3, -2, 7});
    camera->transform().SetRotation(Quaternion::Euler(20, -35, 10));
    // An off-centre part of the screen exposes conversions that forget the rectangle's origin or
    // size. At 540x960 it begins at pixel (54, 192) and measures 378 by 576.
    camera->rect = Rect(0.1f, 0.2f, 0.7f, 0.6f);
    const Vector3 points[] = {{3, -2, 12}, {10, 4, 30}, {-6, -8, 15}, {0, 0, 100}};
    struct Size {
        int width, height;
    };
    for (Size size : {Size{540, 960}, Size{1920, 1080}}) {
        Screen::SetSize(size.width, size.height);
        for (bool ortho : {false, true}) {
            camera->orthographic = ortho;
            for (Vector3 p : points) {
                SCOPED_TRACE(::testing::Message() << size.width << "x" << size.height
                                                  << (ortho ? " orthographic" : " perspective")
                                                  << " point " << p.x << "," << p.y << "," << p.z);
                Vector3 screen = camera->WorldToScreenPoint(p);
                // The z from WorldToScreenPoint is the depth along the view, and it is what lets a
                // pixel be turned back into a single world point.
                ExpectNear(camera->ScreenToWorldPoint(screen), p);

                Ray ray = camera->ScreenPointToRay(screen);
                EXPECT_NEAR(ray.direction.magnitude(), 1.0f, 1e-5f);
                // Since the direction has unit length, the dot product is the distance along the
                // ray to the spot nearest p. GetPoint then returns p only if the ray really passes
                // through it.
                float along = Vector3::Dot(p - ray.origin, ray.direction);
                EXPECT_GT(along, 0.0f);
                ExpectNear(ray.GetPoint(along), p);
                // The ray starts on the near plane.
                EXPECT_NEAR(Vector3::Dot(ray.origin - camera->transform().position(),
                                         camera->transform().forward()),
                            camera->nearClipPlane, 1e-4f);

                Vector3 viewport = camera->WorldToViewportPoint(p);
                ExpectNear(camera->ViewportToScreenPoint(viewport), screen);
                ExpectNear(camera->ScreenToViewportPoint(screen), viewport, 1e-5f);
                ExpectNear(camera->ViewportToWorldPoint(viewport), p);
                Ray viewportRay = camera->ViewportPointToRay(viewport);
                ExpectNear(viewportRay.direction, ray.direction, 1e-5f);

                // The matrices agree with the conversions: clip space x, y
                // are the viewport's, and depth runs -1 (near) to +1 (far).
                Vector3 ndc =
                    (camera->projectionMatrix() * camera->worldToCameraMatrix()).MultiplyPoint(p);
                // Viewport 0 to 1 stretches to clip -1 to 1, so 0.25 becomes -0.5.
                EXPECT_NEAR(ndc.x, viewport.x * 2 - 1, 1e-4f);
                EXPECT_NEAR(ndc.y, viewport.y * 2 - 1, 1e-4f);
            }
            // Taken away from the centre, because clip depth has to be the same across the whole
            // plane and not just on the view axis.
            Vector3 nearPoint = camera->ViewportToWorldPoint({0.3f, 0.6f, camera->nearClipPlane});
            Vector3 farPoint = camera->ViewportToWorldPoint({0.3f, 0.6f, camera->farClipPlane});
            Matrix4x4 clip = camera->projectionMatrix() * camera->worldToCameraMatrix();
            EXPECT_NEAR(clip.MultiplyPoint(nearPoint).z, -1.0f, 1e-3f);
            EXPECT_NEAR(clip.MultiplyPoint(farPoint).z, 1.0f, 1e-3f);
        }
    }
}

TEST_F(CameraTest, PixelRectIsTheViewportCutToTheScreen) {
    Camera* camera = MakeCamera();
    // Across, 0.5 to 1.5 is cut to 0.5 to 1, or pixels 270 to 540. Upwards, -0.25 to 0.5 is cut to
    // 0 to 0.5, or pixels 0 to 480.
    camera->rect = Rect(0.5f, -0.25f, 1.0f, 0.75f);
    EXPECT_EQ(camera->pixelRect(), Rect(270, 0, 270, 480));
    EXPECT_EQ(camera->pixelWidth(), 270);
    EXPECT_EQ(camera->pixelHeight(), 480);
    EXPECT_FLOAT_EQ(camera->aspect(), 270.0f / 480.0f);
    // Viewport coordinates run over the cut rectangle, not the requested one: its middle is 270 +
    // 135 = 405 across and 240 up.
    ExpectNear(camera->ViewportToScreenPoint({0.5f, 0.5f, 4}), {405, 240, 4});
    camera->rect = Rect(2, 2, 1, 1);  // nothing on screen: no division by zero
    EXPECT_EQ(camera->aspect(), 1.0f);
    // With no pixels to divide by, x and y become 0 while the depth passes through.
    EXPECT_EQ(camera->ScreenToViewportPoint({100, 100, 1}), (Vector3{0, 0, 1}));
}

TEST_F(CameraTest, UnusableProjectionWarnsOnceAndStaysFinite) {
    Camera* camera = MakeCamera();
    // Zero height of view, a near plane at the eye and a far plane behind it are all set together,
    // and the camera must still give finite results.
    camera->fieldOfView = 0;
    camera->nearClipPlane = 0;
    camera->farClipPlane = -1;
    // Opened before the first conversion so that it catches the warning. Three calls then need the
    // projection, yet the count at the end must be one.
    LogCapture log;
    Vector3 screen = camera->WorldToScreenPoint({1, 1, 5});
    Ray ray = camera->ScreenPointToRay(screen);
    Matrix4x4 projection = camera->projectionMatrix();
    EXPECT_TRUE(std::isfinite(screen.x) && std::isfinite(screen.y));
    EXPECT_TRUE(std::isfinite(ray.direction.x) && std::isfinite(ray.origin.z));
    for (float v : projection.m)
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(log.Count(LogLevel::Warning, "Camera : Camera has an unusable projection"), 1u);
}

TEST_F(CameraTest, MainIsTheFirstEnabledTaggedCameraElseTheFirstEnabled) {
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* first = MakeCamera("First");
    Camera* second = MakeCamera("Second");
    Camera* third = MakeCamera("Third");
    EXPECT_EQ(Camera::main(), first);
    // Tagged in reverse order to show that creation order decides, not the order of tagging:
    // second wins although third had the tag first.
    third->sceneObject().SetTag("MainCamera");
    second->sceneObject().SetTag("MainCamera");
    EXPECT_EQ(Camera::main(), second);
    second->SetEnabled(false);
    EXPECT_EQ(Camera::main(), third);
    // Deactivating the object must rule a camera out just as disabling the component did. No
    // tagged camera is left, so the choice falls back to the untagged first.
    third->sceneObject().SetActive(false);
    EXPECT_EQ(Camera::main(), first);
    // Re-enabled cameras keep their creation order.
    second->SetEnabled(true);
    third->sceneObject().SetActive(true);
    EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{first, second, third}));
    EXPECT_EQ(Camera::main(), second);
    // Destroyed at once rather than at the end of a frame, so the very next lookup must already
    // pass over it.
    DestroyImmediate(&second->sceneObject());
    EXPECT_EQ(Camera::main(), third);
}

TEST_F(CameraTest, InstantiateCopiesTheViewportRect) {
    Camera* camera = MakeCamera();
    camera->rect = Rect(0.25f, 0.5f, 0.5f, 0.25f);
    camera->orthographic = true;
    camera->depth = 3;
    Camera* copy = Instantiate(*camera);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->rect, camera->rect);
    EXPECT_TRUE(copy->orthographic);
    EXPECT_EQ(copy->depth, 3.0f);
    // Changing the copy must leave the source alone, which shows that the rectangle was copied by
    // value.
    copy->rect.x = 0;
    EXPECT_EQ(camera->rect.x, 0.25f);
}

}  // namespace
}  // namespace engine::testing
