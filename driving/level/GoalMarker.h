// The on-screen goal marker, on a camera-mode canvas filmed by the level's
// camera: the car anchor follows the player's car on screen, the distance
// text says how far the next goal is ("84m"), and the arrow under the car
// anchor points at the goal; the marker's activator shows group 0 while the
// goal is in sight or there is none, and group 1 (the arrow) while it is out
// of sight. Late in each frame the distance text and the car anchor run
// (order 1000) before the arrow (1001), which sits under the anchor.
//
// With no goal manager there is no goal: the text keeps its last content and
// the arrow stays where it is. Missing references are authoring faults: the
// parts that need them do nothing.
#pragma once

#include <optional>
#include <string>

#include "core/activation/Activator.h"
#include "driving/level/Goal.h"
#include "engine/render/Camera.h"
#include "engine/scene/Component.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace driving {

class Vehicle;

class GoalMarker_GoalTarget : public engine::Behaviour {
public:
    // The goal manager's next goal (null without one).
    Goal* GoalTarget() const;
};

class GoalMarker_CanvasAndCamera : public engine::Behaviour {
public:
    engine::Ref<engine::Canvas> canvas;
    engine::Ref<engine::Camera> worldCamera;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("canvas", canvas);
        v("worldCamera", worldCamera);
    }

    // The camera the canvas is seen through.
    engine::Camera* UICamera() const;
    // Where `positionWorld`, filmed by the world camera, shows in the parent
    // rectangle of `rectTransform` (none when the parent is no rectangle).
    std::optional<engine::Vector2> WorldToUIPosition(
        engine::Vector3 positionWorld, const engine::RectTransform& rectTransform) const;
    // Pulls a UI element back onto the circle of half the viewport around its
    // centre (an ellipse on a non-square screen) when it lies beyond it.
    void ClampToCanvasViewport(engine::Transform& uiTransform) const;
};

class GoalMarker : public engine::Behaviour {
public:
    engine::Ref<GoalMarker_GoalTarget> goalTarget;
    engine::Ref<GoalMarker_CanvasAndCamera> canvasAndCamera;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("goalTarget", goalTarget);
        v("canvasAndCamera", canvasAndCamera);
    }

    // A goal manager exists and has a goal.
    bool HasGoal() const;
    // The next goal, when HasGoal.
    Goal* NextGoal() const;
};

class GoalMarker_Activator : public engine::Behaviour {
public:
    engine::Ref<GoalMarker> goalMarker;
    engine::Ref<UniActivation::Activator> activator;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("goalMarker", goalMarker);
        v("activator", activator);
    }

    // 1 when there is a goal and it is out of sight, else 0.
    int ActivationIndex() const;

    void Start() override;
    void Update() override;
};

class GoalMarker_DistanceText : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = 1000;

    engine::Ref<GoalMarker> goalMarker;
    engine::Ref<engine::Text> text;
    std::string suffix = "m";
    std::string format = "0";

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("goalMarker", goalMarker);
        v("text", text);
        v("suffix", suffix);
        v("format", format);
    }

    engine::Vector3 TargetGoalPosition() const;
    engine::Vector3 MainVehiclePosition() const;
    float DistanceToTarget() const;

    void LateUpdate() override;
};

class GoalMarker_ProjectToMainVehicleScreenPosition : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = 1000;

    engine::Ref<GoalMarker> goalMarker;
    engine::Ref<engine::RectTransform> controlledTransform;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("goalMarker", goalMarker);
        v("controlledTransform", controlledTransform);
    }

    Vehicle* MainVehicle() const;

    void LateUpdate() override;
};

class GoalMarker_Pointer : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = 1001;

    engine::Ref<GoalMarker> goalMarker;
    engine::Ref<engine::RectTransform> controlledTransform;
    float radiusMax = 500.0f;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("goalMarker", goalMarker);
        v("controlledTransform", controlledTransform);
        v("radiusMax", radiusMax);
    }

    engine::Vector3 TargetGoalPosition() const;

    // Places the arrow towards the goal at radiusMax from the car anchor,
    // inside the viewport circle, pointing away from the car. Its up is set
    // in the canvas's plane (the parent rectangle's frame), which a camera
    // canvas tilts with its camera. A goal right at the car's screen point
    // leaves the arrow at the anchor, unturned.
    void LateUpdate() override;
};

}  // namespace driving
