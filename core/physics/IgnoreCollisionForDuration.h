// Suspending collisions between two colliders for a while, through the
// physics world's per-pair switch (which holds until switched back or until
// either collider is destroyed).
//
// IgnoreCollisionForDuration sits on the host collider's object and ends the
// ignore after `duration` seconds of scaled time (a time scale of 0 holds
// it; 0 or less ends it on the next frame), then removes itself, keeping the
// object. Each start makes its own component, so two windows on one pair
// each end on their own and the first end already restores the pair.
//
// IgnoreCollisionUntillExit lives on an object of its own, parented onto the
// spawnee collider with a trigger copy of its shape; the ignore ends when the
// spawner collider leaves that trigger (exits of other colliders change
// nothing) or, with useMaxDuration, after maxDuration seconds of scaled time
// at the latest. The end destroys the trigger object.
//
// Starts and ends are guarded by their flags: repeated or late calls do
// nothing. A component disabled, deactivated or destroyed while its ignore
// runs ends it there and then, restoring the pair when both colliders still
// exist: a window that can no longer end by itself never leaves a pair
// ignored for good.
#pragma once

#include "engine/physics/Collider.h"
#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"

namespace core {

class IgnoreCollisionForDuration : public engine::Behaviour {
public:
    engine::Ref<engine::Collider> colliderA;
    engine::Ref<engine::Collider> colliderB;
    float duration = 0.0f;
    bool ignoreCollisionStarted = false;
    bool ignoreCollisionEnded = false;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("colliderA", colliderA);
        v("colliderB", colliderB);
        v("duration", duration);
        v("ignoreCollisionStarted", ignoreCollisionStarted);
        v("ignoreCollisionEnded", ignoreCollisionEnded);
    }
    template <class M>
    static void Methods(M& m) {
        m("StartToIgnoreCollision", &IgnoreCollisionForDuration::StartToIgnoreCollision);
        m("IgnoreCollisionBegin", &IgnoreCollisionForDuration::IgnoreCollisionBegin);
        m("IgnoreCollisionEnd", &IgnoreCollisionForDuration::IgnoreCollisionEnd);
    }

    // Adds the component to the host's object and starts the window; null
    // (with a warning) without both colliders or on an inactive object.
    static IgnoreCollisionForDuration* StartIgnoreCollisionForDuration(
        engine::Collider* hostCollider, engine::Collider* colliderToIgnore, float duration);

    void StartToIgnoreCollision();
    void IgnoreCollisionBegin();
    void IgnoreCollisionEnd();

    void OnDisable() override;

private:
    engine::Routine EndAfterDuration();
};

class IgnoreCollisionUntillExit : public engine::Behaviour {
public:
    engine::Ref<engine::Collider> colliderSpawner;
    engine::Ref<engine::Collider> colliderSpawnee;
    bool useMaxDuration = false;
    float maxDuration = 0.0f;
    bool end = false;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("colliderSpawner", colliderSpawner);
        v("colliderSpawnee", colliderSpawnee);
        v("useMaxDuration", useMaxDuration);
        v("maxDuration", maxDuration);
        v("end", end);
    }
    template <class M>
    static void Methods(M& m) {
        m("Initialize", &IgnoreCollisionUntillExit::Initialize);
        m("IgnoreCollisionBegin", &IgnoreCollisionUntillExit::IgnoreCollisionBegin);
        m("IgnoreCollisionEnd", &IgnoreCollisionUntillExit::IgnoreCollisionEnd);
    }

    // Creates the trigger object and starts the ignore, ending after
    // maxDuration at the latest; the overload without it waits for the exit
    // only. Null (with a warning) without both colliders.
    static IgnoreCollisionUntillExit* StartIgnoreCollisionUntilExist(
        engine::Collider* colliderSpawner, engine::Collider* colliderSpawnee, float maxDuration);
    static IgnoreCollisionUntillExit* StartIgnoreCollisionUntilExist(
        engine::Collider* colliderSpawner, engine::Collider* colliderSpawnee);
    // Only a new root object with the component and its two colliders.
    static IgnoreCollisionUntillExit* CreateIgnoreCollisionUntilExist(
        engine::Collider* colliderSpawner, engine::Collider* colliderSpawnee);

    // Ignores the pair, names the object, puts it on the spawnee's layer and
    // onto the spawnee with a trigger copy of its shape, and starts the
    // maximum duration when asked.
    void Initialize();
    void IgnoreCollisionBegin();
    void IgnoreCollisionEnd();

    void OnTriggerExit(engine::Collider& other) override;
    void OnDisable() override;

private:
    engine::Routine EndAfterMaxDuration();
    bool initialized_ = false;
};

}  // namespace core
