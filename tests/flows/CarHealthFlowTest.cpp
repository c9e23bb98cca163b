// Hits and death in the running game (drive-test): the first police ram on
// the waiting car drops the Play screen's health bar at once while its trail
// slides after it; a drag off the road's side drops the car to the kill
// plane, which ends the run ("Busted!") and leaves the wreck where it fell.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "FlowSupport.h"
#include "driving/cars/Health.h"
#include "driving/cars/PlayerVehicle.h"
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
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game_flow/game/Game.h"
#include "input_ui/fillbar/FillBar.h"

namespace flows {
namespace {

// A press at the centre dragged to (x, y) (screen fractions) and held.
std::string DragTo(float x, float y, double end) {
    std::string lines = "0.2 touch 1 began 0.5 0.4\n";
    char line[96];
    for (int i = 1; i <= 7; ++i) {
        float f = static_cast<float>(i) / 7.0f;
        std::snprintf(line, sizeof line, "%.2f touch 1 moved %.3f %.3f\n", 0.2 + 0.05 * i,
                      0.5 + (x - 0.5) * f, 0.4 + (y - 0.4) * f);
        lines += line;
    }
    std::snprintf(line, sizeof line, "%.2f touch 1 ended %.3f %.3f\n", end, x, y);
    return lines + line;
}

// A turn to the right that leaves the road.
const std::string kOffTheRoad = DragTo(0.7f, 0.5f, 8.0);

class CarHealthFlow : public ::testing::Test {
protected:
    void Load(const std::string& recording) {
        ASSERT_TRUE(engine::ProjectSettings::Load(GETAWAY_GAME_DIR));
        engine::Resources::SetGameDirectory(GETAWAY_GAME_DIR);
        engine::RegisterProjectScenes();
        ASSERT_TRUE(engine::SceneManager::LoadSceneNow("drive-test"));
        if (!recording.empty()) {
            std::string error;
            input = engine::RecordedInput::Parse(recording, error);
            ASSERT_TRUE(input) << error;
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

    engine::TestWorld world;
    std::unique_ptr<engine::RecordedInput> input;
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
    auto shot = dir.path() / "out.png";
    RunResult r =
        RunGetaway({"--headless", "--data-dir", dir.path().string(), "--scene", "drive-test",
                    "--input", rec.string(), "--seconds", "8", "--screenshot", shot.string()});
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
