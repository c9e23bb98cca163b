// Base of the scene-wide managers. The first enabled instance of T becomes
// Instance; a later one takes over only when its canSwitchInstanceAtRuntime
// flag is set, otherwise it logs "A singleton can only be instantiated
// once!" and destroys its whole scene object. Disabling the registered
// instance clears Instance, so a disabled manager is unreachable and the next
// enabled one registers itself.
//
// Managers derived from it run at order -32000 unless they declare their own
// (the registry inherits the order of Singleton<T>). Instance is a per-run
// static: it survives scene reloads (reading null once its target is gone)
// and is reset by a new application run.
#pragma once

#include "engine/base/Log.h"
#include "engine/scene/AppStatic.h"
#include "engine/scene/Component.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/TypeRegistry.h"

namespace UniSingleton {

template <class T>
class Singleton : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = -32000;

    bool canSwitchInstanceAtRuntime = false;

    static T* Instance() { return InstanceRef()->Get(); }

    void OnEnable() override {
        (void)kRegistered;
        if (!Instance() || canSwitchInstanceAtRuntime) {
            *InstanceRef() = static_cast<T*>(this);
            OnSingletonEnable();
            return;
        }
        engine::Log::Warning("A singleton can only be instantiated once!");
        engine::Destroy(&sceneObject());
    }

    void OnDisable() override {
        if (Instance() == this)
            *InstanceRef() = nullptr;
    }

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("canSwitchInstanceAtRuntime", canSwitchInstanceAtRuntime);
    }

protected:
    virtual void OnSingletonEnable() {}

private:
    static engine::AppStatic<engine::Ref<T>>& InstanceRef() {
        static engine::AppStatic<engine::Ref<T>> instance;
        return instance;
    }
    static inline const bool kRegistered = [] {
        engine::TypeRegistry::Register<Singleton<T>, engine::Behaviour>(
            engine::TypeRegistry::NameOf<Singleton<T>>(), kExecutionOrder);
        return true;
    }();
};

}  // namespace UniSingleton
