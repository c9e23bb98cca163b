// Animator controllers and their file format (see AnimatorController.h).
// Names are resolved to indices once, at load; every fault is reported with
// the file and the faulty item is left out, so a controller always loads.
#include "engine/animation/AnimatorController.h"

#include <algorithm>

#include "engine/animation/Animator.h"
#include "engine/assets/AssetLoaders.h"
#include "engine/assets/FieldCodec.h"
#include "engine/assets/Resources.h"
#include "engine/base/Log.h"

namespace engine {

// Scans in index order and returns the position in `parameters_`, or -1 when nothing matches. That
// position is what conditions and speed parameters store, so reordering the vector would silently
// redirect them. Names are compared exactly, case included.
int AnimatorController::FindParameter(std::string_view name) const {
    for (std::size_t i = 0; i < parameters_.size(); ++i) {
        if (parameters_[i].name == name)
            return static_cast<int>(i);
    }
    return -1;
}

// Same scan over `states_`. The -1 for "not found" has the same value as
// `AnimatorTransition::kAnyState`, so a caller must test the result before storing it as a
// transition's source; `Reader::StateOf` maps it to -2 for this reason.
int AnimatorController::FindState(std::string_view name) const {
    for (std::size_t i = 0; i < states_.size(); ++i) {
        if (states_[i].name == name)
            return static_cast<int>(i);
    }
    return -1;
}

// Appends a parameter and returns its index, or -1 for a name already taken, in which case the
// first definition stays. Appending leaves the indices handed out earlier unchanged.
int AnimatorController::AddParameter(std::string name, AnimatorParameterType type,
                                     float defaultValue) {
    if (FindParameter(name) >= 0) {
        Log::Warning("AnimatorController : duplicate parameter \"" + name + "\" : " + DebugName());
        return -1;
    }
    // Bools and triggers are held as floats of exactly 0 or 1, so a default of 0.5 or -3 becomes
    // 1. Float and int defaults pass unchanged; cutting an int default to a whole number is left
    // to `Reader::Parameters`.
    if (type == AnimatorParameterType::Bool || type == AnimatorParameterType::Trigger)
        defaultValue = defaultValue != 0 ? 1.0f : 0.0f;
    parameters_.push_back({std::move(name), type, defaultValue});
    return static_cast<int>(parameters_.size()) - 1;
}

// Appends a state and returns its index, or -1 when the name is refused. Parameters must be added
// first, because the speed parameter is checked against those present at the time of the call.
int AnimatorController::AddState(AnimatorState state) {
    // "*" is reserved: in a transition's "from" it stands for any state, so a state with that name
    // could not be told apart from it.
    if (state.name.empty() || state.name == "*" || FindState(state.name) >= 0) {
        Log::Warning("AnimatorController : duplicate or invalid state name \"" + state.name +
                     "\" : " + DebugName());
        return -1;
    }
    // The bound is tested before the type is read, which keeps the index inside the vector. A bad
    // speed parameter costs the state only that link; the state itself is still added.
    if (state.speedParameter >= static_cast<int>(parameters_.size()) ||
        (state.speedParameter >= 0 &&
         parameters_[state.speedParameter].type != AnimatorParameterType::Float)) {
        Log::Warning("AnimatorController : the speed parameter of \"" + state.name +
                     "\" is not a float parameter : " + DebugName());
        state.speedParameter = -1;
    }
    states_.push_back(std::move(state));
    return static_cast<int>(states_.size()) - 1;
}

// Takes a transition already expressed in indices, so its states and parameters must exist by now.
// An invalid one is logged and dropped whole. Only the parameter index of a condition is checked
// here; whether its mode suits the parameter's type is settled in `Reader::Condition`.
void AnimatorController::AddTransition(AnimatorTransition transition) {
    auto isState = [&](int s) { return s >= 0 && s < static_cast<int>(states_.size()); };
    bool valid = isState(transition.to) &&
                 (transition.from == AnimatorTransition::kAnyState || isState(transition.from));
    for (const AnimatorCondition& c : transition.conditions)
        valid = valid && c.parameter >= 0 && c.parameter < static_cast<int>(parameters_.size());
    if (!valid) {
        Log::Warning(
            "AnimatorController : a transition names a state or parameter it does not "
            "have : " +
            DebugName());
        return;
    }
    // Any-state transitions go before the others, each group in the order
    // added.
    if (transition.from == AnimatorTransition::kAnyState) {
        // Finds the end of the any-state group. With [any A, own B] stored, adding any C gives
        // [any A, any C, own B], so one pass from front to back meets the any-state transitions
        // first. With no own transitions the search returns end() and the insert appends.
        // Transitions behind the insertion point move up by one index.
        auto firstOwn = std::find_if(transitions_.begin(), transitions_.end(), [](const auto& t) {
            return t.from != AnimatorTransition::kAnyState;
        });
        transitions_.insert(firstOwn, std::move(transition));
    } else {
        transitions_.push_back(std::move(transition));
    }
}

namespace {

using detail::Json;

// Turns the parts of a parsed controller file into calls on an `AnimatorController`, warning about
// faulty items and going on. It holds only a reference to the file name, so it must not outlive
// the string it was made from.
struct Reader {
    const std::string& file;

