// The goal marker's parts.
#include "driving/level/GoalMarker.h"

#include "driving/vehicle/Vehicle.h"
#include "engine/math/NumberFormat.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TypeRegistry.h"
#include "input_ui/widgets/UIUtility.h"

// Each part asks the goal and vehicle managers afresh whenever it runs, so no goal or car is held
// between frames. The activator picks a group in Update, and the LateUpdate parts write the text
// and place the rectangles. Both placing parts go through the shared canvas-and-camera part, which
// turns a world point into a position in the parent rectangle. The execution orders given at
// registration matter: the arrow's place is worked out relative to the car anchor, so an arrow
// that ran first would use the anchor's old position.
ENGINE_REGISTER_COMPONENT(driving::GoalMarker_GoalTarget, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(driving::GoalMarker_CanvasAndCamera, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(driving::GoalMarker, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(driving::GoalMarker_Activator, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(driving::GoalMarker_DistanceText, engine::Behaviour,
                          driving::GoalMarker_DistanceText::kExecutionOrder);
ENGINE_REGISTER_COMPONENT(driving::GoalMarker_ProjectToMainVehicleScreenPosition, engine::Behaviour,
                          driving::GoalMarker_ProjectToMainVehicleScreenPosition::kExecutionOrder);
ENGINE_REGISTER_COMPONENT(driving::GoalMarker_Pointer, engine::Behaviour,
                          driving::GoalMarker_Pointer::kExecutionOrder);

namespace driving {
namespace {

// Falls back step by step: the body's centre, then the goal's own transform, then the world origin
// for no goal. The origin looks like any other position, so a caller that must tell the cases
// apart has to check for a goal itself.
engine::Vector3 GoalCenter(const Goal* goal) {
    if (!goal)
        return engine::Vector3::zero();
    const Goal_Body* body = goal->body.Get();
    return body ? body->CenterPosition() : goal->transform().position();
}

Vehicle* TheMainVehicle() {
    VehicleManager* manager = VehicleManager::Instance();
    return manager ? manager->MainVehicle() : nullptr;
}

}  // namespace

Goal* GoalMarker_GoalTarget::GoalTarget() const {
    GoalManager* manager = GoalManager::Instance();
    return manager && manager->HasGoal() ? manager->NextGoal() : nullptr;
}

engine::Camera* GoalMarker_CanvasAndCamera::UICamera() const {
    return canvas ? canvas->worldCamera.Get() : nullptr;
}

std::optional<engine::Vector2> GoalMarker_CanvasAndCamera::WorldToUIPosition(
    engine::Vector3 positionWorld, const engine::RectTransform& rectTransform) const {
    const engine::RectTransform* parent = rectTransform.parentRectTransform();
    // All three are dereferenced below. Both callers treat the empty result as "leave the
    // rectangle where it is".
    if (!parent || !canvas || !worldCamera)
        return std::nullopt;
    return UniUI::UIUtility::WorldToRectTransformLocalPosition(*canvas, *parent, *worldCamera,
                                                               positionWorld);
}

void GoalMarker_CanvasAndCamera::ClampToCanvasViewport(engine::Transform& uiTransform) const {
    const engine::Camera* camera = UICamera();
    if (!camera)
        return;
    // Viewport coordinates run from 0 to 1 with the centre at 0.5, so o is the offset from the
    // centre. A point at (1.3, 0.5) gives o = (0.8, 0), which is cut to (0.5, 0) and goes back as
    // (1.0, 0.5). Keeping v.z returns the element at its old depth from the camera.
    engine::Vector3 v = camera->WorldToViewportPoint(uiTransform.position());
    engine::Vector2 o{v.x - 0.5f, v.y - 0.5f};
    if (o.magnitude() >= 0.5f)
        o = o.normalized() * 0.5f;
    uiTransform.SetPosition(camera->ViewportToWorldPoint({0.5f + o.x, 0.5f + o.y, v.z}));
}

// Asks the manager directly, while NextGoal goes through goalTarget. With that reference unset
// this can be true while NextGoal is null, so the pointer still needs its own check.
bool GoalMarker::HasGoal() const {
    GoalManager* manager = GoalManager::Instance();
    return manager && manager->HasGoal();
}

Goal* GoalMarker::NextGoal() const {
    return goalTarget ? goalTarget->GoalTarget() : nullptr;
}

int GoalMarker_Activator::ActivationIndex() const {
    if (!goalMarker || !goalMarker->HasGoal())
        return 0;
    const Goal* goal = goalMarker->NextGoal();
    const GoalMarker_CanvasAndCamera* view = goalMarker->canvasAndCamera.Get();
    GoalManager* manager = GoalManager::Instance();
    // A goal that cannot be tested for sight, for want of a visibility part or a world camera,
    // counts as in sight and gives group 0.
    if (!goal || !goal->visibility || !view || !view->worldCamera || !manager)
        return 0;
    return goal->visibility->IsVisibleFrom(*view->worldCamera, manager->maxVisibilityDistance) ? 0
                                                                                               : 1;
}

void GoalMarker_Activator::Start() {
    if (activator)
        activator->SetFirstActiveState(ActivationIndex());
}

void GoalMarker_Activator::Update() {
    if (activator)
        activator->SetSelectedIndex(ActivationIndex());
}

engine::Vector3 GoalMarker_DistanceText::TargetGoalPosition() const {
    return GoalCenter(goalMarker ? goalMarker->NextGoal() : nullptr);
}

engine::Vector3 GoalMarker_DistanceText::MainVehiclePosition() const {
    Vehicle* vehicle = TheMainVehicle();
    return vehicle && vehicle->body ? vehicle->body->Position_GravityCenter()
                                    : engine::Vector3::zero();
}

float GoalMarker_DistanceText::DistanceToTarget() const {
    return engine::Vector3::Distance(TargetGoalPosition(), MainVehiclePosition());
}

void GoalMarker_DistanceText::LateUpdate() {
    // Returning before the text is touched also keeps the last distance on show when there is no
    // main vehicle.
    if (!goalMarker || !goalMarker->HasGoal() || !text || !TheMainVehicle())
        return;
    // The distance is a straight line in 3D, height included; with the default format and suffix,
    // 84.2 reads "84m".
    text->text = engine::FormatNumber(DistanceToTarget(), format) + suffix;
}

Vehicle* GoalMarker_ProjectToMainVehicleScreenPosition::MainVehicle() const {
    return TheMainVehicle();
}

void GoalMarker_ProjectToMainVehicleScreenPosition::LateUpdate() {
    Vehicle* vehicle = MainVehicle();
    if (!goalMarker || !goalMarker->canvasAndCamera || !controlledTransform || !vehicle ||
        !vehicle->body)
        return;
    if (auto ui = goalMarker->canvasAndCamera->WorldToUIPosition(
            vehicle->body->Position_GravityCenter(), *controlledTransform))
        controlledTransform->anchoredPosition = *ui;
}

engine::Vector3 GoalMarker_Pointer::TargetGoalPosition() const {
    return GoalCenter(goalMarker ? goalMarker->NextGoal() : nullptr);
}

void GoalMarker_Pointer::LateUpdate() {
    if (!goalMarker || !goalMarker->HasGoal() || !goalMarker->canvasAndCamera ||
        !controlledTransform)
        return;
    const GoalMarker_CanvasAndCamera& view = *goalMarker->canvasAndCamera;
    // The arrow's parent is the car anchor, so this is the goal's offset from the car on screen.
    std::optional<engine::Vector2> u =
        view.WorldToUIPosition(TargetGoalPosition(), *controlledTransform);
    if (!u)
        return;
    engine::RectTransform& arrow = *controlledTransform;
    // Only the direction of the offset is kept: u = (30, 40) becomes (0.6, 0.8), and with a
    // radiusMax of 500 the arrow lands at (300, 400).
    arrow.anchoredPosition = u->normalized() * radiusMax;
    // The clamp reads the world position, so the new anchored position has to reach the transform
    // first.
    arrow.ForceUpdateRectTransforms();
    view.ClampToCanvasViewport(arrow.transform());
    arrow.ForceUpdateRectTransforms();
    // Read again after the clamp, which works around the viewport's centre and not the car, and so
    // can change the arrow's direction as well as its distance. The rotation has to follow the
    // final place: a = (500, 0) turns up onto +x, a quarter turn clockwise.
    engine::Vector2 a = arrow.anchoredPosition;
    if (a.sqrMagnitude() > 0.0f) {
        arrow.transform().SetLocalRotation(
            engine::Quaternion::FromToRotation(engine::Vector3::up(), {a.x, a.y, 0.0f}));
    }
}

}  // namespace driving
