// A development tool: keys that flip the car over. Every frame, for each
// point whose key went down this frame, the car body gets a velocity change
// of the settings' debug_flipOverImpulse along the point's up axis, at the
// point.
#pragma once

#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"

namespace driving {

class PlayerVehicle;

class Debug_FlipOver : public engine::Behaviour {
public:
    struct FlipOverPoint {
        // A key name ("left", "q").
        std::string key;
        engine::Ref<engine::Transform> applicationPoint;

        template <class V>
        void Fields(V& v) {
            v("key", key);
            v("applicationPoint", applicationPoint);
        }
    };

    engine::Ref<PlayerVehicle> playerVehicle;
    std::vector<FlipOverPoint> flipOverPoints;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("playerVehicle", playerVehicle);
        v("flipOverPoints", flipOverPoints);
    }

    void Update() override;
};

}  // namespace driving
