// The touch layers: names ranked above the sorting order of the touch
// controllers (a higher layer ID runs first). A layer's ID is its place in
// the list of names. These are the touch library's own layers, unrelated to
// the renderer's sorting layers.
//
// One per scene, created on demand: Instance() makes a scene object named
// "TouchLayer" holding one when there is none. It starts empty; only
// AddLayerOnTop adds a layer, so until then every name reads as ID -1. A
// later instance warns and removes its own scene object; a destroyed instance
// counts as absent. Every operation is static and acts on the instance.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/scene/Component.h"

namespace UniButton {

class TouchLayer : public engine::Behaviour {
public:
    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("touchLayerNames", touchLayerNames_);
    }

    // The instance, created when there is none (null only while the scene is
    // being torn down).
    static TouchLayer* Instance();

    // -1 for a name that is not registered.
    static int TouchLayerNameToID(std::string_view name);
    // The empty string for an ID below 0 or beyond the list.
    static std::string TouchLayerIDToName(int id);
    // Moves (or adds) the name to the top: it gets the last place.
    static void AddLayerOnTop(const std::string& name);
    // The layers above it move down one place.
    static void RemoveLayer(std::string_view name);

    const std::vector<std::string>& touchLayerNames() const { return touchLayerNames_; }

    void Awake() override;

private:
    void RebuildIds();

    std::unordered_map<std::string, int> touchLayerIDByName_;
    std::vector<std::string> touchLayerNames_;
};

}  // namespace UniButton
