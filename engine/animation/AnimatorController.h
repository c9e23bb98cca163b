// Animator controllers: the state machine an Animator plays (one layer).
// Controllers are assets, authored as `*.animator.json` under the resources
// folder:
//
//     {
//       "parameters": [
//         {"name": "Bump", "type": "trigger"},
//         {"name": "open", "type": "bool", "default": false},
//         {"name": "speed", "type": "float", "default": 1},
//         {"name": "count", "type": "int", "default": 0}
//       ],
//       "states": [
//         {"name": "Idle", "clip": "ui/idle"},                 // a clip asset path
//         {"name": "Bump", "clip": "ui/bump", "speed": 2,
//          "speedParameter": "speed",                        // a float: speed multiplier
//          "loop": false,                                    // default: the clip's
//          "behaviours": [{"type": "Ns::MyBehaviour", "fields": {"index": 2}}]}
//       ],
//       "defaultState": "Idle",                              // default: the first state
//       "transitions": [
//         {"from": "Idle", "to": "Bump", "conditions": [{"parameter": "Bump"}]},
//         {"from": "Bump", "to": "Idle", "exitTime": 1, "duration": 0.1},
//         {"from": "*", "to": "Idle",
//          "conditions": [{"parameter": "open", "equals": false},
//                         {"parameter": "count", "greater": 2},
//                         {"parameter": "speed", "less": 0.5}]}
//       ]
//     }
//
// Conditions: a trigger holds while it is set; a bool condition compares with
// "equals" (true when left out); float and int conditions compare strictly
// with "greater" or "less". Every condition of a transition must hold, and a
// transition with an "exitTime" (normalized time of its source state) must
// also have reached it; one with neither never fires (it is reported). "from":
// "*" is an any-state transition. "duration" is in seconds (0: a cut).
// Behaviours are registered StateMachineBehaviour types with their fields as a
// tuning asset writes them; each animator gets its own instances.
//
// Authoring faults (an unknown state, parameter or behaviour type, a
// condition that does not fit its parameter's type, duplicate names) are
// reported with the file and the faulty item is skipped; the rest loads.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimationClip.h"
#include "engine/assets/Asset.h"

namespace engine {

class StateMachineBehaviour;

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    // The default value, as a float for every type (bools and triggers: 0 or 1).
    float defaultValue = 0.0f;
};

enum class AnimatorConditionMode {
    If,       // trigger set, or bool true
    IfNot,    // bool false
    Greater,  // float or int > threshold
    Less,     // float or int < threshold
};

struct AnimatorCondition {
    int parameter = -1;  // index into the controller's parameters
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0.0f;
};

struct AnimatorTransition {
    static constexpr int kAnyState = -1;
    int from = kAnyState;  // state index, or kAnyState
    int to = 0;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 0.0f;  // normalized time of the source state
    float duration = 0.0f;  // seconds
};

// Makes one animator's instance of an authored behaviour.
using StateMachineBehaviourFactory = std::function<std::unique_ptr<StateMachineBehaviour>()>;

struct AnimatorState {
    std::string name;
    Ref<AnimationClip> clip;  // may be null: an empty state
    float speed = 1.0f;
    int speedParameter = -1;  // a float parameter multiplying the speed, or -1
    int loop = -1;            // -1: as the clip says; 0 clamped; 1 looping
    std::vector<StateMachineBehaviourFactory> behaviours;
};

class AnimatorController final : public Asset {
public:
    AnimatorController() = default;

    const std::vector<AnimatorParameter>& parameters() const { return parameters_; }
    const std::vector<AnimatorState>& states() const { return states_; }
    // In priority order: any-state transitions first, then the others, each
    // in authored order.
    const std::vector<AnimatorTransition>& transitions() const { return transitions_; }
    int defaultState() const { return defaultState_; }

    // -1 when there is none of that name.
    int FindParameter(std::string_view name) const;
    int FindState(std::string_view name) const;

    // Building in code (tests, benchmarks), before any animator uses the
    // controller; names must be new. Return the index of what was added, or
    // -1 (with a warning) for a duplicate name. A transition naming a state
    // or parameter that is not there is refused with a warning.
    int AddParameter(std::string name, AnimatorParameterType type, float defaultValue = 0.0f);
    int AddState(AnimatorState state);
    void AddTransition(AnimatorTransition transition);
    void SetDefaultState(int state) { defaultState_ = state; }

private:
    std::vector<AnimatorParameter> parameters_;
    std::vector<AnimatorState> states_;
    std::vector<AnimatorTransition> transitions_;
    int defaultState_ = 0;
};

}  // namespace engine
