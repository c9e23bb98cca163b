// The animator: plays an AnimatorController (one layer of states, parameters
// and transitions) on its scene object, driving fields through the states'
// clips, calling clip events by name and calling the states' behaviours.
//
// When it runs. The frame advances every animator that is enabled on an
// object active in hierarchy once, after the delayed calls and routines and
// before LateUpdate, in creation order (one enabled during that stage waits
// for the next frame). The step is `deltaTime x speed`, or
// `unscaledDeltaTime x speed` in the unscaled mode; at time scale 0 a scaled
// animator is still evaluated with a step of 0 (no advance, but triggers and
// conditions are still looked at). Evaluate(dt) runs the same evaluation at once
// (the step is `dt x speed`); it works on a disabled animator but does
// nothing on an object that is not active in hierarchy. Evaluate(0) applies the
// current pose at once.
//
// One evaluation, in this order:
//  1. First evaluation after a controller was set (or after a reset): the
//     curve bindings are resolved and the default state is entered at
//     normalized time 0 (or the state of a pending Play at its time).
//  2. A pending Play is carried out: a running transition is dropped, the
//     state(s) playing are left and the named state is entered at the given
//     normalized time (Play always re-enters, also the current state).
//  3. Unless a transition is running (they are not interrupted):
//     transitions are tested, any-state ones first, then the current
//     state's, in authored order; the first whose conditions hold (and whose
//     exit time is reached) starts, and the triggers it tests are reset
//     (consumed). An any-state transition never starts toward the state
//     already playing. With duration 0 the source is left and the
//     destination entered at once; otherwise both play for `duration`
//     seconds (destination from normalized time 0).
//     Exit time: for a looping state with exit time < 1, it holds in the
//     evaluation in which the state's time passed k + exitTime for some loop
//     k (so once per loop); otherwise while normalized time >= exitTime.
//     Conditions are tested on the time reached by the previous evaluation.
//  4. Time advances: normalized time += step x state speed x multiplier /
//     clip length (a state without clip, or with a clip of length 0, runs on
//     a one-second clock); a running transition's elapsed time += |step|.
//  5. Events crossed by the advance fire, the source state's before the
//     destination's: forward, those with t0 < time <= t1; backward (negative
//     speed) t1 <= time < t0, in reverse order. A state's first evaluation
//     after being entered also fires events exactly at its start time, so an
//     event at 0 fires on entry and one at the clip's end fires when the end
//     is reached. A looping clip fires its events on every loop (an event at
//     the end and one at 0 both fire at the wrap); a step that spans a whole
//     loop or more fires each event once. A clamped clip fires each event
//     once per play, however long the state then stays at its end.
//  6. Curves are applied: looping clips wrap their time, clamped ones hold
//     their first or last pose (normalized time itself is not clamped: 1.5
//     is half-way through a second loop, or past the end of a clamped clip).
//     During a transition every value is blended linearly, weight =
//     elapsed / duration toward the destination; a value only one of the two
//     clips drives takes that clip's value. Values no state drives keep what
//     they were last given.
//  7. A finished transition ends: its source is left and the destination
//     becomes the current state.
//  8. State behaviours: OnStateExit of the states left in this evaluation,
//     then OnStateEnter of those entered, then OnStateUpdate of the states
//     playing that were neither entered nor left in it (not in a nested
//     evaluation, see below). Resetting the playback (below) calls none.
// Every callback (event or behaviour) runs inside the exception guard. If a
// callback destroys the animator (DestroyImmediate; a Destroy takes effect at
// the end of the frame and changes nothing here), disables it or
// deactivates its object so that its playback resets, the rest of the
// evaluation is skipped. A callback may call Evaluate; the nested evaluation
// runs at once (its own enters and exits included, but no OnStateUpdate) and
// the outer one then goes on from what it left. A step that is not a finite
// number counts as 0.
//
// Disabling. A disabled animator, or one on an inactive object, does not
// advance. With `keepStateOnDisable` false (the default) disabling resets the
// playback: the next evaluation starts again in the default state; the
// parameters keep their values. With it true, playback goes on where it
// stood.
//
// Parameters and states are looked up by name; an unknown name, or a
// parameter of another type than the call's, logs one warning per animator
// and name and changes nothing (getters then return 0 / false). GetBool also
// reads triggers. Bindings that resolve to nothing warn once per animator
// and binding and are skipped; bindings are resolved at the first evaluation
// after enabling (objects added or renamed later are seen after a re-enable).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/animation/AnimatorController.h"
#include "engine/assets/Asset.h"
#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"

