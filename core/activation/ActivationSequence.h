// Activation sequences: an ActivationSequence walks its list of
// ActivationSteps, and each step drives one activator to the index of its
// state: Before (its turn has not come), During (its turn) or After. Only
// active steps count (present, not muted, active and enabled); the selected
// index is a position among them. A step that exits during its turn passes
// the turn to the next active step; the last one cannot pass it on.
//
// Enabling the sequence (from its start index when useStartIndex) applies
// every step's state instantly, and so does enabling one of its steps again.
// Ordinary index changes go through the activators' own delays. The owners
// and states saved with the authored data are built by `author activation`.
//
// ActivationSequence runs at order +32000, after every other component, so
// the activators it drives are awake; steps run at the default order.
#pragma once

#include <vector>

#include "core/activation/Activator.h"
#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"

namespace UniActivation {

class ActivationSequence;

enum class ActivationStepState { Before = 0, During = 1, After = 2 };
ENGINE_ENUM_NAMES(ActivationStepState, {"Before", 0}, {"During", 1}, {"After", 2})

class ActivationStep : public engine::Behaviour {
public:
    bool mute = false;
    engine::Ref<Activator> activator;
    int beforeStateIndex = 0;
    int duringStateIndex = 1;
    int afterStateIndex = 0;
    ActivationStepState state = ActivationStepState::Before;
    engine::Ref<ActivationSequence> sequenceOwner;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("mute", mute);
        v("activator", activator);
        v("beforeStateIndex", beforeStateIndex);
        v("duringStateIndex", duringStateIndex);
        v("afterStateIndex", afterStateIndex);
        v("state", state);
        v("sequenceOwner", sequenceOwner);
    }
    template <class M>
    static void Methods(M& m) {
        m("Exit", &ActivationStep::Exit);
    }

    ActivationStepState State() const { return state; }
    // Acts only on a change: stores it and updates the activator.
    void SetState(ActivationStepState value);
    void Exit();
    void SetFirstActiveState(ActivationStepState value);
    void UpdateActivation();
    int GetStateIndex(ActivationStepState value) const;
    void SetSequenceOwner(ActivationSequence* sequence) { sequenceOwner = sequence; }

    void OnEnable() override;
};

class ActivationSequence : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = 32000;

    int selectedIndex = 0;
    std::vector<engine::Ref<ActivationStep>> steps;
    bool useStartIndex = true;
    int startIndex = 0;
    engine::Ref<ActivationStep> currentStep;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("selectedIndex", selectedIndex);
        v("steps", steps);
        v("useStartIndex", useStartIndex);
        v("startIndex", startIndex);
        v("currentStep", currentStep);
    }

    int SelectedIndex() const { return selectedIndex; }
    // Clamps; stores and updates only on a change.
    void SetSelectedIndex(int index);
    int CurrentActiveStepCount() const;
    ActivationStep* CurrentStep() const { return currentStep.Get(); }

    void InitializeActivation();
    void UpdateActivation() { UpdateActivation(false); }
    void UpdateActivation(bool setFirstActiveState);
    // Into [0, CurrentActiveStepCount() - 1], then a negative result raised
    // to 0.
    int ClampIndex(int index) const;
    static bool IsStepActive(const ActivationStep* step);
    static ActivationStepState GetState(int stepIndex, int currentIndex);
    void SetSequenceOwner();
    void NotifyStepEnable() { InitializeActivation(); }

    // What `author activation` stores: every step's owner and the state it
    // has at the start index, without touching any activator.
    void BuildAuthoredStates();

    void OnEnable() override;
};

}  // namespace UniActivation
