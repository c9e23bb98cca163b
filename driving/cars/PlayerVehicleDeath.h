// How a car dies and what its death does.
//
// Kill height: KillYManager (a scene singleton) names the KillYPlane; every
// physics step (order 0) PlayerVehicle_KillY kills its car once the car
// body's gravity centre is at or below the plane's world height. Without a
// manager or a plane nothing dies this way.
//
// Death facets, each on the car with a playerVehicle reference, listening
// while enabled:
//  - PlayerVehicle_OnNoMoreHealth_Kill: the car's Health runs out -> Kill.
//  - PlayerVehicle_OnDeath_DisableDriving: death -> driving off.
//  - PlayerVehicle_OnDeath_IfMainVehicle_GameOver (order 100): the death of
//    the player's car -> Game::GameOver.
//  - PlayerVehicle_OnDeath_RemoveFromSceneAfterDelay: death -> after
//    removeFromSceneDelay seconds of scaled time, the car is removed if the
//    game is still in play.
//  - PlayerVehicle_OnLastStanding_LevelCompleted: another bandit's death
//    that leaves this car the only bandit alive -> level completed; once
//    this car dies it stops listening.
//  - PlayerVehicle_DisableDriving_WhenAllBanditDeads (order 1000): no
//    bandit alive, when enabled or after a bandit's death -> driving off
//    (police cars stop).
// A car without a driving flag ignores the driving facets.
#pragma once

#include "core/singleton/Singleton.h"
#include "driving/cars/PlayerVehicle.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Object.h"
#include "engine/scene/Routine.h"

namespace driving {

class KillYPlane : public engine::Behaviour {
public:
    float PositionY() const;
};

class KillYManager : public UniSingleton::Singleton<KillYManager> {
public:
    static constexpr int kExecutionOrder = -32000;

    engine::Ref<KillYPlane> killYPlane;

    template <class V>
    void Fields(V& v) {
        UniSingleton::Singleton<KillYManager>::Fields(v);
        v("killYPlane", killYPlane);
    }

    // False without a plane.
    bool MustKill(engine::Vector3 position) const;
};

class PlayerVehicle_KillY : public engine::Behaviour {
public:
    engine::Ref<PlayerVehicle> playerVehicle;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("playerVehicle", playerVehicle);
    }

    void FixedUpdate() override;
};

// Base of the facets that follow one event of their car while enabled.
class PlayerVehicleFacet : public engine::Behaviour {
public:
    engine::Ref<PlayerVehicle> playerVehicle;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("playerVehicle", playerVehicle);
    }

    void OnDisable() override;

protected:
    // Turns the car's driving flag off, when it has one.
    void DisableDriving() const;
    engine::Subscription subscription_;
};

class PlayerVehicle_OnNoMoreHealth_Kill : public PlayerVehicleFacet {
public:
    void OnEnable() override;
};

class PlayerVehicle_OnDeath_DisableDriving : public PlayerVehicleFacet {
public:
    void OnEnable() override;
};

class PlayerVehicle_OnDeath_IfMainVehicle_GameOver : public PlayerVehicleFacet {
public:
    static constexpr int kExecutionOrder = 100;
    void OnEnable() override;
};

class PlayerVehicle_OnDeath_RemoveFromSceneAfterDelay : public PlayerVehicleFacet {
public:
    float removeFromSceneDelay = 5;

    template <class V>
    void Fields(V& v) {
        PlayerVehicleFacet::Fields(v);
        v("removeFromSceneDelay", removeFromSceneDelay);
    }

    void OnEnable() override;

private:
    engine::Routine RemoveAfterDelay();
};

class PlayerVehicle_OnLastStanding_LevelCompleted : public PlayerVehicleFacet {
public:
    // Taken when enabled.
    engine::Ref<PlayerVehicleManager> manager;

    template <class V>
    void Fields(V& v) {
        PlayerVehicleFacet::Fields(v);
        v("manager", manager);
    }

    void OnEnable() override;
    void OnDisable() override;

private:
    void OnBanditDeath(PlayerVehicle* bandit);
    engine::Subscription managerSubscription_;
};

class PlayerVehicle_DisableDriving_WhenAllBanditDeads : public PlayerVehicleFacet {
public:
    static constexpr int kExecutionOrder = 1000;

    // Taken when enabled.
    engine::Ref<PlayerVehicleManager> manager;

    template <class V>
    void Fields(V& v) {
        PlayerVehicleFacet::Fields(v);
        v("manager", manager);
    }

    void OnEnable() override;

private:
    void Check();
};

}  // namespace driving
