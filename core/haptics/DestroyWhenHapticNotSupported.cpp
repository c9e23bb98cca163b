// The removal of haptics-only UI.
#include "core/haptics/DestroyWhenHapticNotSupported.h"

#include "core/haptics/HapticFeedbackManager.h"
#include "engine/scene/Lifecycle.h"

// Checks once, in Start, whether haptics can work here and removes the target object if not. The
// user's own choice is not consulted, so turning haptics off in the settings removes nothing.
ENGINE_REGISTER_COMPONENT(core::DestroyWhenHapticNotSupported, engine::Behaviour);

namespace core {

void DestroyWhenHapticNotSupported::Start() {
    engine::SceneObject* target = gameObjectToDestroy.Get();
    if (!target)
        return;
    const HapticFeedbackManager* m = HapticFeedbackManager::Instance();
    if (m && m->HapticFeedbackSupported() && m->hapticFeedbackEnabled)
        return;
    engine::DestroyImmediate(target);
}

}  // namespace core
