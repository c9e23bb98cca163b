// Animator utilities, called from code, animation states and animation
// events:
// - EnhancedAnimatorController forwards parameters to its animator; a
//   trigger set with resetOnNextFrame is reset late in the same frame, after
//   the animators have advanced, so a trigger no transition took does not
//   linger into later frames.
// - ForceAnimatorUpdateOnEnable evaluates its animator with a step of 0 when
//   enabled, so the first pose shows at once.
// - SetAnimatorParameter_Float(_Random)_OnEnable set a float when enabled.
// - SelectActivatorIndexByAnimator and SelfDestroyByAnimator expose
//   registered methods for animation events; the state behaviours
//   StateMachineBehaviour_SelectActivatorIndexByAnimator and
//   StateMachineBehaviour_SelfDestroy call them on entering their state,
//   through the component found beside the animator on first use.
// - StateMachineBehaviour_DeactivateAnimator disables the animator when its
//   state is entered, optionally after one more evaluation with a step of 0
//   (guarded against the re-entry that evaluation can cause).
// - ResetTransformToInitialValuesOnDisable puts its transform back as it was
//   when created whenever it is disabled.
// Missing animators, activators and targets make each step do nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/activation/Activator.h"
#include "engine/animation/Animator.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"

namespace UniAnimator {

class EnhancedAnimatorController : public engine::Behaviour {
public:
    engine::Ref<engine::Animator> animator;
    // Run time: the triggers to reset late in this frame.
    std::vector<std::string> triggerToResetNames;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("animator", animator);
    }

    void SetTrigger(std::string_view name, bool resetOnNextFrame);
    void SetBool(std::string_view name, bool value);
    void SetFloat(std::string_view name, float value);

    void LateUpdate() override;
};

class ForceAnimatorUpdateOnEnable : public engine::Behaviour {
public:
    engine::Animator* animator() const { return animator_.Get(); }

    void Awake() override;
    void OnEnable() override;

private:
    engine::Ref<engine::Animator> animator_;
};

class SelectActivatorIndexByAnimator : public engine::Behaviour {
public:
    engine::Ref<UniActivation::Activator> activator;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("activator", activator);
    }
    template <class M>
    static void Methods(M& m) {
        engine::Behaviour::Methods(m);
        m("SelectActivatorIndex", &SelectActivatorIndexByAnimator::SelectActivatorIndex);
    }

    void SelectActivatorIndex(int index);
};

class SelfDestroyByAnimator : public engine::Behaviour {
public:
    engine::Ref<engine::SceneObject> rootToDestroy;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("rootToDestroy", rootToDestroy);
    }
    template <class M>
    static void Methods(M& m) {
        engine::Behaviour::Methods(m);
        m("StartSelfDestroy", &SelfDestroyByAnimator::StartSelfDestroy);
        m("DoSelfDestroy", &SelfDestroyByAnimator::DoSelfDestroy);
    }

    void StartSelfDestroy() { DoSelfDestroy(); }
    void DoSelfDestroy();
};

class SetAnimatorParameter_Float_OnEnable : public engine::Behaviour {
public:
    engine::Ref<engine::Animator> animator;
    std::string floatParameterName = "parameter";
    float value = 0.0f;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("animator", animator);
        v("floatParameterName", floatParameterName);
        v("value", value);
    }

    void OnEnable() override;
};

class SetAnimatorParameter_Float_Random_OnEnable : public engine::Behaviour {
public:
    engine::Ref<engine::Animator> animator;
    std::string floatParameterName = "parameter";
    float valueMin = 0.0f;
    float valueMax = 0.0f;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("animator", animator);
        v("floatParameterName", floatParameterName);
        v("valueMin", valueMin);
        v("valueMax", valueMax);
    }

    void OnEnable() override;
};

class StateMachineBehaviour_DeactivateAnimator : public engine::StateMachineBehaviour {
public:
    bool forceUpdateBeforeDeactivation = false;
    // Run time: set while the forced evaluation runs.
    bool forceUpdate = false;

    template <class V>
    void Fields(V& v) {
        engine::StateMachineBehaviour::Fields(v);
        v("forceUpdateBeforeDeactivation", forceUpdateBeforeDeactivation);
    }

    void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& state) override;
};

class StateMachineBehaviour_SelectActivatorIndexByAnimator : public engine::StateMachineBehaviour {
public:
    int activatorIndex = 0;

    template <class V>
    void Fields(V& v) {
        engine::StateMachineBehaviour::Fields(v);
        v("activatorIndex", activatorIndex);
    }

    void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& state) override;

private:
    engine::Ref<SelectActivatorIndexByAnimator> selector_;
    bool searched_ = false;
};

class StateMachineBehaviour_SelfDestroy : public engine::StateMachineBehaviour {
public:
    void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& state) override;

private:
    engine::Ref<SelfDestroyByAnimator> selfDestroy_;
    bool searched_ = false;
};

class ResetTransformToInitialValuesOnDisable : public engine::Behaviour {
public:
    void Awake() override;
    void OnDisable() override;

private:
    engine::Vector3 initialLocalPosition_;
    engine::Quaternion initialLocalRotation_;
    engine::Vector3 initialLocalScale_{1.0f, 1.0f, 1.0f};
};

}  // namespace UniAnimator
