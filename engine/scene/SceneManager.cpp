// The scene list and the end-of-frame load handler.
#include "engine/scene/SceneManager.h"

#include <exception>
#include <optional>
#include <vector>

#include "engine/base/Log.h"
#include "engine/scene/Application.h"
#include "engine/scene/Frame.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

// Adapts a plain function to SceneSource, so Load handles code-built and prepared scenes by one
// path. Its Prepare cannot fail, so errors can only surface from Build, after the old scene is
// gone.
class FunctionSource final : public SceneSource {
public:
    explicit FunctionSource(std::function<void()> build) : build_(std::move(build)) {}
    bool Prepare(std::string&) override { return true; }
    void Build() override { build_(); }

private:
    std::function<void()> build_;
};

struct Entry {
    std::string name;
    std::shared_ptr<SceneSource> source;
};

// Position in list is the build index, and pending stores such an index. Entries are only
// appended, so an index stays valid until ResetSceneManager replaces the whole struct.
struct Scenes {
    std::vector<Entry> list;
    std::optional<std::size_t> pending;
};

// A function-local static is constructed on first use, so scenes may be registered during static
// initialization of other files, whatever the order.
Scenes& M() {
    static Scenes scenes;
    return scenes;
}

std::optional<std::size_t> IndexOf(std::string_view name) {
    for (std::size_t i = 0; i < M().list.size(); ++i) {
        if (M().list[i].name == name)
            return i;
    }
    return std::nullopt;
}

void ReportUnknown(std::string_view name) {
    Log::Error("SceneManager : no scene named \"" + std::string(name) + "\" is registered");
}

bool Load(std::size_t index) {
    // Without this refusal, a LoadSceneNow() called from Build or from teardown code would start a
    // second load inside the first.
    if (Lifecycle::IsLoading() || Lifecycle::IsTearingDown()) {
        Log::Error("SceneManager : cannot load scene \"" + M().list[index].name +
                   "\" while a load or teardown is running");
        return false;
    }
    Application::RunPreLoadHooks();
    // The entry may go away if a hook or the build registers or resets.
    Entry entry = M().list[index];
    std::string error;
    bool prepared = false;
    // An exception counts as a failed Prepare: its text becomes the error and the function returns
    // before ResetActiveScene, leaving the running scene alone.
    try {
        prepared = entry.source->Prepare(error);
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "unknown exception";
    }
    if (!prepared) {
        Log::Error("SceneManager : cannot load scene \"" + entry.name + "\" : " + error);
        return false;
    }
    Lifecycle::ResetActiveScene(entry.name, static_cast<int>(index));
    Lifecycle::BeginLoad();
    // Exceptions stop here so that EndLoad always follows BeginLoad. The old scene is already
    // gone, so a failed build keeps whatever was created before the throw, and Load still returns
    // true.
    try {
        entry.source->Build();
    } catch (const std::exception& e) {
        Log::Error("SceneManager : building scene \"" + entry.name + "\" failed : " + e.what());
    } catch (...) {
        Log::Error("SceneManager : building scene \"" + entry.name +
                   "\" failed : unknown exception");
    }
    Lifecycle::EndLoad();
    return true;
}

bool LoadPending() {
    if (!M().pending)
        return false;
    std::size_t index = *M().pending;
    // Cleared before loading, so a LoadScene() made by a hook or by the build is kept for a later
    // call instead of being wiped.
    M().pending.reset();
    if (index >= M().list.size())
        return false;
    return Load(index);
}

// The initializer runs for its side effect: it hands LoadPending to the frame, which is how
// deferred requests reach Load.
const bool kInstalled = [] {
    Frame::SetSceneLoadHandler(&LoadPending);
    return true;
}();

}  // namespace

void SceneManager::RegisterScene(std::string name, std::shared_ptr<SceneSource> source) {
    if (name.empty() || !source) {
        Log::Error("SceneManager : a scene needs a name and a source");
        return;
    }
    if (IndexOf(name)) {
        Log::Error("SceneManager : scene \"" + name + "\" is already registered");
        return;
    }
    // With three scenes registered, the new one gets build index 3.
    M().list.push_back({std::move(name), std::move(source)});
}

void SceneManager::RegisterScene(std::string name, std::function<void()> build) {
    // Checked before wrapping, because the FunctionSource made below is non-null even around an
    // empty function and would pass the other overload's source check.
    if (!build) {
        Log::Error("SceneManager : scene \"" + name + "\" has no build function");
        return;
    }
    RegisterScene(std::move(name), std::make_shared<FunctionSource>(std::move(build)));
}

void SceneManager::LoadScene(std::string_view name) {
    if (Application::IsQuitting())
        return;
    // A later request overwrites an earlier one, but an unknown name only logs and leaves the
    // earlier request pending.
    if (auto index = IndexOf(name)) {
        M().pending = *index;
    } else {
        ReportUnknown(name);
    }
}

void SceneManager::LoadScene(int buildIndex) {
    if (Application::IsQuitting())
        return;
    // With three scenes, 0 to 2 are accepted; -1 and 3 are logged and any pending request stays.
    if (buildIndex < 0 || static_cast<std::size_t>(buildIndex) >= M().list.size()) {
        Log::Error("SceneManager : no scene has build index " + std::to_string(buildIndex));
        return;
    }
    M().pending = static_cast<std::size_t>(buildIndex);
}

// Bypasses pending: a request already waiting is neither used nor cleared, and still runs at its
// usual time.
bool SceneManager::LoadSceneNow(std::string_view name) {
    auto index = IndexOf(name);
    if (!index) {
        ReportUnknown(name);
        return false;
    }
    return Load(*index);
}

Scene& SceneManager::GetActiveScene() {
    return Lifecycle::ActiveScene();
}

int SceneManager::sceneCount() {
    return static_cast<int>(M().list.size());
}

std::string SceneManager::sceneNameAt(int index) {
    // RegisterScene refuses empty names, so an empty result always means the index is out of
    // range.
    if (index < 0 || static_cast<std::size_t>(index) >= M().list.size())
        return {};
    return M().list[static_cast<std::size_t>(index)].name;
}

bool SceneManager::HasScene(std::string_view name) {
    return IndexOf(name).has_value();
}

void DontDestroyOnLoad(SceneObject* root) {
    if (!root || root->IsBeingDestroyed())
        return;
    if (root->parentObject()) {
        Log::Warning("DontDestroyOnLoad only works for root objects : " + root->Path());
        return;
    }
    Lifecycle::MoveToPersistentScene(*root);
}

namespace detail {

void DropPendingSceneLoad() {
    M().pending.reset();
}

void ResetSceneManager() {
    M() = Scenes();
}

}  // namespace detail

}  // namespace engine
