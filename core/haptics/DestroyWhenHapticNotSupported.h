// Removes UI that makes no sense without haptics: on its first frame
// (Start), when `gameObjectToDestroy` is set and there is no manager, or the
// manager's support or master switch is off, that object is destroyed at
// once.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"

namespace core {

class DestroyWhenHapticNotSupported : public engine::Behaviour {
public:
    engine::Ref<engine::SceneObject> gameObjectToDestroy;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("gameObjectToDestroy", gameObjectToDestroy);
    }

    void Start() override;
};

}  // namespace core
