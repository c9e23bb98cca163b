// The two collision-ignoring windows. Their ends share one rule: restore the
// pair once, when both colliders still exist, then remove what was made.
#include "core/physics/IgnoreCollisionForDuration.h"

#include "core/physics/DuplicateComponentExtensionMethods.h"
#include "engine/base/Log.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/TypeRegistry.h"

ENGINE_REGISTER_COMPONENT(core::IgnoreCollisionForDuration, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(core::IgnoreCollisionUntillExit, engine::Behaviour);

namespace core {
namespace {

// Does nothing unless both references still resolve, so an end that comes after one collider is
// gone skips the physics call and can still finish its own cleanup.
void SetPairIgnored(const engine::Ref<engine::Collider>& a, const engine::Ref<engine::Collider>& b,
                    bool ignore) {
    if (a && b)
        engine::Physics::IgnoreCollision(a.Get(), b.Get(), ignore);
}

}  // namespace

IgnoreCollisionForDuration* IgnoreCollisionForDuration::StartIgnoreCollisionForDuration(
    engine::Collider* hostCollider, engine::Collider* colliderToIgnore, float duration) {
    if (!hostCollider || !colliderToIgnore) {
        engine::Log::Warning(
            "IgnoreCollisionForDuration : two colliders are needed; nothing is ignored");
        return nullptr;
    }
    // Checked before the component is added, so a refused start leaves nothing behind on the host.
    if (!hostCollider->sceneObject().activeInHierarchy()) {
        engine::Log::Warning(
            "IgnoreCollisionForDuration : the host collider's object is "
            "inactive; nothing is ignored : " +
            hostCollider->sceneObject().Path());
        return nullptr;
    }
    // The colliders and the duration must be set before the start call, because the pair is
    // ignored inside it and the routine reads duration for its wait.
    auto* ignore = hostCollider->sceneObject().AddComponent<IgnoreCollisionForDuration>();
    ignore->colliderA = hostCollider;
    ignore->colliderB = colliderToIgnore;
    ignore->duration = duration;
    ignore->StartToIgnoreCollision();
    return ignore;
}

void IgnoreCollisionForDuration::StartToIgnoreCollision() {
    // A second start would launch a second routine for the same window. The flag is never cleared,
    // so one component serves one window only.
    if (ignoreCollisionStarted)
        return;
    ignoreCollisionStarted = true;
    IgnoreCollisionBegin();
    StartRoutine(&IgnoreCollisionForDuration::EndAfterDuration, this);
}

// If the window was ended early and this still resumes, the ended flag turns the call into a
// no-op.
engine::Routine IgnoreCollisionForDuration::EndAfterDuration() {
    co_await engine::WaitForSeconds{duration};
    IgnoreCollisionEnd();
}

void IgnoreCollisionForDuration::IgnoreCollisionBegin() {
    SetPairIgnored(colliderA, colliderB, true);
}

// Reached from the routine, from OnDisable or from a direct call; whichever comes first does the
// work.
void IgnoreCollisionForDuration::IgnoreCollisionEnd() {
    if (ignoreCollisionEnded)
        return;
    // Set before Destroy, because removing the component leads to OnDisable, which calls this
    // method again and must return at the guard above.
    ignoreCollisionEnded = true;
    SetPairIgnored(colliderA, colliderB, false);
    engine::Destroy(this);
}

// The routine cannot be relied on once the component is disabled, so the pair is restored here. A
// component that never started has nothing to restore.
void IgnoreCollisionForDuration::OnDisable() {
    if (ignoreCollisionStarted)
        IgnoreCollisionEnd();
}

// Leaves the pair colliding: the ignore begins only when Initialize is called, which lets the
// caller set further fields, such as the maximum duration, in between.
IgnoreCollisionUntillExit* IgnoreCollisionUntillExit::CreateIgnoreCollisionUntilExist(
    engine::Collider* colliderSpawner, engine::Collider* colliderSpawnee) {
    if (!colliderSpawner || !colliderSpawnee) {
        engine::Log::Warning(
            "IgnoreCollisionUntillExit : two colliders are needed; nothing is ignored");
        return nullptr;
    }
    auto* ignore = engine::SceneObject::Create("IgnoreCollisionUntilExit")
                       ->AddComponent<IgnoreCollisionUntillExit>();
    ignore->colliderSpawner = colliderSpawner;
    ignore->colliderSpawnee = colliderSpawnee;
    return ignore;
}

IgnoreCollisionUntillExit* IgnoreCollisionUntillExit::StartIgnoreCollisionUntilExist(
    engine::Collider* colliderSpawner, engine::Collider* colliderSpawnee, float maxDuration) {
    IgnoreCollisionUntillExit* ignore =
        CreateIgnoreCollisionUntilExist(colliderSpawner, colliderSpawnee);
    if (!ignore)
        return nullptr;
    // Both values go in before Initialize, which looks at useMaxDuration once to decide whether to
    // start the timer.
    ignore->useMaxDuration = true;
    ignore->maxDuration = maxDuration;
    ignore->Initialize();
    return ignore;
}

IgnoreCollisionUntillExit* IgnoreCollisionUntillExit::StartIgnoreCollisionUntilExist(
    engine::Collider* colliderSpawner, engine::Collider* colliderSpawnee) {
    IgnoreCollisionUntillExit* ignore =
        CreateIgnoreCollisionUntilExist(colliderSpawner, colliderSpawnee);
    if (ignore)
        ignore->Initialize();
    return ignore;
}

void IgnoreCollisionUntillExit::Initialize() {
    // A call made while a collider is missing returns without setting initialized_, so it can be
    // repeated once both are set. After the end no call can start the ignore again.
    if (initialized_ || end || !colliderSpawner || !colliderSpawnee)
        return;
    // Set before the parenting below, so that if the object is deactivated from here on, OnDisable
    // already counts the ignore as running and ends it.
    initialized_ = true;
    IgnoreCollisionBegin();
    engine::SceneObject& self = sceneObject();
    engine::SceneObject& spawnee = colliderSpawnee->sceneObject();
    self.SetName("IgnoreCollisionUntilExit_" + colliderSpawner->sceneObject().name() + "_" +
                 spawnee.name());
    self.SetLayer(spawnee.layer());
    // Keeping the local values places the new object exactly on the spawnee, with its position,
    // rotation and scale, so the copied shape covers the same space and then moves along with it.
    transform().SetParent(&colliderSpawnee->transform(), /*worldPositionStays=*/false);
    // The copy takes only the collider type's own shape fields. The trigger flag belongs to the
    // shared ones and is set here, since OnTriggerExit depends on it.
    if (auto* copy = DuplicateComponentExtensionMethods::AddComponent(self, *colliderSpawnee))
        copy->SetIsTrigger(true);
    // Parented under an inactive spawnee, this object is inactive too, and no timer is started on
    // it.
    if (useMaxDuration && sceneObject().activeInHierarchy())
        StartRoutine(&IgnoreCollisionUntillExit::EndAfterMaxDuration, this);
}

engine::Routine IgnoreCollisionUntillExit::EndAfterMaxDuration() {
    co_await engine::WaitForSeconds{maxDuration};
    IgnoreCollisionEnd();
}

void IgnoreCollisionUntillExit::IgnoreCollisionBegin() {
    SetPairIgnored(colliderSpawner, colliderSpawnee, true);
}

// Destroys the whole object, which was made only for this window, taking the trigger copy with it.
// The end flag is set first so that the OnDisable caused by the destruction returns at once.
void IgnoreCollisionUntillExit::IgnoreCollisionEnd() {
    if (end)
        return;
    end = true;
    SetPairIgnored(colliderSpawner, colliderSpawnee, false);
    engine::Destroy(&sceneObject());
}

// Compares identity with the spawner collider itself, so another collider on the same spawner
// object leaving the trigger does not end the ignore.
void IgnoreCollisionUntillExit::OnTriggerExit(engine::Collider& other) {
    if (initialized_ && colliderSpawner.Get() == &other)
        IgnoreCollisionEnd();
}

// An object that was created but not initialised has ignored nothing, so disabling it neither
// touches the pair nor destroys it.
void IgnoreCollisionUntillExit::OnDisable() {
    if (initialized_)
        IgnoreCollisionEnd();
}

}  // namespace core
