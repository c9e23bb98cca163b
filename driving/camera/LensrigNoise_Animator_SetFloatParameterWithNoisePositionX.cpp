// The camera noise fed into an animator parameter.
#include "driving/camera/LensrigNoise_Animator_SetFloatParameterWithNoisePositionX.h"

#include "engine/math/Mathf.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/time/Time.h"

// Samples a noise profile at the current game time and writes the result, as a fraction, to an
// animator parameter; no state is carried from one frame to the next.
ENGINE_REGISTER_COMPONENT(driving::LensrigNoise_Animator_SetFloatParameterWithNoisePositionX,
                          engine::Behaviour);

namespace driving {

float LensrigNoise_Animator_SetFloatParameterWithNoisePositionX::Remap(float n) const {
    const float a = remapping_NoiseAmplitudeMax;
    // With a = 2 the range is -1 to 1, so n = 0.5 gives 0.75 and n = 3 is clamped to 1.
    return engine::Mathf::InverseLerp(-0.5f * a, 0.5f * a, n);
}

void LensrigNoise_Animator_SetFloatParameterWithNoisePositionX::Update() {
    engine::Animator* a = animator.Get();
    const engine::CameraNoiseProfile* noise = noiseSettings.Get();
    if (!a || !noise)
        return;
    a->SetFloat(floatName, Remap(noise->Position(engine::Time::time()).x));
}

}  // namespace driving
