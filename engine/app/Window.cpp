// The SDL window, its context and its event pump. SDL's video subsystem is
// started by Open() and shut down by Close(), so a process may open and
// close windows (tests do, with different drivers) as often as it likes.
#include "engine/app/Window.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string_view>
#include <thread>

#include "engine/base/Log.h"
#include "engine/input/Input.h"
#include "engine/input/SdlInput.h"
#include "engine/render/GlDriverLeaks.h"
#include "engine/render/GlRenderBackend.h"
#include "engine/scene/Application.h"
#include "engine/time/Clock.h"

namespace engine {
namespace {

// Opens one SDL window with a GL context and renderer, feeds its events to the input and
// application layers, and paces the frames it shows. Open takes a headless path, which falls back
// to running without GL, or a windowed path, where a failure at any step fails the whole call.
// Both share the creation helpers and leave partial results in the members, which Close releases
// in reverse order of creation. Once open, the main loop calls PumpEvents, then NextFrameDelta,
// then Present; headless, PumpEvents discards events and Present does nothing.
constexpr const char* kNoDisplay = "no display found; run with --headless";
// Share of the display's usable area that a window may fill in either direction before it is
// scaled down.
constexpr double kDisplayFraction = 0.9;

// Shared by all Window objects in the process, while open_ tells whether this object is the one
// that set it. Close clears it only when open_ is set, so destroying a window that never opened
// does not release another's claim.
bool g_windowOpen = false;

}  // namespace

Window::Window() = default;

Window::~Window() {
    Close();
}

// A headless window can be open and still return false here, because it carries on without a
// backend when GL cannot start.
bool Window::rendersPixels() const {
    return backend_ != nullptr;
}

bool Window::Open(const WindowOptions& options) {
    if (open_ || g_windowOpen) {
        Log::Error("window : a window is open already");
        return false;
    }
    headless_ = options.headless;
    deviceInput_ = true;
    // Remembered so that UpdateDpi does not replace the requested density with the display's own.
    dpiFixed_ = options.dpi.has_value();
    if (options.dpi)
        Screen::SetDpi(*options.dpi);
    // Clearing both times keeps the gap since an earlier window out of the first frame delta and
    // the first pacing sleep.
    lastFrame_.reset();
    lastPresent_.reset();
    DisableSdlInputSynthesis();
    bool ok = headless_ ? OpenHeadless(options) : OpenWindowed(options);
    if (!ok) {
        // The helpers return early without cleaning up, so whatever they had created is released
        // here. open_ is still false, so the shared flag stays as it was.
        Close();
        return false;
    }
    open_ = true;
    g_windowOpen = true;
    return true;
}

// Always succeeds: GL is optional here, and each failure on the way only leaves backend_ null and
// a reason in error.
bool Window::OpenHeadless(const WindowOptions& options) {
    int width = std::max(1, options.width);
    int height = std::max(1, options.height);
    Screen::SetSize(width, height);
    // Must come before the video subsystem starts, since that is when SDL picks its driver.
    // Override priority beats a driver set in the environment.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    std::string error;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("the offscreen video driver cannot start: ") + SDL_GetError();
    } else {
        sdlStarted_ = true;
        if (CreateWindowAndContext(options, width, height, SDL_WINDOW_HIDDEN, error))
            InstallRenderer(error);
    }
    // One test covers a failed driver, context or renderer. In the last case the window and
    // context already exist, so they are destroyed too.
    if (!backend_) {
        Log::Warning("headless : no GL rendering (" + error + "); using the null renderer");
        DestroyWindowAndContext();
    }
    // Headless runs never depend on SDL otherwise; the frame is the
    // requested size whatever the offscreen surface says.
    Screen::SetSize(width, height);
    return true;
}

