// The delayed-call queue and SendMessage. The queue is kept in scheduling
// order; each Timers stage picks the due calls and sorts them by due time.
// Calls are looked up by sequence number at their turn, so calls scheduled
// or cancelled by an earlier call of the same stage are seen at once.
#include "engine/scene/Invoke.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/scene/Application.h"
#include "engine/scene/Frame.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneObject.h"
#include "engine/time/Time.h"

namespace engine {
namespace {

// Delayed calls run before the routines of the same stage.
constexpr int kTimersPriority = -200;
// Absorbs rounding in the sum of time and delay: a call due at 2.0 still fires in a frame whose
// time came out as 1.9999999995, since adding 1e-9 takes it past 2.0.
constexpr double kTimeTolerance = 1e-9;

// The component is kept as an id and resolved when the call fires, so an entry cannot dangle once
// its component is gone.
struct Call {
    uint64_t seq;
    ObjectId component;
    std::string method;
    double due;
    double interval;
    bool repeating;
    int64_t notBeforeFrame;
};

struct Queue {
    std::vector<Call> calls;  // ascending seq
    uint64_t nextSeq = 1;
};

Queue& Q() {
    static Queue queue;
    return queue;
}

// The binary search needs ascending numbers. Appending with a growing counter and erasing in place
// both keep that order. The returned pointer holds only until the queue next changes.
Call* Find(uint64_t seq) {
    auto& calls = Q().calls;
    auto it = std::lower_bound(calls.begin(), calls.end(), seq,
                               [](const Call& c, uint64_t s) { return c.seq < s; });
    return it != calls.end() && it->seq == seq ? &*it : nullptr;
}

void Erase(uint64_t seq) {
    if (Call* c = Find(seq))
        Q().calls.erase(Q().calls.begin() + (c - Q().calls.data()));
}

void Schedule(Component& c, std::string_view method, double delay, double interval,
              bool repeating) {
    if (!c.IsAlive() || Application::IsQuitting())
        return;
    if (!c.typeInfo().FindMethod(method)) {
        Log::Warning("Invoke : method \"" + std::string(method) + "\" is not registered on " +
                     c.DebugName());
        return;
    }
    // NaN becomes 0, while infinities stay: a call delayed by plus infinity never comes due but
    // can still be cancelled.
    if (!std::isfinite(delay))
        delay = std::isnan(delay) ? 0.0 : delay;
    // Negating the comparison also catches NaN, which a plain test for interval <= 0 would let
    // through.
    if (!(interval > 0))
        interval = 0;
    Q().calls.push_back({Q().nextSeq++, c.id(), std::string(method), Time::time() + delay, interval,
                         repeating, Time::frameCount() + 1});
}

void FireDue() {
    int64_t frame = Time::frameCount();
    double now = Time::time();
    struct Due {
        double due;
        uint64_t seq;
    };
    // Holds copies of the keys, because the methods called below may add to or erase from the
    // queue and move its entries.
    std::vector<Due> due;
    for (const Call& c : Q().calls) {
        if (frame >= c.notBeforeFrame && now + kTimeTolerance >= c.due)
            due.push_back({c.due, c.seq});
    }
    if (due.empty())
        return;
    std::sort(due.begin(), due.end(), [](const Due& a, const Due& b) {
        return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
    for (const Due& d : due) {
        Call* call = Find(d.seq);
        if (!call)
            continue;  // cancelled by an earlier call
        auto* target = static_cast<Component*>(detail::LookUp(call->component));
        // Copied out because Erase below destroys the entry that holds the string.
        std::string method = call->method;
        if (call->repeating) {
            // Advances from the old due time by one interval. With due 1.0 and interval 0.5, a
            // frame at time 2.2 fires once and leaves 1.5, so the following frames fire one call
            // each until it has caught up.
            call->due += call->interval;
            call->notBeforeFrame = frame + 1;
        } else {
            // Removed before the method runs, so inside it IsInvoking no longer reports this call
            // and the method can schedule itself again.
            Erase(d.seq);
        }
        if (!target)
            continue;
        const MethodInfo* info = target->typeInfo().FindMethod(method);
        if (!info)
            continue;
        Lifecycle::Guarded(*target, info->name.c_str(), [&] { info->call(*target, MethodArg{}); });
    }
}

// A null `method` matches every call of the component.
void CancelMatching(ObjectId component, const std::string_view* method) {
    std::erase_if(Q().calls, [&](const Call& c) {
        return c.component == component && (!method || c.method == *method);
    });
}

// Initialising this constant is what connects the queue to the frame. The removal hook drops a
// component's calls as it is removed, so they do not linger until their due time.
const bool kInstalled = [] {
    Frame::AddHook(FrameStage::Timers, &FireDue, kTimersPriority);
    Lifecycle::AddRemovalHook([](Component& c) { CancelMatching(c.id(), nullptr); });
    return true;
}();

}  // namespace

void Component::Invoke(std::string_view method, double delay) {
    Schedule(*this, method, delay, 0, false);
}

void Component::InvokeRepeating(std::string_view method, double delay, double interval) {
    Schedule(*this, method, delay, interval, true);
}

void Component::CancelInvoke(std::string_view method) {
    CancelMatching(id(), &method);
}

void Component::CancelInvoke() {
    CancelMatching(id(), nullptr);
}

bool Component::IsInvoking(std::string_view method) const {
    ObjectId me = id();
    return IsAlive() && std::any_of(Q().calls.begin(), Q().calls.end(), [&](const Call& c) {
               return c.component == me && c.method == method;
           });
}

bool Component::IsInvoking() const {
    ObjectId me = id();
    return IsAlive() && std::any_of(Q().calls.begin(), Q().calls.end(),
                                    [&](const Call& c) { return c.component == me; });
}

void SendMessage(SceneObject& object, std::string_view method, const MethodArg& arg) {
    // The receivers as they are now; one removed by an earlier receiver is
    // skipped.
    std::vector<Ref<Component>> receivers;
    // Receivers are gathered first because a called method may add or remove components, which
    // would upset a walk by index.
    for (std::size_t i = 0; i < object.componentCount(); ++i) {
        Component& c = object.componentAt(i);
        if (c.IsAlive() && c.typeInfo().FindMethod(method))
            receivers.emplace_back(&c);
    }
    if (receivers.empty()) {
        Log::Warning("SendMessage " + std::string(method) + " has no receiver : " + object.Path());
        return;
    }
    for (const Ref<Component>& r : receivers) {
        Component* c = r.Get();
        if (!c)
            continue;
        const MethodInfo* info = c->typeInfo().FindMethod(method);
        Lifecycle::Guarded(*c, info->name.c_str(), [&] { info->call(*c, arg); });
    }
}

namespace detail {

std::size_t PendingInvokeCount() {
    return Q().calls.size();
}

// The sequence counter runs on, so a FireDue still in progress finds nothing under its remaining
// numbers instead of hitting a newer call.
void DropAllInvokes() {
    Q().calls.clear();
}

}  // namespace detail

}  // namespace engine