namespace engine {

class Animator;

// What the animator tells about one playing state.
struct AnimatorStateInfo {
    int index = -1;  // the state's index in the controller; -1: none
    std::string_view name;
    float normalizedTime = 0.0f;   // unclamped
    float length = 0.0f;           // seconds (the clip's; 1 for a state without one)
    float speed = 1.0f;            // the state's own speed
    float speedMultiplier = 1.0f;  // its speed parameter's value (1 without one)
    bool loop = false;
};

// A behaviour attached to a state in a controller. Types derive from it,
// list their fields like an asset (`StateMachineBehaviour::Fields(v)` first)
// and register with ENGINE_REGISTER_ASSET(Ns::Type, engine::StateMachineBehaviour).
// Every animator gets its own instance per state, made when the animator
// first uses its controller, so run-time members belong to one animator.
class StateMachineBehaviour : public Asset {
public:
    virtual void OnStateEnter(Animator& animator, const AnimatorStateInfo& state);
    virtual void OnStateUpdate(Animator& animator, const AnimatorStateInfo& state);
    virtual void OnStateExit(Animator& animator, const AnimatorStateInfo& state);

    template <class V>
    void Fields(V& v) {
        Asset::Fields(v);
    }

protected:
    StateMachineBehaviour() = default;
};

enum class AnimatorUpdateMode { Normal = 0, UnscaledTime = 1 };
ENGINE_ENUM_NAMES(AnimatorUpdateMode, {"Normal", 0}, {"UnscaledTime", 1})

class Animator final : public Behaviour {
public:
    // Setting another controller resets the playback and the parameters (to
    // the new controller's defaults) at the next use.
    Ref<AnimatorController> controller;
    float speed = 1.0f;
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
    bool keepStateOnDisable = false;

    Animator();
    ~Animator() override;

    template <class V>
    void Fields(V& v) {
        Behaviour::Fields(v);
        v("controller", controller);
        v("speed", speed);
        v("updateMode", updateMode);
        v("keepStateOnDisable", keepStateOnDisable);
    }

    // Parameters.
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    void SetBool(std::string_view name, bool value);
    void SetFloat(std::string_view name, float value);
    void SetInteger(std::string_view name, int value);
    bool GetBool(std::string_view name);
    float GetFloat(std::string_view name);
    int GetInteger(std::string_view name);

    // Plays `stateName` ("" for the current state, or the default one before
    // the first evaluation) from `normalizedTime` at the next evaluation.
    void Play(std::string_view stateName, float normalizedTime = 0.0f);
    // Evaluates at once with a step of `deltaTime x speed` seconds.
    void Evaluate(double deltaTime);

    bool HasState(std::string_view stateName) const;
    // A controller is set and the animator has been evaluated on an active
    // object since it was set (or since its playback was last reset).
    bool isInitialized() const;
    bool IsInTransition() const;
    // The current state (a transition's source while it runs); index -1
    // before the first evaluation.
    AnimatorStateInfo GetCurrentStateInfo() const;
    // A running transition's destination (index -1 when there is none).
    AnimatorStateInfo GetNextStateInfo() const;
    // Shorthands of GetCurrentStateInfo().
    std::string_view currentStateName() const { return GetCurrentStateInfo().name; }
    float normalizedTime() const { return GetCurrentStateInfo().normalizedTime; }
    float currentStateLength() const { return GetCurrentStateInfo().length; }
    float currentStateSpeed() const { return GetCurrentStateInfo().speed; }
    float currentStateSpeedMultiplier() const { return GetCurrentStateInfo().speedMultiplier; }

    void OnEnable() override;
    void OnDisable() override;

private:
    struct Impl;
    friend struct AnimatorAccess;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
