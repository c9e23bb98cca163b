// The driving level played with a recorded drag: the car drives forward
// under a drag upward from the screen centre and turns right under a drag to
// the right; the executable's screenshot shows the car where it went.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "FlowSupport.h"
#include "driving/vehicle/Vehicle.h"
#include "engine/assets/ProjectSettings.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneFile.h"
#include "engine/input/RecordedInput.h"
#include "engine/render/Camera.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TestWorld.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"

namespace flows {
namespace {

// A press at the centre, a short drag, then held until 4.2 s.
std::string Drag(float toX, float toY) {
    std::string lines = "0.2 touch 1 began 0.5 0.4\n";
    for (int i = 1; i <= 7; ++i) {
        float f = static_cast<float>(i) / 7.0f;
        char line[96];
        std::snprintf(line, sizeof line, "%.2f touch 1 moved %.3f %.3f\n", 0.2 + 0.05 * i,
                      0.5 + (toX - 0.5) * f, 0.4 + (toY - 0.4) * f);
        lines += line;
    }
    char end[64];
    std::snprintf(end, sizeof end, "4.2 touch 1 ended %.3f %.3f\n", toX, toY);
    return lines + end;
}

struct Drive {
    engine::Vector3 start, end;
    float yawChange = 0;  // degrees, positive to the right
    engine::Vector3 startOnScreen, endOnScreen;
};

Drive PlayDriveTest(const std::string& recording) {
    engine::TestWorld world;
    Drive d;
    EXPECT_TRUE(engine::ProjectSettings::Load(GETAWAY_GAME_DIR));
    engine::Resources::SetGameDirectory(GETAWAY_GAME_DIR);
    engine::RegisterProjectScenes();
    EXPECT_TRUE(engine::SceneManager::LoadSceneNow("drive-test"));
    std::string error;
    auto input = engine::RecordedInput::Parse(recording, error);
    EXPECT_TRUE(input) << error;
    auto* car = engine::FindObjectOfType<driving::Vehicle>();
    EXPECT_NE(car, nullptr);
    if (!car || !input)
        return d;
    world.Step();
    d.start = car->transform().position();
    engine::Vector3 forward = car->transform().forward();
    engine::Camera* camera = engine::Camera::main();
    d.startOnScreen = camera->WorldToScreenPoint(d.start);
    world.StepSeconds(4.0 - engine::Time::unscaledTime());
    d.end = car->transform().position();
    d.endOnScreen = camera->WorldToScreenPoint(d.end);
    engine::Vector3 now = car->transform().forward();
    d.yawChange = engine::Vector3::SignedAngle(forward, now, engine::Vector3::up());
    return d;
}

TEST(DriveFlow, ADragUpwardDrivesForwardAndADragRightTurnsRight) {
    Drive up = PlayDriveTest(Drag(0.5f, 0.6f));
    EXPECT_GT(up.end.z - up.start.z, 4.5f) << "more than a car length";
    EXPECT_LT(std::fabs(up.yawChange), 20.0f);
    Drive right = PlayDriveTest(Drag(0.7f, 0.5f));
    EXPECT_GT(right.yawChange, 20.0f);
    EXPECT_GT(right.end.x, right.start.x);
}

bool CarColoured(const unsigned char* p) {
    return p[2] > 120 && p[2] > p[0] + 60 && p[2] > p[1] + 40;
}

TEST(DriveFlow, TheScreenshotShowsTheCarWhereItDrove) {
    std::string recording = Drag(0.5f, 0.6f);
    Drive expected = PlayDriveTest(recording);
    TempDir dir;
    auto rec = dir.Write("drive.rec", recording);
    auto shot = dir.path() / "out.png";
    RunResult r =
        RunGetaway({"--headless", "--data-dir", dir.path().string(), "--scene", "drive-test",
                    "--input", rec.string(), "--seconds", "4", "--screenshot", shot.string()});
    if (r.status == 1 && r.output.find("no GL context") != std::string::npos) {
        GTEST_SKIP() << "no GL here";
    }
    ASSERT_EQ(r.status, 0) << r.output;
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(shot.c_str(), &w, &h, &n, 4);
    ASSERT_NE(px, nullptr);
    auto at = [&](float sx, float sy) {  // screen pixels from the bottom left
        int x = std::clamp(static_cast<int>(sx), 0, w - 1);
        int y = std::clamp(h - 1 - static_cast<int>(sy), 0, h - 1);
        return px + (y * w + x) * 4;
    };
    EXPECT_FALSE(CarColoured(at(expected.startOnScreen.x, expected.startOnScreen.y)));
    bool found = false;
    for (int dy = -6; dy <= 6 && !found; ++dy) {
        for (int dx = -6; dx <= 6 && !found; ++dx) {
            found = CarColoured(at(expected.endOnScreen.x + dx, expected.endOnScreen.y + dy));
        }
    }
    EXPECT_TRUE(found) << "no car colour near (" << expected.endOnScreen.x << ", "
                       << expected.endOnScreen.y << ")";
    stbi_image_free(px);
}

}  // namespace
}  // namespace flows
