// Wanted mode: police cars spawn ever faster up to a cap, and the wanted
// stars fill up over the first minute of play.
//
// WantedManager: the police templates (an entry whose root has no
// PlayerVehicle is reported once and never spawned) and the spawn period,
// lerp(periodMin, periodMax, clamp01(play time / elapsedTimeMax)): 2 s at
// the start, 1 s from 30 s on with the defaults.
//
// WantedSpawner, a routine from its first frame: wait until the game has
// started; end for good once the level is completed or no bandit is alive;
// wait one period (computed when the wait begins); wait frame by frame
// while countMaxPlayerVehicle cars (every role, dead ones until removed) are
// registered; spawn one police car from a random template at a random spawn
// point under spawnRoot; repeat. The checks come before each wait, so one
// car can still appear up to a period after the end. The spawner stops its
// routine when disabled. With no template or no spawn point each spawn is
// skipped, with one warning.
//
// WantedStars (late in every frame, only in play): with n activator groups
// and p = clamp01(play time / maxStarDuration), selects floor(p x (n - 2)) +
// 1: group 0 never shows in play, the last only at p = 1.
//
// WantedVSPlayerInfos (order -2, before the health bar's set-up at -1) gives
// its bandit's Health to its health bar and shows the cross when the bandit
// dies; WantedVS_GameOverPlacement writes the player's placement ("3rd")
// each time it is enabled.
#pragma once

#include <string>
#include <vector>

#include "core/activation/Activator.h"
#include "core/singleton/Singleton.h"
#include "driving/cars/Health.h"
#include "engine/assets/Resources.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Object.h"
#include "engine/scene/Routine.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Text.h"

namespace driving {

class PlayerVehicle;

class WantedManager : public UniSingleton::Singleton<WantedManager> {
public:
    static constexpr int kExecutionOrder = -32000;

    // Spawn
    std::vector<engine::Ref<engine::Template>> policePlayerVehiclePrefabs;
    float periodMin = 2;
    float periodMax = 1;
    float elapsedTimeMax = 30;
    float debug_spawnPeriod = 0;

    template <class V>
    void Fields(V& v) {
        UniSingleton::Singleton<WantedManager>::Fields(v);
        v("policePlayerVehiclePrefabs", policePlayerVehiclePrefabs);
        v("periodMin", periodMin);
        v("periodMax", periodMax);
        v("elapsedTimeMax", elapsedTimeMax);
        v("debug_spawnPeriod", debug_spawnPeriod);
    }

    float SpawnPeriod();
    // A random usable template, or null when there is none.
    engine::Template* RandomSpawnPrefab();

private:
    // Reports each template without a PlayerVehicle once.
    bool Usable(const engine::Template& t);
    std::vector<engine::ObjectId> reported_;
};

class WantedSpawnPoint : public engine::Behaviour {
public:
    engine::Vector3 SpawnPosition() const { return transform().position(); }
    engine::Quaternion SpawnRotation() const { return transform().rotation(); }
    // The copy, at this point's pose under `spawnParent`.
    engine::SceneObject* Spawn(const engine::Template& playerVehiclePrefab,
                               engine::Transform* spawnParent) const;
};

class WantedSpawner : public engine::Behaviour {
public:
    std::vector<engine::Ref<WantedSpawnPoint>> spawnPoints;
    engine::Ref<engine::Transform> spawnRoot;
    int countMaxPlayerVehicle = 50;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("spawnPoints", spawnPoints);
        v("spawnRoot", spawnRoot);
        v("countMaxPlayerVehicle", countMaxPlayerVehicle);
    }

    engine::Template* RandomSpawnPrefab() const;
    float SpawnPeriod() const;
    WantedSpawnPoint* RandomSpawnPoint() const;
    // The spawned car, or null when nothing could be spawned.
    engine::SceneObject* RandomSpawn();
    engine::SceneObject* Spawn(WantedSpawnPoint& spawnPoint);

    bool SpawningRoutineRunning() const { return routine_.IsRunning(); }

    void Start() override;
    void OnDisable() override;

private:
    engine::Routine SpawningRoutine();
    engine::RoutineHandle routine_;
    bool reportedNoPrefab_ = false;
    bool reportedNoPoint_ = false;
};

class WantedStars : public engine::Behaviour {
public:
    float maxStarDuration = 60;
    engine::Ref<UniActivation::Activator> starsActivator;
    float debug_starProgress = 0;
    int debug_starIndex = 0;
    float elapsedTime = 0;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("maxStarDuration", maxStarDuration);
        v("starsActivator", starsActivator);
        v("debug_starProgress", debug_starProgress);
        v("debug_starIndex", debug_starIndex);
        v("elapsedTime", elapsedTime);
    }

    void LateUpdate() override;
};

class WantedVSPlayerInfos : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = -2;

    engine::Ref<PlayerVehicle> playerVehicle;
    engine::Ref<HealthBarController> healthBarController;
    // Group 0 alive, group 1 dead.
    engine::Ref<UniActivation::Activator> crossActivator;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("playerVehicle", playerVehicle);
        v("healthBarController", healthBarController);
        v("crossActivator", crossActivator);
    }

    int SelectedIndex() const;
    void UpdateCrossActivator();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Subscription death_;
};

class WantedVS_GameOverPlacement : public engine::Behaviour {
public:
    engine::Ref<engine::Text> text;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("text", text);
    }

    // Alive bandits + 1.
    int GameOverPlacement() const;
    std::string GameOverPlacementDisplay() const;
    // "th" from 4 to 20, else by the last digit: "st", "nd", "rd", "th".
    static std::string PlacementPrefix(int placement);

    void OnEnable() override;
};

}  // namespace driving
