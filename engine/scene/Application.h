// The application's run state: quit, pause and focus, and the pre-load hook.
// It lives beside the scene manager, which it drives, so that the scene folder
// never reaches up to the main loop in engine/app that calls it.
//
// - Quit() only asks; the main loop checks IsQuitRequested() between frames
//   and then calls CarryOutQuit(): OnApplicationQuit on every component of
//   an active object (persistent ones included) in execution order, with
//   everything still live; destroys, delayed calls, routines and scene loads
//   requested meanwhile are dropped; then every scene is torn down; the
//   key-value store closes last, so writes made in any of these callbacks
//   are kept. No frame may run afterwards.
// - Pause(true) runs between frames: the pause hooks (input cancels live
//   touches, say), then OnApplicationPause(true) on every component of an
//   active object in execution order, then OnApplicationFocus(false) the
//   same way (when focused). Pause(false) is the reverse: the pause hooks,
//   OnApplicationFocus(true), then OnApplicationPause(false). No frame runs
//   while paused. Focus(false) without a pause sends only the focus calls.
// - Pre-load hooks (ENGINE_PRE_LOAD_HOOK or AddPreLoadHook, registered at
//   static initialisation) run once per application run, before the first
//   scene loads.
// - version() and productName() come from the project settings;
//   DataDirectory() is set by the game's start-up and cleared by a new
//   application run.
//
// Main thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace engine {

class Application {
public:
    static void Quit();
    static bool IsQuitRequested();
    // Carries out the quit as above; a second call does nothing.
    static void CarryOutQuit();
    // True from the start of CarryOutQuit on: new requests are dropped.
    static bool IsQuitting();

    static void Pause(bool paused);
    static bool isPaused();
    static void Focus(bool focused);
    static bool isFocused();
    // Called with the new state on every pause change, before the
    // components hear of it.
    static void AddPauseHook(std::function<void(bool paused)> hook);

    // The release's version and the product's name (project settings).
    static const std::string& version();
    static const std::string& productName();

    // The data folder in use (the saved keys and the stand-ins' files live
    // there); empty when the run has none, as in tests that set none.
    static const std::filesystem::path& DataDirectory();
    static void SetDataDirectory(std::filesystem::path folder);

    static void AddPreLoadHook(std::function<void()> hook);
    // Runs the pre-load hooks if they have not run in this application run.
    static void RunPreLoadHooks();
};

namespace detail {
// Back to a running, focused, unpaused application whose pre-load hooks
// have not run (a new application run).
void ResetApplicationState();
}  // namespace detail

}  // namespace engine

// Registers `fn` (a function or lambda taking nothing) as a pre-load hook.
#define ENGINE_PRE_LOAD_HOOK(fn)                                                \
    static const bool ENGINE_APP_CONCAT(engine_pre_load_hook_, __LINE__) = [] { \
        ::engine::Application::AddPreLoadHook(fn);                              \
        return true;                                                            \
    }()
#define ENGINE_APP_CONCAT_INNER(a, b) a##b
#define ENGINE_APP_CONCAT(a, b) ENGINE_APP_CONCAT_INNER(a, b)
