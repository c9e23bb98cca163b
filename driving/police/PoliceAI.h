// Police cars that drive themselves by writing their Vehicle_Input once per
// frame (the physics steps in between reuse it).
//
// PlayerVehicle_AI_Behaviour (base): runs while the game has started and the
// car may drive: it starts (OnStartAI, onStartAI) the first frame that holds,
// then every frame updates its command and writes it (throttle max(0, a),
// steer). It stops (OnStopAI, onStopAI) when that no longer holds or the
// component is disabled; the inputs keep their last values. Steering law:
// steer = sign(angle) x InverseLerp(0, maxSteerAngleToTargetInDegree,
// |angle|) x maxSteerCommand, angle the signed angle about up from the car
// body's forward to the target (sign of 0 is +1); a target at the car's own
// position changes nothing.
//
// PlayerVehicle_AI_Chase (order 10) drives at its target's gravity centre
// (with cutInFront, cutInFrontOffset metres ahead of it), at full throttle
// unless the fighting proximity holds it back; beyond stopChaseRadius
// (horizontal) it ends the chase through the start trigger's activator. A
// chaser that obeys fighting proximity enters its target's registry within
// DistanceToKeep and leaves it when stunned or farther, when it stops, and
// whenever its target changes (so it never coasts, or rams without damage,
// against a new target from the old one's ranking).
//
// PlayerVehicle_AI_Wander drives at full throttle to a random point of the
// current wander zone, a new one every ChangeTargetPeriod seconds.
//
// PlayerVehicle_AI_SelectChaseTarget (order 1) gives the chase its priority
// target while that is alive, else a random other alive bandit (never its
// own car), when enabled and whenever the chase has no target or its target
// cannot drive. PlayerVehicle_AI_StartChaseTrigger switches its activator to
// group 1 (chasing) when a detectable car enters its trigger, with that car
// as the chase target.
#pragma once

#include <vector>

#include "core/activation/Activator.h"
#include "core/singleton/Singleton.h"
#include "driving/cars/HitManager.h"
#include "engine/math/Vector.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Object.h"
#include "engine/scene/Routine.h"

namespace driving {

class PlayerVehicle;
class Vehicle;
class PlayerVehicle_AI_StartChaseTrigger;
class PlayerVehicle_Chasable_FightingProximity;

class PlayerVehicle_AI_Behaviour : public engine::Behaviour {
public:
    engine::Event<> onStartAI;
    engine::Event<> onStopAI;

    engine::Ref<PlayerVehicle> playerVehicle;
    float maxSteerAngleToTargetInDegree = 25;
    float maxSteerCommand = 0.5f;
    float steer = 0;
    float acceleration = 0;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("playerVehicle", playerVehicle);
        v("maxSteerAngleToTargetInDegree", maxSteerAngleToTargetInDegree);
        v("maxSteerCommand", maxSteerCommand);
        v("steer", steer);
        v("acceleration", acceleration);
    }

    bool AIStarted() const { return aiStarted_; }
    driving::Vehicle* GetVehicle() const;
    // The car body's gravity centre and forward (zero without a body).
    engine::Vector3 Position() const;
    engine::Vector3 Forward() const;

    void StartAI();
    void StopAI();
    void UpdateGoToTarget(engine::Vector3 targetPosition, float newAcceleration);
    void ApplyCommandToVehicle();

    void Update() override;
    void OnDisable() override;

protected:
    virtual void OnStartAI() {}
    virtual void OnStopAI() {}
    virtual void UpdateAI() {}

private:
    bool aiStarted_ = false;
};

class PlayerVehicle_AI_Chase : public PlayerVehicle_AI_Behaviour, public IHitOtherVehicleListener {
public:
    static constexpr int kExecutionOrder = 10;

    engine::Ref<PlayerVehicle> playerVehicleTarget;
    bool stopChaseWhenTooFar = true;
    float stopChaseRadius = 5;
    bool cutInFront = false;
    float cutInFrontOffset = 5;
    bool keepDistance = true;
    engine::Ref<PlayerVehicle_AI_StartChaseTrigger> startChaseTrigger;
    bool inFightingProximity = false;

