// Drives a FillBar in absolute units (a maximum and a current amount) and
// animates changes: an increase shows the new amount at once on the trail
// and grows the main fill behind it; a decrease drops the main fill at once
// and lets the trail follow. The moving value is smoothed with the engine's
// critically damped step (no speed limit) and snaps to the target once
// within `reachTargetEpsilon`, compared in absolute units.
//
// States: idle, adding, removing; SetFill sets one progress flag and clears
// the other (an equal amount counts as an addition), reaching the target
// clears both. With a maximum of 0 or less the bar is pushed 0 rather than a
// division by zero.
//
// Runs at order -1, before ordinary components, so a change set during a
// frame is smoothed from the next frame on.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Object.h"
#include "input_ui/fillbar/FillBar.h"

namespace UniFillBar {

class FillBarController : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = -1;

    engine::Event<> onFillBarFillChange;

    engine::Ref<FillBar> fillBar;
    bool smoothTimeInPercent = false;
    float removeSmoothTime = 0.1f;
    float addSmoothTime = 0.1f;
    float reachTargetEpsilon = 0.01f;
    float maxFill = 0;
    float targetFill = 0;
    float currentFill = 0;
    bool removeFillChangeInProgress = false;
    bool addFillChangeInProgress = false;
    float currentVelocity = 0;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("fillBar", fillBar);
        v("smoothTimeInPercent", smoothTimeInPercent);
        v("removeSmoothTime", removeSmoothTime);
        v("addSmoothTime", addSmoothTime);
        v("reachTargetEpsilon", reachTargetEpsilon);
        v("maxFill", maxFill);
        v("targetFill", targetFill);
        v("currentFill", currentFill);
        v("removeFillChangeInProgress", removeFillChangeInProgress);
        v("addFillChangeInProgress", addFillChangeInProgress);
        v("currentVelocity", currentVelocity);
    }

    // (int)maxFill segments (truncated) at currentFill / maxFill.
    void Initialize(float newMaxFill, float newCurrentFill);
    // A new maximum, keeping the current amount; the target stays.
    void ChangeFillCapacity(float newMaxFill);
    void SetFill(float fill);
    bool Full() const { return maxFill <= targetFill; }
    void OnFillBarFillChange() { onFillBarFillChange.Raise(); }

    // One frame of smoothing (the Update pass), then the bar.
    void UpdateFillRemoval(float deltaTime);
    // Pushes the main and trail fractions to the bar.
    void UpdateFillBarFill();

    void Update() override;

private:
    float Fraction(float amount) const { return maxFill > 0 ? amount / maxFill : 0.0f; }
};

}  // namespace UniFillBar
