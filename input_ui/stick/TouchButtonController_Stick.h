// A virtual analogue stick without a fixed centre, read from a touch
// controller: the place where the finger came down is the centre, and the
// vector from the centre to the finger, in centimetres of screen divided by
// amplitudeMax, is the stick value. Options keep the centre within one
// amplitude of the finger, damp a swing back across the vertical centre line
// (counter-steer) and pull the centre toward the finger over time
// (comeback); they move the controller's touch start.
//
// Stick is recomputed every frame in Update (order 0, like the touch
// scheduler, so creation order decides whether it reads this frame's touch
// position; scenes create the scheduler first). It is exactly (0, 0) while
// the controller's button is up, and at most 1 long with clampToAmplitude
// (each axis within [-1, 1] with squareStick). The driving controllers read
// it in the next physics step. The button is taken from the controller when
// the stick is created. lastSteer and the comeback velocity carry over into
// the next touch. A missing controller or button, or an amplitude that is
// not positive (one warning), leaves the stick at (0, 0).
#pragma once

#include "engine/math/Curve.h"
#include "engine/math/Vector.h"
#include "engine/scene/Component.h"
#include "input_ui/buttons/Button.h"
#include "input_ui/touch/TouchButtonController.h"

namespace input_ui {

class TouchButtonController_Stick : public engine::Behaviour {
public:
    engine::Ref<UniButton::TouchButtonController> touchButtonController;
    // Centimetres of finger distance that give a stick length of 1.
    float amplitudeMax = 0.5f;
    bool clampToAmplitude = true;
    bool keepTightStick = true;
    // Only for drawing in the authoring tools.
    float gizmo_knobSize_centimeters = 0.15f;
    bool squareStick = false;
    bool useCounterSteer = false;
    float counterSteerReduction = 0.5f;
    // In stick units.
    float counterSteerDeadZone = 0.1f;
    // Users may switch it every physics step.
    bool useStickComeback = false;
    float comebackStickGravity = 1.0f;
    // Pull by finger distance (centimetres).
    engine::AnimationCurve comebackByDistanceCurve = engine::AnimationCurve::Linear(0, 0, 1, 1);
    float comebackStickDrag = 0.0f;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("touchButtonController", touchButtonController);
        v("amplitudeMax", amplitudeMax);
        v("clampToAmplitude", clampToAmplitude);
        v("keepTightStick", keepTightStick);
        v("gizmo_knobSize_centimeters", gizmo_knobSize_centimeters);
        v("squareStick", squareStick);
        v("useCounterSteer", useCounterSteer);
        v("counterSteerReduction", counterSteerReduction);
        v("counterSteerDeadZone", counterSteerDeadZone);
        v("useStickComeback", useStickComeback);
        v("comebackStickGravity", comebackStickGravity);
        v("comebackByDistanceCurve", comebackByDistanceCurve);
        v("comebackStickDrag", comebackStickDrag);
    }

    // In amplitude units.
    engine::Vector2 Stick() const { return stick_; }
    void SetStick(engine::Vector2 stick) { stick_ = stick; }
    // The controller's button is down.
    bool Pressed() const;
    float lastSteer() const { return lastSteer_; }
    // Centimetres per second.
    engine::Vector2 comebackStickCurrentVelocity() const { return comebackStickCurrentVelocity_; }

    // Moves the touch start by `movementInStickPercent` amplitudes.
    void MoveStickCenter(engine::Vector2 movementInStickPercent);
    // True when a movement of that length from `start` reaches the target's
    // radius.
    static bool IsMovementCrossingTarget(engine::Vector2 start, float movementLength,
                                         engine::Vector2 target, float reachTargetRadius);

    // The frame step.
    void UpdateStick();

    void Awake() override;
    void Update() override;

private:
    engine::Vector2 stick_;
    engine::Vector2 comebackStickCurrentVelocity_;
    float lastSteer_ = 0.0f;
    engine::Ref<UniButton::Button> button_;
    bool warnedAmplitude_ = false;
};

}  // namespace input_ui