    template <class V>
    void Fields(V& v) {
        PlayerVehicle_AI_Behaviour::Fields(v);
        v("playerVehicleTarget", playerVehicleTarget);
        v("stopChaseWhenTooFar", stopChaseWhenTooFar);
        v("stopChaseRadius", stopChaseRadius);
        v("cutInFront", cutInFront);
        v("cutInFrontOffset", cutInFrontOffset);
        v("keepDistance", keepDistance);
        v("startChaseTrigger", startChaseTrigger);
        v("inFightingProximity", inFightingProximity);
    }

    bool ObeyFightingProximity() const;
    float DistanceToKeep() const;
    // A new target; leaves the old target's fighting proximity first.
    void SetChaseTarget(PlayerVehicle* target);

    engine::Vector3 ComputeTargetPosition() const;
    float ComputeTargetDistance(engine::Vector3 targetPosition) const;
    void UpdateFightingProximity(float targetDistance, float& newAcceleration);
    void EnterFightingProximity();
    void ExitFightingProximity();
    void OnHitOtherPlayerVehicle(PlayerVehicle* otherPlayerVehicle) override;

protected:
    void OnStopAI() override;
    void UpdateAI() override;

private:
    PlayerVehicle_Chasable_FightingProximity* TargetProximity() const;
};

class PlayerVehicle_AI_Wander : public PlayerVehicle_AI_Behaviour {
public:
    float changeTargetPeriodMin = 1;
    float changeTargetPeriodMax = 3;

    template <class V>
    void Fields(V& v) {
        PlayerVehicle_AI_Behaviour::Fields(v);
        v("changeTargetPeriodMin", changeTargetPeriodMin);
        v("changeTargetPeriodMax", changeTargetPeriodMax);
    }

    // The world origin until a zone gives a point.
    engine::Vector3 CurrentTargetPosition() const { return currentTargetPosition_; }

    // Uniform between min and max, both included.
    float ChangeTargetPeriod() const;
    // A random point of the current wander zone; kept without a zone.
    void ChangeTargetPosition();

protected:
    void OnStartAI() override;
    void OnStopAI() override;
    void UpdateAI() override;

private:
    engine::Routine WanderRoutine();
    engine::Vector3 currentTargetPosition_;
};

class PlayerVehicle_AI_SelectChaseTarget : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = 1;

    engine::Ref<PlayerVehicle> priorityTarget;
    engine::Ref<PlayerVehicle_AI_Chase> chase;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("priorityTarget", priorityTarget);
        v("chase", chase);
    }

    // Null when no bandit is alive.
    PlayerVehicle* SelectChaseTarget() const;

    void OnEnable() override;
    void Update() override;
};

class PlayerVehicle_AI_StartChaseTrigger : public engine::Behaviour {
public:
    // Group 0: not chasing; group 1: chasing.
    engine::Ref<UniActivation::Activator> activator;
    engine::Ref<PlayerVehicle_AI_Chase> chase;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("activator", activator);
        v("chase", chase);
    }

    bool ChaseActivated() const;
    void SetChaseActivated(bool activated);

    void Awake() override;
    void OnTriggerEnter(engine::Collider& other) override;
};

class AIWanderZone;

class AIManager : public UniSingleton::Singleton<AIManager> {
public:
    static constexpr int kExecutionOrder = -32000;

    const std::vector<engine::Ref<AIWanderZone>>& WanderZones() const { return wanderZones_; }
    // The first registered zone, or null.
    AIWanderZone* CurrentWanderZone() const;
    void Register(AIWanderZone& zone);
    void Unregister(AIWanderZone& zone);

private:
    std::vector<engine::Ref<AIWanderZone>> wanderZones_;
};

// A unit square (x and z from -1 to 1) in its own transform's space, so its
// scale sets its size.
class AIWanderZone : public engine::Behaviour {
public:
    engine::Vector3 GetRandomPointInZone() const;

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace driving
