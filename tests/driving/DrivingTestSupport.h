// Shared set-up of the driving tests: the project's layer plan (Ground,
// Vehicle, Trigger meeting only Vehicle, Prop, Police passing through Police), frames of exactly
// one fixed step, the authored game folder, and builders for a started game, flat ground and the
// authored car.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "driving/reactions/VehicleFlagReactions.h"
#include "driving/vehicle/Vehicle.h"
#include "driving/vehicle/VehicleFlags.h"
#include "driving/vehicle/VehicleSettings.h"
#include "driving/vehicle/Vehicle_Body.h"
#include "driving/vehicle/Vehicle_Movement.h"
#include "driving/wheels/Vehicle_GroundContact.h"
#include "driving/wheels/Vehicle_Wheel.h"
#include "driving/wheels/Vehicle_Wheel_Rotation.h"
#include "engine/assets/ProjectSettings.h"
#include "engine/assets/Resources.h"
#include "engine/base/Log.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "game_flow/game/CallFirstLoadGame.h"
#include "game_flow/game/Game.h"
#include "game_flow/game/Game_CustomRestarter.h"

namespace driving::testing {

constexpr double kStep = 0.02;
constexpr float kDt = 0.02f;
constexpr const char* kCarTemplate = "cars/car.template.json";
constexpr const char* kVehicleSettings = "settings/vehicle.asset.json";

// The layers of the project.
struct Layers {
    static constexpr int Ground = 8;
    static constexpr int Vehicle = 9;
    static constexpr int Trigger = 10;
    static constexpr int Prop = 11;
    static constexpr int Police = 12;
};

inline engine::ProjectSettings DrivingProject() {
    engine::ProjectSettings p;
    p.layers[Layers::Ground] = "Ground";
    p.layers[Layers::Vehicle] = "Vehicle";
    p.layers[Layers::Trigger] = "Trigger";
    p.layers[Layers::Prop] = "Prop";
    p.layers[Layers::Police] = "Police";
    for (int other = 0; other < engine::ProjectSettings::kLayerCount; ++other)
        p.SetLayersCollide(Layers::Trigger, other, other == Layers::Vehicle);
    p.SetLayersCollide(Layers::Police, Layers::Police, false);
    return p;
}

inline ::testing::AssertionResult Near(float actual, float expected, float relative) {
    float tolerance = relative * std::fabs(expected) + 1e-5f;
    if (std::fabs(actual - expected) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " != " << expected << " within " << tolerance;
}

// Heading about world up in degrees (0 = +z, 90 = +x).
inline float HeadingOf(engine::Vector3 forward) {
    return std::atan2(forward.x, forward.z) * engine::Mathf::Rad2Deg;
}

inline engine::Vector3 HeadingVector(float degrees) {
    return engine::Quaternion::AngleAxis(degrees, engine::Vector3::up()) *
           engine::Vector3::forward();
}

class DrivingTest : public ::testing::Test {
protected:
    DrivingTest() : savedProject_(engine::ProjectSettings::Current()) {
        engine::ProjectSettings::SetCurrent(DrivingProject());
        engine::Resources::SetGameDirectory(GETAWAY_GAME_DIR);
        world.SetFrameDelta(kStep);
    }
    ~DrivingTest() override { engine::ProjectSettings::SetCurrent(savedProject_); }

    // Objects of a scene, made live together: a Game that starts at once
    // (unless `startGame` is false), a VehicleManager, flat ground (top at
    // y = 0) and whatever `build` adds.
    void BuildScene(const std::function<void()>& build, bool startGame = true) {
        world.Load([&] {
            engine::SceneObject* g = engine::SceneObject::Create("Game");
            game = g->AddComponent<GameFramework::Game>();
            game->immediateStart = startGame;
            manager = engine::SceneObject::Create("Vehicles")->AddComponent<VehicleManager>();
            ground = MakeBox("Ground", {0, -0.5f, 0}, {400, 1, 400}, Layers::Ground);
            if (build)
                build();
            g->AddComponent<GameFramework::CallFirstLoadGame_OnLastAwake>();
        });
    }

    static engine::BoxCollider* MakeBox(const char* name, engine::Vector3 position,
                                        engine::Vector3 size, int layer, bool trigger = false) {
        engine::SceneObject* o = engine::SceneObject::Create(name);
        o->SetLayer(layer);
        o->transform().SetPosition(position);
        auto* box = o->AddComponent<engine::BoxCollider>();
        box->SetSize(size);
        box->SetIsTrigger(trigger);
        return box;
    }

    // The authored car at `position` (its attach plane) heading `heading`
    // degrees about up; named the main vehicle unless told otherwise. Call
    // inside BuildScene. Loading it must log nothing.
    Vehicle* SpawnCar(engine::Vector3 position, float heading = 0.0f, bool main = true,
                      const std::function<void(engine::SceneObject&)>& configure = {}) {
        engine::LogCapture log;
        engine::Template* t = engine::Resources::LoadTemplate(kCarTemplate);
        EXPECT_NE(t, nullptr);
        if (!t)
            return nullptr;
        engine::SceneObject* car = engine::InstantiateTemplate(*t);
        car->transform().SetPosition(position);
        car->transform().SetRotation(engine::Quaternion::AngleAxis(heading, engine::Vector3::up()));
        if (configure)
            configure(*car);
        Vehicle* v = car->GetComponent<Vehicle>();
        if (main && manager)
            manager->mainVehicle = v;
        for (const engine::LogEntry& e : log.Entries()) {
            EXPECT_LT(e.level, engine::LogLevel::Warning) << e.text;
        }
        return v;
    }

    // The rest height of the authored car's attach plane over flat ground.
    float RestHeight() const {
        const VehicleSettings* s = engine::Resources::Load<VehicleSettings>(kVehicleSettings);
        float compression = std::fabs(s->gravity) / (4 * s->suspensionForce);
        return (1 - compression) * s->suspensionLength;
    }

    static std::vector<Vehicle_Wheel*> Wheels(const Vehicle& v) {
        std::vector<Vehicle_Wheel*> out;
        for (const auto& w : v.wheels->wheels)
            out.push_back(w.Get());
        return out;
    }

    void StepSeconds(double seconds) { world.Step(static_cast<int>(std::lround(seconds / kStep))); }

    engine::TestWorld world;
    GameFramework::Game* game = nullptr;
    VehicleManager* manager = nullptr;
    engine::BoxCollider* ground = nullptr;

private:
    engine::ProjectSettings savedProject_;
};

}  // namespace driving::testing
