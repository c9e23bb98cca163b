// Screen size and DPI storage.
#include "engine/input/Screen.h"

#include <cmath>
#include <optional>

namespace engine {
namespace {

struct ScreenState {
    int width = Screen::kDefaultWidth;
    int height = Screen::kDefaultHeight;
    float dpi = 0.0f;
    std::optional<Rect> safeArea;
};

// The static is built on the first call, so other static initialisers can use Screen at any time.
// Every getter and setter goes through this one instance.
ScreenState& S() {
    static ScreenState state;
    return state;
}

}  // namespace

int Screen::width() {
    return S().width;
}

int Screen::height() {
    return S().height;
}

float Screen::dpi() {
    return S().dpi;
}

Rect Screen::safeArea() {
    if (S().safeArea)
        return *S().safeArea;
    // Computed on each call, so without a set area the result follows later SetSize calls.
    return Rect(0.0f, 0.0f, static_cast<float>(S().width), static_cast<float>(S().height));
}

ScreenOrientation Screen::orientation() {
    return S().height >= S().width ? ScreenOrientation::Portrait : ScreenOrientation::Landscape;
}

void Screen::SetSafeArea(Rect area) {
    S().safeArea = area;
}

void Screen::ClearSafeArea() {
    S().safeArea.reset();
}

void Screen::SetSize(int width, int height) {
    // One bad dimension drops both, so width and height always come from the same call.
    if (width <= 0 || height <= 0)
        return;
    S().width = width;
    S().height = height;
}

void Screen::SetDpi(float dpi) {
    // NaN and infinity become 0 too, so readers need to test only for 0.
    S().dpi = std::isfinite(dpi) && dpi > 0.0f ? dpi : 0.0f;
}

void Screen::Reset() {
    S() = ScreenState{};
}

}  // namespace engine
