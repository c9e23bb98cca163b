// The screen as game code sees it: its size in drawable pixels and its DPI.
// The window code keeps these up to date; with no window (tests, headless
// runs) the screen is 540 x 960 pixels of unknown DPI. A DPI of 0 means the
// display did not say; callers that need a density apply their own fallback.
//
// The safe area (the part of the screen no notch or rounded corner covers)
// is the whole screen unless a test sets one; the orientation is portrait
// whenever the screen is at least as tall as it is wide.
//
// A new application run (Input::ResetForNewRun) restores the defaults.
#pragma once

#include "engine/math/Rect.h"

namespace engine {

enum class ScreenOrientation { Portrait = 0, Landscape = 1 };

class Screen {
public:
    static constexpr int kDefaultWidth = 540;
    static constexpr int kDefaultHeight = 960;

    static int width();
    static int height();
    static float dpi();
    // In pixels from the bottom left.
    static Rect safeArea();
    static ScreenOrientation orientation();

    // Sizes that are not positive (a minimised window may report 0 x 0) are
    // ignored: the screen keeps its last real size.
    static void SetSize(int width, int height);
    // Negative or non-finite values count as unknown (0).
    static void SetDpi(float dpi);

    // A phone's safe area, for tests; it stays as set when the size changes.
    static void SetSafeArea(Rect area);
    // Back to the whole screen.
    static void ClearSafeArea();

    // Back to 540 x 960, DPI 0, the whole screen safe.
    static void Reset();
};

}  // namespace engine
