// The arrow under the player's car that shows the point-to-direction
// controller's command: one component turns the arrow's pivot towards the
// stick, the other slides the arrow forwards and grows it with the
// throttle, shrinking it back smoothly after release and hiding it at zero.
//
// Both run late in the frame (orientation at 30, then length at 31), after
// the frame's stick step, reading the controller's current command. A
// missing transform leaves the arrow alone; a missing controller reads as no
// throttle.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace driving {

class Vehicle_Human_DrivingController_PointToDirection;

class Vehicle_Human_DrivingController_PointToDirection_Visual_LocalOrientation
    : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = 30;

    engine::Ref<Vehicle_Human_DrivingController_PointToDirection> drivingController;
    // The arrow's pivot, a child of the car.
    engine::Ref<engine::Transform> controlledTransform;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("drivingController", drivingController);
        v("controlledTransform", controlledTransform);
    }

    // Sets the pivot's local yaw to the controller's angle to the stick,
    // keeping its pitch and roll; only while the controller is active and
    // enabled.
    void LateUpdate() override;
};

class Vehicle_Human_DrivingController_PointToDirection_Visual_LocalForwardOffset
    : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = 31;

    engine::Ref<Vehicle_Human_DrivingController_PointToDirection> drivingController;
    // The arrow.
    engine::Ref<engine::Transform> controlledTransform;
    // Shown while the arrow's throttle is above zero.
    engine::Ref<engine::SceneObject> activationRoot;
    // The arrow's local z at zero and full throttle.
    float offsetMin = 1.0f;
    float offsetMax = 5.0f;
    // The arrow's uniform scale at zero and full throttle.
    float scaleMin = 0.25f;
    float scaleMax = 1.0f;
    // Seconds to shrink back after release.
    float smoothTime = 0.1f;
    // Within this of zero the shrinking arrow snaps to zero.
    float reachTarget = 0.1f;
    // Only for previewing the arrow in the authoring tools.
    float editor_accelerationPercent = 0.0f;
    float debug_accelerationPercent = 0.0f;
    float accelerationPercent = 0.0f;
    float smoothVelocity = 0.0f;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("drivingController", drivingController);
        v("controlledTransform", controlledTransform);
        v("activationRoot", activationRoot);
        v("offsetMin", offsetMin);
        v("offsetMax", offsetMax);
        v("scaleMin", scaleMin);
        v("scaleMax", scaleMax);
        v("smoothTime", smoothTime);
        v("reachTarget", reachTarget);
        v("editor_accelerationPercent", editor_accelerationPercent);
        v("debug_accelerationPercent", debug_accelerationPercent);
        v("accelerationPercent", accelerationPercent);
        v("smoothVelocity", smoothVelocity);
    }

    // Shows or hides activationRoot.
    void SetActivate(bool active);

    void LateUpdate() override;
};

}  // namespace driving