    void Warn(const std::string& problem, std::string_view where) const {
        detail::ReportAuthored(LogLevel::Warning, problem, file, {}, where);
    }

    // Only warns: the item is still read, and a misspelt optional key therefore behaves as if it
    // were absent.
    void UnknownKeys(const Json& obj, std::initializer_list<std::string_view> known,
                     std::string_view where) const {
        for (auto& [key, value] : obj.items()) {
            if (std::find(known.begin(), known.end(), key) == known.end())
                Warn("unknown key \"" + key + "\"", where);
        }
    }

    // Writes `out` only on success, so the value the caller put there stays as the default. False
    // covers both an absent key, which is silent, and a value of the wrong type, which is warned
    // about.
    bool Number(const Json& obj, const char* key, float& out, std::string_view where) const {
        auto it = obj.find(key);
        if (it == obj.end())
            return false;
        if (!it->is_number()) {
            Warn(std::string("\"") + key + "\" must be a number", where);
            return false;
        }
        out = it->get<float>();
        return true;
    }

    // An absent key and a value that is not a string both give an empty string without a warning;
    // callers decide whether empty is an error or simply means "not given".
    static std::string String(const Json& obj, const char* key) {
        auto it = obj.find(key);
        return it != obj.end() && it->is_string() ? it->get<std::string>() : std::string();
    }

    void Parameters(const Json& list, AnimatorController& c) const {
        for (const Json& p : list) {
            // A non-object entry yields an empty name and is skipped by the same test, so past
            // that test `p` is known to be an object.
            std::string name = p.is_object() ? String(p, "name") : std::string();
            std::string where = "parameters/" + name;
            if (name.empty()) {
                Warn("a parameter needs a name", "parameters");
                continue;
            }
            UnknownKeys(p, {"name", "type", "default"}, where);
            std::string type = String(p, "type");
            AnimatorParameterType t;
            if (type == "float") {
                t = AnimatorParameterType::Float;
            } else if (type == "int") {
                t = AnimatorParameterType::Int;
            } else if (type == "bool") {
                t = AnimatorParameterType::Bool;
            } else if (type == "trigger") {
                t = AnimatorParameterType::Trigger;
            } else {
                Warn("type \"" + type + "\" is not float, int, bool or trigger", where);
                continue;
            }
            // Stays 0 when "default" is absent or has the wrong type; the parameter is added all
            // the same, so that conditions naming it still resolve.
            float value = 0;
            if (auto it = p.find("default"); it != p.end()) {
                if (it->is_boolean()) {
                    value = it->get<bool>() ? 1.0f : 0.0f;
                } else if (it->is_number()) {
                    value = it->get<float>();
                    // Cuts toward zero: 2.7 becomes 2 and -2.7 becomes -2.
                    if (t == AnimatorParameterType::Int)
                        value = static_cast<float>(static_cast<int>(value));
                } else {
                    Warn("\"default\" must be a number or a bool", where);
                }
            }
            if (c.AddParameter(name, t, value) < 0)
                Warn("duplicate parameter", where);
        }
    }

