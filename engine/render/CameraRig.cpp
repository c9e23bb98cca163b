// Framing, output and noise of the virtual-camera rig.
#include "engine/render/CameraRig.h"

#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/time/Time.h"

ENGINE_REGISTER_COMPONENT(engine::VirtualCamera, engine::Behaviour,
                          engine::VirtualCamera::kExecutionOrder);
ENGINE_REGISTER_COMPONENT(engine::CameraFraming, engine::Behaviour);
ENGINE_REGISTER_ASSET(engine::CameraNoiseProfile, engine::Asset);

namespace engine {

namespace {

float Sum(const std::vector<NoiseSinusoid>& channels, double time) {
    double sum = 0.0;
    for (const NoiseSinusoid& s : channels) {
        double degrees = 360.0 * s.frequency * time + s.phase;
        sum += s.amplitude * std::sin(degrees * (3.14159265358979323846 / 180.0));
    }
    return static_cast<float>(sum);
}

}  // namespace

CameraFraming* VirtualCamera::Framing() const {
    return GetComponent<CameraFraming>();
}

void VirtualCamera::LateUpdate() {
    CameraFraming* framing = Framing();
    const Transform* target = follow.Get();
    if (framing && framing->enabled() && target) {
        framing->UpdateFraming(transform(), target->position(),
                               static_cast<float>(Time::deltaTime()));
    }
    Camera* out = outputCamera.Get();
    if (!out)
        return;
    out->transform().SetPositionAndRotation(transform().position(), transform().rotation());
    out->fieldOfView = lens.fieldOfView;
    out->nearClipPlane = lens.nearClipPlane;
    out->farClipPlane = lens.farClipPlane;
}

Vector3 CameraFraming::WantedPosition(Vector3 followPoint, Quaternion viewRotation) const {
    return followPoint + trackedObjectOffset - (viewRotation * Vector3::forward()) * cameraDistance;
}

void CameraFraming::UpdateFraming(Transform& view, Vector3 followPoint, float deltaTime) {
    const Quaternion rotation = view.rotation();
    const Vector3 wanted = WantedPosition(followPoint, rotation);
    if (snap_) {
        snap_ = false;
        lastWanted_ = wanted;
        view.SetPosition(wanted);
        return;
    }
    if (deltaTime <= 0.0f)
        return;
    // Per view axis the camera x lags the wanted point w as dx/dt = (w - x) /
    // damping, with w taken to move linearly from its last place to the new
    // one during the frame. The exact solution for the gap g = x - w over the
    // frame, g1 = g0 r - m (damping / dt) (1 - r) with r = e^(-dt / damping)
    // and m the wanted point's move, makes the path independent of the frame
    // rate.
    const Quaternion toView = Quaternion::Inverse(rotation);
    const Vector3 gap = toView * (view.position() - lastWanted_);
    const Vector3 move = toView * (wanted - lastWanted_);
    auto axis = [deltaTime](float g, float m, float damping) {
        if (damping <= 0.0f)
            return 0.0f;
        float r = std::exp(-deltaTime / damping);
        return g * r - m * (damping / deltaTime) * (1.0f - r);
    };
    const Vector3 after{axis(gap.x, move.x, xDamping), axis(gap.y, move.y, yDamping),
                        axis(gap.z, move.z, zDamping)};
    lastWanted_ = wanted;
    view.SetPosition(wanted + rotation * after);
}

Vector3 CameraNoiseProfile::Position(double time) const {
    return {Sum(x, time), Sum(y, time), Sum(z, time)};
}

}  // namespace engine
