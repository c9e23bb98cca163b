// The touch layer registry and its on-demand instance.
#include "input_ui/touch/TouchLayer.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/scene/AppStatic.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TypeRegistry.h"

// Holds an ordered list of layer names and a map from name to place, which answers the lookups by
// name. The list is the source and the only part that is serialized; the map is rebuilt from it on
// waking and after each change. The static operations all go through Instance(), so even a lookup
// can create the layer object.
ENGINE_REGISTER_COMPONENT(UniButton::TouchLayer, engine::Behaviour);

namespace UniButton {
namespace {

engine::Ref<TouchLayer>& InstanceRef() {
    static engine::AppStatic<engine::Ref<TouchLayer>> instance;
    return *instance;
}

}  // namespace

TouchLayer* TouchLayer::Instance() {
    if (TouchLayer* current = InstanceRef().Get())
        return current;
    engine::SceneObject* object = engine::SceneObject::Create("TouchLayer");
    if (!object)
        return nullptr;
    TouchLayer* layer = object->AddComponent<TouchLayer>();
    if (!layer) {
        // No component can be added while the scene is torn down.
        engine::DestroyImmediate(object);
        return nullptr;
    }
    // Set here too: inside a load the new component wakes only at its end.
    InstanceRef() = layer;
    return layer;
}

void TouchLayer::Awake() {
    TouchLayer* current = InstanceRef().Get();
    // The instance may already be this component, because Instance() stores it before a delayed
    // wake.
    if (current && current != this) {
        engine::Log::Warning("A singleton can only be instantiated once!");
        engine::Destroy(&sceneObject());
        return;
    }
    InstanceRef() = this;
    RebuildIds();
}

void TouchLayer::RebuildIds() {
    // Cleared first so that removed names do not linger. If a name is listed twice, the later
    // place wins.
    touchLayerIDByName_.clear();
    for (std::size_t i = 0; i < touchLayerNames_.size(); ++i)
        touchLayerIDByName_[touchLayerNames_[i]] = static_cast<int>(i);
}

int TouchLayer::TouchLayerNameToID(std::string_view name) {
    TouchLayer* layer = Instance();
    if (!layer)
        return -1;
    // The map is keyed by std::string, so the view is copied for the search.
    auto it = layer->touchLayerIDByName_.find(std::string(name));
    return it == layer->touchLayerIDByName_.end() ? -1 : it->second;
}

std::string TouchLayer::TouchLayerIDToName(int id) {
    TouchLayer* layer = Instance();
    if (!layer || id < 0 || id >= static_cast<int>(layer->touchLayerNames_.size()))
        return {};
    return layer->touchLayerNames_[static_cast<std::size_t>(id)];
}

void TouchLayer::AddLayerOnTop(const std::string& name) {
    TouchLayer* layer = Instance();
    if (!layer)
        return;
    // Erasing first keeps the name listed once: adding "A" to "A", "B" gives "B", "A", so "B"
    // drops from ID 1 to 0 and "A" gets 1. An ID read before the call may then stand for another
    // layer.
    std::erase(layer->touchLayerNames_, name);
    layer->touchLayerNames_.push_back(name);
    layer->RebuildIds();
}

void TouchLayer::RemoveLayer(std::string_view name) {
    TouchLayer* layer = Instance();
    if (!layer)
        return;
    // An unknown name leaves the list and the IDs as they were.
    std::erase(layer->touchLayerNames_, name);
    layer->RebuildIds();
}

}  // namespace UniButton
