// Base of the touch zones: a part of the screen, as seen through a camera,
// that a touch controller may take touches in. The camera is the zone's own,
// else the scene's main camera; a zone that finds no camera contains
// nothing. Concrete zones implement ContainsScreenPointImpl, the test of a
// screen point (pixels from the bottom left) through that camera.
#pragma once

#include "engine/math/Vector.h"
#include "engine/render/Camera.h"
#include "engine/scene/Component.h"

namespace UniButton {

class TouchZoneBase : public engine::Behaviour {
public:
    engine::Ref<engine::Camera> cameraComponent;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("cameraComponent", cameraComponent);
    }

    // cameraComponent, else the main camera (null when neither exists).
    engine::Camera* GetCamera() const;
    bool ContainsScreenPoint(engine::Vector2 point) const;
    // The zone's own test, through a camera that exists.
    virtual bool ContainsScreenPointImpl(engine::Vector2 point,
                                         const engine::Camera& camera) const = 0;
};

}  // namespace UniButton
