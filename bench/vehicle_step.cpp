// The physics step of 64 authored cars driving on flat ground: a frame of
// one fixed step with the whole vehicle model (movement, body, ground
// contact pruning, four wheel rays and suspensions per car, the heading-zone
// and flag reactions of the template) and the physics engine's step with its
// contact reports. Frame hooks split each step into the vehicle code (the
// FixedUpdate pass) and the physics engine (pose reset, step, read-back,
// contacts), both from the same run; a second benchmark times the wheel rays
// alone. Goal: at most 4 us per car per step.
//
// The cars drive circles of about 11 m, 30 m apart, so they never meet and
// the load stays the same however long the benchmark runs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "driving/vehicle/Vehicle.h"
#include "driving/vehicle/VehicleFlags.h"
#include "driving/vehicle/VehicleSettings.h"
#include "driving/wheels/Vehicle_Wheel.h"
#include "engine/assets/ProjectSettings.h"
#include "engine/assets/Resources.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RaycastHit.h"
#include "engine/scene/Frame.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "engine/scene/Transform.h"
#include "game_flow/game/CallFirstLoadGame.h"
#include "game_flow/game/Game.h"
#include "game_flow/game/Game_CustomRestarter.h"

namespace {

using Clock = std::chrono::steady_clock;
using engine::Vector3;

constexpr int kGrid = 8;
constexpr int kCars = kGrid * kGrid;
constexpr float kSpacing = 30.0f;
constexpr double kStep = 0.02;
constexpr int kGround = 8, kVehicle = 9, kTrigger = 10, kProp = 11;

struct Split {
    double engineSeconds = 0;
    double vehicleSeconds = 0;
    long steps = 0;
};
Split g_split;

void UseLayerPlan() {
    engine::ProjectSettings p;
    p.layers[kGround] = "Ground";
    p.layers[kVehicle] = "Vehicle";
    p.layers[kTrigger] = "Trigger";
    p.layers[kProp] = "Prop";
    for (int other = 0; other < engine::ProjectSettings::kLayerCount; ++other)
        p.SetLayersCollide(kTrigger, other, other == kVehicle);
    engine::ProjectSettings::SetCurrent(p);
    engine::Resources::SetGameDirectory(GETAWAY_GAME_DIR);
}

// The cars, settled and driving.
std::vector<driving::Vehicle*> BuildScene(engine::TestWorld& world) {
    std::vector<driving::Vehicle*> cars;
    world.SetFrameDelta(kStep);
    world.Load([&] {
        engine::SceneObject* g = engine::SceneObject::Create("Game");
        g->AddComponent<GameFramework::Game>()->immediateStart = true;
        auto* manager =
            engine::SceneObject::Create("Vehicles")->AddComponent<driving::VehicleManager>();
        engine::SceneObject* ground = engine::SceneObject::Create("Ground");
        ground->SetLayer(kGround);
        ground->transform().SetPosition({0, -0.5f, 0});
        ground->AddComponent<engine::BoxCollider>()->SetSize({400, 1, 400});
        engine::Template* car = engine::Resources::LoadTemplate("cars/car.template.json");
        if (!car)
            return;
        for (int i = 0; i < kCars; ++i) {
            engine::SceneObject* o = engine::InstantiateTemplate(*car);
            o->transform().SetPosition({(i % kGrid - kGrid / 2 + 0.5f) * kSpacing, 0.4f,
                                        (i / kGrid - kGrid / 2 + 0.5f) * kSpacing});
            cars.push_back(o->GetComponent<driving::Vehicle>());
        }
        // Every car drives: the template lets only the main car drive.
        manager->mainVehicle = cars.front();
        g->AddComponent<GameFramework::CallFirstLoadGame_OnLastAwake>();
    });
    for (driving::Vehicle* v : cars) {
        if (driving::Vehicle_DrivingEnabled* flag = v->drivingEnabled.Get())
            flag->SetDrivingEnabled(true);
        v->input->accelerate = 0.6f;
        v->input->steer = 0.5f;
    }
    world.Step(100);  // settled, up to speed and turning
    return cars;
}

void BM_VehicleStep(benchmark::State& state) {
    UseLayerPlan();
    engine::TestWorld world;
    std::vector<driving::Vehicle*> cars = BuildScene(world);
    if (static_cast<int>(cars.size()) != kCars) {
        state.SkipWithError("the car template did not load");
        return;
    }
    Clock::time_point t0, tPass, tPhysics;
    Split split;
    int hooks[] = {
        engine::Frame::AddHook(
            engine::FrameStage::FixedStepBegin, [&] { t0 = Clock::now(); }, -1000000),
        engine::Frame::AddHook(
            engine::FrameStage::FixedStepBegin, [&] { tPass = Clock::now(); }, 1000000),
        engine::Frame::AddHook(
            engine::FrameStage::FixedStepPhysics, [&] { tPhysics = Clock::now(); }, -1000000),
        engine::Frame::AddHook(
            engine::FrameStage::FixedStepPhysics,
            [&] {
                Clock::time_point end = Clock::now();
                split.vehicleSeconds += std::chrono::duration<double>(tPhysics - tPass).count();
                split.engineSeconds += std::chrono::duration<double>(tPass - t0).count() +
                                       std::chrono::duration<double>(end - tPhysics).count();
                ++split.steps;
            },
            1000000),
    };
    for (auto _ : state)
        world.Step(1);
    for (int id : hooks)
        engine::Frame::RemoveHook(id);
    g_split = split;
    state.counters["us_per_car_step"] = benchmark::Counter(
        (split.vehicleSeconds + split.engineSeconds) * 1e6 / (double(split.steps) * kCars));
}

// The wheel rays of every car, as the sensors cast them.
void BM_WheelRays(benchmark::State& state) {
    UseLayerPlan();
    engine::TestWorld world;
    std::vector<driving::Vehicle*> cars = BuildScene(world);
    struct Ray {
        Vector3 origin, direction;
        float depth;
        engine::LayerMask mask;
    };
    std::vector<Ray> rays;
    for (driving::Vehicle* v : cars) {
        for (const auto& ref : v->wheels->wheels) {
            const driving::Vehicle_Wheel_GroundSensor& s = *ref->groundSensor;
            rays.push_back({s.StartRaycastPosition(), -ref->SuspensionDirection(), s.RaycastDepth(),
                            v->settings->groundMask});
        }
    }
    engine::RaycastHit hit;
    for (auto _ : state) {
        for (const Ray& r : rays) {
            benchmark::DoNotOptimize(
                engine::Physics::Raycast(r.origin, r.direction, hit, r.depth, r.mask,
                                         engine::QueryTriggerInteraction::Ignore));
        }
    }
    state.counters["us_per_car"] =
        benchmark::Counter(double(state.iterations()) * kCars,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_VehicleStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WheelRays)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double rayUsPerCar = reporter.Containing("WheelRays") / kCars;  // reported in us
    if (g_split.steps > 0) {
        double perCarStep = 1e6 / (double(g_split.steps) * kCars);
        double vehicleUs = g_split.vehicleSeconds * perCarStep;
        double engineUs = g_split.engineSeconds * perCarStep;
        double totalUs = vehicleUs + engineUs;
        std::printf(
            "vehicle_step: %d cars, %.2f us per car per step (goal: at most 4): vehicle code "
            "%.2f us, physics engine step %.2f us; the wheel rays alone %.2f us\n",
            kCars, totalUs, vehicleUs, engineUs, rayUsPerCar);
    }
    benchmark::Shutdown();
    return 0;
}
