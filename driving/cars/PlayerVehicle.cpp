// The car hub's death and registration, and the car registry.
#include "driving/cars/PlayerVehicle.h"

#include <algorithm>

#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TypeRegistry.h"

// Takes a car from enabling to death. Enabling a car enters it in the manager's lists, and for a
// bandit the manager also subscribes to its death. Kill raises the car's onDeath, which reaches
// OnBanditDeath in the manager, and from there onBanditDeath tells the rest of the game. Disabling
// takes the car out of the lists and ends that subscription; without a manager, enabling and
// disabling do nothing.
ENGINE_REGISTER_COMPONENT(driving::PlayerVehicle, engine::Behaviour,
                          driving::PlayerVehicle::kExecutionOrder);
ENGINE_REGISTER_COMPONENT(driving::PlayerVehicleManager,
                          UniSingleton::Singleton<driving::PlayerVehicleManager>,
                          driving::PlayerVehicleManager::kExecutionOrder);
ENGINE_REGISTER_COMPONENT(driving::PlayerVehicle_Detectable, engine::Behaviour);

namespace driving {

namespace {

void Remove(std::vector<engine::Ref<PlayerVehicle>>& list, const PlayerVehicle& car) {
    std::erase_if(list, [&](const engine::Ref<PlayerVehicle>& r) { return r == &car; });
}

bool Contains(const std::vector<engine::Ref<PlayerVehicle>>& list, const PlayerVehicle& car) {
    return std::any_of(list.begin(), list.end(),
                       [&](const engine::Ref<PlayerVehicle>& r) { return r == &car; });
}

}  // namespace

// --- PlayerVehicle ---

bool PlayerVehicle::IsMainVehicle() const {
    return VehicleManager::IsMainVehicle(vehicle.Get());
}

// The flag is set before the event, so a listener that calls Kill again returns at once and
// onDeath is raised at most once per car. The vehicle is looked up only after the listeners have
// run.
void PlayerVehicle::Kill() {
    if (dead_)
        return;
    dead_ = true;
    onDeath.Raise(this);
    if (Vehicle* v = vehicle.Get())
        v->Kill();
}

void PlayerVehicle::RemoveFromScene() {
    engine::Destroy(&sceneObject());
}

void PlayerVehicle::OnEnable() {
    if (PlayerVehicleManager* manager = PlayerVehicleManager::Instance())
        manager->Register(*this);
}

void PlayerVehicle::OnDisable() {
    if (PlayerVehicleManager* manager = PlayerVehicleManager::Instance())
        manager->Unregister(*this);
}

// --- PlayerVehicleManager ---

PlayerVehicle* PlayerVehicleManager::MainPlayerVehicle() const {
    const VehicleManager* vehicles = VehicleManager::Instance();
    const Vehicle* main = vehicles ? vehicles->MainVehicle() : nullptr;
    return main ? main->GetComponent<PlayerVehicle>() : nullptr;
}

bool PlayerVehicleManager::IsMainVehicle(const PlayerVehicle& playerVehicle) {
    return VehicleManager::IsMainVehicle(playerVehicle.vehicle.Get());
}

void PlayerVehicleManager::Register(PlayerVehicle& playerVehicle) {
    // A repeated registration stops here, so it adds neither a second list entry nor a second
    // death subscription.
    if (Contains(registered_, playerVehicle))
        return;
    registered_.emplace_back(&playerVehicle);
    // Police cars stay out of the bandit lists, and their deaths never raise onBanditDeath.
    if (playerVehicle.role != PlayerVehicleRole::Bandit)
        return;
    bandits_.emplace_back(&playerVehicle);
    aliveBandits_.emplace_back(&playerVehicle);
    engine::EventToken token = playerVehicle.onDeath.Subscribe(
        this, [this](PlayerVehicle* bandit) { OnBanditDeath(bandit); });
    deathListeners_.push_back({&playerVehicle, token});
}

void PlayerVehicleManager::Unregister(PlayerVehicle& playerVehicle) {
    Remove(registered_, playerVehicle);
    Remove(bandits_, playerVehicle);
    Remove(aliveBandits_, playerVehicle);
    StopListening(playerVehicle);
}

void PlayerVehicleManager::StopListening(PlayerVehicle& car) {
    std::erase_if(deathListeners_, [&](const DeathListener& l) {
        // Keeps entries of other living references. The car's own entry goes, and so do entries
        // whose car no longer exists, which have no event left to unsubscribe from.
        if (l.car.Get() && l.car != &car)
            return false;
        if (PlayerVehicle* listened = l.car.Get())
            listened->onDeath.Unsubscribe(l.token);
        return true;
    });
}

void PlayerVehicleManager::OnBanditDeath(PlayerVehicle* bandit) {
    if (!bandit)
        return;
    // The car leaves the list before the event goes out because listeners read AliveBandits: with
    // A and B alive, A's death shows them a list holding only B.
    Remove(aliveBandits_, *bandit);
    StopListening(*bandit);
    onBanditDeath.Raise(bandit);
}

}  // namespace driving
