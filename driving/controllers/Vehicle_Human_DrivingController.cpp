// The two touch driving controllers' physics steps and the point-to-direction
// projection of the stick through the camera onto the car's ground plane.
#include "driving/controllers/Vehicle_Human_DrivingController.h"

#include <algorithm>
#include <cmath>

#include "core/utilities/AngleUtility.h"
#include "driving/controllers/Vehicle_Human.h"
#include "driving/vehicle/Vehicle.h"
#include "driving/vehicle/VehicleSettings.h"
#include "driving/vehicle/Vehicle_Body.h"
#include "engine/base/Log.h"
#include "engine/input/Screen.h"
#include "engine/math/Mathf.h"
#include "engine/math/Ray.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/time/Time.h"
#include "game_flow/game/Game.h"

// Turns the touch stick into the throttle and steer values held by the car's input, which both
// controllers reach through the human and its car. The point-to-direction controller moves a
// screen point off the car by the stick, casts a camera ray through it onto the car's ground plane
// and steers by the angle to the point hit. Its const queries repeat that calculation for callers
// outside the physics step and leave lastStick alone, which FixedUpdate updates. The swerve
// controller smooths the throttle from the value already in the input, so that field is part of
// its state between steps.
ENGINE_REGISTER_COMPONENT(driving::Vehicle_Human_DrivingController_Base, engine::Behaviour,
                          driving::Vehicle_Human_DrivingController_Base::kExecutionOrder);
ENGINE_REGISTER_COMPONENT(driving::Vehicle_Human_DrivingController_PointToDirection,
                          driving::Vehicle_Human_DrivingController_Base);
ENGINE_REGISTER_COMPONENT(driving::Vehicle_Human_DrivingController_SwerveLeftRight,
                          driving::Vehicle_Human_DrivingController_Base);

