// The touch utility manager's instance.
#include "input_ui/touch/TouchUtilityManager.h"

#include "engine/base/Log.h"
#include "engine/scene/AppStatic.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/TypeRegistry.h"

// Registers the component and keeps a single reference to its current instance, which Awake claims
// when free and OnDestroy gives up.
ENGINE_REGISTER_COMPONENT(UniButton::TouchUtilityManager, engine::Behaviour);

namespace UniButton {
namespace {

engine::Ref<TouchUtilityManager>& InstanceRef() {
    static engine::AppStatic<engine::Ref<TouchUtilityManager>> instance;
    return *instance;
}

}  // namespace

TouchUtilityManager* TouchUtilityManager::Instance() {
    return InstanceRef().Get();
}

void TouchUtilityManager::Awake() {
    TouchUtilityManager* current = Instance();
    if (current && current != this) {
        engine::Log::Warning("A singleton can only be instantiated once!");
        engine::Destroy(&sceneObject());
        return;
    }
    InstanceRef() = this;
}

void TouchUtilityManager::OnDestroy() {
    // A rejected duplicate comes through here as well when it is destroyed; the comparison stops
    // it from clearing the first instance's place.
    if (Instance() == this)
        InstanceRef() = nullptr;
}

}  // namespace UniButton
