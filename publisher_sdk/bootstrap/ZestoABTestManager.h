// The A/B cohort manager: draws the player's cohort once per installation,
// resets it on launches after an app update (unless the settings keep it)
// and otherwise restores it from the key "CohortIndex" (-1: outside the
// test). Everything happens in its creation step, which the SDK root runs
// inside its own, so the cohort is known before any ordinary component
// wakes.
//
// An installation counts as first launched while "FirstInstallAppVersion"
// reads "undefined"; the analytics hub writes it only once consent is
// answered, so a player who quits on the first consent pop-up is drawn again
// on the next launch. Nothing is tracked before consent, so nothing can tell
// the two draws apart; game-side A/B switches may change between those
// launches.
//
// The draw saves the engine's generator, seeds it with the low 32 bits of
// the local time in ticks, draws one value in [0, 1] and restores it, so the
// game's sequence is untouched.
#pragma once

#include <optional>

#include "engine/scene/Component.h"

namespace publisher_sdk {

class ZestoABTestManager : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = -32000;

    static ZestoABTestManager* Instance();
    // The live manager's cohort, -1 without one.
    static int CurrentCohortIndex();

    int CohortIndex() const { return currentCohortIndex_; }
    // A fresh draw for this installation (-1 when the test is off).
    static int GetCohortIndex();
    // The cohort a drawn value v gives: the first i in 0..amount with
    // v < population / 100 * (i + 1); -1 when none.
    static int CohortFor(float v, int populationPercent, int amount);

    static int cohortIndexSave();
    static void SetCohortIndexSave(int index);

    void OnFirstInstall();
    void OnVersionUpdate();

    void Awake() override;
    void OnDestroy() override;

    // Tests fix the drawn value (for this run).
    static void OverrideDrawnValue(std::optional<float> value);

private:
    int currentCohortIndex_ = -1;
};

}  // namespace publisher_sdk
