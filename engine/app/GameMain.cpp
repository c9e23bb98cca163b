// Start-up order: everything that can refuse the run (options, game folder,
// project settings, recorded input, scene name) is checked before the data
// folder is created, so a refused run writes nothing there. Then the store
// opens, the clocks and the generator are set, and the start scene loads.
//
// Headless, every frame lasts exactly 1/60 s of simulated time and frames run
// as fast as they can; while paused no frame runs but the run's clock still
// ticks by 1/60 s per loop iteration, so recorded lines and --seconds are
// reached. Headless, only the frame the screenshot reads is drawn (the GL
// renderer stays installed, so nothing else changes); windowed, every frame.
#include "engine/app/GameMain.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include "engine/app/CommandLine.h"
#include "engine/app/Window.h"
#include "engine/assets/ProjectSettings.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneFile.h"
#include "engine/base/Log.h"
#include "engine/base/QuoteInput.h"
#include "engine/input/Input.h"
#include "engine/input/RecordedInput.h"
#include "engine/input/Screen.h"
#include "engine/math/Random.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderBackend.h"
#include "engine/scene/Application.h"
#include "engine/scene/Frame.h"
#include "engine/scene/SceneManager.h"
#include "engine/storage/DataFolderLock.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/time/Clock.h"
#include "engine/time/Time.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr double kHeadlessFrame = 1.0 / 60.0;

int Refuse(int status, const std::string& message, bool usage = false) {
    std::fprintf(stderr, "getaway: %s\n", message.c_str());
    if (usage)
        std::fputs(CommandLine::Usage().c_str(), stderr);
    return status;
}

fs::path DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        return fs::path(xdg) / "getaway";
    }
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : ".") / ".local" / "share" / "getaway";
}

bool SceneListed(const std::string& name) {
    for (const std::string& path : ProjectSettings::Current().scenes) {
        if (ProjectSettings::SceneName(path) == name)
            return true;
    }
    return false;
}

}  // namespace

