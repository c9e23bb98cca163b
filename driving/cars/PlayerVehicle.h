// The game-side hub of a car and the registry of the level's cars.
//
// Every car of a level (the player's bandit car, other bandits, police cars)
// carries a PlayerVehicle that gives its Vehicle a role, hit points, hit
// settings, a stun and a death. Kill() marks the car dead and raises the
// car's onDeath (the registry, the death facets) before the Vehicle's own
// death, so the game-side consequences run first.
//
// PlayerVehicleManager registers every enabled car (PlayerVehicle
// registers when enabled, unregisters when disabled) and keeps the bandits
// in registration order, dead ones until they unregister, and the bandits
// still alive. A bandit's death removes it from AliveBandits and raises
// onBanditDeath; the manager stops listening to a car's death when the car
// unregisters, so a bandit disabled and enabled again is counted once.
#pragma once

#include <vector>

#include "core/singleton/Singleton.h"
#include "driving/vehicle/Vehicle.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"

namespace driving {

class Health;
class PlayerVehicleSettings;
class PlayerVehicle_Stun;
class PlayerVehicle_HitOtherVehicleListener;
class PlayerVehicle_Chasable;

enum class PlayerVehicleRole { Bandit = 0, Police = 1 };
ENGINE_ENUM_NAMES(PlayerVehicleRole, {"Bandit", 0}, {"Police", 1})

class PlayerVehicle : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = -100;

    engine::Event<PlayerVehicle*> onDeath;

    PlayerVehicleRole role = PlayerVehicleRole::Bandit;
    engine::Ref<Vehicle> vehicle;
    engine::Ref<Health> health;
    engine::Ref<PlayerVehicleSettings> settings;
    engine::Ref<PlayerVehicle_Stun> stun;
    // Present on cars the police chase: the fighting proximity.
    engine::Ref<PlayerVehicle_Chasable> chasable;
    engine::Ref<PlayerVehicle_HitOtherVehicleListener> hitOtherVehicleListener;
    // Where pick-up effects appear.
    engine::Ref<engine::Transform> pickUpFx;
    // Read by the hit rules: only the first chasers may damage.
    bool obeyFightingProximity = true;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("role", role);
        v("vehicle", vehicle);
        v("health", health);
        v("settings", settings);
        v("stun", stun);
        v("chasable", chasable);
        v("hitOtherVehicleListener", hitOtherVehicleListener);
        v("pickUpFx", pickUpFx);
        v("obeyFightingProximity", obeyFightingProximity);
    }
    template <class M>
    static void Methods(M& m) {
        engine::Behaviour::Methods(m);
        m("Kill", &PlayerVehicle::Kill);
        m("RemoveFromScene", &PlayerVehicle::RemoveFromScene);
    }

    // Only goes from false to true.
    bool Dead() const { return dead_; }
    bool IsMainVehicle() const;
    // Nothing when dead; else Dead, onDeath(this), then Vehicle::Kill.
    void Kill();
    // Destroys the car's scene object (at the end of the frame).
    void RemoveFromScene();

    void OnEnable() override;
    void OnDisable() override;

private:
    bool dead_ = false;
};

class PlayerVehicleManager : public UniSingleton::Singleton<PlayerVehicleManager> {
public:
    static constexpr int kExecutionOrder = -32000;

    engine::Event<PlayerVehicle*> onBanditDeath;

    int debug_registeredPlayerVehiclesCount = 0;
    // The fighting-proximity rules of the police read these.
    float chase_distanceToKeep = 30.0f;
    int chase_simultaneouslyFightingChaserCount = 3;

    template <class V>
    void Fields(V& v) {
        UniSingleton::Singleton<PlayerVehicleManager>::Fields(v);
        v("debug_registeredPlayerVehiclesCount", debug_registeredPlayerVehiclesCount);
        v("chase_distanceToKeep", chase_distanceToKeep);
        v("chase_simultaneouslyFightingChaserCount", chase_simultaneouslyFightingChaserCount);
    }

    // Every registered car, every role, in registration order.
    const std::vector<engine::Ref<PlayerVehicle>>& RegisteredPlayerVehicles() const {
        return registered_;
    }
    const std::vector<engine::Ref<PlayerVehicle>>& Bandits() const { return bandits_; }
    const std::vector<engine::Ref<PlayerVehicle>>& AliveBandits() const { return aliveBandits_; }
    int RegisteredPlayerVehicleCount() const { return static_cast<int>(registered_.size()); }
    // The PlayerVehicle of VehicleManager's main car, or null.
    PlayerVehicle* MainPlayerVehicle() const;
    static bool IsMainVehicle(const PlayerVehicle& playerVehicle);

    void Register(PlayerVehicle& playerVehicle);
    void Unregister(PlayerVehicle& playerVehicle);

private:
    struct DeathListener {
        engine::Ref<PlayerVehicle> car;
        engine::EventToken token;
    };
    void OnBanditDeath(PlayerVehicle* bandit);
    void StopListening(PlayerVehicle& car);

    std::vector<engine::Ref<PlayerVehicle>> registered_;
    std::vector<engine::Ref<PlayerVehicle>> bandits_;
    std::vector<engine::Ref<PlayerVehicle>> aliveBandits_;
    std::vector<DeathListener> deathListeners_;
};

// A marker on a car's collider object: triggers (goals, chase starts) find
// the car that enters them through it.
class PlayerVehicle_Detectable : public engine::Behaviour {
public:
    engine::Ref<PlayerVehicle> playerVehicle;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("playerVehicle", playerVehicle);
    }
};

}  // namespace driving

// The parts of a car the hub names, complete for every user of it.
#include "driving/cars/Health.h"
#include "driving/cars/HitManager.h"
#include "driving/cars/PlayerVehicleSettings.h"
#include "driving/cars/PlayerVehicle_Stun.h"
#include "driving/police/FightingProximity.h"
