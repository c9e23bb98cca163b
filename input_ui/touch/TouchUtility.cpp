// Screen units and the multitouch switch.
#include "input_ui/touch/TouchUtility.h"

#include "engine/input/Screen.h"
#include "engine/scene/AppStatic.h"

namespace UniButton {
namespace {

// Answers touch and screen queries from the engine's current state, combined with one switch kept
// in application-wide storage.
bool& DeactivateMultiTouchFlag() {
    static engine::AppStatic<bool> flag;
    return *flag;
}

}  // namespace

bool TouchUtility::deactivateMultiTouch() {
    return DeactivateMultiTouchFlag();
}

void TouchUtility::SetDeactivateMultiTouch(bool deactivate) {
    DeactivateMultiTouchFlag() = deactivate;
}

bool TouchUtility::MultiTouchEnabled() {
    return engine::Input::multiTouchEnabled() && !deactivateMultiTouch();
}

float TouchUtility::DPI() {
    float dpi = engine::Screen::dpi();
    // A reported 0 becomes 326, so CentimetersToPixel gives about 128.3 pixels per centimetre and
    // PixelToCentimeter does not divide by zero.
    return dpi > 0.0f ? dpi : defaultDPI;
}

bool TouchUtility::TryGetTouchByFingerId(int fingerId, engine::Touch& touch) {
    for (const engine::Touch& t : engine::Input::touches()) {
        if (t.fingerId == fingerId) {
            // The output is written on a match only; after false it holds what the caller put
            // there.
            touch = t;
            return true;
        }
    }
    return false;
}

}  // namespace UniButton
