// Step states, the sequence walk and the step exit.
#include "core/activation/ActivationSequence.h"

#include <algorithm>

#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

// Turns a position among the live steps into a Before, During or After state for each step, and
// that state into an index for the step's activator. An index change walks the steps and updates
// those whose state differs, while enabling the sequence or a step reapplies all live states
// instantly. A step's exit feeds back into the index, which moves the turn on. The owner links
// must be set before that can work, so both initialization and authoring set them first.
ENGINE_REGISTER_COMPONENT(UniActivation::ActivationStep, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(UniActivation::ActivationSequence, engine::Behaviour,
                          UniActivation::ActivationSequence::kExecutionOrder);

namespace UniActivation {

void ActivationStep::SetState(ActivationStepState value) {
    if (value == state)
        return;
    // Stored first, since UpdateActivation reads the state from the field. A muted step therefore
    // still keeps its new state, though its activator is not touched.
    state = value;
    UpdateActivation();
}

// With the default indices 0, 1 and 0, Before and After select the same group, so a step that
// jumps from one to the other leaves its activator unchanged.
int ActivationStep::GetStateIndex(ActivationStepState value) const {
    switch (value) {
        case ActivationStepState::Before:
            return beforeStateIndex;
        case ActivationStepState::During:
            return duringStateIndex;
        case ActivationStepState::After:
            return afterStateIndex;
    }
    return beforeStateIndex;
}

void ActivationStep::UpdateActivation() {
    if (mute)
        return;
    if (Activator* a = activator.Get())
        a->SetSelectedIndex(GetStateIndex(state));
}

// Mute is not tested here; the sequence's walk leaves muted steps out before it calls this.
void ActivationStep::SetFirstActiveState(ActivationStepState value) {
    state = value;
    if (Activator* a = activator.Get())
        a->SetFirstActiveState(GetStateIndex(value));
}

void ActivationStep::Exit() {
    if (state != ActivationStepState::During)
        return;
    ActivationSequence* owner = sequenceOwner.Get();
    // A step without a sequence has no turn to pass on and simply finishes by itself.
    if (!owner) {
        state = ActivationStepState::After;
        UpdateActivation();
        return;
    }
    // A step that the walk skipped may still hold During after the turn has moved, so the state
    // alone does not prove that it is current. On the last of three steps, 2 + 1 clamps back to 2
    // and the step stays in During.
    if (owner->CurrentStep() == this)
        owner->SetSelectedIndex(owner->SelectedIndex() + 1);
}

void ActivationStep::OnEnable() {
    // Enabling a step shifts the positions. With A off, index 1 among A, B and C means C; once A
    // is enabled it means B, so all states are worked out again.
    if (ActivationSequence* owner = sequenceOwner.Get())
        owner->NotifyStepEnable();
}

bool ActivationSequence::IsStepActive(const ActivationStep* step) {
    return step && !step->mute && step->isActiveAndEnabled();
}

// With current index 1, positions 0, 1 and 2 give After, During and Before.
ActivationStepState ActivationSequence::GetState(int stepIndex, int currentIndex) {
    if (stepIndex > currentIndex)
        return ActivationStepState::Before;
    if (stepIndex == currentIndex)
        return ActivationStepState::During;
    return ActivationStepState::After;
}

int ActivationSequence::CurrentActiveStepCount() const {
    return static_cast<int>(std::count_if(
        steps.begin(), steps.end(), [](const auto& step) { return IsStepActive(step.Get()); }));
}

int ActivationSequence::ClampIndex(int index) const {
    // With no active steps the upper bound is -1, and the outer max turns that into 0.
    return std::max(0, std::min(index, CurrentActiveStepCount() - 1));
}

void ActivationSequence::SetSelectedIndex(int index) {
    int clamped = ClampIndex(index);
    if (clamped == selectedIndex)
        return;
    selectedIndex = clamped;
    UpdateActivation(false);
}

void ActivationSequence::UpdateActivation(bool setFirstActiveState) {
    // A copy: a step's activator may switch objects that change the list.
    const std::vector<engine::Ref<ActivationStep>> walk = steps;
    int position = 0;
    for (const auto& ref : walk) {
        ActivationStep* step = ref.Get();
        if (!IsStepActive(step))
            continue;
        // Set before the step's state is applied, so an Exit called from within its own activation
        // finds itself current. `selectedIndex` is read again for each step, so if such a call
        // moves the index, the rest of this walk follows the new one.
        if (position == selectedIndex)
            currentStep = step;
        ActivationStepState state = GetState(position, selectedIndex);
        if (setFirstActiveState) {
            step->SetFirstActiveState(state);
        } else if (step->state != state) {
            step->SetState(state);
        }
        ++position;
    }
}

void ActivationSequence::SetSequenceOwner() {
    for (const auto& ref : steps) {
        if (ActivationStep* step = ref.Get())
            step->SetSequenceOwner(this);
    }
}

void ActivationSequence::InitializeActivation() {
    SetSequenceOwner();
    selectedIndex = ClampIndex(selectedIndex);
    UpdateActivation(true);
}

void ActivationSequence::BuildAuthoredStates() {
    SetSequenceOwner();
    if (useStartIndex)
        selectedIndex = startIndex;
    // Counted on the authored switches, since nothing is live while building;
    // only the switches between a step and the sequence's own branch count,
    // as those that hold the sequence itself off hold every step off too.
    const engine::Transform& own = transform();
    // True for the sequence's own transform and its ancestors. For a step under Panel under the
    // sequence, the climb below tests the step and Panel, then stops.
    auto holdsSequence = [&own](const engine::Transform* t) {
        for (const engine::Transform* a = &own; a; a = a->parent()) {
            if (a == t)
                return true;
        }
        return false;
    };
    auto authoredActive = [&](const ActivationStep* step) {
        if (!step || step->mute || !step->enabled())
            return false;
        for (const engine::Transform* t = &step->transform(); t && !holdsSequence(t);
             t = t->parent()) {
            if (!t->sceneObject().activeSelf())
                return false;
        }
        return true;
    };
    int count = static_cast<int>(std::count_if(
        steps.begin(), steps.end(), [&](const auto& s) { return authoredActive(s.Get()); }));
    // A start index of 4 with three countable steps becomes 2; with none it becomes 0.
    selectedIndex = std::max(0, std::min(selectedIndex, count - 1));
    int position = 0;
    for (const auto& ref : steps) {
        ActivationStep* step = ref.Get();
        if (!authoredActive(step))
            continue;
        if (position == selectedIndex)
            currentStep = step;
        // Written straight to the field, because SetState would drive the activator.
        step->state = GetState(position, selectedIndex);
        ++position;
    }
}

void ActivationSequence::OnEnable() {
    // Assigned directly because the call below clamps it and applies the states even when the
    // index is unchanged. Without a start index, the sequence resumes where it was.
    if (useStartIndex)
        selectedIndex = startIndex;
    InitializeActivation();
}

}  // namespace UniActivation