namespace driving {

using engine::Vector2;
using engine::Vector3;
using engine::Mathf::InverseLerp;
using engine::Mathf::Lerp;

// ---- Base -----------------------------------------------------------------

driving::Vehicle* Vehicle_Human_DrivingController_Base::Vehicle() const {
    const Vehicle_Human* h = human.Get();
    return h ? h->vehicle.Get() : nullptr;
}

Vehicle_Input* Vehicle_Human_DrivingController_Base::Input() const {
    const driving::Vehicle* v = Vehicle();
    return v ? v->input.Get() : nullptr;
}

bool Vehicle_Human_DrivingController_Base::IsGamePlay() {
    const GameFramework::Game* game = GameFramework::Game::Instance();
    return game && game->IsGamePlay();
}

Vector2 Vehicle_Human_DrivingController_Base::CurrentStick() const {
    const input_ui::TouchButtonController_Stick* stick = touchStick.Get();
    return stick ? stick->Stick() : Vector2::zero();
}

// ---- Point to direction ---------------------------------------------------

engine::Transform* Vehicle_Human_DrivingController_PointToDirection::HeadingFrame() const {
    driving::Vehicle* v = Vehicle();
    if (!v)
        return nullptr;
    if (const Vehicle_Body* body = v->body.Get()) {
        if (engine::Transform* frame = body->forwardTransform.Get())
            return frame;
    }
    return &v->transform();
}

const engine::Camera* Vehicle_Human_DrivingController_PointToDirection::ViewCamera() const {
    // The fallback lets the const queries answer before TakeMainCamera has stored a camera.
    // FixedUpdate does not use it to drive: it writes zeros until cameraComponent is set.
    if (const engine::Camera* camera = cameraComponent.Get())
        return camera;
    return engine::Camera::main();
}

bool Vehicle_Human_DrivingController_PointToDirection::IsStickValid(Vector2 stick) const {
    const input_ui::TouchButtonController_Stick* s = touchStick.Get();
    const driving::Vehicle* v = Vehicle();
    // The length test is inclusive: a stick exactly deadZone long is valid and can steer, although
    // its throttle is still 0.
    return IsGamePlay() && s && s->Pressed() && stick.magnitude() >= deadZone && v &&
           !v->DrivingDisabled();
}

float Vehicle_Human_DrivingController_PointToDirection::ComputeAccelerationPercent() const {
    Vector2 stick = CurrentStick();
    if (!IsStickValid(stick))
        return 0.0f;
    // Rescales the length so that the throttle starts from 0 at the edge of the dead zone instead
    // of jumping. With deadZone 0.05, a length of 0.525 gives 0.475 / 0.95 = 0.5. FixedUpdate uses
    // the same formula, so both must change together for the arrow to match the car.
    return InverseLerp(deadZone, 1.0f, stick.magnitude());
}

float Vehicle_Human_DrivingController_PointToDirection::ComputeAngleToStick() const {
    Vector2 stick = CurrentStick();
    if (IsStickValid(stick)) {
        Vector2 direction = ComputeProjectedStickDirectionInLocalSpace2D(stick);
        if (direction != Vector2::zero())
            return ComputeAngleToStick(direction);
    }
    // lastStick is kept in screen space and projected afresh on each call, so after release the
    // angle still changes as the car or the camera turns.
    return ComputeAngleToStick(ComputeProjectedStickDirectionInLocalSpace2D(lastStick));
}

float Vehicle_Human_DrivingController_PointToDirection::ComputeAngleToStick(
    Vector2 stickInLocalSpace2D) {
    if (stickInLocalSpace2D == Vector2::zero())
        return 0.0f;
    // Measured between the two headings so that exactly behind comes out as
    // -180 (a full left turn), never +180.
    return core::Angle2DUtility::ShortestDistanceBetweenAngleSigned(stickInLocalSpace2D,
                                                                    Vector2(0.0f, 1.0f));
}

Vector2
Vehicle_Human_DrivingController_PointToDirection::ComputeProjectedStickDirectionInLocalSpace2D(
    Vector2 stick) const {
    const engine::Transform* frame = HeadingFrame();
    const engine::Camera* camera = ViewCamera();
    if (!frame || !camera)
        return Vector2::zero();
    const Vector3 p = frame->position();
    const Vector3 s = camera->WorldToScreenPoint(p);
    // Using the smaller side gives the stick the same reach in portrait and landscape. On a 1080
    // by 1920 screen a full stick moves the point 1080 * 0.25 = 270 pixels away from the car.
    const float m = static_cast<float>(std::min(engine::Screen::width(), engine::Screen::height()));
    const Vector2 offset = stick * (m * kScreenReach);
    const engine::Ray ray = camera->ScreenPointToRay(Vector3(s.x + offset.x, s.y + offset.y, 0.0f));

    // The ground plane through the car, facing the heading frame's up.
    const Vector3 normal = frame->up();
    // This starting value, the screen offset added in world axes, stays in use when the ray runs
    // parallel to the plane or would meet it behind its origin.
    Vector3 q = p + Vector3(offset.x, offset.y, 0.0f);
    const float facing = Vector3::Dot(ray.direction, normal);
    // Divides the origin's offset from the plane by the ray's rate of approach. For a camera 10
    // units above a level car looking straight down, a ray through the car gives -10 / -1 = 10.
    // The threshold keeps a nearly parallel ray from dividing by almost zero.
    if (std::fabs(facing) > 1e-6f) {
        const float distance = Vector3::Dot(p - ray.origin, normal) / facing;
        if (distance > 0.0f)
            q = ray.GetPoint(distance);
    }
    // The plane's normal is the frame's own up, so for a point found on the plane local y is about
    // zero, and x and z carry the whole direction.
    const Vector3 local = frame->InverseTransformDirection(q - p);
    // A direction along the plane's normal has no ground direction: zero.
    return Vector2(local.x, local.z).normalized();
}

Vector2
Vehicle_Human_DrivingController_PointToDirection::TransformDirectionFromLocalSpaceToCameraSpace(
    Vector2 localSpaceDirection) const {
    const engine::Transform* frame = HeadingFrame();
    const engine::Camera* camera = ViewCamera();
    // Without a view the local axes stand in for the screen axes, so forwards becomes straight up.
    if (!frame || !camera)
        return localSpaceDirection.normalized();
    const Vector3 p = frame->position();
    const Vector3 direction =
        frame->TransformDirection(Vector3(localSpaceDirection.x, 0.0f, localSpaceDirection.y))
            .normalized();
    // Subtracting the screen positions of two world points gives the heading as it appears in
    // perspective. The 100 units only place the second point; the length is lost in the
    // normalisation.
    const Vector3 from = camera->WorldToScreenPoint(p);
    const Vector3 to = camera->WorldToScreenPoint(p + direction * 100.0f);
    return Vector2(to.x - from.x, to.y - from.y).normalized();
}

void Vehicle_Human_DrivingController_PointToDirection::TakeMainCamera() {
    // This is called on enable, at start and in every physics step that has an input. Once a
    // camera is held it returns here, so lastStick is not reset while driving.
    if (cameraComponent)
        return;
    cameraComponent = engine::Camera::main();
    if (cameraComponent)
        lastStick = TransformDirectionFromLocalSpaceToCameraSpace(Vector2(0.0f, 1.0f));
}

void Vehicle_Human_DrivingController_PointToDirection::OnEnable() {
    // Dropping the held camera makes TakeMainCamera look it up again after a re-enable. The
    // straight-up lastStick stands until a camera is found.
    cameraComponent = nullptr;
    lastStick = Vector2(0.0f, 1.0f);
    TakeMainCamera();
}

// In a scene load the cameras go live after the driving controllers
// (order 0 after -100), so the enable finds none yet.
void Vehicle_Human_DrivingController_PointToDirection::Start() {
    TakeMainCamera();
}

float Vehicle_Human_DrivingController_PointToDirection::AngleForMaxSteer() {
    const driving::Vehicle* v = Vehicle();
    const VehicleSettings* settings = v ? v->settings.Get() : nullptr;
    const float angle =
        settings ? settings->pointToDirectionAngleForMaxSteer : kDefaultAngleForMaxSteer;
    // Written as a negation so that NaN is caught as well. The flag limits the warning to one per
    // component, and the unusable angle is still returned for FixedUpdate to handle.
    if (!(angle > 0.0f) && !warnedAngle_) {
        warnedAngle_ = true;
        engine::Log::Warning(
            "Vehicle_Human_DrivingController_PointToDirection : pointToDirectionAngleForMaxSteer "
            "must be positive, steering fully to the stick's side on " +
            sceneObject().Path());
    }
    return angle;
}

void Vehicle_Human_DrivingController_PointToDirection::FixedUpdate() {
    Vehicle_Input* input = Input();
    if (!input)
        return;
    TakeMainCamera();
    if (!cameraComponent && !warnedCamera_) {
        warnedCamera_ = true;
        engine::Log::Warning(
            "Vehicle_Human_DrivingController_PointToDirection : no camera to read the stick "
            "through on " +
            sceneObject().Path());
    }

    const Vector2 stick = CurrentStick();
    // The input keeps its values between steps, so both must be zeroed here or the car would go on
    // with its last command. lastStick and the debug fields keep their earlier values.
    if (!cameraComponent || !IsStickValid(stick)) {
        input->accelerate = 0.0f;
        input->steer = 0.0f;
        return;
    }

    float angle;
    const Vector2 direction = ComputeProjectedStickDirectionInLocalSpace2D(stick);
    if (direction != Vector2::zero()) {
        angle = ComputeAngleToStick(direction);
        // Stored only after the stick has given a direction, so the fallback below never replaces
        // it with one that gave none.
        lastStick = stick;
    } else {
        // A stick seen edge-on gives no ground direction: keep the last one.
        angle = ComputeAngleToStick(ComputeProjectedStickDirectionInLocalSpace2D(lastStick));
    }

    const float maxSteerAngle = AngleForMaxSteer();
    float t;
    // Maps the angle onto 0..1 with straight ahead at 0.5. With a limit of 30, an angle of 15
    // gives t = 45 / 60 = 0.75 and a steer of 0.5. A limit that is not positive leaves no usable
    // range, so the sign of the angle alone picks full left, full right or centre.
    if (maxSteerAngle > 0.0f)
        t = InverseLerp(-maxSteerAngle, maxSteerAngle, angle);
    else
        t = angle > 0.0f ? 1.0f : (angle < 0.0f ? 0.0f : 0.5f);
    const float steer = Lerp(-1.0f, 1.0f, t);
    const float throttle = InverseLerp(deadZone, 1.0f, stick.magnitude());
    input->steer = steer;
    input->accelerate = throttle;

    debug_angleToStick = angle;
    debug_steerPercent = t;
    debug_steer = steer;
    debug_accelerationPercent = throttle;
}

// ---- Swerve left-right ----------------------------------------------------

float Vehicle_Human_DrivingController_SwerveLeftRight::AccelerationSmoothTime_Up() const {
    const driving::Vehicle* v = Vehicle();
    const VehicleSettings* settings = v ? v->settings.Get() : nullptr;
    return settings ? settings->accelerationSmoothTime_Up : 0.0f;
}

float Vehicle_Human_DrivingController_SwerveLeftRight::AccelerationSmoothTime_Down() const {
    const driving::Vehicle* v = Vehicle();
    const VehicleSettings* settings = v ? v->settings.Get() : nullptr;
    return settings ? settings->accelerationSmoothTime_Down : 0.0f;
}

void Vehicle_Human_DrivingController_SwerveLeftRight::FixedUpdate() {
    Vehicle_Input* input = Input();
    // Leaving before anything is written also preserves currentAccelerationVelocity, so smoothing
    // resumes where it stopped.
    if (!input || !IsGamePlay())
        return;
    const input_ui::TouchButtonController_Stick* stick = touchStick.Get();
    const bool pressed = stick && stick->Pressed();

    const float target = pressed ? 1.0f : 0.0f;
    // Compares with the throttle now in the input to tell rising from falling; an equal value
    // takes the up time.
    const float smoothTime =
        target >= input->accelerate ? AccelerationSmoothTime_Up() : AccelerationSmoothTime_Down();
    // A car without settings reports 0 for both times and so takes the unsmoothed branch.
    if (smoothTime > 0.0f) {
        input->accelerate =
            engine::Mathf::SmoothDamp(input->accelerate, target, currentAccelerationVelocity,
                                      smoothTime, static_cast<float>(engine::Time::deltaTime()));
    } else {
        // No smoothing: the throttle follows the press exactly.
        input->accelerate = target;
        // Clears the rate so that a later smoothed step does not start with leftover speed.
        currentAccelerationVelocity = 0.0f;
    }

    // Steer drops to zero at once while the throttle above may still be easing down. A missing
    // stick also counts as not pressed, so the dereference below is reached only with a stick.
    if (!pressed) {
        input->steer = 0.0f;
        return;
    }
    const float x = stick->Stick().x;
    // The left side is measured from the mirrored dead zone and then negated, keeping both sides
    // symmetric. With deadZone 0.05, x = 0.525 gives 0.5 and x = -0.525 gives -0.5.
    input->steer = x >= 0.0f ? InverseLerp(deadZone, 1.0f, x) : -InverseLerp(-deadZone, -1.0f, x);
}

}  // namespace driving
