// The follow camera: VehicleCamera focuses the rig's virtual camera on a
// car, and small companions on the same object follow the main car, point a
// transform constraint at the car's camera target, pull the camera back with
// the throttle and soften the framing for a moment when the focus changes.
//
// Orders, relied on within one scene load: VehicleCamera 0 initialises
// first; VehicleCamera_SetVehicleToMainVehicle 1 then assigns the main car;
// the temporary damping 2 subscribes only after that, so the assignment made
// at load adds no damping; the constraint target 3 takes the car that is
// focused by then. VehicleCamera_DistanceAccordingToAcceleration runs late
// in every frame at order 100, before the virtual camera (500) applies the
// framing it wrote.
//
// Without a virtual camera or its framing component the camera stays
// uninitialised, silently, and the companions that write the framing do
// nothing. The temporary damping fades once per component lifetime: after
// its routine has ended, later focus changes start no fade.
#pragma once

#include "core/constraints/TransformConstraint.h"
#include "driving/vehicle/Vehicle.h"
#include "engine/render/CameraRig.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Object.h"
#include "engine/scene/Routine.h"

namespace driving {

class VehicleCamera : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = 0;

    engine::Event<> onFocusedVehicleChange;
    engine::Ref<Vehicle> focusedVehicle;
    engine::Ref<engine::VirtualCamera> virtualCamera;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("focusedVehicle", focusedVehicle);
        v("virtualCamera", virtualCamera);
    }

    Vehicle* FocusedVehicle() const { return focusedVehicle.Get(); }
    // Nothing when `vehicle` is already the focus; otherwise stores it,
    // raises onFocusedVehicleChange, then calls OnFocusedVehicleChange().
    void SetFocusedVehicle(Vehicle* vehicle);

    // True once the framing component was found.
    bool Initialized() const { return initialized_; }
    engine::CameraFraming* FramingTransposer() const { return framing_.Get(); }

    // Raises onFocusedVehicleChange, then calls OnFocusedVehicleChange(),
    // without changing the focus.
    void _OnFocusedVehicleChange();
    // Finds the virtual camera's framing component; when found, marks the
    // camera initialised and calls OnFocusedVehicleChange() (the event is not
    // raised).
    void TryToInitialize();

    void OnEnable() override { TryToInitialize(); }

protected:
    virtual void OnFocusedVehicleChange() {}

private:
    bool initialized_ = false;
    engine::Ref<engine::CameraFraming> framing_;
};

// Keeps the camera on VehicleManager's main car.
class VehicleCamera_SetVehicleToMainVehicle : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = 1;

    engine::Ref<VehicleCamera> vehicleCamera;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("vehicleCamera", vehicleCamera);
    }

    void TryToGetVehicleManager();
    void UpdateVehicleTarget();
    void OnMainVehicleChange() { UpdateVehicleTarget(); }

    // Without a VehicleManager (an authoring fault) nothing is followed.
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Ref<VehicleManager> vehicleManager_;
    engine::Subscription subscription_;
};

// After a focus change, adds `damping` seconds to each framing axis' damping
// and fades the extra back to 0 over dampingDuration seconds of scaled time;
// a change during the fade restarts it at the full extra. The last step of
// the fade restores the dampings read when it began exactly.
class VehicleCamera_OnFocusedVehicleChange_AddTemporaryCameraDamping : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = 2;

    engine::Ref<VehicleCamera> vehicleCamera;
    float dampingDuration = 1.0f;
    float damping = 1.0f;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("vehicleCamera", vehicleCamera);
        v("dampingDuration", dampingDuration);
        v("damping", damping);
    }

    void OnFocusedVehicleChange();

    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Routine Fade();

    float timeElapsed_ = 0.0f;
    engine::RoutineHandle fade_;
    engine::Subscription subscription_;
};

// Points a transform constraint at the focused car's camera target; with no
// focused car the constraint keeps its target.
class VehicleCamera_SetTransformConstraintTargetToVehicleCameraTarget : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = 3;

    engine::Ref<VehicleCamera> vehicleCamera;
    engine::Ref<core::TargetTransformConstraint_Base> constraint;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("vehicleCamera", vehicleCamera);
        v("constraint", constraint);
    }

    void UpdatePositionConstraintTarget();
    void OnFocusedVehicleChange() { UpdatePositionConstraintTarget(); }

    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Subscription subscription_;
};

// Late in every frame: the camera distance goes from distanceMin at no
// throttle to distanceMax at full throttle, following the focused car's
// throttle command through a critically damped smoothing (smooth time
// smoothTime). With no focused car, a destroyed one or one without input,
// the throttle reads 0.
class VehicleCamera_DistanceAccordingToAcceleration : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = 100;

    engine::Ref<VehicleCamera> vehicleCamera;
    float distanceMin = 60.0f;
    float distanceMax = 90.0f;
    float smoothTime = 0.1f;
    // Kept for the authored data; not read.
    float reachTarget = 0.1f;
    float editor_accelerationPercent = 0.0f;
    // The raw throttle of the last frame.
    float debug_accelerationPercent = 0.0f;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("vehicleCamera", vehicleCamera);
        v("distanceMin", distanceMin);
        v("distanceMax", distanceMax);
        v("smoothTime", smoothTime);
        v("reachTarget", reachTarget);
        v("editor_accelerationPercent", editor_accelerationPercent);
        v("debug_accelerationPercent", debug_accelerationPercent);
    }

    // The smoothed throttle, 0 to 1.
    float GetAccelerationPercent() const { return accelerationPercent_; }

    void LateUpdate() override;

private:
    float accelerationPercent_ = 0.0f;
    float smoothVelocity_ = 0.0f;
};

}  // namespace driving
