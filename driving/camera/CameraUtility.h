// Camera geometry in single precision, angles in degrees: the horizontal
// field of view a vertical one gives on the current screen, and the
// distance at which a camera sees a given world width or height.
//
// The screen's shape is read from engine::Screen at each call. A screen
// without height has no horizontal field of view; callers test for it
// (the width-keeping distance skips its update then).
#pragma once

namespace driving {

class CameraUtility {
public:
    static float ComputeCameraDistance_ByWidth(float viewWidth, float fovHeight);
    static float FovHeightToFovWidth(float fovHeight);
    // The same for a screen of the given pixel size.
    static float FovHeightToFovWidth(float fovHeight, float screenWidth, float screenHeight);
    static float ComputeCameraDistance_ByHeight(float viewHeight, float fovHeight);
};

}  // namespace driving
