// Copies of components through their registered field lists: the fields a
// concrete type registers beyond its registered base's are its own settings,
// so a copy takes a box collider's centre and size but not what every
// collider shares (enabled, trigger flag, material). A collider whose shape
// fields were copied is told to rebuild its shape.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TypeRegistry.h"

namespace core {

class DuplicateComponentExtensionMethods {
public:
    // Copies `other`'s own fields into `comp`. Null, copying nothing, when
    // the two are not of the same concrete type; references are copied as
    // they are.
    static engine::Component* GetCopyOf(engine::Component& comp, const engine::Component& other);
    template <class T>
    static T* GetCopyOf(T& comp, const T& other) {
        return dynamic_cast<T*>(GetCopyOf(static_cast<engine::Component&>(comp),
                                          static_cast<const engine::Component&>(other)));
    }

    // Adds a component of the source's concrete type to `object` and copies
    // the source's own fields into it (null when the type cannot be added).
    static engine::Component* AddComponent(engine::SceneObject& object,
                                           const engine::Component& componentToCopyAndAdd);
    template <class T>
    static T* AddComponent(engine::SceneObject& object, const T& componentToCopyAndAdd) {
        return dynamic_cast<T*>(
            AddComponent(object, static_cast<const engine::Component&>(componentToCopyAndAdd)));
    }
};

}  // namespace core
