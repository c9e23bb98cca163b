// The virtual-camera rig: a virtual camera that frames a followed transform
// and drives a real Camera, and a noise profile asset that the rig can
// evaluate. It knows nothing of what it films.
//
// VirtualCamera runs late in every frame at order 500, so whatever moves the
// followed transform or tunes the framing late in the frame (constraints,
// follow-camera companions) has run before it. Each frame it applies the
// CameraFraming of its own object (when there is one, it is enabled and a
// follow target is set), then writes its world pose and its lens onto
// outputCamera. It never changes its own rotation: the view's axes are
// whatever its transform is turned to.
//
// CameraFraming places the virtual camera at the follow point plus
// trackedObjectOffset (world space), backed off along the view's forward by
// cameraDistance. The gap between where the camera is and where it should be
// is measured on the view's own axes (right, up, forward), and on each axis
// it shrinks by e^(-dt / damping) per frame of scaled time dt: damping (in
// seconds) is the time in which the gap shrinks to 1/e of itself, 0 follows
// exactly, a frame time of 0 moves nothing, and the same time span gives the
// same result whatever the frame rate. The first update after the framing is
// enabled snaps onto the wanted position.
#pragma once

#include <vector>

#include "engine/assets/Asset.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"
#include "engine/render/Camera.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"

namespace engine {

class CameraFraming;

// The optics a virtual camera hands to its output camera.
struct LensSettings {
    // Vertical, in degrees.
    float fieldOfView = 60.0f;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;

    template <class V>
    void Fields(V& v) {
        v("fieldOfView", fieldOfView);
        v("nearClipPlane", nearClipPlane);
        v("farClipPlane", farClipPlane);
    }
};

class VirtualCamera : public Behaviour {
public:
    static constexpr int kExecutionOrder = 500;

    Ref<Transform> follow;
    LensSettings lens;
    Ref<Camera> outputCamera;

    template <class V>
    void Fields(V& v) {
        Behaviour::Fields(v);
        v("follow", follow);
        v("lens", lens);
        v("outputCamera", outputCamera);
    }

    // The framing component on this object (null when there is none).
    CameraFraming* Framing() const;

    void LateUpdate() override;
};

class CameraFraming : public Behaviour {
public:
    float cameraDistance = 10.0f;
    // Seconds per view axis: right (x), up (y), forward (z).
    float xDamping = 1.0f;
    float yDamping = 1.0f;
    float zDamping = 1.0f;
    Vector3 trackedObjectOffset;

    template <class V>
    void Fields(V& v) {
        Behaviour::Fields(v);
        v("cameraDistance", cameraDistance);
        v("xDamping", xDamping);
        v("yDamping", yDamping);
        v("zDamping", zDamping);
        v("trackedObjectOffset", trackedObjectOffset);
    }

    // Where a camera turned to `viewRotation` should be to frame followPoint.
    Vector3 WantedPosition(Vector3 followPoint, Quaternion viewRotation) const;
    // Moves `view` (keeping its rotation) towards the wanted position for
    // followPoint over deltaTime seconds.
    void UpdateFraming(Transform& view, Vector3 followPoint, float deltaTime);

    void OnEnable() override { snap_ = true; }

private:
    bool snap_ = true;
    // The wanted position of the last update.
    Vector3 lastWanted_;
};

// One sinusoidal channel: amplitude * sin(360 * frequency * time + phase),
// frequency in hertz, phase in degrees.
struct NoiseSinusoid {
    float frequency = 1.0f;
    float amplitude = 0.0f;
    float phase = 0.0f;

    template <class V>
    void Fields(V& v) {
        v("frequency", frequency);
        v("amplitude", amplitude);
        v("phase", phase);
    }
};

// A tuning asset: per position axis the sinusoids whose sum is the noise.
class CameraNoiseProfile : public Asset {
public:
    std::vector<NoiseSinusoid> x;
    std::vector<NoiseSinusoid> y;
    std::vector<NoiseSinusoid> z;

    template <class V>
    void Fields(V& v) {
        Asset::Fields(v);
        v("x", x);
        v("y", y);
        v("z", z);
    }

    // The combined position noise at `time` seconds.
    Vector3 Position(double time) const;
};

}  // namespace engine
