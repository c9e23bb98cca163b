// Feeds the rig's camera noise into an animator: every frame the x of the
// noise profile's position noise at the game time since start is mapped
// from [-a/2, a/2] (a = remapping_NoiseAmplitudeMax) onto 0..1, clamped, and
// set as the animator's float parameter floatName (0.5 at zero noise).
// Without an animator or a noise profile it does nothing.
#pragma once

#include <string>

#include "engine/animation/Animator.h"
#include "engine/render/CameraRig.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace driving {

class LensrigNoise_Animator_SetFloatParameterWithNoisePositionX : public engine::Behaviour {
public:
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::CameraNoiseProfile> noiseSettings;
    std::string floatName = "Noise";
    float remapping_NoiseAmplitudeMax = 1.0f;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("animator", animator);
        v("noiseSettings", noiseSettings);
        v("floatName", floatName);
        v("remapping_NoiseAmplitudeMax", remapping_NoiseAmplitudeMax);
    }

    // The parameter value for a noise of n.
    float Remap(float n) const;

    void Update() override;
};

}  // namespace driving
