// Activation sequences and steps: states by position among the active steps,
// exits that pass the turn on, muted steps, and re-applying on re-enable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/activation/ActivationSequence.h"
#include "engine/scene/TestWorld.h"

namespace core {
namespace {

using UniActivation::ActivationSequence;
using UniActivation::ActivationStep;
using UniActivation::Activator;
using State = UniActivation::ActivationStepState;

class ActivationSequenceTest : public ::testing::Test {
protected:
    // Three steps, each driving its own activator of three groups
    // (Before 0, During 1, After 2), under a sequence at `startIndex`.
    void Build(int startIndex = 0, int mutedStep = -1) {
        // Steps, activators and sequence are made in one load, so the sequence's fields are
        // complete before it wakes and applies startIndex.
        world.Load([&] {
            for (int i = 0; i < 3; ++i) {
                engine::SceneObject* o = engine::SceneObject::Create("Step" + std::to_string(i));
                auto* a = o->AddComponent<Activator>();
                a->activationGroups.resize(3);
                auto* s = o->AddComponent<ActivationStep>();
                s->activator = a;
                s->afterStateIndex = 2;
                // The default mutedStep of -1 equals no loop index, so no step is muted unless a
                // test asks for it.
                s->mute = i == mutedStep;
                activators.push_back(a);
                steps.push_back(s);
            }
            sequence = engine::SceneObject::Create("Sequence")->AddComponent<ActivationSequence>();
            sequence->startIndex = startIndex;
            for (ActivationStep* s : steps)
                sequence->steps.emplace_back(s);
            // An empty entry at the end of the list. It must not count as a step: the highest
            // index stays 2, and the third step is still the last one.
            sequence->steps.emplace_back();
        });
    }
    std::vector<State> States() const {
        return {steps[0]->State(), steps[1]->State(), steps[2]->State()};
    }
    // Read from the activators and not from the steps, so a state that was set but never passed on
    // to its activator would show up as a mismatch with States.
    std::vector<int> Indices() const {
        return {activators[0]->SelectedIndex(), activators[1]->SelectedIndex(),
                activators[2]->SelectedIndex()};
    }

    engine::TestWorld world;
    std::vector<Activator*> activators;
    std::vector<ActivationStep*> steps;
    ActivationSequence* sequence = nullptr;
};

TEST_F(ActivationSequenceTest, ExitPassesTheTurnOnOnlyFromTheCurrentStep) {
    Build();
    EXPECT_EQ(States(), (std::vector<State>{State::During, State::Before, State::Before}));
    EXPECT_EQ(Indices(), (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(sequence->CurrentStep(), steps[0]);
    EXPECT_EQ(steps[1]->sequenceOwner.Get(), sequence);

    // Step 1 is still Before, so its exit is ignored. Otherwise the sequence would skip a step
    // whose turn has not come.
    steps[1]->Exit();
    EXPECT_EQ(sequence->SelectedIndex(), 0) << "a step that is not current cannot exit";

    steps[0]->Exit();
    EXPECT_EQ(States(), (std::vector<State>{State::After, State::During, State::Before}));
    EXPECT_EQ(Indices(), (std::vector<int>{2, 1, 0}));
    // Step 0 is already After and step 2 still Before, so neither exit moves the index from 1.
    steps[0]->Exit();
    steps[2]->Exit();
    EXPECT_EQ(sequence->SelectedIndex(), 1);

    steps[1]->Exit();
    steps[2]->Exit();
    EXPECT_EQ(States(), (std::vector<State>{State::After, State::After, State::During}))
        << "the last step cannot pass the turn on";
    EXPECT_EQ(sequence->SelectedIndex(), 2);

    // With three steps the valid indices are 0 to 2, so -4 is raised to 0 and 9 lowered to 2.
    sequence->SetSelectedIndex(-4);
    EXPECT_EQ(sequence->SelectedIndex(), 0);
    sequence->SetSelectedIndex(9);
    EXPECT_EQ(sequence->SelectedIndex(), 2);
}

// Positions are counted among the active steps only. With step 1 muted, steps 0 and 2 hold
// positions 0 and 1, so the exit of step 0 hands the turn straight to step 2.
TEST_F(ActivationSequenceTest, MutedAndInactiveStepsAreLeftOut) {
    Build(0, 1);
    EXPECT_EQ(sequence->CurrentActiveStepCount(), 2);
    steps[0]->Exit();
    EXPECT_EQ(States(), (std::vector<State>{State::After, State::Before, State::During}));
    EXPECT_EQ(Indices(), (std::vector<int>{2, 0, 1})) << "the muted step is not touched";

    // A deactivated step drops out of the count: the index is clamped.
    steps[2]->sceneObject().SetActive(false);
    // Only step 0 is left in the count, so the highest valid index is 0 and 1 is clamped to it.
    EXPECT_EQ(sequence->ClampIndex(1), 0);
}

TEST_F(ActivationSequenceTest, ReEnablingAStepReappliesTheWholeSequence) {
    Build(1);
    EXPECT_EQ(States(), (std::vector<State>{State::After, State::During, State::Before}));
    // The first two activators are moved off their groups 2 and 1 behind the sequence's back.
    // Toggling step 2 must bring both back, which shows that the sequence is applied to all its
    // steps and not just to the one re-enabled.
    activators[0]->SetFirstActiveState(0);
    activators[1]->SetFirstActiveState(0);
    steps[2]->SetEnabled(false);
    steps[2]->SetEnabled(true);
    EXPECT_EQ(Indices(), (std::vector<int>{2, 1, 0}));
}

// With no sequence to move an index, the step has to change its own state. Exit is ignored in
// Before, and from During it goes to After, which selects group 2 through afterStateIndex.
TEST_F(ActivationSequenceTest, AStepWithoutOwnerExitsOnItsOwn) {
    auto* o = engine::SceneObject::Create("Lone");
    auto* a = o->AddComponent<Activator>();
    a->activationGroups.resize(3);
    auto* s = o->AddComponent<ActivationStep>();
    s->activator = a;
    s->afterStateIndex = 2;
    s->Exit();
    EXPECT_EQ(s->State(), State::Before) << "only a step in its turn exits";
    s->SetState(State::During);
    EXPECT_EQ(a->SelectedIndex(), 1);
    s->Exit();
    EXPECT_EQ(s->State(), State::After);
    EXPECT_EQ(a->SelectedIndex(), 2);
}

}  // namespace
}  // namespace core
