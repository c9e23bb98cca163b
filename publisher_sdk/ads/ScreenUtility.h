// Banner sizes in screen pixels. Densities are in dots per inch; a screen
// that reports none counts as 300 DPI, and dp convert at 1.875 pixels each
// then (300 / 160). A screen whose diagonal exceeds 8 inches is a tablet,
// whose banner is 728 x 90 dp; a phone's is 320 x 50 dp.
#pragma once

#include "engine/math/Rect.h"
#include "engine/math/Vector.h"

namespace publisher_sdk {

class ScreenUtility {
public:
    static constexpr float DEFAULT_DPI = 300.0f;

    static engine::Rect GetSafeArea();
    static float GetScreenDpi();
    static float PixelToDp(float pixel);
    static float DpToPixel(float dp);
    static bool IsTablet();
    static engine::Vector2 GetBannerSize();
    // The banner's centre above the bottom of the safe area.
    static engine::Vector2 GetBannerPosition(engine::Vector2 size);
};

}  // namespace publisher_sdk
