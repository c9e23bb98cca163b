// Get-or-add of a component, and the layer-mask test.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/LayerMask.h"
#include "engine/scene/SceneObject.h"

namespace core {

// Returns the component an object already has or adds one, with null in giving null out, and tests
// layers against a mask.
class ComponentBuilderUtility {
public:
    template <class T>
    static T* GetOrAddComponent(engine::SceneObject* object) {
        if (!object)
            return nullptr;
        if (T* found = object->GetComponent<T>())
            return found;
        return object->AddComponent<T>();
    }
    template <class T>
    static T* GetOrAddComponent(engine::Component* component) {
        return component ? GetOrAddComponent<T>(&component->sceneObject()) : nullptr;
    }
};

class VorelExtensions {
public:
    static bool Contains(engine::LayerMask mask, int layer) {
        // The layer wraps to 0..31. A mask of 5 contains layer 2 because 5 | 4 is still 5, but not
        // layer 1, as 5 | 2 is 7.
        int bit = 1 << (layer & 31);
        return mask.value == (mask.value | bit);
    }
};

}  // namespace core