bool Window::OpenWindowed(const WindowOptions& options) {
    // A driver forced by an earlier headless window must not stick.
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::Error(kNoDisplay);
        Log::Verbose(std::string("window : SDL_Init: ") + SDL_GetError());
        return false;
    }
    sdlStarted_ = true;
    // SDL can start successfully on a driver that shows nothing, so success alone does not prove
    // there is a display. The null test is needed because a string_view cannot be built from a
    // null pointer.
    std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver == "offscreen" || driver == "dummy" || driver.empty()) {
        Log::Error(kNoDisplay);
        return false;
    }

    double width = std::max(1, options.width);
    double height = std::max(1, options.height);
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        // One factor for both sides keeps the proportions, and the 1.0 prevents enlarging. For
        // 540x960 on a usable 1280x800 the candidates are 1.0, about 2.13 and 0.75, giving
        // 405x720.
        double scale = std::min(
            {1.0, usable.w * kDisplayFraction / width, usable.h * kDisplayFraction / height});
        width *= scale;
        height *= scale;
    }
    std::string error;
    if (!CreateWindowAndContext(options, std::max(1, static_cast<int>(std::lround(width))),
                                std::max(1, static_cast<int>(std::lround(height))),
                                SDL_WINDOW_ALLOW_HIGHDPI, error) ||
        !InstallRenderer(error)) {
        Log::Error("window : " + error);
        return false;
    }
    // Let the display pace the swaps where it can.
    if (SDL_GL_SetSwapInterval(-1) != 0)
        SDL_GL_SetSwapInterval(1);
    UpdateScreen();
    UpdateDpi();
    return true;
}

// Tries desktop GL 3.3 core first, then GL ES 3.0. On success the context is current, as
// InstallRenderer needs; if both fail, error holds the reason from the last attempt.
bool Window::CreateWindowAndContext(const WindowOptions& options, int width, int height,
                                    unsigned flags, std::string& error) {
    struct Attempt {
        int profile;
        int major;
        int minor;
    };
    const Attempt attempts[] = {{SDL_GL_CONTEXT_PROFILE_CORE, 3, 3},
                                {SDL_GL_CONTEXT_PROFILE_ES, 3, 0}};
    for (const Attempt& a : attempts) {
        // Attributes are global to SDL and read when the window and context are created, so they
        // are reset and set before each attempt.
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, a.profile);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, a.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.minor);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        // The frame has its own depth buffer; the window needs none.
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        // A context of another profile may need a window made for it.
        window_ =
            SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             width, height, SDL_WINDOW_OPENGL | static_cast<Uint32>(flags));
        if (!window_) {
            error = std::string("cannot create the window: ") + SDL_GetError();
            continue;
        }
        context_ = SDL_GL_CreateContext(window_);
        if (context_ && SDL_GL_MakeCurrent(window_, context_) == 0) {
            KeepGlDriverLoadedForLeakCheck();
            return true;
        }
        error = std::string("cannot create a GL context: ") + SDL_GetError();
        DestroyWindowAndContext();
    }
    return false;
}

bool Window::InstallRenderer(std::string& error) {
    backend_ = GlRenderBackend::Create(error);
    if (!backend_)
        return false;
    // The active renderer is a plain pointer while backend_ keeps ownership, so it must be
    // withdrawn before backend_ is reset.
    RenderBackend::SetActive(backend_.get());
    Log::Verbose("renderer : " + backend_->description());
    return true;
}

// The order matters: the renderer goes while its context still exists, then the context, then the
// window it was made for. Each step tests its member, so a half-built window can be passed through
// here.
void Window::DestroyWindowAndContext() {
    if (backend_) {
        RenderBackend::SetActive(nullptr);
        backend_.reset();
    }
    if (context_) {
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
        context_ = nullptr;
    }
    if (window_) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    drawableWidth_ = drawableHeight_ = 0;
}

void Window::Close() {
    // GL calls act on the current context, so this window's own is selected before the renderer is
    // destroyed.
    if (backend_ && window_ && context_)
        SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
    DestroyWindowAndContext();
    if (sdlStarted_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        sdlStarted_ = false;
    }
    if (open_)
        g_windowOpen = false;
    open_ = false;
}

