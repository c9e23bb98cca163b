// The tuning of a car's visual spring (the body sway drawn on top of the
// physics), kept inside VehicleSettings. Only the presentation reads it: an
// antenna of `height` along the body's local up swings around local right
// (X) and local forward (Z), each axis a normalised spring within its
// amplitude. Angles in degrees.
#pragma once

namespace driving {

struct VisualSpringInfos {
    float height = 1.5f;
    float angleX_amplitude = 30.0f;
    float angleX_transmittedVelocity = 1.0f;
    float angleX_spring = 30.0f;
    float angleX_damping = 1.0f;
    float angleZ_amplitude = 30.0f;
    float angleZ_transmittedVelocity = 1.0f;
    float angleZ_spring = 30.0f;
    float angleZ_damping = 1.0f;

    template <class V>
    void Fields(V& v) {
        v("height", height);
        v("angleX_amplitude", angleX_amplitude);
        v("angleX_transmittedVelocity", angleX_transmittedVelocity);
        v("angleX_spring", angleX_spring);
        v("angleX_damping", angleX_damping);
        v("angleZ_amplitude", angleZ_amplitude);
        v("angleZ_transmittedVelocity", angleZ_transmittedVelocity);
        v("angleZ_spring", angleZ_spring);
        v("angleZ_damping", angleZ_damping);
    }
};

}  // namespace driving
