// The width-keeping camera distance.
#include "driving/camera/AdaptCameraDistanceToEnsureWidth.h"

#include "driving/camera/CameraUtility.h"
#include "engine/base/Log.h"
#include "engine/input/Screen.h"
#include "engine/scene/TypeRegistry.h"

// Runs a fixed sequence once at start: find the camera's parts, compute a distance from the lens
// angle, hand it to the framing. The base class owns the sequence and the test for a usable
// screen, and the subclass supplies the steps that depend on the camera. ComputeDistance makes no
// screen test of its own, so a direct caller has to make it first.
ENGINE_REGISTER_COMPONENT(driving::AdaptCameraDistanceToEnsureWidth_Base, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(driving::AdaptVirtualCameraDistanceToEnsureWidth,
                          driving::AdaptCameraDistanceToEnsureWidth_Base);

namespace driving {

void AdaptCameraDistanceToEnsureWidth_Base::Start() {
    // Setup has to come first because it fills framing_; until then ApplyDistance has nothing to
    // write to.
    if (!Setup()) {
        engine::Log::Error("Adapt Camera is not setuped correctly : " + DebugName());
        return;
    }
    UpdateDistance();
}

void AdaptCameraDistanceToEnsureWidth_Base::UpdateDistance() {
    // A screen without height has no horizontal field of view (the distance
    // would come out as 0 or not a number).
    if (engine::Screen::height() <= 0)
        return;
    ApplyDistance(ComputeDistance());
}

float AdaptCameraDistanceToEnsureWidth_Base::ComputeDistance() const {
    return CameraUtility::ComputeCameraDistance_ByWidth(width, FieldOfView());
}

float AdaptVirtualCameraDistanceToEnsureWidth::FieldOfView() const {
    const engine::VirtualCamera* camera = virtualCamera.Get();
    return camera ? camera->lens.fieldOfView : 0.0f;
}

void AdaptVirtualCameraDistanceToEnsureWidth::ApplyDistance(float distance) {
    if (engine::CameraFraming* framing = framing_.Get())
        framing->cameraDistance = distance;
}

bool AdaptVirtualCameraDistanceToEnsureWidth::Setup() {
    const engine::VirtualCamera* camera = virtualCamera.Get();
    // Resolved here and kept, so a change of virtualCamera reaches ApplyDistance only after
    // another Setup.
    framing_ = camera ? camera->Framing() : nullptr;
    return static_cast<bool>(framing_);
}

}  // namespace driving
