// The flag reactions of the car template.
#include "driving/reactions/VehicleFlagReactions.h"

#include "driving/vehicle/Vehicle.h"
#include "driving/vehicle/VehicleFlags.h"
#include "driving/vehicle/Vehicle_Body.h"
#include "engine/scene/TypeRegistry.h"
#include "game_flow/game/Game.h"

// Keeps a car's physics and driving flags in step with the game, and the car's body and activators
// in step with the flags. The components that listen share one pattern: subscribe on enable, act
// at once on the present state, act again on each event, and drop the subscription on disable.
// Their handlers read the state again instead of using the event's argument, so the first pass and
// later ones reach the same result.
ENGINE_REGISTER_COMPONENT(driving::Vehicle_EnablePhysics, engine::Behaviour,
                          driving::Vehicle_EnablePhysics::kExecutionOrder);
ENGINE_REGISTER_COMPONENT(driving::Vehicle_PhysicsEnabledActivator, engine::Behaviour,
                          driving::Vehicle_PhysicsEnabledActivator::kExecutionOrder);
ENGINE_REGISTER_COMPONENT(driving::Vehicle_EnableBodyOnPhysicsEnabled, engine::Behaviour,
                          driving::Vehicle_EnableBodyOnPhysicsEnabled::kExecutionOrder);
