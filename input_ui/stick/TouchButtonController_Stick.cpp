// The stick's frame step: keep-tight, counter-steer, comeback, then the value.
#include "input_ui/stick/TouchButtonController_Stick.h"

#include <cmath>

#include "core/utilities/PhysicsUtility.h"
#include "engine/base/Log.h"
#include "engine/math/Mathf.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/time/Time.h"
#include "input_ui/touch/TouchUtility.h"

// Computes a stick value each frame from the finger's offset to the touch start. The optional
// stages run in a fixed order, and each one acts by moving the controller's touch start, after
// which the offset is measured again for the next stage. Pixels are used for the controller's
// positions and centimetres for everything computed here.
ENGINE_REGISTER_COMPONENT(input_ui::TouchButtonController_Stick, engine::Behaviour);

namespace input_ui {

using engine::Vector2;
using UniButton::TouchUtility;

void TouchButtonController_Stick::Awake() {
    if (UniButton::TouchButtonController* controller = touchButtonController.Get())
        button_ = controller->controlledButton;
}

void TouchButtonController_Stick::Update() {
    UpdateStick();
}

bool TouchButtonController_Stick::Pressed() const {
    const UniButton::Button* button = button_.Get();
    return button && button->Pressed();
}

void TouchButtonController_Stick::MoveStickCenter(Vector2 movementInStickPercent) {
    UniButton::TouchButtonController* controller = touchButtonController.Get();
    if (!controller)
        return;
    // The percent is a fraction of the amplitude: 0.5 with an amplitude of 0.5 cm moves the start
    // by 0.25 cm, converted to pixels.
    controller->SetStartTouchPosition(controller->StartTouchPosition() +
                                      movementInStickPercent * amplitudeMax *
                                          TouchUtility::CentimetersToPixel());
}

bool TouchButtonController_Stick::IsMovementCrossingTarget(Vector2 start, float movementLength,
                                                           Vector2 target,
                                                           float reachTargetRadius) {
    // Only lengths are compared, so the direction of the movement plays no part.
    return movementLength >= Vector2::Distance(start, target) - reachTargetRadius;
}

void TouchButtonController_Stick::UpdateStick() {
    UniButton::TouchButtonController* controller = touchButtonController.Get();
    if (!controller || !Pressed()) {
        stick_ = Vector2::zero();
        return;
    }
    const float a = amplitudeMax;
    // Written as a negation so that NaN is rejected along with zero and negatives; the division by
    // a below relies on this.
    if (!(a > 0.0f) || !std::isfinite(a)) {
        if (!warnedAmplitude_) {
            warnedAmplitude_ = true;
            engine::Log::Warning("TouchButtonController_Stick : amplitudeMax must be positive on " +
                                 sceneObject().Path());
        }
        stick_ = Vector2::zero();
        return;
    }
    const float k = TouchUtility::CentimetersToPixel();
    const float toCm = TouchUtility::PixelToCentimeter();
    const Vector2 current = controller->CurrentTouchPosition();
    // Reads the start position afresh on each call, so m has to be reassigned after every
    // SetStartTouchPosition.
    auto movement = [&] { return (current - controller->StartTouchPosition()) * toCm; };
    Vector2 m = movement();

    if (keepTightStick) {
        const float length = m.magnitude();
        if (length >= a && length > 0.0f) {
            // With an amplitude of 0.5 and the finger 2 cm to the right, the start moves to 0.5 cm
            // left of the finger.
            controller->SetStartTouchPosition(current - (m / length) * a * k);
            m = movement();
        }
    }

    if (useCounterSteer) {
        float c = m.x / a;
        if (std::fabs(c) > counterSteerDeadZone) {
            const float d = c - lastSteer_;
            // A negative product means the steer is heading back toward or past zero. From 0.8 to
            // 0.4 with a reduction of 0.5, d is -0.4 and c becomes 0.6.
            if (c * d < 0.0f)
                c = lastSteer_ + d * counterSteerReduction;
            // Moves the start along x alone: the offset becomes c * a there, while m.y is
            // preserved.
            controller->SetStartTouchPosition({current.x - c * a * k, current.y - m.y * k});
            m = movement();
        }
        lastSteer_ = c;
    }

    if (useStickComeback) {
        const float dt = static_cast<float>(engine::Time::deltaTime());
        const float length = m.magnitude();
        Vector2 e = m;
        if (length > 0.0f) {
            // The pull points from the finger's offset back to zero and builds up in the stored
            // velocity, so the offset shrinks faster the longer it acts. At zero offset there is
            // no direction to normalise, and the velocity is left as it was.
            Vector2 v =
                comebackStickCurrentVelocity_ -
                (m / length) * comebackByDistanceCurve.Evaluate(length) * comebackStickGravity * dt;
            v = core::PhysicsUtility::ApplyDrag(v, comebackStickDrag, dt, 0.01f);
            comebackStickCurrentVelocity_ = v;
            e = m + v * dt;
        }
        controller->SetStartTouchPosition(current - e * k);
        m = movement();
    }

    const float length = m.magnitude();
    if (length <= 0.0f) {
        stick_ = Vector2::zero();
    } else if (!clampToAmplitude) {
        stick_ = m / a;
    } else if (squareStick) {
        stick_ = {engine::Mathf::Clamp(m.x / a, -1.0f, 1.0f),
                  engine::Mathf::Clamp(m.y / a, -1.0f, 1.0f)};
    } else {
        // For an offset of (0.4, 0.4) and an amplitude of 0.5, this gives about (0.71, 0.71),
        // where the square variant gives (0.8, 0.8).
        stick_ = length >= a ? m / length : m / a;
    }
}

}  // namespace input_ui