// Refreshes the drawable size in pixels, which on a high-density display can exceed the window
// size. Present and the event translation both read the stored values.
void Window::UpdateScreen() {
    if (!window_)
        return;
    SDL_GL_GetDrawableSize(window_, &drawableWidth_, &drawableHeight_);
    if (!headless_)
        Screen::SetSize(drawableWidth_, drawableHeight_);
}

void Window::UpdateDpi() {
    if (!window_ || dpiFixed_ || headless_)
        return;
    float ddpi = 0;
    int display = SDL_GetWindowDisplayIndex(window_);
    if (display < 0 || SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) != 0)
        ddpi = 0;
    Screen::SetDpi(ddpi);
}

// Only the wait for the first event can block, up to the given time, which keeps a paused loop
// from spinning. Everything else queued is then drained without waiting.
void Window::PumpEvents(int waitMilliseconds) {
    if (!sdlStarted_)
        return;
    if (headless_) {
        // No device input headless: keep SDL's queue from growing.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        return;
    }
    SDL_Event event;
    bool have = waitMilliseconds > 0 ? SDL_WaitEventTimeout(&event, waitMilliseconds) == 1
                                     : SDL_PollEvent(&event) == 1;
    // Focus changes are gathered over the whole batch and only the last one is delivered: lost
    // followed by gained reports just the gain.
    std::optional<bool> focus;
    bool paused = false;
    while (have) {
        if (event.type == SDL_QUIT) {
            Application::Quit();
        } else if (event.type == SDL_WINDOWEVENT) {
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    Application::Quit();
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    focus = true;
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    focus = false;
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    UpdateScreen();
                    break;
                case SDL_WINDOWEVENT_DISPLAY_CHANGED:
                    UpdateDpi();
                    break;
                default:
                    break;
            }
        }
        // Read after the window events above are handled, so a translated event sees the window
        // and drawable sizes that belong together.
        int windowWidth = 0;
        int windowHeight = 0;
        SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
        SdlScreenSize size{windowWidth, windowHeight, drawableWidth_, drawableHeight_};
        if (std::optional<InputEvent> input = TranslateSdlEvent(event, size)) {
            // Application events pass even when device input is off, so a run playing recorded
            // input can still be paused by the system.
            if (const auto* app = std::get_if<AppEvent>(&*input)) {
                paused = paused || app->pause;
                Input::Push(*input);
            } else if (deviceInput_) {
                Input::Push(std::move(*input));
            }
        }
        have = SDL_PollEvent(&event) == 1;
    }
    // A focus loss is dropped when the same batch also brought a pause; a gain is always
    // delivered.
    if (focus && (*focus || !paused))
        Application::Focus(*focus);
}

void Window::Present() {
    if (headless_ || !window_)
        return;
    if (backend_)
        backend_->CopyToDefaultFramebuffer(drawableWidth_, drawableHeight_);
    SDL_GL_SwapWindow(window_);
    double now = Clock::MonotonicSeconds();
    // The first Present has no earlier time to measure from and does not sleep. Later ones sleep
    // only for what is left of the target: 4 ms after the previous one, that is the target less
    // 4.5 ms. If the swap itself took long enough, the wait is not positive and is skipped.
    if (lastPresent_) {
        // Half a millisecond early, so a display that does pace the swaps
        // is never missed because of the sleep.
        double wait = kTargetFrameSeconds - 0.0005 - (now - *lastPresent_);
        if (wait > 0) {
            std::this_thread::sleep_for(std::chrono::duration<double>(wait));
            // Read again so that the next interval is measured from the end of the sleep, not its
            // start.
            now = Clock::MonotonicSeconds();
        }
    }
    lastPresent_ = now;
}

double Window::NextFrameDelta() {
    double now = Clock::MonotonicSeconds();
    // With no previous frame the target length stands in, so the first step is a normal one and
    // not zero.
    double delta = lastFrame_ ? now - *lastFrame_ : kTargetFrameSeconds;
    lastFrame_ = now;
    return std::max(0.0, delta);
}

}  // namespace engine
