// The game's window on SDL2, its GL context and the renderer it installs.
//
// Windowed: a real video driver only. SDL_Init failing, or SDL falling back
// to its "offscreen" or "dummy" driver, means there is no display: Open()
// logs "no display found; run with --headless" and returns false. The
// window is the requested size (540 x 960 by default) scaled down, keeping
// its aspect, to fit 90% of the display's usable area; HiDPI-aware (the
// screen is the drawable's size in pixels). The context is OpenGL 3.3 core,
// else OpenGL ES 3.0; without either Open() fails with an error.
//
// Headless: SDL's "offscreen" driver is selected explicitly; a hidden
// window of exactly the requested size gets a GL context through EGL and
// the frame is rendered into a frame buffer of that size (screenshots read
// it). Where that cannot start, one warning says so and the null renderer
// stays: Open() still succeeds and rendersPixels() is false.
//
// Either way the GL back end becomes the active renderer (RenderBackend)
// until Close(), and engine::Screen holds the frame's size (and, windowed,
// the display's DPI unless a DPI was given). SDL's touch/mouse synthesis is
// switched off before SDL_Init.
//
// PumpEvents() (windowed; headless it only drains SDL's queue) feeds SDL's
// events through the input translator to Input::Push; window close or SDL's
// quit calls Application::Quit(); minimise and restore arrive as AppEvents
// through Input (the loop's application handler pauses and resumes); focus
// changes call Application::Focus() at the end of the pump, except a focus
// loss that comes with a minimise in the same pump (the pause reports it).
//
// One window at a time; main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/input/Screen.h"

struct SDL_Window;

namespace engine {

class GlRenderBackend;

struct WindowOptions {
    bool headless = false;
    // The requested size in pixels (raised to at least 1).
    int width = Screen::kDefaultWidth;
    int height = Screen::kDefaultHeight;
    // When set, the screen reports this DPI and the window never changes it.
    std::optional<float> dpi;
    std::string title = "getaway";
};

class Window {
public:
    // The frame time the loop aims for when the display does not pace the
    // swaps (no vsync, Xvfb).
    static constexpr double kTargetFrameSeconds = 1.0 / 60.0;

    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // False when the window cannot be used (see above); the reason is logged.
    bool Open(const WindowOptions& options);
    // Uninstalls the renderer, destroys the context and the window and shuts
    // SDL's video down. Safe to call twice.
    void Close();

    bool isOpen() const { return open_; }
    bool headless() const { return headless_; }
    // True when the GL back end is installed (real pixels).
    bool rendersPixels() const;
    // The drawable's size in pixels (0 when there is no SDL window).
    int drawableWidth() const { return drawableWidth_; }
    int drawableHeight() const { return drawableHeight_; }
    SDL_Window* sdlWindow() const { return window_; }

    // Handles every pending event (see above). With `waitMilliseconds` > 0
    // it first waits up to that long for one (the loop's idle while paused).
    void PumpEvents(int waitMilliseconds = 0);
    // With recorded input the device's touches, mouse and keys are ignored
    // (window close, minimise and focus still count). On by default.
    void SetDeviceInputEnabled(bool enabled) { deviceInput_ = enabled; }

    // Windowed: copies the rendered frame to the window and swaps, then, if
    // the swap did not already wait for the display, sleeps so that frames
    // are at least kTargetFrameSeconds apart. Headless: nothing.
    void Present();
    // Real seconds since the previous call (kTargetFrameSeconds on the first
    // call and after ResetFrameTimer()), from the monotonic clock.
    double NextFrameDelta();
    // Call after a pause so the first frame back does not count the pause.
    void ResetFrameTimer() { lastFrame_.reset(); }

private:
    bool OpenHeadless(const WindowOptions& options);
    bool OpenWindowed(const WindowOptions& options);
    // Makes the window and a GL context (3.3 core, else ES 3.0).
    bool CreateWindowAndContext(const WindowOptions& options, int width, int height, unsigned flags,
                                std::string& error);
    bool InstallRenderer(std::string& error);
    void UpdateScreen();
    void UpdateDpi();
    void DestroyWindowAndContext();

    bool open_ = false;
    bool headless_ = false;
    bool sdlStarted_ = false;
    bool deviceInput_ = true;
    bool dpiFixed_ = false;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    std::unique_ptr<GlRenderBackend> backend_;
    int drawableWidth_ = 0;
    int drawableHeight_ = 0;
    std::optional<double> lastFrame_;
    std::optional<double> lastPresent_;
};

}  // namespace engine
