// Quit, pause and focus, and the pre-load hooks. The component callbacks go
// through Lifecycle::ForEachActiveComponent, which sorts by execution order
// and guards each call.
#include "engine/scene/Application.h"

#include <exception>
#include <string>
#include <vector>

#include "engine/assets/ProjectSettings.h"
#include "engine/base/Log.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneManager.h"
#include "engine/storage/KeyValueStore.h"

namespace engine {
namespace {

// Tracks whether the application is quitting, paused or focused, and tells hooks and components
// when that changes. Registered hooks and run state sit in two separate function-local statics, of
// which only the run state is replaced for a new run. Quit just sets a flag; CarryOutQuit does the
// work once, and from then on Pause and Focus do nothing until the state is reset. New state is
// stored before callbacks run, so they read the new value.
struct Registrations {
    std::vector<std::function<void(bool)>> pauseHooks;
    std::vector<std::function<void()>> preLoadHooks;
};

Registrations& Hooks() {
    // Function-local, so hooks registered during another source file's static initialisation find
    // the vectors already constructed.
    static Registrations hooks;
    return hooks;
}

struct RunState {
    bool quitRequested = false;
    bool quitting = false;
    bool paused = false;
    bool focused = true;
    bool preLoadDone = false;
    std::filesystem::path dataDirectory;
};

RunState& State() {
    static RunState state;
    return state;
}

void Broadcast(void (Component::*hook)(bool), bool value, const char* name) {
    Lifecycle::ForEachActiveComponent([&](Component& c) { (c.*hook)(value); }, name);
}

template <class F>
void GuardedHook(const char* what, F&& fn) {
    // An exception ends only the hook that threw it; the caller's loop goes on to the next one.
    try {
        fn();
    } catch (const std::exception& e) {
        Log::Error(std::string("Exception in ") + what + " : " + e.what());
    } catch (...) {
        Log::Error(std::string("Exception in ") + what + " : unknown exception");
    }
}

}  // namespace

void Application::Quit() {
    State().quitRequested = true;
}

bool Application::IsQuitRequested() {
    return State().quitRequested;
}

bool Application::IsQuitting() {
    return State().quitting;
}

void Application::CarryOutQuit() {
    RunState& s = State();
    if (s.quitting)
        return;
    s.quitRequested = true;
    // Set before the callbacks, so a component that calls CarryOutQuit from OnApplicationQuit
    // returns at once instead of starting a second teardown.
    s.quitting = true;
    Lifecycle::ForEachActiveComponent([](Component& c) { c.OnApplicationQuit(); },
                                      "OnApplicationQuit");
    // From here on new delayed calls, routines and loads are refused; the
    // teardown removes every component, and with them their pending calls
    // and routines. Destroys still queued are never carried out.
    Lifecycle::TearDownAll();
    Lifecycle::ReleaseRemoved();
    detail::DropPendingSceneLoad();
    // Anything written after this goes to an in-memory store.
    KeyValueStore::SetMain(KeyValueStore::InMemory());
}

void Application::Pause(bool paused) {
    RunState& s = State();
    if (s.paused == paused || s.quitting)
        return;
    s.paused = paused;
    // Loops over a copy because a hook may call AddPauseHook, and growing the vector would
    // invalidate the iteration. A hook added this way first hears the next change.
    auto hooks = Hooks().pauseHooks;
    for (auto& hook : hooks)
        GuardedHook("a pause hook", [&] { hook(paused); });
    if (paused) {
        Broadcast(&Component::OnApplicationPause, true, "OnApplicationPause");
        if (s.focused) {
            s.focused = false;
            Broadcast(&Component::OnApplicationFocus, false, "OnApplicationFocus");
        }
    } else {
        // Resuming gives focus back even if it was lost before the pause. The call is skipped only
        // when Focus(true) already arrived while paused.
        if (!s.focused) {
            s.focused = true;
            Broadcast(&Component::OnApplicationFocus, true, "OnApplicationFocus");
        }
        Broadcast(&Component::OnApplicationPause, false, "OnApplicationPause");
    }
}

bool Application::isPaused() {
    return State().paused;
}

void Application::Focus(bool focused) {
    RunState& s = State();
    if (s.focused == focused || s.quitting)
        return;
    s.focused = focused;
    Broadcast(&Component::OnApplicationFocus, focused, "OnApplicationFocus");
}

bool Application::isFocused() {
    return State().focused;
}

void Application::AddPauseHook(std::function<void(bool)> hook) {
    Hooks().pauseHooks.push_back(std::move(hook));
}

const std::string& Application::version() {
    return ProjectSettings::Current().version;
}

const std::string& Application::productName() {
    return ProjectSettings::Current().productName;
}

const std::filesystem::path& Application::DataDirectory() {
    // Refers to the live state, so a later SetDataDirectory or reset changes what the caller sees.
    return State().dataDirectory;
}

void Application::SetDataDirectory(std::filesystem::path folder) {
    State().dataDirectory = std::move(folder);
}

void Application::AddPreLoadHook(std::function<void()> hook) {
    Hooks().preLoadHooks.push_back(std::move(hook));
}

void Application::RunPreLoadHooks() {
    if (State().preLoadDone)
        return;
    // Set before the hooks run, so a nested call returns at once and a hook that throws is not
    // tried again in this run.
    State().preLoadDone = true;
    auto hooks = Hooks().preLoadHooks;
    for (auto& hook : hooks)
        GuardedHook("a pre-load hook", hook);
}

namespace detail {

void ResetApplicationState() {
    // Hooks() is left alone: static initialisation will not register those hooks a second time.
    State() = RunState();
}

}  // namespace detail

}  // namespace engine
