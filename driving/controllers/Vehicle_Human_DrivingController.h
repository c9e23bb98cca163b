// The touch driving controllers: each physics step they turn the player's
// virtual stick into the car's two commands (Vehicle_Input's accelerate 0..1
// and steer -1..1). A car template uses one of them.
//
//  - PointToDirection: the stick shows, on screen, the heading the car
//    should take. The stick is projected through the main camera onto the
//    car's ground plane; the signed angle between that direction and the
//    car's heading gives the steer (full steer from
//    pointToDirectionAngleForMaxSteer degrees off on), the stick's length
//    past the dead zone gives the throttle. Anything that makes the stick
//    invalid (game not in play, stick up or inside the dead zone, driving
//    off) writes 0 and 0.
//  - SwerveLeftRight: holding the stick accelerates (smoothed with the
//    settings' up and down times), the stick's horizontal deflection past the
//    dead zone steers. While the game is not in play it leaves both commands
//    as they are.
//
// Ordering: the controllers run in the physics step at order -100, before
// the car's movement step (-20) reads the commands. The stick recomputes its
// value in the frame step, so a physics step reads the last frame's stick.
// Without a car input the controllers do nothing.
#pragma once

#include "engine/math/Vector.h"
#include "engine/render/Camera.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"
#include "input_ui/stick/TouchButtonController_Stick.h"

namespace driving {

class Vehicle;
class Vehicle_Human;
class Vehicle_Input;

class Vehicle_Human_DrivingController_Base : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = -100;

    engine::Ref<Vehicle_Human> human;
    engine::Ref<input_ui::TouchButtonController_Stick> touchStick;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("human", human);
        v("touchStick", touchStick);
    }

    // The human's car and that car's input; null when a link is missing.
    driving::Vehicle* Vehicle() const;
    Vehicle_Input* Input() const;

protected:
    Vehicle_Human_DrivingController_Base() = default;

    // A registered Game that is in play.
    static bool IsGamePlay();
    // The stick's value, (0, 0) without a stick.
    engine::Vector2 CurrentStick() const;
};

class Vehicle_Human_DrivingController_PointToDirection
    : public Vehicle_Human_DrivingController_Base {
public:
    using Base = Vehicle_Human_DrivingController_Base;
    static constexpr float kDefaultAngleForMaxSteer = 30.0f;
    // A full stick reaches this share of the smaller screen side.
    static constexpr float kScreenReach = 0.25f;

    // Minimum stick length, in stick amplitudes.
    float deadZone = 0.05f;
    float debug_angleToStick = 0.0f;
    float debug_steerPercent = 0.0f;
    float debug_steer = 0.0f;
    float debug_accelerationPercent = 0.0f;
    // The main camera, taken when enabled (or, when none was live yet, at
    // the first frame or physics step that finds one).
    engine::Ref<engine::Camera> cameraComponent;
    // The last stick that gave a direction (screen space); reset to the
    // car's heading as seen on screen when enabled.
    engine::Vector2 lastStick{0.0f, 1.0f};

    template <class V>
    void Fields(V& v) {
        Base::Fields(v);
        v("deadZone", deadZone);
        v("debug_angleToStick", debug_angleToStick);
        v("debug_steerPercent", debug_steerPercent);
        v("debug_steer", debug_steer);
        v("debug_accelerationPercent", debug_accelerationPercent);
        v("cameraComponent", cameraComponent);
        v("lastStick", lastStick);
    }

    // In play, the stick pressed and at least deadZone long, driving on.
    bool IsStickValid(engine::Vector2 stick) const;
    // The throttle the current stick asks for; 0 when it is not valid.
    float ComputeAccelerationPercent() const;
    // Degrees from the car's heading to the current stick when it is valid,
    // else to lastStick; positive to the right.
    float ComputeAngleToStick() const;
    // Degrees from the local forward (0, 1) to a local direction, in
    // [-180, 180]: exactly behind is -180. A zero direction gives 0.
    static float ComputeAngleToStick(engine::Vector2 stickInLocalSpace2D);
    // The ground direction a stick value points to, in the heading frame
    // (x right, y forwards), normalised; (0, 0) when it has no ground
    // direction (no camera, or a stick seen edge-on).
    engine::Vector2 ComputeProjectedStickDirectionInLocalSpace2D(engine::Vector2 stick) const;
    // A heading-frame direction (x right, y forwards) as a screen direction,
    // normalised.
    engine::Vector2 TransformDirectionFromLocalSpaceToCameraSpace(
        engine::Vector2 localSpaceDirection) const;

    void OnEnable() override;
    void Start() override;
    void FixedUpdate() override;

private:
    // Takes the main camera when none is held yet and starts lastStick from
    // the car's heading as seen through it.
    void TakeMainCamera();
    // The body's forwardTransform, else the car's own transform.
    engine::Transform* HeadingFrame() const;
    // cameraComponent, else the main camera of the moment.
    const engine::Camera* ViewCamera() const;
    float AngleForMaxSteer();

    bool warnedCamera_ = false;
    bool warnedAngle_ = false;
};

class Vehicle_Human_DrivingController_SwerveLeftRight
    : public Vehicle_Human_DrivingController_Base {
public:
    using Base = Vehicle_Human_DrivingController_Base;

    float deadZone = 0.05f;
    // The throttle smoothing's rate state.
    float currentAccelerationVelocity = 0.0f;

    template <class V>
    void Fields(V& v) {
        Base::Fields(v);
        v("deadZone", deadZone);
        v("currentAccelerationVelocity", currentAccelerationVelocity);
    }

    // The car settings' smoothing times (0 without settings).
    float AccelerationSmoothTime_Up() const;
    float AccelerationSmoothTime_Down() const;

    void FixedUpdate() override;
};

}  // namespace driving
