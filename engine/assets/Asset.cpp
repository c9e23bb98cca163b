// Asset basics and the registration of the engine's own asset types.
#include "engine/assets/Asset.h"

#include "engine/scene/TypeRegistry.h"

namespace engine {

Asset::~Asset() = default;

const TypeInfo* Asset::typeInfo() const {
    return TypeRegistry::Find(typeid(*this));
}

std::string Asset::DebugName() const {
    if (!path_.empty())
        return path_;
    const TypeInfo* type = typeInfo();
    return name_.empty() ? (type ? type->name() : std::string("Asset")) : name_;
}

}  // namespace engine

ENGINE_REGISTER_ASSET(engine::Asset, void);
ENGINE_REGISTER_ASSET(engine::TextAsset, engine::Asset);
