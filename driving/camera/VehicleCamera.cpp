// The follow camera's hub and its companions.
#include "driving/camera/VehicleCamera.h"

#include <algorithm>

#include "engine/math/Mathf.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/time/Time.h"

// Keeps the focused car in one hub and lets four companions act on it. A new main car enters
// through SetFocusedVehicle, whose event drives the damping and the constraint companions; they
// subscribe in OnEnable and let go in OnDisable. The throttle companion does not subscribe but
// reads the focus again every frame. It and the damping both write to the framing component that
// the hub looked up, though to different fields of it.
ENGINE_REGISTER_COMPONENT(driving::VehicleCamera, engine::Behaviour,
                          driving::VehicleCamera::kExecutionOrder);
ENGINE_REGISTER_COMPONENT(driving::VehicleCamera_SetVehicleToMainVehicle, engine::Behaviour,
                          driving::VehicleCamera_SetVehicleToMainVehicle::kExecutionOrder);
ENGINE_REGISTER_COMPONENT(
    driving::VehicleCamera_OnFocusedVehicleChange_AddTemporaryCameraDamping, engine::Behaviour,
    driving::VehicleCamera_OnFocusedVehicleChange_AddTemporaryCameraDamping::kExecutionOrder);
ENGINE_REGISTER_COMPONENT(
    driving::VehicleCamera_SetTransformConstraintTargetToVehicleCameraTarget, engine::Behaviour,
    driving::VehicleCamera_SetTransformConstraintTargetToVehicleCameraTarget::kExecutionOrder);
ENGINE_REGISTER_COMPONENT(driving::VehicleCamera_DistanceAccordingToAcceleration, engine::Behaviour,
                          driving::VehicleCamera_DistanceAccordingToAcceleration::kExecutionOrder);

