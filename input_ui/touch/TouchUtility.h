// Screen units and touch look-ups shared by the whole touch library.
// Distances are authored in centimetres of screen and converted through the
// screen's DPI, with 326 DPI when the screen reports none (0 or less).
// deactivateMultiTouch is a per-run switch (a new application run turns it
// off again).
#pragma once

#include "engine/input/Input.h"

namespace UniButton {

class TouchUtility {
public:
    static constexpr float defaultDPI = 326.0f;
    static constexpr float inchToCentimeters = 2.54f;

    // Fingers are ignored by the touch controllers while set.
    static bool deactivateMultiTouch();
    static void SetDeactivateMultiTouch(bool deactivate);

    // The engine's multitouch flag and not deactivateMultiTouch.
    static bool MultiTouchEnabled();
    static float DPI();
    static float PixelToCentimeter() { return inchToCentimeters / DPI(); }
    static float CentimetersToPixel() { return DPI() / inchToCentimeters; }
    // The first touch of this frame with that finger id.
    static bool TryGetTouchByFingerId(int fingerId, engine::Touch& touch);
};

}  // namespace UniButton
