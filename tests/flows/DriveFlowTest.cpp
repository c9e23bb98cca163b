// The driving level played with recorded drags: the car drives forward
// under a drag upward from the screen centre and turns right under a drag to
// the right; the follow camera keeps the car's camera target inside the
// frame's margins through a drive with turns both ways (and, switched off,
// lets it leave them), and the executable's screenshot shows the car where
// the same drive put it on screen.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "SceneFlowSupport.h"
#include "driving/vehicle/Vehicle.h"
#include "engine/input/RecordedInput.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraRig.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/TestWorld.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"

namespace flows {
namespace {

struct StickPoint {
    double time;
    float x, y;  // screen fractions from the bottom left
};

// A finger down at the first point, sliding to each later one over 0.35 s,
// lifted at `end`.
std::string Recording(const std::vector<StickPoint>& points, double end) {
    char line[96];
    std::snprintf(line, sizeof line, "%.2f touch 1 began %.3f %.3f\n", points[0].time, points[0].x,
                  points[0].y);
    std::string lines = line;
    for (std::size_t p = 1; p < points.size(); ++p) {
        for (int i = 1; i <= 7; ++i) {
            float f = static_cast<float>(i) / 7.0f;
            std::snprintf(line, sizeof line, "%.2f touch 1 moved %.3f %.3f\n",
                          points[p].time + 0.05 * i,
                          points[p - 1].x + (points[p].x - points[p - 1].x) * f,
                          points[p - 1].y + (points[p].y - points[p - 1].y) * f);
            lines += line;
        }
    }
    std::snprintf(line, sizeof line, "%.2f touch 1 ended %.3f %.3f\n", end, points.back().x,
                  points.back().y);
    return lines + line;
}

// A press at the centre, a short drag, then held until 4.2 s.
std::string Drag(float toX, float toY) {
    return Recording({{0.2, 0.5f, 0.4f}, {0.2, toX, toY}}, 4.2);
}

// Eight seconds: ahead, then a turn to the right, then one to the left.
std::string EightSecondDrive() {
    return Recording({{0.2, 0.5f, 0.4f},
                      {0.2, 0.5f, 0.47f},
                      {0.6, 0.58f, 0.44f},
                      {1.7, 0.42f, 0.44f},
                      {3.2, 0.5f, 0.45f}},
                     8.0);
}

struct Drive {
    engine::Vector3 start, end;
    float yawChange = 0;  // degrees, positive to the right
    // Where the car started and where it ended (its bonnet), both seen by
    // the camera at the end.
    engine::Vector3 startOnScreen, endOnScreen;
};

// Plays drive-test with `recording` until `seconds`, calling `everyFrame`
// after each frame (from the first on) with the car and the main camera.
// `rigOn` false switches the follow camera off after the load.
Drive PlayDriveTest(const std::string& recording, double seconds,
                    const std::function<void(driving::Vehicle&, engine::Camera&)>& everyFrame = {},
                    bool rigOn = true) {
    engine::TestWorld world;
    Drive d;
    EXPECT_TRUE(LoadGameScene("drive-test"));
    std::string error;
    auto input = engine::RecordedInput::Parse(recording, error);
    EXPECT_TRUE(input) << error;
    auto* car = engine::FindObjectOfType<driving::Vehicle>();
    auto* rig = engine::FindObjectOfType<engine::VirtualCamera>();
    EXPECT_NE(car, nullptr);
    EXPECT_NE(rig, nullptr);
    if (!car || !input || !rig)
        return d;
    if (!rigOn)
        rig->sceneObject().SetActive(false);
    world.Step();
    engine::Camera* camera = engine::Camera::main();
    d.start = car->transform().position();
    engine::Vector3 forward = car->transform().forward();
    if (everyFrame)
        everyFrame(*car, *camera);
    while (engine::Time::unscaledTime() < seconds - 1e-9) {
        world.Step();
        if (everyFrame)
            everyFrame(*car, *camera);
    }
    d.end = car->transform().position();
    d.startOnScreen = camera->WorldToScreenPoint(d.start);
    // On the bonnet, ahead of the dark cabin, where the car's own colour shows
    // from the camera above and behind it.
    d.endOnScreen = camera->WorldToScreenPoint(car->transform().TransformPoint({0, 0.7f, 1.4f}));
    engine::Vector3 now = car->transform().forward();
    d.yawChange = engine::Vector3::SignedAngle(forward, now, engine::Vector3::up());
    return d;
}

// The car's camera target in the main camera's viewport, every frame.
struct Framing {
    float minX = 1, maxX = 0, minY = 1, maxY = 0, minDepth = 1e9f;
    double firstOutside = -1;  // seconds; -1 while it stayed inside
    void See(driving::Vehicle& car, engine::Camera& camera) {
        engine::Vector3 v =
            camera.WorldToViewportPoint(car.cameraTarget->targetTransform->position());
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y);
        maxY = std::max(maxY, v.y);
        minDepth = std::min(minDepth, v.z);
        bool inside = v.x >= 0.1f && v.x <= 0.9f && v.y >= 0.1f && v.y <= 0.9f && v.z > 0;
        if (!inside && firstOutside < 0)
            firstOutside = engine::Time::unscaledTime();
    }
};

TEST(DriveFlow, ADragUpwardDrivesForwardAndADragRightTurnsRight) {
    Framing framing;  // at full throttle, close to top speed by the end
    Drive up = PlayDriveTest(
        Drag(0.5f, 0.6f), 4.0,
        [&](driving::Vehicle& car, engine::Camera& camera) { framing.See(car, camera); });
    EXPECT_GT(up.end.z - up.start.z, 4.5f) << "more than a car length";
    EXPECT_LT(framing.firstOutside, 0) << "left the margins at " << framing.firstOutside << " s";
    EXPECT_LT(std::fabs(up.yawChange), 20.0f);
    // Measured before the turn takes the car off the road's right side,
    // where it falls to the kill plane.
    Drive right = PlayDriveTest(Drag(0.7f, 0.5f), 1.5);
    EXPECT_GT(right.yawChange, 20.0f);
    EXPECT_GT(right.end.x, right.start.x);
}

TEST(DriveFlow, TheFollowCameraKeepsTheCarInsideTheMarginsThroughTurnsBothWays) {
    Framing framing;
    Drive drive = PlayDriveTest(
        EightSecondDrive(), 8.0,
        [&](driving::Vehicle& car, engine::Camera& camera) { framing.See(car, camera); });
    EXPECT_LT(framing.firstOutside, 0) << "left the margins at " << framing.firstOutside << " s";
    EXPECT_GT(framing.minDepth, 0);
    EXPECT_GT(drive.end.z - drive.start.z, 40.0f) << "a real drive";

    Framing fixed;
    PlayDriveTest(
        EightSecondDrive(), 2.2,
        [&](driving::Vehicle& car, engine::Camera& camera) { fixed.See(car, camera); }, false);
    EXPECT_GE(fixed.firstOutside, 0) << "without the rig the car stays in frame: no proof";
}

bool CarColoured(const unsigned char* p) {
    return p[2] > 120 && p[2] > p[0] + 60 && p[2] > p[1] + 40;
}

struct Png {
    int w = 0, h = 0;
    unsigned char* px = nullptr;
    ~Png() { stbi_image_free(px); }
    const unsigned char* at(float sx, float sy) const {  // screen pixels from the bottom left
        int x = std::clamp(static_cast<int>(sx), 0, w - 1);
        int y = std::clamp(h - 1 - static_cast<int>(sy), 0, h - 1);
        return px + (y * w + x) * 4;
    }
    bool CarNear(engine::Vector3 screen, int reach) const {
        for (int dy = -reach; dy <= reach; ++dy) {
            for (int dx = -reach; dx <= reach; ++dx) {
                if (CarColoured(at(screen.x + dx, screen.y + dy)))
                    return true;
            }
        }
        return false;
    }
};

// Runs the executable on `recording` for `seconds` with a screenshot at
// `shotAt`; false (with the test skipped) when there is no GL here.
bool Screenshot(const std::string& recording, const char* seconds, const char* shotAt, Png& png) {
    TempDir dir;
    auto rec = dir.Write("drive.rec", recording);
    auto shot = dir.path() / "out.png";
    RunResult r = RunGetaway({"--headless", "--data-dir", dir.path().string(), "--scene",
                              "drive-test", "--input", rec.string(), "--seconds", seconds,
                              "--screenshot", shot.string() + shotAt});
    if (NoGl(r))
        return false;
    EXPECT_EQ(r.status, 0) << r.output;
    int n = 0;
    png.px = stbi_load(shot.c_str(), &png.w, &png.h, &n, 4);
    EXPECT_NE(png.px, nullptr);
    return png.px != nullptr;
}

TEST(DriveFlow, TheScreenshotShowsTheCarWhereItDroveAndNotWhereItStarted) {
    std::string recording = Drag(0.5f, 0.6f);
    Drive expected = PlayDriveTest(recording, 4.0);
    Png png;
    if (!Screenshot(recording, "4", "", png)) {
        if (!HasFailure())
            GTEST_SKIP() << "no GL here";
        return;
    }
    EXPECT_FALSE(CarColoured(png.at(expected.startOnScreen.x, expected.startOnScreen.y)));
    EXPECT_TRUE(png.CarNear(expected.endOnScreen, 6))
        << "no car colour near (" << expected.endOnScreen.x << ", " << expected.endOnScreen.y
        << ")";
}

TEST(DriveFlow, TheScreenshotInTheMiddleOfTheDriveShowsTheCarWhereTheFlowPutIt) {
    std::string recording = EightSecondDrive();
    Drive expected = PlayDriveTest(recording, 5.0);
    Png png;
    if (!Screenshot(recording, "6", "@5", png)) {
        if (!HasFailure())
            GTEST_SKIP() << "no GL here";
        return;
    }
    EXPECT_TRUE(png.CarNear(expected.endOnScreen, 6))
        << "no car colour near (" << expected.endOnScreen.x << ", " << expected.endOnScreen.y
        << ")";
}

}  // namespace
}  // namespace flows
