// Banner sizes from the screen's size and density.
#include "publisher_sdk/ads/ScreenUtility.h"

#include <cmath>

#include "engine/input/Screen.h"

namespace publisher_sdk {
namespace {

constexpr float kDpBase = 160.0f;
constexpr float kNoDpiPixelsPerDp = 1.875f;
constexpr float kTabletInches = 8.0f;

float PixelsPerDp() {
    const float dpi = engine::Screen::dpi();
    // A density of 480 gives 3 pixels per dp. The result is above zero on both paths, so PixelToDp
    // can divide by it.
    return dpi > 0.0f ? dpi / kDpBase : kNoDpiPixelsPerDp;
}

}  // namespace

engine::Rect ScreenUtility::GetSafeArea() {
    return engine::Screen::safeArea();
}

float ScreenUtility::GetScreenDpi() {
    const float dpi = engine::Screen::dpi();
    return dpi > 0.0f ? dpi : DEFAULT_DPI;
}

float ScreenUtility::PixelToDp(float pixel) {
    return pixel / PixelsPerDp();
}

float ScreenUtility::DpToPixel(float dp) {
    return dp * PixelsPerDp();
}

// A 1080 x 2400 screen at 480 DPI measures 2.25 x 5 inches, a diagonal of about 5.5, so it is a
// phone. Without a density the limit is a diagonal of 2400 pixels, 8 x 300.
bool ScreenUtility::IsTablet() {
    const float dpi = GetScreenDpi();
    const float w = static_cast<float>(engine::Screen::width()) / dpi;
    const float h = static_cast<float>(engine::Screen::height()) / dpi;
    return std::sqrt(w * w + h * h) > kTabletInches;
}

engine::Vector2 ScreenUtility::GetBannerSize() {
    const engine::Vector2 dp =
        IsTablet() ? engine::Vector2{728.0f, 90.0f} : engine::Vector2{320.0f, 50.0f};
    return {DpToPixel(dp.x), DpToPixel(dp.y)};
}

engine::Vector2 ScreenUtility::GetBannerPosition(engine::Vector2 size) {
    return {0.0f, size.y / 2.0f + GetSafeArea().yMin()};
}

}  // namespace publisher_sdk
