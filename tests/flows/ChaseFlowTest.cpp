// Wanted mode in the running game: drive-test with no input (the default
// seed) is lost to the police within a minute of game time: the player's
// car is rammed until its health runs out, on the road, and the executable's
// screenshot at 60 s shows "Busted!".
#include <gtest/gtest.h>

#include "SceneFlowSupport.h"
#include "driving/cars/Health.h"
#include "driving/cars/PlayerVehicle.h"
#include "driving/vehicle/Vehicle.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/TestWorld.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "game_flow/game/Game.h"

namespace flows {
namespace {

TEST(ChaseFlow, AnIdleCarIsBustedByThePoliceWithinAMinute) {
    engine::TestWorld world;
    ASSERT_TRUE(LoadGameScene("drive-test"));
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
    ExpectBustedOnTheLastFrame(dir, {"--headless", "--data-dir", dir.path().string(), "--scene",
                                     "drive-test", "--seconds", "60"});
}

}  // namespace
}  // namespace flows
