// The depenetration window and the two body set-up components.
#include "core/physics/SmoothDepenetration.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/time/Time.h"

// Registers the three components, then lowers a body's depenetration cap for a timed window and
// puts the old cap back. StartSmoothDepenetration finds or adds the component, stores the values
// and calls Initialize, which saves the cap and launches the Window routine. Window and OnDisable
// both finish in Restore. running_ ties them together: while it is true, the saved cap is still
// owed to the body.
ENGINE_REGISTER_COMPONENT(core::SmoothDepenetration, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(core::SetCenterOfMass_Transform, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(core::StartAsleep, engine::Behaviour);

namespace core {

SmoothDepenetration* SmoothDepenetration::CreateSmoothDepenetration(
    engine::Rigidbody* rigidbodyComponent) {
    if (!rigidbodyComponent) {
        engine::Log::Warning("SmoothDepenetration : no rigid body; nothing changes");
        return nullptr;
    }
    engine::SceneObject& object = rigidbodyComponent->sceneObject();
    // Matched on the body reference, so a component here that points at another body is not
    // reused.
    for (SmoothDepenetration* existing : object.GetComponents<SmoothDepenetration>()) {
        if (existing->rigidbodyComponent.Get() == rigidbodyComponent)
            return existing;
    }
    auto* added = object.AddComponent<SmoothDepenetration>();
    added->rigidbodyComponent = rigidbodyComponent;
    return added;
}

SmoothDepenetration* SmoothDepenetration::StartSmoothDepenetration(
    engine::Rigidbody* rigidbodyComponent, float duration, float maxDepenetrationVelocity) {
    SmoothDepenetration* window = CreateSmoothDepenetration(rigidbodyComponent);
    if (!window)
        return nullptr;
    window->duration = duration;
    window->maxDepenetrationVelocity = maxDepenetrationVelocity;
    window->Initialize();
    return window;
}

void SmoothDepenetration::Initialize() {
    engine::Rigidbody* body = rigidbodyComponent.Get();
    if (!body || !isActiveAndEnabled()) {
        engine::Log::Warning(
            "SmoothDepenetration : no rigid body or an inactive component; no "
            "window starts : " +
            sceneObject().Path());
        return;
    }
    double end = engine::Time::time() + std::max(0.0f, duration);
    // The cap is saved once per window. With a body cap of 10 and a window cap of 0.1, saving
    // again on a restart would store 0.1 and lose the 10.
    if (!running_) {
        savedMaxDepenetrationVelocity_ = body->maxDepenetrationVelocity();
        running_ = true;
        endTime_ = end;
        routine_ = StartRoutine(&SmoothDepenetration::Window, this);
    } else {
        endTime_ = std::max(endTime_, end);
    }
    body->SetMaxDepenetrationVelocity(maxDepenetrationVelocity);
}

engine::Routine SmoothDepenetration::Window() {
    do {
        // A restart may move endTime_ during the wait, so the time is checked again: a window due
        // at 1.0 and extended to 1.5 wakes at 1.0 and waits about 0.5 more.
        co_await engine::WaitForSeconds{endTime_ - engine::Time::time()};
    } while (engine::Time::time() < endTime_);
    Restore();
}

void SmoothDepenetration::Restore() {
    if (!running_)
        return;
    running_ = false;
    if (engine::Rigidbody* body = rigidbodyComponent.Get())
        body->SetMaxDepenetrationVelocity(savedMaxDepenetrationVelocity_);
}

void SmoothDepenetration::OnDisable() {
    if (!running_)
        return;
    // Stopped before restoring, so no old wait runs on beside a window started after the component
    // is enabled again.
    StopRoutine(routine_);
    Restore();
}

void SetCenterOfMass_Transform::SetCenterOfMass() {
    engine::Rigidbody* body = rigidbodyComponent.Get();
    engine::Transform* marker = centerOfMassTransform.Get();
    if (!body || !marker)
        return;
    // The centre of mass lives in the body's frame at unit scale.
    engine::Transform& frame = body->transform();
    // Scale is not divided out: an unrotated body at x 2 with its marker at x 5 gets 3, whatever
    // its scale.
    body->SetCenterOfMass(engine::Quaternion::Inverse(frame.rotation()) *
                          (marker->position() - frame.position()));
}

void SetCenterOfMass_Transform::Awake() {
    SetCenterOfMass();
}

void StartAsleep::OnEnable() {
    if (engine::Rigidbody* body = rigidbodyComponent.Get())
        body->Sleep();
}

}  // namespace core