    // Checks the type and its fields once, at load, and returns a factory that builds a fresh
    // instance on each call. An empty factory means the entry was refused; `States` then leaves it
    // out and keeps the state.
    StateMachineBehaviourFactory Behaviour(const Json& b, std::string_view where) const {
        std::string typeName = b.is_object() ? String(b, "type") : std::string();
        bool ambiguous = false;
        const TypeInfo* type = TypeRegistry::FindByName(typeName, &ambiguous, TypeKind::Asset);
        const TypeInfo& base = TypeRegistry::Get<StateMachineBehaviour>();
        // The type must be a concrete one derived from `StateMachineBehaviour`; the base itself is
        // refused as well.
        if (!type || !type->IsSubclassOf(base) || type->IsAbstract() || type == &base) {
            Warn((ambiguous ? "ambiguous" : "unknown") + std::string(" state behaviour type \"") +
                     typeName + "\"",
                 where);
            return {};
        }
        UnknownKeys(b, {"type", "fields"}, where);
        // Shared ownership lets the factory, and every copy of it, use one field object after this
        // function has returned. Without a usable "fields" it stays an empty object.
        auto fields = std::make_shared<Json>(Json::object());
        if (auto it = b.find("fields"); it != b.end()) {
            if (it->is_object()) {
                *fields = *it;
                // The scratch instance serves only this compile step and ends with the block; the
                // factory does not capture it.
                detail::ScratchInstances scratch;
                Object* probe = scratch.Get(*type);
                detail::CompileContext ctx{file, where, type->name(), nullptr, &scratch};
                detail::CompileFields(*type, *probe, *fields, ctx);
            } else {
                Warn("\"fields\" must be an object", where);
            }
        }
        return [type, fields]() -> std::unique_ptr<StateMachineBehaviour> {
            std::unique_ptr<Asset> made = type->CreateAsset();
            auto* behaviour = dynamic_cast<StateMachineBehaviour*>(made.get());
            if (!behaviour)
                return nullptr;
            std::vector<detail::PendingRef> none;
            detail::ApplyFields(*type, *behaviour, *fields, none);
            // Ownership passes from the `Asset` pointer to the derived one. Until this line `made`
            // still owns the object, so a failed cast above, or an exception while the fields are
            // applied, frees it.
            made.release();
            return std::unique_ptr<StateMachineBehaviour>(behaviour);
        };
    }

    // After the parameters, so that speed parameters resolve.
    void States(const Json& list, AnimatorController& c) const {
        for (const Json& s : list) {
            AnimatorState state;
            state.name = s.is_object() ? String(s, "name") : std::string();
            // Built before the state is moved into the controller, so the warning after `AddState`
            // can still name it.
            std::string where = "states/" + state.name;
            if (state.name.empty()) {
                Warn("a state needs a name", "states");
                continue;
            }
            UnknownKeys(s, {"name", "clip", "speed", "speedParameter", "loop", "behaviours"},
                        where);
            if (std::string clip = String(s, "clip"); !clip.empty()) {
                // A clip that fails to load leaves the state in place without one, so transitions
                // that name the state remain valid.
                state.clip = Resources::Load<AnimationClip>(clip);
                if (state.clip.IsNull())
                    Warn("clip \"" + clip + "\" cannot be loaded; the state is empty", where);
            }
            Number(s, "speed", state.speed, where);
            // `loop` is written only for a real bool; otherwise the state keeps the initial value
            // `AnimatorState` gives it.
            if (auto it = s.find("loop"); it != s.end()) {
                if (it->is_boolean()) {
                    state.loop = it->get<bool>() ? 1 : 0;
                } else {
                    Warn("\"loop\" must be a bool", where);
                }
            }
            if (auto it = s.find("behaviours"); it != s.end() && it->is_array()) {
                for (const Json& b : *it) {
                    if (auto make = Behaviour(b, where + "/behaviours"))
                        state.behaviours.push_back(std::move(make));
                }
            }
            if (std::string speed = String(s, "speedParameter"); !speed.empty()) {
                // The name is resolved to an index here, and `AddState` checks that index again
                // for callers that do not come through this reader.
                int p = c.FindParameter(speed);
                if (p < 0 || c.parameters()[p].type != AnimatorParameterType::Float) {
                    Warn("\"speedParameter\" must name a float parameter: \"" + speed + "\"",
                         where);
                } else {
                    state.speedParameter = p;
                }
            }
            if (c.AddState(std::move(state)) < 0)
                Warn("duplicate or invalid state name", where);
        }
    }

