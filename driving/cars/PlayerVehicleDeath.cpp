// The kill height and the death facets.
#include "driving/cars/PlayerVehicleDeath.h"

#include "driving/cars/Health.h"
#include "driving/vehicle/Vehicle.h"
#include "driving/vehicle/VehicleFlags.h"
#include "driving/vehicle/Vehicle_Body.h"
#include "engine/scene/Transform.h"
#include "engine/scene/TypeRegistry.h"
#include "game_flow/game/Game.h"

// Turns a fall, lost health or a death into its consequences. The kill height and the health facet
// both end in PlayerVehicle::Kill, whose onDeath drives the facets that stop the car, end the game
// or remove the wreck. Two more facets follow the manager's onBanditDeath instead and judge by the
// bandits still alive. Facets subscribe in OnEnable and let go in OnDisable, so the references
// they need must be set before they are enabled.
ENGINE_REGISTER_COMPONENT(driving::KillYPlane, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(driving::KillYManager, UniSingleton::Singleton<driving::KillYManager>,
                          driving::KillYManager::kExecutionOrder);
ENGINE_REGISTER_COMPONENT(driving::PlayerVehicle_KillY, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(driving::PlayerVehicleFacet, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(driving::PlayerVehicle_OnNoMoreHealth_Kill, driving::PlayerVehicleFacet);
ENGINE_REGISTER_COMPONENT(driving::PlayerVehicle_OnDeath_DisableDriving,
                          driving::PlayerVehicleFacet);
ENGINE_REGISTER_COMPONENT(driving::PlayerVehicle_OnDeath_IfMainVehicle_GameOver,
                          driving::PlayerVehicleFacet,
                          driving::PlayerVehicle_OnDeath_IfMainVehicle_GameOver::kExecutionOrder);
ENGINE_REGISTER_COMPONENT(driving::PlayerVehicle_OnDeath_RemoveFromSceneAfterDelay,
                          driving::PlayerVehicleFacet);
ENGINE_REGISTER_COMPONENT(driving::PlayerVehicle_OnLastStanding_LevelCompleted,
                          driving::PlayerVehicleFacet);
ENGINE_REGISTER_COMPONENT(
    driving::PlayerVehicle_DisableDriving_WhenAllBanditDeads, driving::PlayerVehicleFacet,
    driving::PlayerVehicle_DisableDriving_WhenAllBanditDeads::kExecutionOrder);

namespace driving {

// --- Kill height ---

float KillYPlane::PositionY() const {
    return transform().position().y;
}

bool KillYManager::MustKill(engine::Vector3 position) const {
    const KillYPlane* plane = killYPlane.Get();
    return plane && position.y <= plane->PositionY();
}

void PlayerVehicle_KillY::FixedUpdate() {
    PlayerVehicle* car = playerVehicle.Get();
    const KillYManager* manager = KillYManager::Instance();
    // Leaves out dead cars, so a wreck lying below the plane is not tested again on each physics
    // step.
    if (!car || car->Dead() || !manager)
        return;
    const Vehicle* v = car->vehicle.Get();
    // A car without a vehicle or a body has no gravity centre to test and is left alone.
    const Vehicle_Body* body = v ? v->body.Get() : nullptr;
    if (body && manager->MustKill(body->Position_GravityCenter()))
        car->Kill();
}

// --- Facets ---

void PlayerVehicleFacet::OnDisable() {
    // Pairs with the Set in the OnEnable of the derived facets. A facet that overrides OnDisable
    // must still call this one, or its car subscription stays active while it is disabled.
    subscription_.Reset();
}

void PlayerVehicleFacet::DisableDriving() const {
    const PlayerVehicle* car = playerVehicle.Get();
    const Vehicle* v = car ? car->vehicle.Get() : nullptr;
    if (Vehicle_DrivingEnabled* flag = v ? v->drivingEnabled.Get() : nullptr)
        flag->SetDrivingEnabled(false);
}

void PlayerVehicle_OnNoMoreHealth_Kill::OnEnable() {
    PlayerVehicle* car = playerVehicle.Get();
    Health* health = car ? car->health.Get() : nullptr;
    // Health is looked up only here, so a car that has none at this moment gets no subscription
    // until the facet is enabled again.
    if (!health)
        return;
    subscription_.Set(health, health->onNoMoreHealth, this, [this] {
        // The car is looked up when the event fires, since the reference may have become empty
        // after enabling. A car that is already dead ignores the call.
        if (PlayerVehicle* c = playerVehicle.Get())
            c->Kill();
    });
}

void PlayerVehicle_OnDeath_DisableDriving::OnEnable() {
    if (PlayerVehicle* car = playerVehicle.Get())
        subscription_.Set(car, car->onDeath, this, [this](PlayerVehicle*) { DisableDriving(); });
}

void PlayerVehicle_OnDeath_IfMainVehicle_GameOver::OnEnable() {
    PlayerVehicle* car = playerVehicle.Get();
    if (!car)
        return;
    // Whether the car is the main vehicle is decided at the moment of death, not when the facet is
    // enabled.
    subscription_.Set(car, car->onDeath, this, [](PlayerVehicle* dead) {
        GameFramework::Game* game = GameFramework::Game::Instance();
        if (game && dead && dead->IsMainVehicle())
            game->GameOver();
    });
}

void PlayerVehicle_OnDeath_RemoveFromSceneAfterDelay::OnEnable() {
    if (PlayerVehicle* car = playerVehicle.Get()) {
        subscription_.Set(car, car->onDeath, this, [this](PlayerVehicle*) {
            // The wait needs a routine because the event callback itself must return at once. As a
            // car's onDeath is raised only once, a single removal is started.
            StartRoutine(&PlayerVehicle_OnDeath_RemoveFromSceneAfterDelay::RemoveAfterDelay, this);
        });
    }
}

engine::Routine PlayerVehicle_OnDeath_RemoveFromSceneAfterDelay::RemoveAfterDelay() {
    co_await engine::WaitForSeconds{removeFromSceneDelay};
    // Game and car are looked up after the wait because either may have changed during it. If play
    // has ended by then, the car stays in the scene.
    const GameFramework::Game* game = GameFramework::Game::Instance();
    PlayerVehicle* car = playerVehicle.Get();
    if (game && game->IsGamePlay() && car)
        car->RemoveFromScene();
}

void PlayerVehicle_OnLastStanding_LevelCompleted::OnEnable() {
    manager = PlayerVehicleManager::Instance();
    if (PlayerVehicleManager* m = manager.Get()) {
        // This second subscription belongs to the manager's event, while the inherited one follows
        // the car itself, so each can be dropped separately.
        managerSubscription_.Set(m, m->onBanditDeath, this,
                                 [this](PlayerVehicle* bandit) { OnBanditDeath(bandit); });
    }
    if (PlayerVehicle* car = playerVehicle.Get()) {
        // A dead car can no longer be the last one standing, so its own death ends the interest in
        // other bandits.
        subscription_.Set(car, car->onDeath, this,
                          [this](PlayerVehicle*) { managerSubscription_.Reset(); });
    }
}

void PlayerVehicle_OnLastStanding_LevelCompleted::OnDisable() {
    PlayerVehicleFacet::OnDisable();
    managerSubscription_.Reset();
}

void PlayerVehicle_OnLastStanding_LevelCompleted::OnBanditDeath(PlayerVehicle* bandit) {
    const PlayerVehicle* self = playerVehicle.Get();
    const PlayerVehicleManager* m = manager.Get();
    // The car's own death also arrives through the manager's event and must not count as a win.
    if (!self || !m || bandit == self)
        return;
    const auto& alive = m->AliveBandits();
    // The manager has already removed the dead bandit. With three bandits, the first death leaves
    // two and nothing happens; the second leaves one, and the level is completed if that one is
    // this car.
    if (alive.size() == 1 && alive.front() == self) {
        if (GameFramework::Game* game = GameFramework::Game::Instance())
            game->LevelCompleted(true);
    }
}

void PlayerVehicle_DisableDriving_WhenAllBanditDeads::OnEnable() {
    manager = PlayerVehicleManager::Instance();
    if (PlayerVehicleManager* m = manager.Get())
        subscription_.Set(m, m->onBanditDeath, this, [this](PlayerVehicle*) { Check(); });
    // The event reports only later deaths, so the state at enabling needs its own check.
    Check();
}

void PlayerVehicle_DisableDriving_WhenAllBanditDeads::Check() {
    const PlayerVehicleManager* m = manager.Get();
    // An empty list is the whole test, so it also holds when no bandit has registered at all.
    if (m && m->AliveBandits().empty())
        DisableDriving();
}

}  // namespace driving
