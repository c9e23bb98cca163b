// The controller's smoothing and what it pushes to its bar.
#include "input_ui/fillbar/FillBarController.h"

#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/time/Time.h"

// Smooths a fill towards its target and shows the gap between the two as the bar's trail. SetFill
// stores the target and the direction, Update moves currentFill a step per frame, and
// UpdateFillBarFill decides which of the two values is the main one. The two direction flags steer
// both the smoothing and that choice, and are never both set by SetFill.
ENGINE_REGISTER_COMPONENT(UniFillBar::FillBarController, engine::Behaviour,
                          UniFillBar::FillBarController::kExecutionOrder);

namespace UniFillBar {

void FillBarController::Initialize(float newMaxFill, float newCurrentFill) {
    targetFill = currentFill = newCurrentFill;
    maxFill = newMaxFill;
    // The cast drops the fraction, so a maximum of 3.7 gives 3 segments.
    if (FillBar* bar = fillBar.Get())
        bar->RuntimeInitialize(static_cast<int>(maxFill), Fraction(currentFill));
}

void FillBarController::ChangeFillCapacity(float newMaxFill) {
    maxFill = newMaxFill;
    if (FillBar* bar = fillBar.Get())
        bar->RuntimeInitialize(static_cast<int>(maxFill), Fraction(currentFill));
}

void FillBarController::SetFill(float fill) {
    targetFill = fill;
    // A fill equal to the current one counts as an addition.
    removeFillChangeInProgress = fill < currentFill;
    addFillChangeInProgress = !removeFillChangeInProgress;
    UpdateFillBarFill();
    OnFillBarFillChange();
}

void FillBarController::UpdateFillRemoval(float deltaTime) {
    if (removeFillChangeInProgress || addFillChangeInProgress) {
        float smoothTime = removeFillChangeInProgress ? removeSmoothTime : addSmoothTime;
        // The time then grows with the capacity: 0.02 with a maximum of 50 gives 1.
        if (smoothTimeInPercent)
            smoothTime *= maxFill;
        // currentVelocity carries the speed from one frame to the next, which keeps the motion
        // smooth when the target changes midway.
        currentFill = engine::Mathf::SmoothDamp(currentFill, targetFill, currentVelocity,
                                                smoothTime, deltaTime);
        // Smoothing closes in on the target ever more slowly, so a small remainder is snapped away
        // and the change ends.
        if (std::fabs(currentFill - targetFill) <= reachTargetEpsilon) {
            removeFillChangeInProgress = false;
            addFillChangeInProgress = false;
            currentFill = targetFill;
        }
    }
    UpdateFillBarFill();
}

void FillBarController::UpdateFillBarFill() {
    FillBar* bar = fillBar.Get();
    if (!bar)
        return;
    // Rising from 50 to 80, the trail jumps to 80 and the main value climbs after it. Falling from
    // 80 to 50, the main value drops to 50 at once and the trail slides down from 80. At rest both
    // show the target.
    if (addFillChangeInProgress) {
        bar->RuntimeUpdate(Fraction(currentFill), Fraction(targetFill));
    } else {
        bar->RuntimeUpdate(Fraction(targetFill),
                           Fraction(removeFillChangeInProgress ? currentFill : targetFill));
    }
}

void FillBarController::Update() {
    UpdateFillRemoval(static_cast<float>(engine::Time::deltaTime()));
}

}  // namespace UniFillBar
