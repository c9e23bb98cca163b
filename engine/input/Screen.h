// The screen as game code sees it: its size in drawable pixels and its DPI.
// The window code keeps these up to date; with no window (tests, headless
// runs) the screen is 540 x 960 pixels of unknown DPI. A DPI of 0 means the
// display did not say; callers that need a density apply their own fallback.
//
// A new application run (Input::ResetForNewRun) restores the defaults.
#pragma once

namespace engine {

class Screen {
public:
    static constexpr int kDefaultWidth = 540;
    static constexpr int kDefaultHeight = 960;

    static int width();
    static int height();
    static float dpi();

    // Sizes that are not positive (a minimised window may report 0 x 0) are
    // ignored: the screen keeps its last real size.
    static void SetSize(int width, int height);
    // Negative or non-finite values count as unknown (0).
    static void SetDpi(float dpi);

    // Back to 540 x 960, DPI 0.
    static void Reset();
};

}  // namespace engine