ENGINE_REGISTER_COMPONENT(driving::Vehicle_DrivingEnabledActivator, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(driving::Vehicle_EnableDrivingForMainVehicleOnly, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(driving::Vehicle_DisableDriving_WhenGameOverOrLevelCompleted,
                          engine::Behaviour);

namespace driving {

namespace {

Vehicle_PhysicsEnabled* PhysicsFlag(const engine::Ref<Vehicle>& vehicle) {
    // Null when either the car or its flag is missing, so callers need a single check.
    const Vehicle* v = vehicle.Get();
    return v ? v->physicsEnabled.Get() : nullptr;
}

Vehicle_DrivingEnabled* DrivingFlag(const engine::Ref<Vehicle>& vehicle) {
    const Vehicle* v = vehicle.Get();
    return v ? v->drivingEnabled.Get() : nullptr;
}

}  // namespace

// --- The flag activators ---

void detail::FlagActivator::OnEnable() {
    // Without a flag there is nothing to subscribe to, but the activator is still set below from
    // SelectedIndex.
    if (Flag flag = FindFlag(); flag.changed) {
        subscription_.Set(flag.component, *flag.changed, this, [this](bool) {
            if (UniActivation::Activator* a = activator.Get())
                a->SetSelectedIndex(SelectedIndex());
        });
    }
    if (UniActivation::Activator* a = activator.Get())
        a->SetFirstActiveState(SelectedIndex());
}

void detail::FlagActivator::OnDisable() {
    subscription_.Reset();
}

// --- Vehicle_EnablePhysics ---

void Vehicle_EnablePhysics::OnEnable() {
    if (Vehicle_PhysicsEnabled* flag = PhysicsFlag(vehicle))
        flag->SetPhysicsEnabled(enablePhysic);
}

// --- Vehicle_PhysicsEnabledActivator ---

int Vehicle_PhysicsEnabledActivator::SelectedIndex() const {
    const Vehicle_PhysicsEnabled* flag = PhysicsFlag(vehicle);
    // A missing car or flag counts as physics off and shows index 0.
    return flag && flag->PhysicsEnabled() ? 1 : 0;
}

detail::FlagActivator::Flag Vehicle_PhysicsEnabledActivator::FindFlag() const {
    Vehicle_PhysicsEnabled* flag = PhysicsFlag(vehicle);
    // Both members are null together, which is why OnEnable need only test the event.
    return {flag, flag ? &flag->onPhysicsEnabledChange : nullptr};
}

// --- Vehicle_EnableBodyOnPhysicsEnabled ---

bool Vehicle_EnableBodyOnPhysicsEnabled::EnableBody() const {
    const Vehicle_PhysicsEnabled* flag = PhysicsFlag(vehicle);
    // Without a flag this is false, so Apply switches the body off.
    return flag && flag->PhysicsEnabled();
}

void Vehicle_EnableBodyOnPhysicsEnabled::Apply() {
    const Vehicle* v = vehicle.Get();
    if (Vehicle_Body* body = v ? v->body.Get() : nullptr)
        body->SetBodyEnabled(EnableBody());
}

void Vehicle_EnableBodyOnPhysicsEnabled::OnEnable() {
    if (Vehicle_PhysicsEnabled* flag = PhysicsFlag(vehicle)) {
        subscription_.Set(flag, flag->onPhysicsEnabledChange, this,
                          [this](bool on) { OnPhysicsEnabledChange(on); });
    }
    // The subscription reports only later changes, so the flag's present value has to be applied
    // here.
    Apply();
}

void Vehicle_EnableBodyOnPhysicsEnabled::OnDisable() {
    subscription_.Reset();
}

void Vehicle_EnableBodyOnPhysicsEnabled::OnPhysicsEnabledChange(bool) {
    Apply();
}

// --- Vehicle_DrivingEnabledActivator ---

int Vehicle_DrivingEnabledActivator::SelectedIndex() const {
    const Vehicle* v = vehicle.Get();
    // A car without a driving flag shows index 1, because DrivingDisabled is false for it; only a
    // missing car or a flag that is off gives 0.
    return v && !v->DrivingDisabled() ? 1 : 0;
}

detail::FlagActivator::Flag Vehicle_DrivingEnabledActivator::FindFlag() const {
    Vehicle_DrivingEnabled* flag = DrivingFlag(vehicle);
    return {flag, flag ? &flag->onDrivingEnabledChange : nullptr};
}

// --- Vehicle_EnableDrivingForMainVehicleOnly ---

bool Vehicle_EnableDrivingForMainVehicleOnly::EnableDriving() const {
    // Also false when there is no manager or no car, so without a manager Apply turns driving off.
    return VehicleManager::IsMainVehicle(vehicle.Get());
}

void Vehicle_EnableDrivingForMainVehicleOnly::Apply() {
    if (Vehicle_DrivingEnabled* flag = DrivingFlag(vehicle))
        flag->SetDrivingEnabled(EnableDriving());
}

void Vehicle_EnableDrivingForMainVehicleOnly::OnEnable() {
    // Looked up on every enable, so a component enabled again subscribes to the manager present
    // then. With none, Apply still runs but no later change is heard.
    vehicleManager = VehicleManager::Instance();
    if (VehicleManager* manager = vehicleManager.Get()) {
        subscription_.Set(manager, manager->onMainVehicleChange, this, [this] { Apply(); });
    }
    Apply();
}

void Vehicle_EnableDrivingForMainVehicleOnly::OnDisable() {
    subscription_.Reset();
}

// --- Vehicle_DisableDriving_WhenGameOverOrLevelCompleted ---

void Vehicle_DisableDriving_WhenGameOverOrLevelCompleted::Check() {
    const GameFramework::Game* game = GameFramework::Game::Instance();
    if (!game)
        return;
    // Each condition has its own switch: with onGameOver true and onLevelCompleted false, a
    // completed level leaves the flag alone and a game over clears it.
    if ((onGameOver && game->IsGameOver()) || (onLevelCompleted && game->IsLevelCompleted())) {
        if (Vehicle_DrivingEnabled* flag = DrivingFlag(vehicle))
            flag->SetDrivingEnabled(false);
    }
}

void Vehicle_DisableDriving_WhenGameOverOrLevelCompleted::OnEnable() {
    // The event is reached through the Game class, not an instance, so the subscription names no
    // owner and can be made before a game exists; until then Check returns early.
    subscription_.Set(nullptr, GameFramework::Game::onGameStateChange(), this, [this] { Check(); });
    // Covers a car enabled after the game has already ended, for which no further state change may
    // come.
    Check();
}

void Vehicle_DisableDriving_WhenGameOverOrLevelCompleted::OnDisable() {
    subscription_.Reset();
}

}  // namespace driving
