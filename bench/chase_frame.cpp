// Whole headless game frames with police chasing the player: the driving
// level (drive-test, run started at once) on each of the five levels (its
// road, blocks and props spawned, its police spawner off) with the player's
// car driving a wide circle on a wide ground and 0, 20 and 50 police cars
// placed on a ring around it, each already chasing it. The player's car and
// the police cars are invincible, so the chase goes on for the whole
// measurement (rams still bounce and stun). Frames are 1/60 s through the
// engine's frame (physics steps included) with the null renderer.
//
// Prints, for each level and count, the ms per frame, the simulated seconds
// per wall second and the ratio to the player-only frame of the same level. The level
// is set up like bench/game_frame's (the same project, scene and wide
// ground); police cars come from the authored cars/police template.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "driving/cars/Health.h"
#include "driving/cars/PlayerVehicle.h"
#include "driving/controllers/Vehicle_Human_DrivingController.h"
#include "driving/police/PoliceAI.h"
#include "driving/police/Wanted.h"
#include "driving/vehicle/Vehicle.h"
#include "driving/vehicle/VehicleFlags.h"
#include "engine/assets/Resources.h"
#include "engine/math/Quaternion.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "engine/scene/Transform.h"
#include "engine/storage/KeyValueStore.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr float kRing = 60.0f;

// The level with the player's car circling and `police` cars chasing it,
// settled into the chase; false when it did not load.
bool BuildChase(engine::TestWorld& world, int level, int police) {
    bench::UseGameProject(GETAWAY_GAME_DIR);
    engine::KeyValueStore::Main().SetInt("SimpleGame_Level", level);
    if (!engine::SceneManager::LoadSceneNow("drive-test"))
        return false;
    world.Step(1);  // the level's spawner places its content on its first frame
    driving::VehicleManager* vehicles = driving::VehicleManager::Instance();
    driving::Vehicle* main = vehicles ? vehicles->MainVehicle() : nullptr;
    engine::Template* policeCar = engine::Resources::LoadTemplate("cars/police");
    if (!main || !policeCar)
        return false;
    auto* player = main->GetComponent<driving::PlayerVehicle>();
    if (!player)
        return false;
    auto* spawner = engine::FindObjectOfType<driving::WantedSpawner>();
    if (!spawner)
        return false;
    spawner->SetEnabled(false);
    player->health->invincible = true;
    if (auto* c = main->GetComponent<driving::Vehicle_Human_DrivingController_Base>())
        c->SetEnabled(false);
    main->input->accelerate = 0.6f;
    main->input->steer = 0.2f;

    std::vector<engine::SceneObject*> chasers;
    world.Load([&] {
        bench::AddWideGround({1000, 1, 1000});
        for (int i = 0; i < police; ++i) {
            const float angle = 360.0f * static_cast<float>(i) / static_cast<float>(police);
            const engine::Quaternion facing = engine::Quaternion::Euler(0, angle + 180, 0);
            const engine::Vector3 at =
                engine::Quaternion::Euler(0, angle, 0) * engine::Vector3(0, 0, kRing);
            chasers.push_back(engine::InstantiateTemplate(*policeCar, {at.x, 0.8f, at.z}, facing));
        }
    });
    for (engine::SceneObject* c : chasers) {
        if (!c)
            return false;
        c->GetComponent<driving::PlayerVehicle>()->health->invincible = true;
        auto* trigger = c->GetComponentInChildren<driving::PlayerVehicle_AI_StartChaseTrigger>();
        if (!trigger)
            return false;
        trigger->SetChaseActivated(true);
        if (auto* chase = c->GetComponentInChildren<driving::PlayerVehicle_AI_Chase>())
            chase->SetChaseTarget(player);
    }
    world.Step(180);  // up to speed, the chase under way
    return true;
}

void BM_ChaseFrame(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    const int police = static_cast<int>(state.range(1));
    engine::TestWorld world;
    if (!BuildChase(world, level, police)) {
        state.SkipWithError("the driving level did not load");
        return;
    }
    for (auto _ : state)
        world.Step(1);
}

}  // namespace

BENCHMARK(BM_ChaseFrame)
    ->ArgNames({"level", "police"})
    ->ArgsProduct({{1, 2, 3, 4, 5}, {0, 20, 50}})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (int level = 1; level <= 5; ++level) {
        const std::string name = "BM_ChaseFrame/level:" + std::to_string(level) + "/police:";
        const double alone = reporter.Named(name + "0");
        for (int police : {0, 20, 50}) {
            const double ms = reporter.Named(name + std::to_string(police));
            if (ms <= 0)
                continue;
            std::printf(
                "chase_frame: level %d, %2d police chasing: %.3f ms per frame, %.1f simulated s "
                "per wall s, %.2fx the player-only frame\n",
                level, police, ms, kFrame * 1e3 / ms, alone > 0 ? ms / alone : 0.0);
        }
    }
    benchmark::Shutdown();
    return 0;
}
