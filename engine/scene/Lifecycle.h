// The lifecycle scheduler: when components wake, enable, start, run their
// passes, disable and are destroyed.
//
// - Going live: any operation that makes components live (a load, an
//   Instantiate, AddComponent, SetActive(true), a re-parenting that activates
//   a subtree, enabling a component) calls Awake (first time only, enabled or
//   not) and then OnEnable (when enabled) one component at a time in
//   execution order, re-testing activity at each component's turn.
// - Start runs once per component at the next Start point; components made
//   live inside a Start start in the same phase (at most 100 rounds).
// - Passes walk the components that were live and started when the pass
//   began, in (execution order, creation order); one that stops being live
//   before its turn is skipped, one that goes live during a pass waits for the
//   next one. Each pass list is kept sorted incrementally.
// - Destroy is carried out at the end of the frame (or of a load); a delayed
//   one at the end of the first frame whose time has reached its due time.
//   DestroyImmediate acts inside the call. Removed storage is released at the
//   next safe point (between the frame's phases), so code on the stack stays
//   valid.
// - Every callback runs inside an exception guard that logs the type, the
//   object path and the message and goes on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/base/Log.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeRegistry.h"

namespace engine {

class Scene;
class SceneObject;
class Transform;

class Lifecycle {
public:
    // Scenes.
    static Scene& ActiveScene();
    static Scene& PersistentScene();
    // Replaces the active scene with a new empty one (the old one must have
    // been torn down).
    static Scene& ResetActiveScene(std::string name, int buildIndex);

    // Structure changes (called by SceneObject, Component and Transform).
    static SceneObject* CreateObject(std::string name, SceneObject* parent);
    static Component* Attach(SceneObject& object, std::unique_ptr<Component> component,
                             const TypeInfo& type);
    static void SetActive(SceneObject& object, bool active);
    static void SetEnabled(Component& component, bool enabled);
    static bool Reparent(SceneObject& object, SceneObject* newParent);
    static int SiblingIndex(const SceneObject& object);
    static void SetSiblingIndex(SceneObject& object, int index);
    // Moves a root object (and its tree) to the persistent scene.
    static bool MoveToPersistentScene(SceneObject& root);

    // Removal.
    static void Destroy(Object& target, double delay);
    static void DestroyImmediate(Object& target);
    // Carries out due destroy requests; true when any was due.
    static bool ProcessDestroys();
    // Releases the storage of removed objects (a safe point).
    static void ReleaseRemoved();

    // Creation of copies: a field-wise copy of `original`'s tree under
    // `parent`, going live as one operation.
    static SceneObject* Instantiate(const SceneObject& original, Transform* parent);

    // Staging: objects made while staging go live together when the outermost
    // staging ends. A load stages too and runs the load checks first.
    static void BeginStaging();
    static void EndStaging();
    static void BeginLoad();
    static void EndLoad();
    static bool IsLoading();

    // Phases of the frame.
    static void RunStartPhase();
    static void RunPass(UpdateHook hook);

    // Tears down every object of a scene (OnDisable then OnDestroy on every
    // live component, reverse execution order) and removes them.
    static void TearDown(Scene& scene);
    // The same over the active and the persistent scene in one sweep (quit
    // and a new application run).
    static void TearDownAll();
    static bool IsTearingDown();

    // Visits every component of every active object in execution order (for
    // application-wide notifications); `fn` runs inside the exception guard.
    static void ForEachActiveComponent(const std::function<void(Component&)>& fn,
                                       const char* hookName);

    // Called for each component right after its OnDestroy, before its
    // references read null (delayed calls and routines are dropped here).
    static void AddRemovalHook(std::function<void(Component&)> hook);
    // Called for each component of a subtree that stops being active in
    // hierarchy, after the OnDisable sweep (routines stop here).
    static void AddDeactivationHook(std::function<void(Component&)> hook);

    // Runs `fn` inside the exception guard of `component`.
    template <class F>
    static void Guarded(Component& component, const char* hook, F&& fn) {
        detail::RunningScope running(component.id());
        try {
            fn();
        } catch (const std::exception& e) {
            LogException(component, hook, e.what());
        } catch (...) {
            LogException(component, hook, "unknown exception");
        }
    }
    static void LogException(const Component& component, const char* hook,
                             std::string_view message);

    // Counts for the end-of-test check.
    static std::size_t LiveObjectCount();
    // Drops every object of every scene and every queue (a new application
    // run). Removal and deactivation hooks are registrations and stay.
    static void ResetAll();
};

// Convenience entry points for game code.
void Destroy(Object* target, double delay = 0);
void DestroyImmediate(Object* target);
SceneObject* Instantiate(const SceneObject& original, Transform* parent = nullptr);
template <class T>
T* Instantiate(const T& component, Transform* parent = nullptr) {
    SceneObject* copy = Instantiate(component.sceneObject(), parent);
    if (!copy)
        return nullptr;
    // The copy's component at the same position as the original's.
    const SceneObject& from = component.sceneObject();
    for (std::size_t i = 0; i < from.componentCount(); ++i) {
        if (&from.componentAt(i) == &component && i < copy->componentCount()) {
            return dynamic_cast<T*>(&copy->componentAt(i));
        }
    }
    return nullptr;
}

// The first component of type T on an active object, in creation order.
Component* FindObjectOfType(const std::function<bool(Component&)>& isT, bool includeInactive);
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
    return dynamic_cast<T*>(FindObjectOfType(
        [](Component& c) { return dynamic_cast<T*>(&c) != nullptr; }, includeInactive));
}
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false);

// The first object named `name` that is active in hierarchy, searching the
// active scene and then the persistent one, each root tree in pre-order;
// null when none is.
SceneObject* FindObjectByName(std::string_view name);

}  // namespace engine

#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace engine {

template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive) {
    std::vector<T*> out;
    for (Scene* scene : {&Lifecycle::ActiveScene(), &Lifecycle::PersistentScene()}) {
        for (std::size_t i = 0; i < scene->rootCount(); ++i) {
            SceneObject* root = &scene->rootAt(i);
            if (!root->IsAlive())
                continue;
            for (T* t : root->GetComponentsInChildren<T>(includeInactive))
                out.push_back(t);
        }
    }
    return out;
}

}  // namespace engine
