// Animator utilities.
#include "input_ui/widgets/AnimatorUtilities.h"

#include "engine/math/Random.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/Transform.h"

// Small components and state behaviours that feed values to animators or act on their behalf. The
// components work when enabled, disabled, late in the frame or when called; the state behaviours
// work on entering a state, two of them by handing over to a component on the animator's object.
// Those two keep the component they found, while every stored reference is read again at each use
// in case its target has gone.
ENGINE_REGISTER_COMPONENT(UniAnimator::EnhancedAnimatorController, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(UniAnimator::ForceAnimatorUpdateOnEnable, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(UniAnimator::SelectActivatorIndexByAnimator, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(UniAnimator::SelfDestroyByAnimator, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(UniAnimator::SetAnimatorParameter_Float_OnEnable, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(UniAnimator::SetAnimatorParameter_Float_Random_OnEnable,
                          engine::Behaviour);
ENGINE_REGISTER_COMPONENT(UniAnimator::ResetTransformToInitialValuesOnDisable, engine::Behaviour);
ENGINE_REGISTER_ASSET(UniAnimator::StateMachineBehaviour_DeactivateAnimator,
                      engine::StateMachineBehaviour);
ENGINE_REGISTER_ASSET(UniAnimator::StateMachineBehaviour_SelectActivatorIndexByAnimator,
                      engine::StateMachineBehaviour);
ENGINE_REGISTER_ASSET(UniAnimator::StateMachineBehaviour_SelfDestroy,
                      engine::StateMachineBehaviour);

namespace UniAnimator {

// --- EnhancedAnimatorController ----------------------------------------------

void EnhancedAnimatorController::SetTrigger(std::string_view name, bool resetOnNextFrame) {
    engine::Animator* a = animator.Get();
    if (!a)
        return;
    a->SetTrigger(name);
    // The name is copied into an owned string, because the view's text may no longer exist when
    // LateUpdate reads it.
    if (resetOnNextFrame)
        triggerToResetNames.emplace_back(name);
}

void EnhancedAnimatorController::SetBool(std::string_view name, bool value) {
    if (engine::Animator* a = animator.Get())
        a->SetBool(name, value);
}

void EnhancedAnimatorController::SetFloat(std::string_view name, float value) {
    if (engine::Animator* a = animator.Get())
        a->SetFloat(name, value);
}

void EnhancedAnimatorController::LateUpdate() {
    if (triggerToResetNames.empty())
        return;
    if (engine::Animator* a = animator.Get()) {
        for (const std::string& name : triggerToResetNames)
            a->ResetTrigger(name);
    }
    // The list is emptied even when the animator is missing, so old names cannot reset triggers on
    // an animator assigned later.
    triggerToResetNames.clear();
}

// --- On-enable helpers -----------------------------------------------------------

void ForceAnimatorUpdateOnEnable::Awake() {
    // Looked up once, so an animator added to the object after Awake is not picked up.
    animator_ = GetComponent<engine::Animator>();
}

void ForceAnimatorUpdateOnEnable::OnEnable() {
    if (engine::Animator* a = animator_.Get())
        a->Evaluate(0.0);
}

void SetAnimatorParameter_Float_OnEnable::OnEnable() {
    if (engine::Animator* a = animator.Get())
        a->SetFloat(floatParameterName, value);
}

// Draws a new value at each enabling, so an object that is switched off and on again can get a
// different one.
void SetAnimatorParameter_Float_Random_OnEnable::OnEnable() {
    if (engine::Animator* a = animator.Get())
        a->SetFloat(floatParameterName, engine::Random::Range(valueMin, valueMax));
}

// --- Animation-event targets -----------------------------------------------------

void SelectActivatorIndexByAnimator::SelectActivatorIndex(int index) {
    if (UniActivation::Activator* a = activator.Get())
        a->SetSelectedIndex(index);
}

void SelfDestroyByAnimator::DoSelfDestroy() {
    if (engine::SceneObject* root = rootToDestroy.Get())
        engine::Destroy(root);
}

// --- State behaviours ------------------------------------------------------------

void StateMachineBehaviour_DeactivateAnimator::OnStateEnter(engine::Animator& animator,
                                                            const engine::AnimatorStateInfo&) {
    // The evaluation below may enter this same state again. That inner call ends here, which
    // prevents endless recursion and leaves the disabling to the outer call.
    if (forceUpdate)
        return;
    if (forceUpdateBeforeDeactivation) {
        forceUpdate = true;
        animator.Evaluate(0.0);
        // Must be cleared before leaving, or the next entry would return at the top and the
        // animator would stay enabled.
        forceUpdate = false;
    }
    animator.SetEnabled(false);
}

void StateMachineBehaviour_SelectActivatorIndexByAnimator::OnStateEnter(
    engine::Animator& animator, const engine::AnimatorStateInfo&) {
    if (!searched_) {
        selector_ = animator.GetComponent<SelectActivatorIndexByAnimator>();
        // Set even when nothing was found, so an animator without the component is searched once
        // and not at each entry.
        searched_ = true;
    }
    if (SelectActivatorIndexByAnimator* s = selector_.Get())
        s->SelectActivatorIndex(activatorIndex);
}

// Uses the same single search as the activator behaviour above; the object destroyed is the
// component's rootToDestroy, which need not be the animator's own object.
void StateMachineBehaviour_SelfDestroy::OnStateEnter(engine::Animator& animator,
                                                     const engine::AnimatorStateInfo&) {
    if (!searched_) {
        selfDestroy_ = animator.GetComponent<SelfDestroyByAnimator>();
        searched_ = true;
    }
    if (SelfDestroyByAnimator* s = selfDestroy_.Get())
        s->DoSelfDestroy();
}

// --- ResetTransformToInitialValuesOnDisable --------------------------------------

void ResetTransformToInitialValuesOnDisable::Awake() {
    engine::Transform& t = transform();
    initialLocalPosition_ = t.localPosition();
    initialLocalRotation_ = t.localRotation();
    initialLocalScale_ = t.localScale();
}

void ResetTransformToInitialValuesOnDisable::OnDisable() {
    engine::Transform& t = transform();
    t.SetLocalPositionAndRotation(initialLocalPosition_, initialLocalRotation_);
    t.SetLocalScale(initialLocalScale_);
}

}  // namespace UniAnimator
