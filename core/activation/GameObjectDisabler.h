// Keeps a scene object switched off while this component is enabled, and
// switches it back on when the component is disabled. With no object set it
// does nothing. (At teardown the engine ignores the switch back on.)
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"

namespace UniActivation {

class GameObjectDisabler : public engine::Behaviour {
public:
    engine::Ref<engine::SceneObject> controlledGameObject;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("controlledGameObject", controlledGameObject);
    }

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace UniActivation
