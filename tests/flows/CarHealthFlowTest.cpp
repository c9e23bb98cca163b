// Hits and death in the running game (drive-test): the first police ram on
// the waiting car drops the Play screen's health bar at once while its trail
// slides after it; a drag off the road's side drops the car to the kill
// plane, which ends the run ("Busted!") and leaves the wreck where it fell.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "SceneFlowSupport.h"
#include "driving/cars/Health.h"
#include "driving/cars/PlayerVehicle.h"
#include "driving/vehicle/Vehicle.h"
#include "engine/render/Camera.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game_flow/game/Game.h"
#include "input_ui/fillbar/FillBar.h"

namespace flows {
namespace {

// A press at the centre dragged to (x, y) (screen fractions) and held.
std::string DragTo(float x, float y, double end) {
    std::string lines = TouchLine(0.2, "began", 0.5, 0.4);
    for (int i = 1; i <= 7; ++i) {
        float f = static_cast<float>(i) / 7.0f;
        lines += TouchLine(0.2 + 0.05 * i, "moved", 0.5 + (x - 0.5) * f, 0.4 + (y - 0.4) * f);
    }
    return lines + TouchLine(end, "ended", x, y);
}

// A turn to the right that leaves the road.
const std::string kOffTheRoad = DragTo(0.7f, 0.5f, 8.0);

class CarHealthFlow : public SceneFlow {
protected:
    void Load(const std::string& lines) {
        ASSERT_TRUE(LoadGameScene("drive-test"));
        if (!lines.empty()) {
            ASSERT_NO_FATAL_FAILURE(Play(lines));
        }
        driving::Vehicle* v = driving::VehicleManager::Instance()->MainVehicle();
        ASSERT_NE(v, nullptr);
        car = v->GetComponent<driving::PlayerVehicle>();
        ASSERT_NE(car, nullptr);
    }

    // The images the health bar's one segment shows.
    static engine::Image* BarImage(const char* part) {
        auto* bar = engine::FindObjectOfType<UniFillBar::FillBar>();
        if (!bar || bar->Items().empty() || !bar->Items()[0].Get())
            return nullptr;
        engine::Transform* t = bar->Items()[0]->transform().Find(std::string(part) + "/Image");
        return t ? t->sceneObject().GetComponent<engine::Image>() : nullptr;
    }

    driving::PlayerVehicle* car = nullptr;
};

TEST_F(CarHealthFlow, ARamDropsTheHealthBarAtOnceAndTheTrailSlides) {
    Load("");  // the car waits; the police come to it
    world.Step();
    engine::Image* main = BarImage("Main");
    engine::Image* trail = BarImage("Trail");
    ASSERT_TRUE(main && trail);
    EXPECT_EQ(main->fillAmount, 1);
    driving::Health& health = *car->health;
    while (health.CurrentHealth() == health.MaxHealth() && engine::Time::unscaledTime() < 60)
        world.Step();
    ASSERT_LT(health.CurrentHealth(), health.MaxHealth()) << "no police car rammed the car";
    const float fraction = health.CurrentHealth() / health.MaxHealth();
    EXPECT_FLOAT_EQ(main->fillAmount, fraction) << "the main fill drops in the frame of the hit";
    EXPECT_GT(trail->fillAmount, fraction + 0.2f) << "the trail starts where the bar was";
    int sliding = 0;
    float last = trail->fillAmount;
    while (trail->fillAmount > main->fillAmount && sliding < 120) {
        world.Step();
        ++sliding;
        EXPECT_LE(trail->fillAmount, last);
        last = trail->fillAmount;
    }
    EXPECT_GT(sliding, 5) << "the trail slides over several frames";
    EXPECT_LT(sliding, 60);
    EXPECT_FLOAT_EQ(trail->fillAmount, main->fillAmount);
    EXPECT_FALSE(car->Dead());
}

TEST_F(CarHealthFlow, FallingOffTheRoadEndsTheRunAndTheWreckStays) {
    Load(kOffTheRoad);
    engine::Ref<driving::PlayerVehicle> wreck = car;
    while (!car->Dead() && engine::Time::unscaledTime() < 6)
        world.Step();
    ASSERT_TRUE(car->Dead());
    const double diedAt = engine::Time::unscaledTime();
    EXPECT_LE(car->vehicle->body->Position_GravityCenter().y, -10.0f);
    EXPECT_GT(car->vehicle->body->Position_GravityCenter().y, -11.5f);
    GameFramework::Game* game = GameFramework::Game::Instance();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->State(), GameFramework::EGameState::GameOver);
    world.Step();
    bool busted = false;
    for (engine::Text* text : engine::FindObjectsOfType<engine::Text>())
        busted = busted || text->text == "Busted!";
    EXPECT_TRUE(busted) << "the game-over screen shows";
    world.StepSeconds(diedAt + 6.1 - engine::Time::unscaledTime());
    EXPECT_TRUE(wreck.Get()) << "no removal once the run is over";
}

TEST(CarHealthFlowExecutable, TheScreenshotAfterTheFallShowsBusted) {
    TempDir dir;
    auto rec = dir.Write("off.rec", kOffTheRoad);
    ExpectBustedOnTheLastFrame(dir, {"--headless", "--data-dir", dir.path().string(), "--scene",
                                     "drive-test", "--input", rec.string(), "--seconds", "8"});
}

}  // namespace
}  // namespace flows
