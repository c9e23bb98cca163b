// The scene object switch of GameObjectDisabler.
#include "core/activation/GameObjectDisabler.h"

// Applies the opposite of its own enabled state to another scene object, activating it on disable
// whatever state it had before being enabled.
ENGINE_REGISTER_COMPONENT(UniActivation::GameObjectDisabler, engine::Behaviour);

namespace UniActivation {

void GameObjectDisabler::OnEnable() {
    if (engine::SceneObject* o = controlledGameObject.Get())
        o->SetActive(false);
}

void GameObjectDisabler::OnDisable() {
    if (engine::SceneObject* o = controlledGameObject.Get())
        o->SetActive(true);
}

}  // namespace UniActivation
