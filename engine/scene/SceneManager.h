// Scenes by name: the registered list (its order gives the build indices),
// loading, and the objects that survive loads.
//
// A scene is a SceneSource: Prepare() reads and checks it without touching
// the running scene; Build() creates its objects inside a load, after the
// old scene was torn down. Code-built scenes register a function instead.
//
// LoadScene() only asks: the load happens at the end of the frame (after
// the deferred destroys) and requests are coalesced, the last one of a frame
// winning, so the caller's code after the request still runs and two
// requests make one load. A load tears down every object not marked
// DontDestroyOnLoad (OnDisable, then OnDestroy, reverse execution order),
// builds the scene anew and makes it go live. A scene that cannot be
// prepared is reported and the running scene stays as it is. LoadSceneNow()
// loads at once (start-up and tests; not from inside a frame). The first
// load of an application run runs the pre-load hooks first.
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class Scene;
class SceneObject;

class SceneSource {
public:
    virtual ~SceneSource() = default;
    // Reads/checks the scene; false with a message when it cannot be loaded
    // at all (the running scene then stays untouched).
    virtual bool Prepare(std::string& error) = 0;
    // Creates the scene's objects; called inside a load
    // (Lifecycle::BeginLoad/EndLoad) after the old scene was torn down.
    virtual void Build() = 0;
};

class SceneManager {
public:
    // A second registration of a name is refused with an error.
    static void RegisterScene(std::string name, std::shared_ptr<SceneSource> source);
    static void RegisterScene(std::string name, std::function<void()> build);

    // Deferred to the end of the frame; an unknown scene is reported at once.
    static void LoadScene(std::string_view name);
    static void LoadScene(int buildIndex);
    // Loads at once; false (with an error logged) when the scene is unknown
    // or cannot be prepared, or a load is already running.
    static bool LoadSceneNow(std::string_view name);

    static Scene& GetActiveScene();
    // The registered scenes, in build-index order.
    static int sceneCount();
    static std::string sceneNameAt(int index);
    static bool HasScene(std::string_view name);
};

// Moves a root object and its tree to the scene that survives loads; on a
// child object it warns and does nothing.
void DontDestroyOnLoad(SceneObject* root);

namespace detail {
// Forgets a load requested for the end of the frame.
void DropPendingSceneLoad();
// Forgets every registered scene and any pending load (a new application
// run).
void ResetSceneManager();
}  // namespace detail

}  // namespace engine
