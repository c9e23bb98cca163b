// The point-to-direction arrow's late frame steps.
#include "driving/controllers/Vehicle_Human_DrivingController_Visuals.h"

#include "driving/controllers/Vehicle_Human_DrivingController.h"
#include "engine/math/Mathf.h"
#include "engine/math/Vector.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/time/Time.h"

// Draws the player's command as an arrow by asking the controller for its angle and throttle late
// in each frame. The pivot's yaw is set first, then the arrow's offset, scale and visibility. Both
// steps use const queries, so they never alter the controller. The displayed throttle is kept
// separately from the controller's, which lets the arrow shrink gradually after the real one has
// dropped to zero.
ENGINE_REGISTER_COMPONENT(
    driving::Vehicle_Human_DrivingController_PointToDirection_Visual_LocalOrientation,
    engine::Behaviour,
    driving::Vehicle_Human_DrivingController_PointToDirection_Visual_LocalOrientation::
        kExecutionOrder);
ENGINE_REGISTER_COMPONENT(
    driving::Vehicle_Human_DrivingController_PointToDirection_Visual_LocalForwardOffset,
    engine::Behaviour,
    driving::Vehicle_Human_DrivingController_PointToDirection_Visual_LocalForwardOffset::
        kExecutionOrder);

namespace driving {

using engine::Vector3;
using engine::Mathf::Lerp;

void Vehicle_Human_DrivingController_PointToDirection_Visual_LocalOrientation::LateUpdate() {
    const Vehicle_Human_DrivingController_PointToDirection* controller = drivingController.Get();
    engine::Transform* pivot = controlledTransform.Get();
    if (!controller || !pivot || !controller->isActiveAndEnabled())
        return;
    Vector3 euler = pivot->localEulerAngles();
    // With no valid stick the controller answers from lastStick, so the arrow keeps its last
    // screen direction while it shrinks.
    euler.y = controller->ComputeAngleToStick();
    pivot->SetLocalEulerAngles(euler);
}

void Vehicle_Human_DrivingController_PointToDirection_Visual_LocalForwardOffset::SetActivate(
    bool active) {
    if (engine::SceneObject* root = activationRoot.Get())
        root->SetActive(active);
}

void Vehicle_Human_DrivingController_PointToDirection_Visual_LocalForwardOffset::LateUpdate() {
    const Vehicle_Human_DrivingController_PointToDirection* controller = drivingController.Get();
    const float target = controller ? controller->ComputeAccelerationPercent() : 0.0f;
    debug_accelerationPercent = target;
    // Growth follows the stick without smoothing. Zeroing the velocity makes the next shrink start
    // from rest.
    if (target > 0.0f) {
        accelerationPercent = target;
        smoothVelocity = 0.0f;
    } else if (accelerationPercent > 0.0f) {
        accelerationPercent =
            engine::Mathf::SmoothDamp(accelerationPercent, 0.0f, smoothVelocity, smoothTime,
                                      static_cast<float>(engine::Time::deltaTime()));
        // SmoothDamp only creeps towards zero, so without this cut-off the arrow would linger at a
        // tiny throttle. With the defaults it vanishes at a scale of about 0.25 + 0.75 * 0.1 =
        // 0.325.
        if (accelerationPercent <= reachTarget) {
            accelerationPercent = 0.0f;
            smoothVelocity = 0.0f;
        }
    }

    const float p = accelerationPercent;
    if (engine::Transform* arrow = controlledTransform.Get()) {
        Vector3 position = arrow->localPosition();
        // With the default ranges, p = 0.5 puts the arrow at z = 3 with a scale of 0.625.
        position.z = Lerp(offsetMin, offsetMax, p);
        arrow->SetLocalPosition(position);
        const float scale = Lerp(scaleMin, scaleMax, p);
        arrow->SetLocalScale(Vector3(scale, scale, scale));
    }
    SetActivate(p > 0.0f);
}

}  // namespace driving