namespace driving {

// --- VehicleCamera

void VehicleCamera::SetFocusedVehicle(Vehicle* vehicle) {
    // Stops a repeated assignment of the same car from raising the event, which would restart the
    // temporary damping.
    if (focusedVehicle == vehicle)
        return;
    // Stored before the event is raised, because listeners such as the constraint companion get no
    // argument and read the new car back from the camera.
    focusedVehicle = vehicle;
    _OnFocusedVehicleChange();
}

void VehicleCamera::_OnFocusedVehicleChange() {
    onFocusedVehicleChange.Raise();
    OnFocusedVehicleChange();
}

void VehicleCamera::TryToInitialize() {
    const engine::VirtualCamera* camera = virtualCamera.Get();
    if (!camera)
        return;
    framing_ = camera->Framing();
    if (!framing_)
        return;
    initialized_ = true;
    OnFocusedVehicleChange();
}

// --- VehicleCamera_SetVehicleToMainVehicle

void VehicleCamera_SetVehicleToMainVehicle::TryToGetVehicleManager() {
    vehicleManager_ = VehicleManager::Instance();
}

void VehicleCamera_SetVehicleToMainVehicle::UpdateVehicleTarget() {
    VehicleCamera* camera = vehicleCamera.Get();
    const VehicleManager* manager = vehicleManager_.Get();
    if (camera && manager)
        camera->SetFocusedVehicle(manager->MainVehicle());
}

void VehicleCamera_SetVehicleToMainVehicle::OnEnable() {
    TryToGetVehicleManager();
    // Applied before subscribing, so that a main car chosen earlier is taken at once instead of at
    // the next onMainVehicleChange.
    UpdateVehicleTarget();
    if (VehicleManager* manager = vehicleManager_.Get()) {
        subscription_.Set(manager, manager->onMainVehicleChange, this,
                          [this] { OnMainVehicleChange(); });
    }
}

void VehicleCamera_SetVehicleToMainVehicle::OnDisable() {
    subscription_.Reset();
}

// --- VehicleCamera_OnFocusedVehicleChange_AddTemporaryCameraDamping

void VehicleCamera_OnFocusedVehicleChange_AddTemporaryCameraDamping::OnEnable() {
    if (VehicleCamera* camera = vehicleCamera.Get()) {
        subscription_.Set(camera, camera->onFocusedVehicleChange, this,
                          [this] { OnFocusedVehicleChange(); });
    }
}

void VehicleCamera_OnFocusedVehicleChange_AddTemporaryCameraDamping::OnDisable() {
    subscription_.Reset();
}

void VehicleCamera_OnFocusedVehicleChange_AddTemporaryCameraDamping::OnFocusedVehicleChange() {
    // Reset even while a fade is running: the loop in Fade reads this field on each pass, so it
    // starts over without a new routine and keeps the base dampings it read first.
    timeElapsed_ = 0.0f;
    // An id of 0 means that no routine has been started. A second Fade beside a running one would
    // read the raised dampings as its base and leave them too high at the end.
    if (fade_.id() == 0)
        fade_ = StartRoutine(&VehicleCamera_OnFocusedVehicleChange_AddTemporaryCameraDamping::Fade,
                             this);
}

engine::Routine VehicleCamera_OnFocusedVehicleChange_AddTemporaryCameraDamping::Fade() {
    const VehicleCamera* camera = vehicleCamera.Get();
    engine::Ref<engine::CameraFraming> framing = camera ? camera->FramingTransposer() : nullptr;
    if (!framing)
        co_return;
    const float initialX = framing->xDamping;
    const float initialY = framing->yDamping;
    const float initialZ = framing->zDamping;
    // With a dampingDuration of 0 the loop is not entered, so the division below never has a zero
    // divisor.
    while (timeElapsed_ < dampingDuration) {
        timeElapsed_ += static_cast<float>(engine::Time::deltaTime());
        // With damping 1 and dampingDuration 1, an elapsed time of 0.25 adds 0.75. The min caps a
        // frame that overshoots the duration, so the last pass adds exactly 0 rather than a
        // negative amount.
        const float extra = damping * (1.0f - std::min(1.0f, timeElapsed_ / dampingDuration));
        // Fetched again on each pass, since the framing may have been destroyed while the routine
        // waited for the next frame.
        engine::CameraFraming* f = framing.Get();
        if (!f)
            co_return;
        f->xDamping = initialX + extra;
        f->yDamping = initialY + extra;
        f->zDamping = initialZ + extra;
        co_await engine::NextFrame{};
    }
}

// --- VehicleCamera_SetTransformConstraintTargetToVehicleCameraTarget

void VehicleCamera_SetTransformConstraintTargetToVehicleCameraTarget::OnEnable() {
    // Covers a car that was focused before this component subscribed, for which it received no
    // event.
    UpdatePositionConstraintTarget();
    if (VehicleCamera* camera = vehicleCamera.Get()) {
        subscription_.Set(camera, camera->onFocusedVehicleChange, this,
                          [this] { OnFocusedVehicleChange(); });
    }
}

void VehicleCamera_SetTransformConstraintTargetToVehicleCameraTarget::OnDisable() {
    subscription_.Reset();
}

void VehicleCamera_SetTransformConstraintTargetToVehicleCameraTarget::
    UpdatePositionConstraintTarget() {
    const VehicleCamera* camera = vehicleCamera.Get();
    core::TargetTransformConstraint_Base* c = constraint.Get();
    const Vehicle* car = camera ? camera->FocusedVehicle() : nullptr;
    if (!c || !car)
        return;
    // The transform is copied at this moment, so a later change of the car's own targetTransform
    // shows only at the next focus change or enable. A car without a camera target leaves the
    // constraint as it was.
    if (const Vehicle_CameraTarget* target = car->cameraTarget.Get())
        c->targetTransform = target->targetTransform;
}

// --- VehicleCamera_DistanceAccordingToAcceleration

void VehicleCamera_DistanceAccordingToAcceleration::LateUpdate() {
    const VehicleCamera* camera = vehicleCamera.Get();
    const Vehicle* car = camera ? camera->FocusedVehicle() : nullptr;
    const Vehicle_Input* input = car ? car->input.Get() : nullptr;
    const float throttle = input ? input->accelerate : 0.0f;
    debug_accelerationPercent = throttle;
    // smoothVelocity_ carries the rate of change from one frame to the next and must not be shared
    // with another smoothing. This step comes before the framing test, so GetAccelerationPercent
    // stays current even without a framing.
    accelerationPercent_ =
        engine::Mathf::SmoothDamp(accelerationPercent_, throttle, smoothVelocity_, smoothTime,
                                  static_cast<float>(engine::Time::deltaTime()));
    // With the default distances of 60 and 90, a smoothed throttle of 0.5 gives 75.
    if (engine::CameraFraming* framing = camera ? camera->FramingTransposer() : nullptr)
        framing->cameraDistance =
            engine::Mathf::Lerp(distanceMin, distanceMax, accelerationPercent_);
}

}  // namespace driving
