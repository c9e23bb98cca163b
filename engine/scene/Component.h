// Components: the unit of behaviour on a scene object. The engine calls the
// lifecycle hooks below (see Lifecycle.h for when); a type overrides only
// the ones it needs, and the registry records which update hooks it overrides
// so passes hold only those components.
//
// Behaviour adds the enabled switch. Renderers and colliders are Behaviours
// too, so everything with an enabled flag shares one rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Object.h"

namespace engine {

class SceneObject;
class Transform;
class TypeInfo;
class Collider;
struct Collision;
class Lifecycle;
class RoutineHandle;

class Component : public Object {
public:
    ~Component() override;

    SceneObject& sceneObject() const { return *object_; }
    Transform& transform() const;
    const TypeInfo& typeInfo() const { return *type_; }
    int executionOrder() const { return order_; }
    // Position in creation order; ties of every ordered pass are broken by it.
    uint64_t creationIndex() const { return creationIndex_; }

    // True when the component is enabled and its object active in hierarchy.
    bool isActiveAndEnabled() const;
    std::string DebugName() const override;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    template <class T>
    std::vector<T*> GetComponents() const;

    template <class V>
    void Fields(V&) {}
    template <class M>
    static void Methods(M&) {}

    // Delayed calls of this component's registered methods, on scaled time
    // (defined in Invoke.cpp; see Invoke.h for the rules).
    void Invoke(std::string_view method, double delay);
    void InvokeRepeating(std::string_view method, double delay, double interval);
    void CancelInvoke(std::string_view method);
    void CancelInvoke();
    bool IsInvoking(std::string_view method) const;
    bool IsInvoking() const;

    // Routines owned by this component (defined in Routine.h and Routine.cpp;
    // see there for the rules). `f(args...)` must return a Routine.
    template <class F, class... Args>
    RoutineHandle StartRoutine(F&& f, Args&&... args);
    // Stops a routine of this component; a handle of another component's
    // routine is ignored.
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    // Components constructed and not yet destroyed, for the end-of-test
    // check.
    static std::size_t InstanceCount();

    // Lifecycle hooks. Public so that the registry can tell which ones a type
    // overrides; only the engine calls them.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnCollisionStay(const Collision&) {}
    virtual void OnCollisionExit(const Collision&) {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnApplicationPause(bool) {}
    virtual void OnApplicationFocus(bool) {}
    virtual void OnApplicationQuit() {}

protected:
    Component();
    // Whether the component has an enabled switch of its own (Behaviours);
    // others are always enabled.
    bool enabledFlag() const { return enabled_; }
    void SetEnabledFlag(bool enabled);

private:
    friend class Lifecycle;
    friend struct LifecycleAccess;
    friend class SceneObject;

    SceneObject* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    int order_ = 0;
    uint64_t creationIndex_ = 0;
    bool enabled_ = true;

    // Lifecycle state, kept by Lifecycle.
    bool awoken_ = false;
    bool live_ = false;  // OnEnable called and OnDisable not yet
    bool started_ = false;
    bool startQueued_ = false;
    uint32_t startQueueIndex_ = 0;  // its place in the Start queue while queued
    bool removing_ = false;
    uint8_t inPass_ = 0;  // UpdateHook bits of the pass lists holding it
};

class Behaviour : public Component {
public:
    bool enabled() const { return enabledFlag(); }
    void SetEnabled(bool enabled) { SetEnabledFlag(enabled); }

    template <class V>
    void Fields(V& v) {
        Component::Fields(v);
    }
};

}  // namespace engine

#include "engine/scene/SceneObject.h"

namespace engine {

template <class T>
T* Component::GetComponent() const {
    return object_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return object_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
    return object_->GetComponentInParent<T>();
}
template <class T>
std::vector<T*> Component::GetComponents() const {
    return object_->GetComponents<T>();
}

}  // namespace engine
