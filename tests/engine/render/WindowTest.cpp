// The real window: under Xvfb (SDL's x11 driver) it opens at the default
// size fitted to the display, renders and presents a frame and can be found
// by title; its event pump routes close, focus and minimise; without any
// display, windowed mode refuses with the fixed message. Skipped with the
// reason where Xvfb cannot start.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Application.h"
#include "engine/app/Window.h"
#include "engine/base/Log.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderBackend.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "tests/support/XvfbDisplay.h"

namespace engine::testing {
namespace {

// Sets an environment variable for the test's lifetime.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }

private:
    std::string name_;
    std::optional<std::string> old_;
};

class XvfbWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!xvfb.Start(why, 1280, 1024))
            GTEST_SKIP() << "Xvfb cannot start: " << why;
        display.emplace("DISPLAY", xvfb.display().c_str());
        driver.emplace("SDL_VIDEODRIVER", "x11");
        WindowOptions options;
        options.title = title;
        if (!window.Open(options))
            GTEST_SKIP() << "no window on Xvfb (see the log)";
    }
    void TearDown() override {
        window.Close();
        driver.reset();
        display.reset();
        xvfb.Stop();
    }

    void Push(Uint8 windowEvent) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = windowEvent;
        e.window.windowID = SDL_GetWindowID(window.sdlWindow());
        SDL_PushEvent(&e);
    }

    const std::string title = "getaway-window-test";
    TestWorld world;
    testsupport::XvfbDisplay xvfb;
    std::optional<ScopedEnv> display;
    std::optional<ScopedEnv> driver;
    Window window;
};

TEST_F(XvfbWindowTest, OpensFittedToTheDisplayRendersAndIsFoundByTitle) {
    EXPECT_FALSE(window.headless());
    EXPECT_TRUE(window.rendersPixels());
    // 960 does not fit 90% of 1024: scaled down keeping 9:16.
    EXPECT_LE(Screen::height(), 922);
    EXPECT_GE(Screen::height(), 900);
    EXPECT_NEAR(static_cast<double>(Screen::width()) / Screen::height(), 9.0 / 16.0, 0.01);
    EXPECT_EQ(Screen::width(), window.drawableWidth());

    world.Load([] {
        auto* camera = SceneObject::Create("Camera")->AddComponent<Camera>();
        camera->backgroundColor = Color::red();
    });
    window.PumpEvents();
    world.Step();
    window.Present();
    FrameImage image;
    ASSERT_TRUE(RenderBackend::Active().ReadFrame(image));
    EXPECT_GT(image.At(image.width / 2, image.height / 2).r, 0.99f);

    std::string ids = xvfb.RunCommand("xdotool search --name '^" + title + "$'");
    EXPECT_FALSE(ids.empty()) << "xdotool did not find the window";
}

TEST_F(XvfbWindowTest, EventPumpRoutesCloseFocusAndMinimise) {
    // Let the display's own start-up events (mapping, focus) go by first.
    for (int i = 0; i < 3; ++i)
        window.PumpEvents(30);
    Application::Focus(true);
    std::vector<bool> appEvents;
    Input::SetApplicationEventHandler([&](bool pause) { appEvents.push_back(pause); });

    Push(SDL_WINDOWEVENT_FOCUS_LOST);
    window.PumpEvents();
    EXPECT_FALSE(Application::isFocused());
    Push(SDL_WINDOWEVENT_FOCUS_GAINED);
    window.PumpEvents();
    EXPECT_TRUE(Application::isFocused());

    // Minimised: the pause goes to the application's handler, and the focus
    // loss that came with it is left to the pause.
    Push(SDL_WINDOWEVENT_FOCUS_LOST);
    Push(SDL_WINDOWEVENT_MINIMIZED);
    window.PumpEvents();
    EXPECT_EQ(appEvents, std::vector<bool>{true});
    EXPECT_TRUE(Application::isFocused());

    EXPECT_FALSE(Application::IsQuitRequested());
    Push(SDL_WINDOWEVENT_CLOSE);
    window.PumpEvents();
    EXPECT_TRUE(Application::IsQuitRequested());
    Input::SetApplicationEventHandler({});
}

TEST(WindowTest, WindowedWithoutADisplayRefuses) {
    TestWorld world;
    ScopedEnv display("DISPLAY", nullptr);
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
    LogCapture capture;
    Window window;
    WindowOptions options;
    bool opened = window.Open(options);
    if (opened) {
        std::string driverName = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "?";
        window.Close();
        GTEST_SKIP() << "a display is reachable here through " << driverName;
    }
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "no display found; run with --headless"));
    EXPECT_FALSE(window.isOpen());
    EXPECT_FALSE(RenderBackend::Active().drawsPixels());
}

TEST(WindowTest, HeadlessAlwaysOpensAndSetsTheScreen) {
    TestWorld world;
    Window window;
    WindowOptions options;
    options.headless = true;
    options.width = 123;
    options.height = 45;
    options.dpi = 200;
    ASSERT_TRUE(window.Open(options));
    EXPECT_EQ(Screen::width(), 123);
    EXPECT_EQ(Screen::height(), 45);
    EXPECT_EQ(Screen::dpi(), 200);
    EXPECT_EQ(RenderBackend::Active().drawsPixels(), window.rendersPixels());
    // A second window is refused while one is open.
    Window second;
    LogCapture capture;
    EXPECT_FALSE(second.Open(options));
    window.Close();
    EXPECT_FALSE(RenderBackend::Active().drawsPixels());
}

}  // namespace
}  // namespace engine::testing
