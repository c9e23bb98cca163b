// Wanted mode in the running game: drive-test with no input (the default
// seed) is lost to the police within a minute of game time: the player's
// car is rammed until its health runs out, on the road, and the executable's
// screenshot at 60 s shows "Busted!".
#include <gtest/gtest.h>
#include <stb_image.h>

#include "FlowSupport.h"
#include "driving/cars/Health.h"
#include "driving/cars/PlayerVehicle.h"
#include "driving/vehicle/Vehicle.h"
#include "engine/assets/ProjectSettings.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneFile.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TestWorld.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "game_flow/game/Game.h"

namespace flows {
namespace {

TEST(ChaseFlow, AnIdleCarIsBustedByThePoliceWithinAMinute) {
    engine::TestWorld world;
    ASSERT_TRUE(engine::ProjectSettings::Load(GETAWAY_GAME_DIR));
    engine::Resources::SetGameDirectory(GETAWAY_GAME_DIR);
    engine::RegisterProjectScenes();
    ASSERT_TRUE(engine::SceneManager::LoadSceneNow("drive-test"));
    driving::Vehicle* v = driving::VehicleManager::Instance()->MainVehicle();
    ASSERT_NE(v, nullptr);
    auto* car = v->GetComponent<driving::PlayerVehicle>();
    ASSERT_NE(car, nullptr);
    int hits = 0;
    car->health->onRemoveHealth.Subscribe([&] { ++hits; });
    float diedAtY = 0;
    car->onDeath.Subscribe(
        [&](driving::PlayerVehicle*) { diedAtY = v->body->Position_GravityCenter().y; });
    while (!car->Dead() && engine::Time::unscaledTime() < 60)
        world.Step();
    ASSERT_TRUE(car->Dead()) << "still alive after 60 s";
    EXPECT_EQ(GameFramework::Game::Instance()->State(), GameFramework::EGameState::GameOver);
    EXPECT_EQ(car->health->CurrentHealth(), 0);
    EXPECT_GT(diedAtY, -10.0f) << "rammed to death, not fallen";
    EXPECT_GE(hits, 3) << "the 40 hit points last several rams";
}

TEST(ChaseFlow, TheScreenshotAtSixtySecondsShowsBusted) {
    TempDir dir;
    auto shot = dir.path() / "out.png";
    RunResult r = RunGetaway({"--headless", "--data-dir", dir.path().string(), "--scene",
                              "drive-test", "--seconds", "60", "--screenshot", shot.string()});
    if (r.status == 1 && r.output.find("no GL context") != std::string::npos)
        GTEST_SKIP() << "no GL here";
    ASSERT_EQ(r.status, 0) << r.output;
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(shot.c_str(), &w, &h, &n, 4);
    ASSERT_NE(px, nullptr);
    // The title's red (1, 0.3, 0.3) around 65 % of the height, centred.
    int red = 0;
    for (int y = static_cast<int>(h * 0.30); y < static_cast<int>(h * 0.40); ++y) {
        for (int x = w / 4; x < 3 * w / 4; ++x) {
            const unsigned char* p = px + (y * w + x) * 4;
            red += p[0] > 200 && p[1] > 50 && p[1] < 110 && p[2] > 50 && p[2] < 110;
        }
    }
    stbi_image_free(px);
    EXPECT_GT(red, 200) << "no Busted! title colour";
}

}  // namespace
}  // namespace flows