    // The state named by `key` of `t`; -1 (any state) for "*" where allowed,
    // -2 when it names no state.
    int StateOf(const Json& t, const char* key, bool anyAllowed, const AnimatorController& c,
                std::string_view where) const {
        // An absent key reads as an empty name and ends in the same warning as an unknown state.
        // Where "*" is not allowed it is looked up like any name and never found, since `AddState`
        // refuses it.
        std::string name = String(t, key);
        if (anyAllowed && name == "*")
            return AnimatorTransition::kAnyState;
        int index = c.FindState(name);
        if (index < 0)
            Warn(std::string("\"") + key + "\" names no state: \"" + name + "\"", where);
        return index < 0 ? -2 : index;
    }

    // Fills `out` from one condition and returns false when it cannot be used, after a warning.
    // The parameter's type decides which comparisons are accepted, so the parameter is looked up
    // first.
    bool Condition(const Json& j, const AnimatorController& c, AnimatorCondition& out,
                   std::string_view where) const {
        std::string name = j.is_object() ? String(j, "parameter") : std::string();
        out.parameter = c.FindParameter(name);
        if (out.parameter < 0) {
            Warn("condition on unknown parameter \"" + name + "\"", where);
            return false;
        }
        UnknownKeys(j, {"parameter", "equals", "greater", "less"}, where);
        AnimatorParameterType type = c.parameters()[out.parameter].type;
        bool hasEquals = j.contains("equals"), hasGreater = j.contains("greater"),
             hasLess = j.contains("less");
        switch (type) {
            case AnimatorParameterType::Trigger:
                if (hasEquals || hasGreater || hasLess) {
                    Warn("a trigger condition takes no comparison", where);
                    return false;
                }
                out.mode = AnimatorConditionMode::If;
                return true;
            case AnimatorParameterType::Bool:
                if (hasGreater || hasLess || (hasEquals && !j["equals"].is_boolean())) {
                    Warn("a bool condition takes \"equals\": true or false", where);
                    return false;
                }
                // A bool condition without "equals" means true: {"parameter": "grounded"} gives
                // If, and adding "equals": false gives IfNot. The type check above guarantees that
                // `get<bool>` sees a bool.
                out.mode = !hasEquals || j["equals"].get<bool>() ? AnimatorConditionMode::If
                                                                 : AnimatorConditionMode::IfNot;
                return true;
            case AnimatorParameterType::Float:
            case AnimatorParameterType::Int:
                // `hasGreater == hasLess` is true when both or neither are given, so exactly one
                // passes. A range such as 0.1 to 0.5 is written as two conditions on the same
                // parameter, one "greater" and one "less".
                if (hasEquals || hasGreater == hasLess) {
                    Warn("a float or int condition takes one of \"greater\" or \"less\"", where);
                    return false;
                }
                out.mode =
                    hasGreater ? AnimatorConditionMode::Greater : AnimatorConditionMode::Less;
                // A threshold that is not a number makes `Number` return false, which rejects the
                // condition and with it the whole transition.
                return Number(j, hasGreater ? "greater" : "less", out.threshold, where);
        }
        return false;
    }

