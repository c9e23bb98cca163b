// Field-of-view and distance formulas of the follow camera.
#include "driving/camera/CameraUtility.h"

#include <cmath>

#include "engine/input/Screen.h"
#include "engine/math/Mathf.h"

namespace driving {

using engine::Mathf::Deg2Rad;
using engine::Mathf::Rad2Deg;

// Converts view angles and works out distances from a right triangle: half the view size is one
// side, the distance the other. The width version first widens the vertical angle to the current
// screen, then divides by its half-angle tangent.
float CameraUtility::ComputeCameraDistance_ByWidth(float viewWidth, float fovHeight) {
    return (viewWidth * 0.5f) / std::tan(FovHeightToFovWidth(fovHeight) * 0.5f * Deg2Rad);
}

float CameraUtility::FovHeightToFovWidth(float fovHeight) {
    return FovHeightToFovWidth(fovHeight, static_cast<float>(engine::Screen::width()),
                               static_cast<float>(engine::Screen::height()));
}

float CameraUtility::FovHeightToFovWidth(float fovHeight, float screenWidth, float screenHeight) {
    // The aspect ratio scales the tangent, not the angle: 90 degrees on a 2:1 screen gives atan(2)
    // = 63.4, doubled to about 126.9.
    return 2.0f * std::atan(std::tan(fovHeight * Deg2Rad * 0.5f) * screenWidth / screenHeight) *
           Rad2Deg;
}

float CameraUtility::ComputeCameraDistance_ByHeight(float viewHeight, float fovHeight) {
    return (viewHeight * 0.5f) / std::tan(fovHeight * 0.5f * Deg2Rad);
}

}  // namespace driving