int RunGame(const std::vector<std::string>& args, const std::string& defaultGameDir) {
    std::string error;
    std::optional<CommandLine> options = CommandLine::Parse(args, error);
    if (!options)
        return Refuse(2, error, true);
    if (options->help) {
        std::fputs(CommandLine::Usage().c_str(), stdout);
        return 0;
    }
    if (options->screenshotSeconds) {
        double end = options->seconds  ? *options->seconds
                     : options->frames ? static_cast<double>(*options->frames) * kHeadlessFrame
                                       : -1;
        if (end >= 0 && *options->screenshotSeconds > end + 1e-9) {
            return Refuse(2, "--screenshot time is after the end of the run");
        }
    }

    fs::path gameDir = options->gameDir ? fs::path(*options->gameDir) : fs::path(defaultGameDir);
    std::error_code ec;
    if (!fs::is_directory(gameDir, ec)) {
        return Refuse(1, "game folder not found: " + gameDir.string());
    }
    if (!ProjectSettings::Load(gameDir)) {
        return Refuse(1, "cannot read " + (gameDir / "project.json").string());
    }
    const ProjectSettings& project = ProjectSettings::Current();
    if (project.scenes.empty())
        return Refuse(1, "project.json lists no scene");
    std::string startScene =
        options->scene ? *options->scene : ProjectSettings::SceneName(project.scenes.front());
    if (!SceneListed(startScene)) {
        return Refuse(2, "no scene named " + QuoteInput(startScene) + " in project.json");
    }

    std::unique_ptr<RecordedInput> recording;
    if (options->input) {
        recording = RecordedInput::Load(*options->input, error);
        if (!recording)
            return Refuse(2, error);
    }

    Window window;
    WindowOptions windowOptions;
    windowOptions.headless = options->headless;
    windowOptions.width = options->width.value_or(Screen::kDefaultWidth);
    windowOptions.height = options->height.value_or(Screen::kDefaultHeight);
    windowOptions.dpi = options->dpi;
    if (!window.Open(windowOptions))
        return 1;  // the reason is logged
    if (options->screenshot && !window.rendersPixels()) {
        return Refuse(1, "--screenshot needs rendered pixels, and no GL context could start");
    }
    if (recording)
        window.SetDeviceInputEnabled(false);

    fs::path dataDir = options->dataDir ? fs::path(*options->dataDir) : DefaultDataDir();
    fs::create_directories(dataDir, ec);
    if (!fs::is_directory(dataDir, ec)) {
        return Refuse(1, "cannot create the data folder " + dataDir.string());
    }
    // Held until the store has closed: two runs on one folder would each
    // count a game from the same saved value.
    std::unique_ptr<DataFolderLock> folderLock;
    switch (DataFolderLock::Acquire(dataDir, folderLock, error)) {
        case DataFolderLock::Result::Locked:
            break;
        case DataFolderLock::Result::HeldElsewhere:
            return Refuse(1, "another getaway is using " + dataDir.string());
        case DataFolderLock::Result::Failed:
            Log::Warning("cannot lock the data folder " + dataDir.string() + " (" + error +
                         "); another game on it could overwrite this one's progress");
            break;
    }

    // The run starts here.
    DateTime epoch = Clock::kDefaultEpoch;
    if (options->epoch)
        epoch = *DateTime::ParseIso8601(*options->epoch);
    Clock::UseSimulated(epoch, options->seed.value_or(0));
    Random::InitState(static_cast<int32_t>(Clock::TickCount()));
    KeyValueStore::SetMain(KeyValueStore::OpenFolder(dataDir));
    Application::SetDataDirectory(dataDir);
    Screen::SetSize(options->width.value_or(540), options->height.value_or(960));
    if (options->dpi)
        Screen::SetDpi(*options->dpi);
    Time::SetFixedDeltaTime(project.fixedTimestep);
    Physics::SetGravity(project.gravity);
    Physics::SetQueriesHitTriggers(project.queriesHitTriggers);
    Resources::SetGameDirectory(gameDir);
    RegisterProjectScenes();

    std::optional<bool> pendingPause;
    Input::SetApplicationEventHandler([&](bool pause) { pendingPause = pause; });

    if (!SceneManager::LoadSceneNow(startScene)) {
        KeyValueStore::SetMain(nullptr);
        window.Close();
        return Refuse(1, "the scene \"" + startScene + "\" could not be loaded");
    }

    int64_t frames = 0;
    auto finished = [&] {
        if (Application::IsQuitRequested())
            return true;
        if (options->seconds && Clock::RealtimeSinceStartup() >= *options->seconds - 1e-9) {
            return true;
        }
        return options->frames && frames >= *options->frames;
    };
    bool screenshotTaken = false;
    bool screenshotFailed = false;
    auto takeScreenshot = [&] {
        RenderBackend::EnsureLastFrameDrawn();
        screenshotTaken = true;
        screenshotFailed = !WriteScreenshot(*options->screenshot);
    };
    // A headless frame is 1/60 s long, so the frame the screenshot reads is
    // known before it runs; a frame ended by a quit request is drawn when
    // the screenshot is taken.
    RenderBackend::SetDrawOnlyWhenRequested(options->headless);
    auto screenshotFrameNext = [&] {
        if (!options->screenshot || screenshotTaken)
            return false;
        double after = Clock::RealtimeSinceStartup() + kHeadlessFrame;
        if (options->screenshotSeconds)
            return after >= *options->screenshotSeconds - 1e-9;
        return (options->seconds && after >= *options->seconds - 1e-9) ||
               (options->frames && frames + 1 >= *options->frames);
    };
    while (!finished()) {
        window.PumpEvents(Application::isPaused() && !options->headless ? 16 : 0);
        if (pendingPause) {
            bool pause = *pendingPause;
            pendingPause.reset();
            if (pause != Application::isPaused()) {
                Application::Pause(pause);
                if (!pause)
                    window.ResetFrameTimer();
            }
        }
        if (Application::IsQuitRequested())
            break;
        if (Application::isPaused()) {
            if (options->headless)
                Clock::Advance(kHeadlessFrame);
            if (recording)
                recording->Pump(Clock::RealtimeSinceStartup());
            continue;
        }
        if (options->headless && screenshotFrameNext())
            RenderBackend::RequestDraw();
        Frame::Run(options->headless ? kHeadlessFrame : window.NextFrameDelta());
        ++frames;
        if (options->screenshot && options->screenshotSeconds && !screenshotTaken &&
            Clock::RealtimeSinceStartup() >= *options->screenshotSeconds - 1e-9) {
            takeScreenshot();
        }
        window.Present();
    }
    if (options->screenshot && !screenshotTaken && !options->screenshotSeconds)
        takeScreenshot();

    Application::CarryOutQuit();
    window.Close();
    if (options->screenshot && !screenshotTaken) {
        return Refuse(2, "the run ended before the --screenshot time");
    }
    if (screenshotFailed)
        return Refuse(1, "could not write " + *options->screenshot);
    return 0;
}

}  // namespace engine