    void Transitions(const Json& list, AnimatorController& c) const {
        int n = 0;
        for (const Json& t : list) {
            // The counter advances for skipped entries too, so the number is the entry's
            // zero-based place in the file's list: "transitions/2" is the third one.
            std::string where = "transitions/" + std::to_string(n++);
            if (!t.is_object()) {
                Warn("a transition is an object", where);
                continue;
            }
            UnknownKeys(t, {"from", "to", "conditions", "exitTime", "duration"}, where);
            AnimatorTransition tr;
            // Both ends are resolved before either is tested, so one load reports faults in both.
            // In `from`, -1 is a valid any-state source and only -2 is an error; in `to`, every
            // negative value is.
            tr.from = StateOf(t, "from", true, c, where);
            tr.to = StateOf(t, "to", false, c, where);
            if (tr.from == -2 || tr.to < 0)
                continue;
            bool ok = true;
            if (auto it = t.find("conditions"); it != t.end() && it->is_array()) {
                for (const Json& cj : *it) {
                    AnimatorCondition cond;
                    if (Condition(cj, c, cond, where)) {
                        tr.conditions.push_back(cond);
                    } else {
                        // One bad condition discards the transition, because keeping it with the
                        // remaining conditions would let it start more easily than written. The
                        // loop runs on so that each faulty condition is reported.
                        ok = false;
                    }
                }
            }
            if (!ok) {
                Warn("the transition is skipped", where);
                continue;
            }
            // The result of `Number` doubles as the flag: an absent or non-numeric "exitTime"
            // means the transition has no exit time.
            tr.hasExitTime = Number(t, "exitTime", tr.exitTime, where);
            Number(t, "duration", tr.duration, where);
            // A negative duration such as -0.5 becomes 0, which makes the change of state
            // immediate.
            if (tr.duration < 0)
                tr.duration = 0;
            if (!tr.hasExitTime && tr.conditions.empty()) {
                Warn("a transition without conditions or exit time never fires; skipped", where);
                continue;
            }
            c.AddTransition(std::move(tr));
        }
    }
};

// Builds a controller from the parsed document. Only a document that is not an object fails, with
// `error` set and null returned; other faults are warned about and leave a controller with the
// usable items.
std::unique_ptr<Asset> LoadController(const Json& doc, const std::string& rel, std::string& error) {
    if (!doc.is_object()) {
        error = rel + ": an animator controller is a JSON object";
        return nullptr;
    }
    auto c = std::make_unique<AnimatorController>();
    Reader r{rel};
    r.UnknownKeys(doc, {"parameters", "states", "defaultState", "transitions"}, {});
    // Returns a pointer into `doc` rather than a copy, valid as long as `doc` is. An absent key
    // gives null silently, a value that is not a list gives null with a warning.
    auto list = [&](const char* key) -> const Json* {
        auto it = doc.find(key);
        if (it == doc.end())
            return nullptr;
        if (!it->is_array()) {
            r.Warn(std::string("\"") + key + "\" must be a list", key);
            return nullptr;
        }
        return &*it;
    };
    // The order here is fixed by the lookups and does not depend on the order of keys in the file:
    // states look up parameters, the default state needs the states, and transitions need both.
    if (const Json* p = list("parameters"))
        r.Parameters(*p, *c);
    if (const Json* s = list("states"))
        r.States(*s, *c);
    if (auto it = doc.find("defaultState"); it != doc.end()) {
        // A value that is not a string takes the same path as an unknown name; in both cases
        // `SetDefaultState` is not called and the controller keeps its initial default.
        int d = it->is_string() ? c->FindState(it->get<std::string>()) : -1;
        if (d < 0) {
            r.Warn("\"defaultState\" names no state; the first state is the default",
                   "defaultState");
        } else {
            c->SetDefaultState(d);
        }
    }
    if (const Json* t = list("transitions"))
        r.Transitions(*t, *c);
    if (c->states().empty())
        r.Warn("a controller without states plays nothing", "states");
    return c;
}

// The initialiser is run for its side effect, registering the loader during static initialisation;
// the bool only gives the call a place at namespace scope.
const bool kRegistered = [] {
    detail::RegisterAssetFileType(".animator.json", &LoadController);
    return true;
}();

}  // namespace
}  // namespace engine

ENGINE_REGISTER_ASSET(engine::AnimatorController, engine::Asset);
