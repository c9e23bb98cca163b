// The zone's camera choice.
#include "input_ui/touch/TouchZoneBase.h"

#include "engine/scene/TypeRegistry.h"

// Picks the camera afresh at each query and passes the point on to the concrete zone's test, so a
// changed camera counts from the next query.
ENGINE_REGISTER_COMPONENT(UniButton::TouchZoneBase, engine::Behaviour);

namespace UniButton {

engine::Camera* TouchZoneBase::GetCamera() const {
    if (engine::Camera* own = cameraComponent.Get())
        return own;
    return engine::Camera::main();
}

bool TouchZoneBase::ContainsScreenPoint(engine::Vector2 point) const {
    const engine::Camera* camera = GetCamera();
    return camera && ContainsScreenPointImpl(point, *camera);
}

}  // namespace UniButton
