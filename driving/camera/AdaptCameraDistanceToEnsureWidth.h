// Sets a camera distance once, on the component's first frame, so that a
// world width (`width`) fills the screen's width whatever its shape; a later
// change of screen shape is not followed. A subclass says which camera:
// its vertical field of view, where the distance goes and how it finds its
// parts. When that set-up fails it logs "Adapt Camera is not setuped
// correctly" and applies nothing; a screen without height skips the update.
//
// It writes the same framing distance as the throttle distance of
// VehicleCamera.h; with both present the late writer (the throttle) wins
// every frame.
#pragma once

#include "engine/render/CameraRig.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace driving {

class AdaptCameraDistanceToEnsureWidth_Base : public engine::Behaviour {
public:
    float width = 10.0f;
    bool forceUpdateInEditorPlayMode = false;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("width", width);
        v("forceUpdateInEditorPlayMode", forceUpdateInEditorPlayMode);
    }

    // Vertical, in degrees.
    virtual float FieldOfView() const = 0;
    virtual void ApplyDistance(float distance) = 0;
    virtual bool Setup() = 0;

    void UpdateDistance();
    // The distance UpdateDistance would apply.
    float ComputeDistance() const;

    void Start() override;

protected:
    AdaptCameraDistanceToEnsureWidth_Base() = default;
};

// For the rig: the virtual camera's lens and its framing distance.
class AdaptVirtualCameraDistanceToEnsureWidth : public AdaptCameraDistanceToEnsureWidth_Base {
public:
    engine::Ref<engine::VirtualCamera> virtualCamera;

    template <class V>
    void Fields(V& v) {
        AdaptCameraDistanceToEnsureWidth_Base::Fields(v);
        v("virtualCamera", virtualCamera);
    }

    float FieldOfView() const override;
    void ApplyDistance(float distance) override;
    bool Setup() override;

private:
    engine::Ref<engine::CameraFraming> framing_;
};

}  // namespace driving
