// Hand-made cars for the car hub, health, death and hit tests: a Vehicle
// with its input, driving flag and movement step, the PlayerVehicle hub with
// Health, stun and relay, and the death facets asked for; optionally a rigid
// body (a 1 m box, no settings, so no car forces act on it, framed by the
// car's own transform) and a fighting-proximity registry. Built inside a
// DrivingTest scene that also has the car registry and the hit manager.
#pragma once

#include <string>
#include <vector>

#include "DrivingTestSupport.h"
#include "core/haptics/HapticFeedbackManager.h"
#include "driving/cars/Health.h"
#include "driving/cars/HitManager.h"
#include "driving/cars/PlayerVehicle.h"
#include "driving/cars/PlayerVehicleDeath.h"
#include "driving/cars/PlayerVehicleSettings.h"
#include "driving/cars/PlayerVehicle_Stun.h"
#include "driving/police/FightingProximity.h"

namespace driving::testing {

struct CarOptions {
    PlayerVehicleRole role = PlayerVehicleRole::Bandit;
    bool main = false;
    bool body = false;
    bool gameOverFacet = true;
    bool lastStandingFacet = false;
    bool policeStopFacet = false;
    float health = 3;
    // A chasable car: its fighting-proximity registry.
    bool chasable = false;
};

class CarsTest : public DrivingTest {
protected:
    // The registry, the hit manager and a haptic manager, then `build`.
    void BuildCars(const std::function<void()>& build, bool startGame = true) {
        BuildScene(
            [&] {
                engine::SceneObject* m = engine::SceneObject::Create("Managers");
                registry = m->AddComponent<PlayerVehicleManager>();
                m->AddComponent<HitManager>();
                m->AddComponent<core::HapticFeedbackManager>()
                    ->simulateHapticWithVibrationOnAndroid = true;
                if (build)
                    build();
            },
            startGame);
    }

    PlayerVehicle* MakeCar(const std::string& name, CarOptions o = {}) {
        engine::SceneObject* obj = engine::SceneObject::Create(name);
        auto* v = obj->AddComponent<Vehicle>();
        v->input = obj->AddComponent<Vehicle_Input>();
        auto* flag = obj->AddComponent<Vehicle_DrivingEnabled>();
        flag->vehicle = v;
        v->drivingEnabled = flag;
        auto* movement = obj->AddComponent<Vehicle_Movement>();
        movement->vehicle = v;
        v->movement = movement;
        if (o.body) {
            obj->AddComponent<engine::BoxCollider>()->SetSize({1, 1, 1});
            auto* body = obj->AddComponent<Vehicle_Body>();
            body->vehicle = v;
            body->groundRigibodyGameObject = obj;
            body->forwardTransform = &obj->transform();
            body->upTransform = &obj->transform();
            body->gravityCenter = &obj->transform();
            v->body = body;
            body->SetBodyEnabled(true);
        }
        auto* pv = obj->AddComponent<PlayerVehicle>();
        pv->role = o.role;
        pv->vehicle = v;
        pv->settings = &settings;
        auto* health = obj->AddComponent<Health>();
        health->startingHealth = health->startingMaxHealth = o.health;
        pv->health = health;
        auto* stun = obj->AddComponent<PlayerVehicle_Stun>();
        stun->playerVehicle = pv;
        pv->stun = stun;
        pv->hitOtherVehicleListener = obj->AddComponent<PlayerVehicle_HitOtherVehicleListener>();
        obj->AddComponent<PlayerVehicle_IntercontactCollider>()->playerVehicle = pv;
        obj->AddComponent<PlayerVehicle_OnNoMoreHealth_Kill>()->playerVehicle = pv;
        obj->AddComponent<PlayerVehicle_OnDeath_DisableDriving>()->playerVehicle = pv;
        if (o.gameOverFacet)
            obj->AddComponent<PlayerVehicle_OnDeath_IfMainVehicle_GameOver>()->playerVehicle = pv;
        obj->AddComponent<PlayerVehicle_OnDeath_RemoveFromSceneAfterDelay>()->playerVehicle = pv;
        if (o.lastStandingFacet)
            obj->AddComponent<PlayerVehicle_OnLastStanding_LevelCompleted>()->playerVehicle = pv;
        if (o.policeStopFacet)
            obj->AddComponent<PlayerVehicle_DisableDriving_WhenAllBanditDeads>()->playerVehicle =
                pv;
        if (o.chasable) {
            auto* chasable = obj->AddComponent<PlayerVehicle_Chasable>();
            chasable->figthingProximity =
                obj->AddComponent<PlayerVehicle_Chasable_FightingProximity>();
            pv->chasable = chasable;
        }
        if (o.main && manager)
            manager->mainVehicle = v;
        return pv;
    }

    static bool Driving(const PlayerVehicle& car) { return !car.vehicle->DrivingDisabled(); }

    PlayerVehicleSettings settings;
    PlayerVehicleManager* registry = nullptr;
};

}  // namespace driving::testing
