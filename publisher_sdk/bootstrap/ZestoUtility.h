// Sub-manager creation for the SDK root, and a linear remap.
//
// A sub-manager's object is named after its component type's bare name
// ("ZestoRatingManager"): some outside answers find their manager by that
// name.
#pragma once

#include <string>
#include <string_view>

#include "engine/assets/Resources.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/TypeRegistry.h"

namespace publisher_sdk {

class ZestoUtility {
public:
    // A copy of `source` under `parent`, named `typeName`; the component on
    // the copy's root whose type has that bare name, or null (with a
    // warning) when it has none. The copy goes live, creation steps
    // included, inside the call.
    static engine::Component* CreateSubManager(engine::Transform& parent,
                                               const engine::Template& source,
                                               std::string_view typeName);
    template <class T>
    static T* CreateSubManager(engine::Transform& parent, const engine::Template& source) {
        return dynamic_cast<T*>(
            CreateSubManager(parent, source, engine::TypeRegistry::Get<T>().bareName()));
    }
    // A new object under `parent`, named after T, with a T added.
    template <class T>
    static T* CreateSubManager(engine::Transform& parent) {
        const engine::TypeInfo& type = engine::TypeRegistry::Get<T>();
        engine::SceneObject* o = engine::SceneObject::Create(std::string(type.bareName()), &parent);
        return o->AddComponent<T>();
    }

    static float Remap(float value, float from1, float to1, float from2, float to2) {
        return (value - from1) / (to1 - from1) * (to2 - from2) + from2;
    }
};

}  // namespace publisher_sdk
