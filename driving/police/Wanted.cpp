// Wanted mode: the spawn period, the spawner's routine, the stars and the
// versus panels.
#include "driving/police/Wanted.h"

#include <algorithm>
#include <cmath>

#include "driving/cars/PlayerVehicle.h"
#include "engine/base/Log.h"
#include "engine/math/Mathf.h"
#include "engine/math/Random.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TypeRegistry.h"
#include "game_flow/game/Game.h"

// Runs the police spawning of wanted mode and shows its progress on screen. WantedSpawner's
// routine asks the WantedManager singleton for both the wait and a random template, then has a
// random WantedSpawnPoint make the copy at its own pose. The display classes only read game and
// car state: the stars poll the play time each frame, the versus panel reacts to a bandit's death
// event, and the placement is computed on enabling. The car registry's list of alive bandits both
// ends the spawning and gives the placement.
ENGINE_REGISTER_COMPONENT(driving::WantedManager, UniSingleton::Singleton<driving::WantedManager>,
                          driving::WantedManager::kExecutionOrder);
ENGINE_REGISTER_COMPONENT(driving::WantedSpawnPoint, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(driving::WantedSpawner, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(driving::WantedStars, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(driving::WantedVSPlayerInfos, engine::Behaviour,
                          driving::WantedVSPlayerInfos::kExecutionOrder);
ENGINE_REGISTER_COMPONENT(driving::WantedVS_GameOverPlacement, engine::Behaviour);

namespace driving {

namespace {

float PlayTime() {
    const GameFramework::Game* game = GameFramework::Game::Instance();
    return game ? game->PlayTime() : 0.0f;
}

}  // namespace

// --- WantedManager ---

float WantedManager::SpawnPeriod() {
    // periodMin is the period at play time 0 and periodMax the one reached at the end, whichever
    // is larger. With the defaults, 15 s of play gives t = 0.5 and a period of 1.5 s. An
    // elapsedTimeMax of 0 or less skips the division and uses periodMax from the start.
    const float t = elapsedTimeMax > 0 ? PlayTime() / elapsedTimeMax : 1.0f;
    debug_spawnPeriod = engine::Mathf::Lerp(periodMin, periodMax, engine::Mathf::Clamp01(t));
    return debug_spawnPeriod;
}

bool WantedManager::Usable(const engine::Template& t) {
    if (t.RootHasComponent(engine::TypeRegistry::Get<PlayerVehicle>()))
        return true;
    // Only the warning is remembered, by template id; the component test itself runs on each call,
    // so an unusable template stays excluded after its report.
    if (std::find(reported_.begin(), reported_.end(), t.id()) == reported_.end()) {
        reported_.push_back(t.id());
        engine::Log::Warning(
            "WantedManager : police template without a PlayerVehicle, never "
            "spawned | template = " +
            t.path());
    }
    return false;
}

// Filters before drawing, so an empty or unusable entry never wastes a spawn. A template listed
// twice counts twice: the list A, A, B gives A two times in three.
engine::Template* WantedManager::RandomSpawnPrefab() {
    std::vector<engine::Template*> usable;
    for (const engine::Ref<engine::Template>& entry : policePlayerVehiclePrefabs) {
        if (engine::Template* t = entry.Get(); t && Usable(*t))
            usable.push_back(t);
    }
    if (usable.empty())
        return nullptr;
    return usable[static_cast<std::size_t>(
        engine::Random::Range(0, static_cast<int>(usable.size())))];
}

// --- WantedSpawnPoint ---

engine::SceneObject* WantedSpawnPoint::Spawn(const engine::Template& playerVehiclePrefab,
                                             engine::Transform* spawnParent) const {
    return engine::InstantiateTemplate(playerVehiclePrefab, SpawnPosition(), SpawnRotation(),
                                       spawnParent);
}

// --- WantedSpawner ---

engine::Template* WantedSpawner::RandomSpawnPrefab() const {
    WantedManager* manager = WantedManager::Instance();
    return manager ? manager->RandomSpawnPrefab() : nullptr;
}

float WantedSpawner::SpawnPeriod() const {
    WantedManager* manager = WantedManager::Instance();
    return manager ? manager->SpawnPeriod() : 0.0f;
}

WantedSpawnPoint* WantedSpawner::RandomSpawnPoint() const {
    std::vector<WantedSpawnPoint*> points;
    for (const engine::Ref<WantedSpawnPoint>& p : spawnPoints) {
        if (WantedSpawnPoint* point = p.Get())
            points.push_back(point);
    }
    if (points.empty())
        return nullptr;
    return points[static_cast<std::size_t>(
        engine::Random::Range(0, static_cast<int>(points.size())))];
}

// The point is chosen before the template, so when both are missing only the missing point is
// reported. The flag is never cleared, which keeps the warning to one per spawner.
engine::SceneObject* WantedSpawner::RandomSpawn() {
    WantedSpawnPoint* point = RandomSpawnPoint();
    if (!point) {
        if (!reportedNoPoint_)
            engine::Log::Warning("WantedSpawner : no spawn point, nothing spawned | object = " +
                                 sceneObject().Path());
        reportedNoPoint_ = true;
        return nullptr;
    }
    return Spawn(*point);
}

engine::SceneObject* WantedSpawner::Spawn(WantedSpawnPoint& spawnPoint) {
    engine::Template* prefab = RandomSpawnPrefab();
    if (!prefab) {
        if (!reportedNoPrefab_)
            engine::Log::Warning("WantedSpawner : no police template, nothing spawned | object = " +
                                 sceneObject().Path());
        reportedNoPrefab_ = true;
        return nullptr;
    }
    return spawnPoint.Spawn(*prefab, spawnRoot.Get());
}

engine::Routine WantedSpawner::SpawningRoutine() {
    while (true) {
        // Asks for the game instance on each check, so a game that appears only later is still
        // noticed.
        auto started = [] {
            const GameFramework::Game* game = GameFramework::Game::Instance();
            return game && game->IsGameStarted();
        };
        while (!started())
            co_await engine::NextFrame{};
        // Both instances are fetched again in each round, after the wait, and neither pointer is
        // used after the next suspension. A missing car registry ends the routine just as an empty
        // bandit list does.
        const GameFramework::Game* game = GameFramework::Game::Instance();
        const PlayerVehicleManager* cars = PlayerVehicleManager::Instance();
        if (!game || game->IsLevelCompleted() || !cars || cars->AliveBandits().empty())
            co_return;
        co_await engine::WaitForSeconds{SpawnPeriod()};
        // At the default limit of 50, 50 registered cars make it wait and 49 let it spawn. Without
        // a car registry nothing counts as full.
        auto full = [this] {
            const PlayerVehicleManager* m = PlayerVehicleManager::Instance();
            return m && m->RegisteredPlayerVehicleCount() >= countMaxPlayerVehicle;
        };
        while (full())
            co_await engine::NextFrame{};
        // The result is not used: a spawn that fails leads to the next round and another full
        // period.
        RandomSpawn();
    }
}

void WantedSpawner::Start() {
    // The handle is kept so that OnDisable can stop this routine and SpawningRoutineRunning can
    // report on it.
    routine_ = StartRoutine(&WantedSpawner::SpawningRoutine, this);
}

void WantedSpawner::OnDisable() {
    StopRoutine(routine_);
}

// --- WantedStars ---

void WantedStars::LateUpdate() {
    const GameFramework::Game* game = GameFramework::Game::Instance();
    UniActivation::Activator* activator = starsActivator.Get();
    if (!game || !game->IsGamePlay() || !activator)
        return;
    const int n = activator->IndexCount();
    // A duration of 0 or less counts as full progress, which selects the last group at once and
    // avoids dividing by zero.
    const float p =
        maxStarDuration > 0 ? engine::Mathf::Clamp01(game->PlayTime() / maxStarDuration) : 1.0f;
    // With 7 groups and 60 s: at 30 s, 0.5 x 5 = 2.5 gives group 3; at 59 s, about 4.9 gives group
    // 5; from 60 s on, 5 gives group 6, the last.
    const int index = static_cast<int>(std::floor(p * static_cast<float>(n - 2))) + 1;
    activator->SetSelectedIndex(index);
    debug_starProgress = p;
    debug_starIndex = index;
}

// --- WantedVSPlayerInfos ---

int WantedVSPlayerInfos::SelectedIndex() const {
    const PlayerVehicle* car = playerVehicle.Get();
    // Without a car the result is 0, so an unassigned panel shows no cross.
    return car && car->Dead() ? 1 : 0;
}

void WantedVSPlayerInfos::UpdateCrossActivator() {
    if (UniActivation::Activator* a = crossActivator.Get())
        a->SetSelectedIndex(SelectedIndex());
}

void WantedVSPlayerInfos::Awake() {
    const PlayerVehicle* car = playerVehicle.Get();
    if (HealthBarController* bar = healthBarController.Get(); bar && car)
        bar->health = car->health;
    // Uses the car's present state, so a bandit already dead at this point starts with the cross;
    // later deaths arrive through the event set in OnEnable.
    if (UniActivation::Activator* a = crossActivator.Get())
        a->SetFirstActiveState(SelectedIndex());
}

void WantedVSPlayerInfos::OnEnable() {
    // The handler ignores its argument and reads Dead() again, so the cross depends on the car
    // already counting as dead when onDeath is raised.
    if (PlayerVehicle* car = playerVehicle.Get())
        death_.Set(car, car->onDeath, this, [this](PlayerVehicle*) { UpdateCrossActivator(); });
}

void WantedVSPlayerInfos::OnDisable() {
    // The handler captures this panel, so the subscription must not outlive its enabled time.
    death_.Reset();
}

// --- WantedVS_GameOverPlacement ---

int WantedVS_GameOverPlacement::GameOverPlacement() const {
    // Two bandits still alive give placement 3, shown as "3rd". With none alive, or without a car
    // registry, the result is 1.
    const PlayerVehicleManager* m = PlayerVehicleManager::Instance();
    return (m ? static_cast<int>(m->AliveBandits().size()) : 0) + 1;
}

std::string WantedVS_GameOverPlacement::PlacementPrefix(int placement) {
    // Must come before the switch, or 11, 12 and 13 would take "st", "nd" and "rd" from their last
    // digit. 21 passes this check and gets "st".
    if (placement >= 4 && placement <= 20)
        return "th";
    switch (placement % 10) {
        case 1:
            return "st";
        case 2:
            return "nd";
        case 3:
            return "rd";
        default:
            return "th";
    }
}

std::string WantedVS_GameOverPlacement::GameOverPlacementDisplay() const {
    const int placement = GameOverPlacement();
    return std::to_string(placement) + PlacementPrefix(placement);
}

// The text is written once per enabling and does not follow later deaths while it is shown.
void WantedVS_GameOverPlacement::OnEnable() {
    if (engine::Text* t = text.Get())
        t->text = GameOverPlacementDisplay();
}

}  // namespace driving
