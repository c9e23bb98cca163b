// The animator's evaluation (the order is written down in Animator.h) and
// the frame stage that advances every live animator.
//
// Live animators are kept in one list sorted by creation index; one enabled
// while the stage runs joins after it, one disabled meanwhile is blanked and
// skipped. Callbacks may destroy, disable or re-evaluate the animator that
// calls them: every evaluation remembers the playback generation it started
// with and stops as soon as the animator is gone or its playback was reset;
// behaviour instances replaced while an evaluation is on the stack are kept
// until the outermost one returns.
#include "engine/animation/Animator.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/base/Log.h"
#include "engine/scene/AppStatic.h"
#include "engine/scene/Frame.h"
#include "engine/scene/Invoke.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"

namespace engine {
namespace {

// Tolerance of time comparisons, so that a run of frame steps that should
// land exactly on a key time (60 x 1/60) counts as having reached it.
constexpr double kTimeEpsilon = 1e-6;
constexpr int kCurrentState = -2;  // a pending Play of "the current state"

// The first five kinds are written straight through Binding::ptr. The last four go through setters
// of SceneObject or Transform, so that those objects notice the change.
enum class BindingKind : uint8_t {
    Float,
    Double,
    Int,
    Bool,
    Enum,
    Active,
    LocalPosition,
    LocalScale,
    LocalEuler,
};

// One driven value: where it lives and how it is written.
struct Binding {
    BindingKind kind = BindingKind::Float;
    // Used by the three Transform kinds: 0 is x, 1 is y, 2 is z. A vector field needs no axis,
    // because its ptr already points at the channel.
    uint8_t axis = 0;
    // An id rather than a pointer, so that Write can find out that the target was destroyed before
    // it touches ptr.
    ObjectId owner;       // the component or scene object holding the value
    void* ptr = nullptr;  // the value itself (field kinds) or the owner
    // Set for enum fields only, which are written through setEnum.
    const FieldOps* ops = nullptr;
};

// Ties one curve of a state's clip to an index in Impl::bindings. The curve is borrowed from the
// clip, not copied.
struct StateCurve {
    const AnimationCurve* curve;
    int binding;
};

// One slot of playback. State -1 marks an empty slot; time counts whole plays, so 2.25 is a
// quarter into the third loop.
struct PlayingState {
    int state = -1;
    double time = 0;       // normalized, unclamped
    double lastCheck = 0;  // time at the previous transition test
    // Number of the evaluation that entered the state. It tells a fresh entry, which includes
    // events exactly at its start and gets no update call yet, from a state that was already
    // playing.
    uint64_t enteredAt = 0;
};

enum class CallKind : uint8_t { Exit, Enter, Update };

// A hook call waiting for the end of the evaluation. It carries its own state and time because the
// slot it came from may have been cleared or reused by then.
struct BehaviourCall {
    CallKind kind;
    int state;
    double time;
};

float ComponentOf(Vector3 v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}
void SetComponentOf(Vector3& v, int axis, float value) {
    (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = value;
}

// Writes `value`; false when the target is gone.
bool Write(const Binding& b, float value) {
    // ptr points into the owner, so it may be used only once this lookup has shown that the owner
    // still exists.
    Object* owner = detail::LookUp(b.owner);
    if (!owner)
        return false;
    switch (b.kind) {
        case BindingKind::Float:
            *static_cast<float*>(b.ptr) = value;
            break;
        case BindingKind::Double:
            *static_cast<double*>(b.ptr) = value;
            break;
        // lround rounds halves away from zero: 2.5 writes 3 and -2.5 writes -3.
        case BindingKind::Int:
            *static_cast<int*>(b.ptr) = static_cast<int>(std::lround(value));
            break;
        case BindingKind::Bool:
            *static_cast<bool*>(b.ptr) = value > 0.5f;
            break;
        case BindingKind::Enum:
            // The concrete enum type is unknown here, so the field's own operations do the write.
            b.ops->setEnum(b.ptr, static_cast<int>(std::lround(value)));
            break;
        case BindingKind::Active: {
            auto* object = static_cast<SceneObject*>(owner);
            bool on = value > 0.5f;
            // SetActive is called only on a real change. It can run callbacks that disable or
            // reset this very animator, which is why ApplyPose checks for a stop after this kind
            // of write.
            if (object->activeSelf() != on)
                object->SetActive(on);
            break;
        }
        case BindingKind::LocalPosition: {
            auto* t = static_cast<Transform*>(owner);
            Vector3 p = t->localPosition();
            // Only the driven axis is replaced; the other two keep whatever the transform holds
            // now. A curve that holds its value skips the setter.
            if (ComponentOf(p, b.axis) != value) {
                SetComponentOf(p, b.axis, value);
                t->SetLocalPosition(p);
            }
            break;
        }
        case BindingKind::LocalScale: {
            auto* t = static_cast<Transform*>(owner);
            Vector3 s = t->localScale();
            if (ComponentOf(s, b.axis) != value) {
                SetComponentOf(s, b.axis, value);
                t->SetLocalScale(s);
            }
            break;
        }
        case BindingKind::LocalEuler: {
            auto* t = static_cast<Transform*>(owner);
            // All three angles are read, one is replaced and all three are set again, so each
            // driven axis makes its own pass through the setter.
            Vector3 e = t->localEulerAngles();
            SetComponentOf(e, b.axis, value);
            t->SetLocalEulerAngles(e);
            break;
        }
    }
    return true;
}

// Picks one field by name out of a type's field list. The visit runs through the whole list, so
// the first match is kept and later ones are ignored.
struct FieldFinder : FieldVisitor {
    std::string_view want;
    std::optional<FieldRef> found;
    void Visit(std::string_view name, const FieldRef& field) override {
        if (!found && name == want)
            found = field;
    }
};

// Gives the position of a one-letter name within the allowed letters: "z" in "xyz" is 2. Longer
// names, an empty name and unknown letters give -1.
int AxisOf(std::string_view name, std::string_view letters) {
    if (name.size() != 1)
        return -1;
    std::size_t at = letters.find(name[0]);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// Follows the dotted rest of a field path from `field`.
bool ResolveFieldPath(FieldRef field, std::string_view rest, Binding& out) {
    // Each pass either ends at a value or uses up one segment. For "glow.tint.a" the caller has
    // already found glow; the first pass steps into that record to tint, and the second picks
    // channel 3 of the colour.
    while (true) {
        if (rest.empty()) {
            switch (field.kind) {
                case FieldKind::Float:
                    out.kind = BindingKind::Float;
                    break;
                case FieldKind::Double:
                    out.kind = BindingKind::Double;
                    break;
                case FieldKind::Int:
                    out.kind = BindingKind::Int;
                    break;
                case FieldKind::Bool:
                    out.kind = BindingKind::Bool;
                    break;
                case FieldKind::Enum:
                    out.kind = BindingKind::Enum;
                    out.ops = field.ops;
                    break;
                // A vector, colour or record named without a channel ends here, since a curve
                // supplies just one float.
                default:
                    return false;
            }
            out.ptr = field.ptr;
            return true;
        }
        // Without a dot, find gives npos and substr(0, npos) is the whole rest, so the last
        // segment needs no case of its own.
        std::size_t dot = rest.find('.');
        std::string_view segment = rest.substr(0, dot);
        rest = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
        if (field.kind == FieldKind::Record) {
            FieldFinder finder;
            finder.want = segment;
            field.ops->visit(field.ptr, finder);
            if (!finder.found)
                return false;
            field = *finder.found;
            continue;
        }
        // A channel letter has to be the last segment: "offset.x.y" is refused.
        if (field.kind != FieldKind::Value || !rest.empty())
            return false;
        const std::type_info& type = *field.ops->type;
        float* channels = nullptr;
        int axis = -1;
        // The channel is reached by indexing from the first member, so these types must keep their
        // floats adjacent and in the order of the letters.
        if (type == typeid(Vector2)) {
            channels = &field.As<Vector2>().x;
            axis = AxisOf(segment, "xy");
        } else if (type == typeid(Vector3)) {
            channels = &field.As<Vector3>().x;
            axis = AxisOf(segment, "xyz");
        } else if (type == typeid(Vector4)) {
            channels = &field.As<Vector4>().x;
            axis = AxisOf(segment, "xyzw");
        } else if (type == typeid(Color)) {
            channels = &field.As<Color>().r;
            axis = AxisOf(segment, "rgba");
        }
        // Catches both a value type without channels and a letter that the type lacks, such as "z"
        // on a Vector2.
        if (!channels || axis < 0)
            return false;
        out.kind = BindingKind::Float;
        out.ptr = channels + axis;
        return true;
    }
}

// Turns a curve's path, type and field into a Binding. It returns false when any part is not
// found, and the caller then leaves the curve out. The two special types are tested before the
// type registry is asked.
bool ResolveBinding(SceneObject& root, const AnimationClipCurve& curve, Binding& out) {
    Transform* at = curve.path.empty() ? &root.transform() : root.transform().Find(curve.path);
    if (!at)
        return false;
    SceneObject& object = at->sceneObject();
    std::string_view field = curve.field;
    if (curve.type == "SceneObject" || curve.type == "engine::SceneObject") {
        if (field != "active")
            return false;
        out.kind = BindingKind::Active;
        out.owner = object.id();
        return true;
    }
    if (curve.type == "Transform" || curve.type == "engine::Transform") {
        std::size_t dot = field.find('.');
        if (dot == std::string_view::npos)
            return false;
        std::string_view name = field.substr(0, dot);
        // Everything after the first dot must be a single letter, so "localPosition.x" gives axis
        // 0 and "localPosition.x.y" is refused.
        int axis = AxisOf(field.substr(dot + 1), "xyz");
        if (axis < 0)
            return false;
        if (name == "localPosition") {
            out.kind = BindingKind::LocalPosition;
        } else if (name == "localScale") {
            out.kind = BindingKind::LocalScale;
        } else if (name == "localEulerAngles") {
            out.kind = BindingKind::LocalEuler;
        } else {
            return false;
        }
        out.axis = static_cast<uint8_t>(axis);
        out.owner = at->id();
        return true;
    }
    const TypeInfo* type = TypeRegistry::FindByName(curve.type);
    if (!type)
        return false;
    // The first live component of the type, or of one derived from it, decides. If it lacks the
    // field the binding fails; later components are not tried.
    for (std::size_t i = 0; i < object.componentCount(); ++i) {
        Component& c = object.componentAt(i);
        if (!c.IsAlive() || !c.typeInfo().IsSubclassOf(*type))
            continue;
        std::size_t dot = field.find('.');
        FieldFinder finder;
        finder.want = field.substr(0, dot);
        c.typeInfo().VisitFields(c, finder);
        if (!finder.found)
            return false;
        std::string_view rest =
            dot == std::string_view::npos ? std::string_view() : field.substr(dot + 1);
        // The owner is the component even for a nested field, because the storage behind ptr lives
        // inside it.
        out.owner = c.id();
        return ResolveFieldPath(*finder.found, rest, out);
    }
    return false;
}

// The creation index is stored beside the pointer so that a blanked entry keeps its sort key and
// binary searches over the list still work.
struct Live {
    uint64_t creation;
    Animator* animator;  // null once it left during a stage
};

// While stepping is true, the live list neither grows nor shrinks: newcomers wait in joining and
// leavers are only blanked.
struct Registry {
    std::vector<Live> live;  // sorted by creation index
    std::vector<Live> joining;
    bool stepping = false;
};

Registry& R() {
    static AppStatic<Registry> registry;
    return *registry;
}

bool ByCreation(const Live& a, const Live& b) {
    return a.creation < b.creation;
}

}  // namespace

// State that belongs to one animator. The values and behaviours mirror the bound controller and
// last until another one is bound; the playback part below them is cleared by ResetPlayback and
// rebuilt by the next evaluation.
struct Animator::Impl {
    ObjectId boundController;
    // Indexed like the controller's parameter list. A double holds every int exactly, so one
    // vector serves all parameter types.
    std::vector<double> values;  // parameter values (bools and triggers 0/1)
    // Outer index is the state, inner index the behaviour. Each animator has its own instances,
    // made by the controller's factories.
    std::vector<std::vector<std::unique_ptr<StateMachineBehaviour>>> behaviours;
    std::vector<std::unique_ptr<StateMachineBehaviour>> retired;

    bool initialized = false;
    PlayingState current;
    // Filled only while inTransition is true; otherwise it is an empty slot.
    PlayingState next;
    bool inTransition = false;
    double transitionElapsed = 0;
    double transitionDuration = 0;
    bool pendingPlay = false;
    int pendingState = kCurrentState;
    double pendingTime = 0;

    // One entry per distinct target across all states, so that two states driving the same field
    // share an index and can be blended.
    std::vector<Binding> bindings;
    std::vector<std::vector<StateCurve>> stateCurves;  // per state
    std::vector<float> blend;                          // scratch, per binding
    // Used during a blend: 0 is untouched, 1 is written by the current state, 2 is finished by the
    // next state. All entries must be 0 again between poses.
    std::vector<uint8_t> blendMark;

    // Filled by Enter and Leave, then delivered in one go at the end of an evaluation.
    std::vector<BehaviourCall> calls;
    std::unordered_set<std::string> warned;
    // Goes up at every reset. A running evaluation compares it with the number it started with to
    // learn that its playback is gone.
    uint32_t generation = 0;
    uint64_t evaluations = 0;
    // How many evaluations of this animator are on the stack; more than 1 means that a callback
    // evaluated it again.
    int depth = 0;
};

// The evaluation itself, with access to the animator's internals.
struct AnimatorAccess {
    using Impl = Animator::Impl;

    // Looks up the controller that playback was built from, not the public field, which may have
    // been changed since. Gives null when nothing is bound.
    static const AnimatorController* Controller(const Animator& a) {
        return static_cast<const AnimatorController*>(detail::LookUp(a.impl_->boundController));
    }

    static void Warn(Animator& a, const std::string& key, const std::string& text) {
        // Each key warns once per animator. The set survives resets and rebinding, so a bad name
        // used every frame does not flood the log.
        if (a.impl_->warned.insert(key).second)
            Log::Warning("Animator : " + text + " : " + a.sceneObject().Path());
    }

    // Clears playback but keeps parameter values and behaviour instances. The next evaluation
    // therefore resolves the bindings afresh and starts in the default state with the parameters
    // as they were.
    static void ResetPlayback(Animator& a) {
        Impl& m = *a.impl_;
        m.initialized = false;
        m.current = {};
        m.next = {};
        m.inTransition = false;
        m.pendingPlay = false;
        m.bindings.clear();
        m.stateCurves.clear();
        m.calls.clear();
        // This is what stops an evaluation already on the stack; without it that evaluation would
        // go on using the lists just cleared.
        ++m.generation;
    }

    // Makes the impl follow the `controller` field; the controller, or null.
    static const AnimatorController* Bind(Animator& a) {
        Impl& m = *a.impl_;
        AnimatorController* c = a.controller.Get();
        ObjectId id = c ? c->id() : ObjectId{};
        // The usual case: nothing changed, or there is still no controller, so repeated calls are
        // cheap and lose no state.
        if (id == m.boundController)
            return c;
        ResetPlayback(a);
        for (auto& list : m.behaviours) {
            for (auto& b : list) {
                // One of these instances may be the very one whose hook caused the rebind. During
                // an evaluation they are parked in retired; otherwise the clear below destroys
                // them at once.
                if (m.depth > 0)
                    m.retired.push_back(std::move(b));
            }
        }
        m.behaviours.clear();
        m.values.clear();
        m.boundController = id;
        if (!c)
            return nullptr;
        // Parameters start at the controller's defaults, so values set under the previous
        // controller are not carried over.
        for (const AnimatorParameter& p : c->parameters())
            m.values.push_back(p.defaultValue);
        m.behaviours.resize(c->states().size());
        for (std::size_t s = 0; s < c->states().size(); ++s) {
            for (const StateMachineBehaviourFactory& make : c->states()[s].behaviours) {
                // A factory may return null. Such entries are left out, so the code that calls the
                // hooks needs no null check.
                if (auto b = make())
                    m.behaviours[s].push_back(std::move(b));
            }
        }
        return c;
    }

    // The parameter `name` if it is one of `types`; warns otherwise.
    static int Parameter(Animator& a, std::string_view name,
                         std::initializer_list<AnimatorParameterType> types, const char* what) {
        const AnimatorController* c = Bind(a);
        int index = c ? c->FindParameter(name) : -1;
        if (index >= static_cast<int>(a.impl_->values.size()))
            index = -1;  // added to the controller after it was bound
        if (index < 0) {
            Warn(a, "parameter:" + std::string(name),
                 "parameter \"" + std::string(name) + "\" does not exist");
            return -1;
        }
        AnimatorParameterType type = c->parameters()[index].type;
        // GetBool passes two accepted types; the other callers pass one. A wrong type counts as a
        // missing parameter, so setters do nothing and getters return their zero value.
        if (std::find(types.begin(), types.end(), type) == types.end()) {
            Warn(a, "parameter:" + std::string(name),
                 "parameter \"" + std::string(name) + "\" is not " + what);
            return -1;
        }
        return index;
    }

    // What an evaluation needs of a playing state, looked up once per
    // evaluation.
    struct StateView {
        const AnimatorState* state = nullptr;
        const AnimationClip* clip = nullptr;
        double length = 1;  // of its clock
        bool loops = false;
    };

    // The index must be a valid state. A state without a clip, or with one of length 0, runs on a
    // one-second clock, which keeps the division by length valid and lets exit times still pass.
    static StateView View(const AnimatorController& c, int index) {
        StateView v;
        v.state = &c.states()[index];
        v.clip = v.state->clip.Get();
        v.length = v.clip && v.clip->length() > 0 ? v.clip->length() : 1.0;
        // A negative loop setting on the state defers to the clip; 1 forces looping and 0 prevents
        // it.
        v.loops = v.state->loop >= 0 ? v.state->loop == 1 : v.clip && v.clip->loop();
        return v;
    }

    // A state with no speed parameter, or with one outside the bound values, plays at factor 1. A
    // parameter at 0 freezes the state.
    static float Multiplier(const Impl& m, const AnimatorState& s) {
        return s.speedParameter >= 0 && s.speedParameter < static_cast<int>(m.values.size())
                   ? static_cast<float>(m.values[s.speedParameter])
                   : 1.0f;
    }

    static AnimatorStateInfo Info(const Animator& a, int state, double time) {
        AnimatorStateInfo info;
        const AnimatorController* c = Controller(a);
        // An empty slot or a missing controller gives a default info instead of an out-of-range
        // access.
        if (!c || state < 0 || state >= static_cast<int>(c->states().size()))
            return info;
        StateView v = View(*c, state);
        info.index = state;
        info.name = v.state->name;
        info.normalizedTime = static_cast<float>(time);
        info.length = static_cast<float>(v.length);
        info.speed = v.state->speed;
        info.speedMultiplier = Multiplier(*a.impl_, *v.state);
        info.loop = v.loops;
        return info;
    }

    static void ResolveBindings(Animator& a, const AnimatorController& c) {
        Impl& m = *a.impl_;
        m.bindings.clear();
        m.stateCurves.assign(c.states().size(), {});
        // Remembers each target already met. If two clips both drive Label, engine::Text, color.a,
        // the second reuses the first one's index, and ApplyPose relies on that to pair their
        // values.
        std::vector<std::pair<const AnimationClipCurve*, int>> seen;
        for (std::size_t s = 0; s < c.states().size(); ++s) {
            const AnimationClip* clip = c.states()[s].clip.Get();
            if (!clip)
                continue;
            for (const AnimationClipCurve& curve : clip->curves()) {
                int index = -1;
                for (auto& [other, at] : seen) {
                    if (other->path == curve.path && other->type == curve.type &&
                        other->field == curve.field) {
                        index = at;
                        break;
                    }
                }
                if (index < 0) {
                    Binding b;
                    if (ResolveBinding(a.sceneObject(), curve, b)) {
                        index = static_cast<int>(m.bindings.size());
                        m.bindings.push_back(b);
                    } else {
                        std::string name = (curve.path.empty() ? "" : curve.path + "/") +
                                           curve.type + "." + curve.field;
                        Warn(a, "binding:" + name, "binding " + name + " resolves to nothing");
                    }
                    // A failed target is recorded too, with index -1, so later clips naming it
                    // skip the search.
                    seen.emplace_back(&curve, index);
                }
                if (index >= 0)
                    m.stateCurves[s].push_back({&curve.curve, index});
            }
        }
        // The scratch arrays are indexed by binding, so they are resized together with the
        // bindings, with every mark at 0.
        m.blend.assign(m.bindings.size(), 0.0f);
        m.blendMark.assign(m.bindings.size(), 0);
    }

    // Fills a slot and queues the enter hook; nothing is called yet. Setting lastCheck to the
    // start time means that a looping state started at 0.9 does not count an exit time of 0.75 as
    // just passed.
    static void Enter(Impl& m, PlayingState& slot, int state, double time, uint64_t evaluation) {
        slot.state = state;
        slot.time = time;
        slot.lastCheck = time;
        slot.enteredAt = evaluation;
        m.calls.push_back({CallKind::Enter, state, time});
    }

    // Queues the exit hook with the time reached, then empties the slot. An empty slot queues
    // nothing.
    static void Leave(Impl& m, PlayingState& slot) {
        if (slot.state >= 0)
            m.calls.push_back({CallKind::Exit, slot.state, slot.time});
        slot = {};
    }

    static bool ExitTimeReached(const PlayingState& s, const AnimatorTransition& t, bool loops) {
        if (!t.hasExitTime)
            return true;
        double e = t.exitTime;
        // A looping state with an exit time below 1 can leave once per loop, when time passes
        // exitTime plus a whole number. With 0.75, going from 0.7 to 0.8 raises the floor from -1
        // to 0 and counts; going from 0.8 to 0.9 does not, and the next chance is at 1.75.
        if (loops && e < 1.0) {
            return std::floor(s.time - e + kTimeEpsilon) >
                   std::floor(s.lastCheck - e + kTimeEpsilon);
        }
        // Here the test stays true once the time is reached, so a transition whose conditions come
        // true later can still be taken.
        return s.time >= e - kTimeEpsilon;
    }

    // All conditions must hold, and an empty list holds. Greater and Less are strict: a value
    // equal to the threshold fails both.
    static bool ConditionsHold(const Impl& m, const AnimatorTransition& t) {
        for (const AnimatorCondition& cond : t.conditions) {
            if (cond.parameter >= static_cast<int>(m.values.size()))
                return false;  // added to the controller after it was bound
            double v = m.values[cond.parameter];
            switch (cond.mode) {
                case AnimatorConditionMode::If:
                    if (v == 0)
                        return false;
                    break;
                case AnimatorConditionMode::IfNot:
                    if (v != 0)
                        return false;
                    break;
                case AnimatorConditionMode::Greater:
                    // Written as a negated comparison so that a NaN value fails the condition; v
                    // <= threshold would let it pass.
                    if (!(v > cond.threshold))
                        return false;
                    break;
                case AnimatorConditionMode::Less:
                    if (!(v < cond.threshold))
                        return false;
                    break;
            }
        }
        return true;
    }

    // Takes at most one transition per evaluation, the first in the controller's order that is
    // ready, so that order is the priority.
    static void TestTransitions(Impl& m, const AnimatorController& c, uint64_t evaluation) {
        bool loops = View(c, m.current.state).loops;
        for (const AnimatorTransition& t : c.transitions()) {
            if (t.from != AnimatorTransition::kAnyState && t.from != m.current.state)
                continue;
            // An any-state transition never re-enters the state that is playing. One that names
            // its source state may lead back to it and restart it.
            if (t.from == AnimatorTransition::kAnyState && t.to == m.current.state)
                continue;
            // With neither a condition nor an exit time the transition would be ready at once, so
            // it is ignored.
            if (t.conditions.empty() && !t.hasExitTime)
                continue;
            if (!ExitTimeReached(m.current, t, loops) || !ConditionsHold(m, t))
                continue;
            // Triggers are used up only by the transition that is taken. One whose transition is
            // not ready yet stays set and can fire in a later evaluation.
            for (const AnimatorCondition& cond : t.conditions) {
                if (c.parameters()[cond.parameter].type == AnimatorParameterType::Trigger)
                    m.values[cond.parameter] = 0;
            }
            // Without a blend the slot is swapped at once. With one, the current state keeps
            // playing and gets its exit only when the blend ends, while the new state's enter is
            // queued now.
            if (t.duration <= 0) {
                Leave(m, m.current);
                Enter(m, m.current, t.to, 0, evaluation);
            } else {
                Enter(m, m.next, t.to, 0, evaluation);
                m.inTransition = true;
                m.transitionElapsed = 0;
                m.transitionDuration = t.duration;
            }
            return;
        }
        // Moves the start of the exit time window up to now. Tests run before time advances, so
        // each window covers the step of the evaluation before.
        m.current.lastCheck = m.current.time;
    }

    // Appends the events of `clip` crossed from `from` to `to` (normalized);
    // `closed` includes an event exactly at `from`.
    static void CrossedEvents(const AnimationClip* clip, bool loops, double from, double to,
                              bool closed, std::vector<const AnimationClipEvent*>& out) {
        // A step of zero crosses nothing, except on entry, where an event exactly at the start
        // still fires.
        if (!clip || clip->events().empty() || (from == to && !closed))
            return;
        const auto& events = clip->events();
        double length = clip->length();
        auto position = [&](const AnimationClipEvent& e) {
            // In a clip of length 0 all events sit at the start. An event authored past the end is
            // pulled back to it: time 2 in a clip of length 1 gives 1.
            return length > 0 ? std::clamp(e.time / length, 0.0, 1.0) : 0.0;
        };
        const double eps = kTimeEpsilon;
        bool forward = to >= from;
        if (!loops) {
            // Beyond the end both limits clamp to 1, and the open lower side then excludes an
            // event at 1, so it does not fire again while the state holds its last pose.
            double a = std::clamp(from, 0.0, 1.0);
            double b = std::clamp(to, 0.0, 1.0);
            if (forward) {
                for (const auto& e : events) {
                    double p = position(e);
                    // The lower side is open and the upper one closed, so steps that meet at an
                    // event fire it once: for 0.5, the step 0.4 to 0.5 takes it and 0.5 to 0.6
                    // does not.
                    if ((closed ? p >= a - eps : p > a + eps) && p <= b + eps)
                        out.push_back(&e);
                }
            } else {
                // Playing backwards walks the list from its end, so events fire in the order in
                // which the time passes them.
                for (auto it = events.rbegin(); it != events.rend(); ++it) {
                    double p = position(*it);
                    if ((closed ? p <= a + eps : p < a - eps) && p >= b - eps)
                        out.push_back(&*it);
                }
            }
            return;
        }
        // Looping: an event sits at k + p for every loop k. A step spanning
        // a whole loop or more is cut to one loop and each event fires once;
        // entering at a loop boundary plays the start of the next loop, not
        // the end of the previous one.
        const std::size_t first = out.size();
        auto add = [&](const AnimationClipEvent& e) {
            if (std::find(out.begin() + first, out.end(), &e) == out.end())
                out.push_back(&e);
        };
        if (forward) {
            double lower = closed ? from - eps : from + eps;
            double upper = std::min(to, from + 1.0) + eps;
            // Starting one loop early catches events at position 1, which sit on the next whole
            // number. From 0.9 to 1.2, an event at 0.1 is found at 1.1 with k = 1, and one at
            // position 1 at 1.0 with k = 0.
            for (double k = std::floor(lower) - 1; k <= std::floor(upper); ++k) {
                for (const auto& e : events) {
                    double p = position(e);
                    double x = k + p;
                    if ((closed ? x < lower : x <= lower) || x > upper)
                        continue;
                    // Entering at 0, an event at position 1 would match as the end of loop -1; it
                    // is dropped here and fires when time reaches 1.
                    if (closed && p >= 1.0 && x <= from + eps)
                        continue;
                    add(e);
                }
            }
        } else {
            double upper = closed ? from + eps : from - eps;
            double lower = std::max(to, from - 1.0) - eps;
            for (double k = std::floor(upper); k >= std::floor(lower) - 1; --k) {
                for (auto it = events.rbegin(); it != events.rend(); ++it) {
                    double p = position(*it);
                    double x = k + p;
                    if ((closed ? x > upper : x >= upper) || x < lower)
                        continue;
                    // The mirror case: entering at 1 and playing backwards, an event at position 0
                    // would match as the start of the loop above.
                    if (closed && p <= 0.0 && x >= from - eps)
                        continue;
                    add(*it);
                }
            }
        }
    }

    // Converts normalized time to clip seconds. In a clip of 2 seconds, time 2.25 gives 0.5 when
    // looping and 2 when not; a looping -0.25 wraps to 0.75, which is 1.5 seconds.
    static float ClipTime(const StateView& v, double time) {
        if (!v.clip)
            return 0;
        double t = v.loops ? time - std::floor(time) : std::clamp(time, 0.0, 1.0);
        return static_cast<float>(t * v.clip->length());
    }

    // Writes the pose; false when a write (an object's active switch) made
    // the evaluation stop.
    static bool ApplyPose(Animator& a, const StateView (&views)[2], uint32_t generation) {
        Impl& m = *a.impl_;
        auto stopped = [&] { return !a.IsAlive() || m.generation != generation; };
        auto write = [&](const Binding& b, float v) {
            Write(b, v);
            // Only the active switch can run callbacks, so only it needs the stop check. A target
            // that has vanished does not end the pose; the remaining bindings are still written.
            return b.kind != BindingKind::Active || !stopped();
        };
        float curTime = ClipTime(views[0], m.current.time);
        if (!m.inTransition) {
            for (const StateCurve& sc : m.stateCurves[m.current.state]) {
                if (!write(m.bindings[sc.binding], sc.curve->Evaluate(curTime)))
                    return false;
            }
            return true;
        }
        float nextTime = ClipTime(views[1], m.next.time);
        // The weight of the next state: 0.1 seconds into a blend of 0.25 gives 0.4.
        float w = m.transitionDuration > 0
                      ? static_cast<float>(
                            std::clamp(m.transitionElapsed / m.transitionDuration, 0.0, 1.0))
                      : 1.0f;
        std::vector<int> touched;
        // The current state's values are only collected here. Writing waits until both states are
        // combined, so no target briefly shows an unblended value.
        for (const StateCurve& sc : m.stateCurves[m.current.state]) {
            m.blend[sc.binding] = sc.curve->Evaluate(curTime);
            if (!m.blendMark[sc.binding]) {
                m.blendMark[sc.binding] = 1;
                touched.push_back(sc.binding);
            }
        }
        for (const StateCurve& sc : m.stateCurves[m.next.state]) {
            float v = sc.curve->Evaluate(nextTime);
            // Driven by both states: from 0.2 towards 1.0 at weight 0.4 gives 0.52. A target that
            // only one of them drives takes that state's value in full.
            if (m.blendMark[sc.binding] == 1) {
                m.blend[sc.binding] += (v - m.blend[sc.binding]) * w;
                m.blendMark[sc.binding] = 2;
            } else if (!m.blendMark[sc.binding]) {
                m.blend[sc.binding] = v;
                m.blendMark[sc.binding] = 2;
                touched.push_back(sc.binding);
            }
        }
        // The marks are cleared before the first write, because a write may end this function
        // early or start a nested evaluation that uses the same scratch.
        for (int b : touched)
            m.blendMark[b] = 0;
        for (int b : touched) {
            if (!write(m.bindings[b], m.blend[b]))
                return false;
        }
        return true;
    }

    // Common entry for the frame stage and for manual calls. It needs an active object but does
    // not ask whether the component is enabled; StepAll checks that itself.
    static void Evaluate(Animator& a, double step) {
        if (!a.IsAlive() || !a.sceneObject().activeInHierarchy())
            return;
        const AnimatorController* c = Bind(a);
        if (!c || c->states().empty())
            return;
        // One NaN or infinite step would spoil the playback time for good, so it is treated as a
        // step of 0, which still handles transitions and writes the pose.
        if (!std::isfinite(step))
            step = 0;
        // Behaviours retired by a nested rebind live until the outermost
        // evaluation is off the stack.
        struct Depth {
            Impl& m;
            // Counting in a constructor and destructor keeps depth right on each of the early
            // returns in EvaluateBound.
            explicit Depth(Impl& impl) : m(impl) { ++m.depth; }
            ~Depth() {
                if (--m.depth == 0)
                    m.retired.clear();
            }
        } depth(*a.impl_);
        EvaluateBound(a, *c, step);
    }

    // The steps depend on their order: states change first, time advances, then events and the
    // pose use the new time. Hooks come last, when the slots are settled. After anything that can
    // run callbacks, stopped() is asked before the animator's state is used again.
    static void EvaluateBound(Animator& a, const AnimatorController& c, double step) {
        Impl& m = *a.impl_;
        const uint32_t generation = m.generation;
        // Each run gets its own number, which is compared with enteredAt to recognise the states
        // entered during this run.
        const uint64_t evaluation = ++m.evaluations;
        auto stopped = [&] { return !a.IsAlive() || m.generation != generation; };
        const int stateCount = static_cast<int>(c.states().size());

        // 1-2. First evaluation, then a pending Play.
        if (!m.initialized) {
            ResolveBindings(a, c);
            // A default state outside the controller's list falls back to the first state;
            // Evaluate has already ruled out an empty list.
            int first =
                c.defaultState() >= 0 && c.defaultState() < stateCount ? c.defaultState() : 0;
            double time = 0;
            // A Play made before the first evaluation is used up here, so the default state is not
            // entered and left again at once. A Play without a state name keeps the default state
            // and sets only the time.
            if (m.pendingPlay) {
                if (m.pendingState >= 0)
                    first = m.pendingState;
                time = m.pendingTime;
                m.pendingPlay = false;
            }
            Enter(m, m.current, first, time, evaluation);
            m.initialized = true;
        }
        if (m.pendingPlay) {
            // The target has to be read before Leave empties the current slot. Playing the current
            // state again goes through an exit and an enter like any other.
            int target = m.pendingState >= 0 ? m.pendingState : m.current.state;
            m.pendingPlay = false;
            Leave(m, m.current);
            if (m.inTransition)
                Leave(m, m.next);
            m.inTransition = false;
            Enter(m, m.current, target, m.pendingTime, evaluation);
        }

        // 3. Transitions.
        if (!m.inTransition)
            TestTransitions(m, c, evaluation);

        // 4. Time.
        PlayingState* playing[2] = {&m.current, m.inTransition ? &m.next : nullptr};
        StateView views[2];
        // Taken before the clocks move; these are the lower ends of the ranges in which events are
        // looked for.
        double before[2] = {m.current.time, m.next.time};
        for (int i = 0; i < 2; ++i) {
            if (!playing[i])
                continue;
            views[i] = View(c, playing[i]->state);
            const AnimatorState& s = *views[i].state;
            // Seconds become plays of the clip: a step of 0.1 at speed 2, multiplier 1 and length
            // 4 adds 0.05. During a blend both states advance, each at its own rate.
            playing[i]->time += step * s.speed * Multiplier(m, s) / views[i].length;
        }
        // The absolute value lets a blend finish even when the animator plays backwards.
        if (m.inTransition)
            m.transitionElapsed += std::abs(step);

        // 5. Events.
        std::vector<const AnimationClipEvent*> events;
        // Events of both states are gathered before the first one is sent, with those of the
        // current state in front.
        for (int i = 0; i < 2; ++i) {
            if (!playing[i])
                continue;
            CrossedEvents(views[i].clip, views[i].loops, before[i], playing[i]->time,
                          playing[i]->enteredAt == evaluation, events);
        }
        for (const AnimationClipEvent* e : events) {
            SendMessage(a.sceneObject(), e->function, e->Argument());
            // The called method may have destroyed or reset the animator, in which case the
            // remaining events, the pose and the hooks are dropped.
            if (stopped())
                return;
        }

        // 6. Pose.
        if (!ApplyPose(a, views, generation))
            return;

        // 7. End of a transition.
        if (m.inTransition && m.transitionElapsed >= m.transitionDuration - kTimeEpsilon) {
            // The exit is queued before the slot is overwritten. Copying next over current keeps
            // its time and enteredAt, so the state carries on without a second enter.
            Leave(m, m.current);
            m.current = m.next;
            // No transition was tested during the blend. The window starts now, so a looping state
            // does not react to an exit time it passed meanwhile.
            m.current.lastCheck = m.current.time;
            m.next = {};
            m.inTransition = false;
        }

        // 8. Behaviours: exits, enters, then updates.
        std::vector<BehaviourCall> calls = std::move(m.calls);
        m.calls.clear();
        // A blend shorter than one step queues enter B before exit A in the same evaluation. The
        // partition puts the exit first and otherwise keeps the order.
        std::stable_partition(calls.begin(), calls.end(),
                              [](const BehaviourCall& b) { return b.kind == CallKind::Exit; });
        // A nested evaluation runs inside a callback of this animator, whose
        // state is not done with its own call yet: it updates nobody.
        for (const PlayingState* p : {&m.current, m.inTransition ? &m.next : nullptr}) {
            // A state gets its first update in the evaluation after the one that entered it.
            // States without behaviours are left out.
            if (m.depth == 1 && p && p->state >= 0 && p->enteredAt != evaluation &&
                !m.behaviours[p->state].empty())
                calls.push_back({CallKind::Update, p->state, p->time});
        }
        for (const BehaviourCall& call : calls) {
            if (call.state < 0 || call.state >= static_cast<int>(m.behaviours.size()))
                continue;
            // Built once per call, so all behaviours of the state see the same values.
            AnimatorStateInfo info = Info(a, call.state, call.time);
            // Walk by index: a nested evaluation may not add to this list,
            // but a rebind retires it (and stops this evaluation).
            for (std::size_t i = 0; i < m.behaviours[call.state].size(); ++i) {
                // The raw pointer stays valid through the hook even if the controller is swapped,
                // since depth is above 0 and the instance then moves to retired.
                StateMachineBehaviour* b = m.behaviours[call.state][i].get();
                const char* hook = call.kind == CallKind::Exit    ? "OnStateExit"
                                   : call.kind == CallKind::Enter ? "OnStateEnter"
                                                                  : "OnStateUpdate";
                Lifecycle::Guarded(a, hook, [&] {
                    switch (call.kind) {
                        case CallKind::Exit:
                            b->OnStateExit(a, info);
                            break;
                        case CallKind::Enter:
                            b->OnStateEnter(a, info);
                            break;
                        case CallKind::Update:
                            b->OnStateUpdate(a, info);
                            break;
                    }
                });
                // Has to come before the loop looks at m.behaviours again, because a rebind has
                // replaced those lists.
                if (stopped())
                    return;
            }
        }
    }

    static void StepAll() {
        Registry& r = R();
        // From here Register and Unregister leave the list's length alone, so the index loop stays
        // valid whatever the callbacks do.
        r.stepping = true;
        for (std::size_t i = 0; i < r.live.size(); ++i) {
            Animator* a = r.live[i].animator;
            // An animator disabled by an earlier one in this same stage is skipped, whether its
            // entry was blanked or only its state changed.
            if (!a || !a->isActiveAndEnabled())
                continue;
            double dt = a->updateMode == AnimatorUpdateMode::UnscaledTime
                            ? Time::unscaledDeltaTime()
                            : Time::deltaTime();
            Lifecycle::Guarded(*a, "Animator", [&] { Evaluate(*a, dt * a->speed); });
        }
        r.stepping = false;
        // Blanked entries are removed first; the waiting ones are then inserted at their sorted
        // places, ready for the next run of the stage.
        std::erase_if(r.live, [](const Live& l) { return l.animator == nullptr; });
        for (const Live& l : r.joining)
            r.live.insert(std::upper_bound(r.live.begin(), r.live.end(), l, ByCreation), l);
        r.joining.clear();
    }

    static void Register(Animator& a) {
        Registry& r = R();
        Live entry{a.creationIndex(), &a};
        if (r.stepping) {
            r.joining.push_back(entry);
        } else {
            r.live.insert(std::upper_bound(r.live.begin(), r.live.end(), entry, ByCreation), entry);
        }
    }

    // The animator may be waiting, listed or both: one disabled and enabled again within a stage
    // has a blanked old entry and a new one in joining.
    static void Unregister(Animator& a) {
        Registry& r = R();
        std::erase_if(r.joining, [&](const Live& l) { return l.animator == &a; });
        Live key{a.creationIndex(), nullptr};
        // The search narrows the list to entries with the same creation index, and the pointer
        // comparison then picks the right one.
        auto [lo, hi] = std::equal_range(r.live.begin(), r.live.end(), key, ByCreation);
        for (auto it = lo; it != hi; ++it) {
            if (it->animator != &a)
                continue;
            if (r.stepping) {
                it->animator = nullptr;
            } else {
                r.live.erase(it);
            }
            return;
        }
    }
};

namespace {
// The initializer registers StepAll with the frame's animator stage during static initialization;
// the value itself is not needed.
[[maybe_unused]] const int kAnimatorHook =
    Frame::AddHook(FrameStage::Animators, &AnimatorAccess::StepAll);
}  // namespace

// The hooks are empty by default, so a behaviour overrides only those it wants.
void StateMachineBehaviour::OnStateEnter(Animator&, const AnimatorStateInfo&) {}
void StateMachineBehaviour::OnStateUpdate(Animator&, const AnimatorStateInfo&) {}
void StateMachineBehaviour::OnStateExit(Animator&, const AnimatorStateInfo&) {}

Animator::Animator() : impl_(std::make_unique<Impl>()) {}
// Defined here because the unique_ptr needs the complete Impl to destroy it.
Animator::~Animator() = default;

void Animator::OnEnable() {
    AnimatorAccess::Register(*this);
}

// The reset also ends an evaluation that is running right now. With keepStateOnDisable, playback
// stays and continues from the same point once enabled.
void Animator::OnDisable() {
    AnimatorAccess::Unregister(*this);
    if (!keepStateOnDisable)
        AnimatorAccess::ResetPlayback(*this);
}

// The trigger stays set until a transition uses it or ResetTrigger clears it. Parameter binds the
// controller first, so values set before the first evaluation are kept.
void Animator::SetTrigger(std::string_view name) {
    int p = AnimatorAccess::Parameter(*this, name, {AnimatorParameterType::Trigger}, "a trigger");
    if (p >= 0)
        impl_->values[p] = 1;
}

void Animator::ResetTrigger(std::string_view name) {
    int p = AnimatorAccess::Parameter(*this, name, {AnimatorParameterType::Trigger}, "a trigger");
    if (p >= 0)
        impl_->values[p] = 0;
}

void Animator::SetBool(std::string_view name, bool value) {
    int p = AnimatorAccess::Parameter(*this, name, {AnimatorParameterType::Bool}, "a bool");
    if (p >= 0)
        impl_->values[p] = value ? 1 : 0;
}

void Animator::SetFloat(std::string_view name, float value) {
    int p = AnimatorAccess::Parameter(*this, name, {AnimatorParameterType::Float}, "a float");
    if (p >= 0)
        impl_->values[p] = value;
}

void Animator::SetInteger(std::string_view name, int value) {
    int p = AnimatorAccess::Parameter(*this, name, {AnimatorParameterType::Int}, "an int");
    if (p >= 0)
        impl_->values[p] = value;
}

// Also reads a trigger, without using it up. An unknown name gives false and a warning.
bool Animator::GetBool(std::string_view name) {
    int p = AnimatorAccess::Parameter(
        *this, name, {AnimatorParameterType::Bool, AnimatorParameterType::Trigger}, "a bool");
    return p >= 0 && impl_->values[p] != 0;
}

float Animator::GetFloat(std::string_view name) {
    int p = AnimatorAccess::Parameter(*this, name, {AnimatorParameterType::Float}, "a float");
    return p >= 0 ? static_cast<float>(impl_->values[p]) : 0.0f;
}

int Animator::GetInteger(std::string_view name) {
    int p = AnimatorAccess::Parameter(*this, name, {AnimatorParameterType::Int}, "an int");
    return p >= 0 ? static_cast<int>(impl_->values[p]) : 0;
}

// Only records the request; the next evaluation carries it out. Of several calls before that, the
// last one wins.
void Animator::Play(std::string_view stateName, float normalizedTime) {
    const AnimatorController* c = AnimatorAccess::Bind(*this);
    int state = kCurrentState;
    if (!stateName.empty()) {
        state = c ? c->FindState(stateName) : -1;
        // Without a controller every named state ends here. The return leaves an earlier pending
        // Play as it was.
        if (state < 0) {
            AnimatorAccess::Warn(*this, "state:" + std::string(stateName),
                                 "state \"" + std::string(stateName) + "\" does not exist");
            return;
        }
    }
    impl_->pendingPlay = true;
    impl_->pendingState = state;
    impl_->pendingTime = std::isfinite(normalizedTime) ? normalizedTime : 0.0;
}

// Scaled by speed just as in the frame stage, so a manual step of 0.1 at speed 2 advances by 0.2.
void Animator::Evaluate(double deltaTime) {
    AnimatorAccess::Evaluate(*this, deltaTime * speed);
}

// Asks the public field, so it works before anything is bound, and it never warns.
bool Animator::HasState(std::string_view stateName) const {
    const AnimatorController* c = controller.Get();
    return c && c->FindState(stateName) >= 0;
}

// After the controller field is changed this is false until an evaluation has bound and entered
// the new one, so the queries below never report states of the old controller.
bool Animator::isInitialized() const {
    return impl_->initialized && !controller.IsNull() && controller.id() == impl_->boundController;
}

bool Animator::IsInTransition() const {
    return isInitialized() && impl_->inTransition;
}

AnimatorStateInfo Animator::GetCurrentStateInfo() const {
    if (!isInitialized())
        return {};
    return AnimatorAccess::Info(*this, impl_->current.state, impl_->current.time);
}

// Outside a transition the next slot is empty, so a default info is returned.
AnimatorStateInfo Animator::GetNextStateInfo() const {
    if (!IsInTransition())
        return {};
    return AnimatorAccess::Info(*this, impl_->next.state, impl_->next.time);
}

}  // namespace engine

ENGINE_REGISTER_COMPONENT(engine::Animator, engine::Behaviour);
ENGINE_REGISTER_ASSET(engine::StateMachineBehaviour, engine::Asset);
