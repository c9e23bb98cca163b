// The routine scheduler. Records are kept in start order, which is the order
// routines resume in. A record is never freed while any scheduler code holds
// pointers to records (a resume, a stage, a stop sweep): ended records are
// only marked and swept out once the outermost of those returns. Every
// resume goes through Resume(), which destroys the frame as soon as the
// routine is suspended again if it ended or was stopped meanwhile.
#include "engine/scene/Routine.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Log.h"
#include "engine/scene/Application.h"
#include "engine/scene/Event.h"
#include "engine/scene/Frame.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneObject.h"
#include "engine/time/Time.h"

namespace engine {

namespace detail {

struct RoutineRecord {
    uint64_t id = 0;
    ObjectId owner;
    std::unique_ptr<RoutineCallableBase> callable;
    std::coroutine_handle<Routine::promise_type> frame;
    RoutineWait wait = RoutineWait::NextFrame;
    double due = 0;
    int64_t notBeforeFrame = 0;
    uint64_t fixedStepAtAwait = 0;
    std::function<bool()> predicate;
    bool running = false;  // its body is on the stack
    bool stopped = false;  // ends at its next suspension
    bool ended = false;    // frame destroyed
};

}  // namespace detail

struct RoutineAccess {
    static RoutineHandle MakeHandle(uint64_t id) { return RoutineHandle(id); }
    static std::coroutine_handle<Routine::promise_type> Take(Routine& r) {
        return std::exchange(r.handle_, {});
    }
};

namespace {

using detail::RoutineRecord;
using detail::RoutineWait;

// Delayed calls run first in the same stage.
constexpr int kTimersPriority = -100;
constexpr double kTimeTolerance = 1e-9;

struct Scheduler {
    std::vector<std::unique_ptr<RoutineRecord>> records;  // start order
    std::unordered_map<uint64_t, RoutineRecord*> live;    // not yet ended
    uint64_t nextId = 1;
    uint64_t fixedSteps = 0;  // fixed steps begun so far
    int busy = 0;
    bool sweep = false;  // some records ended
};

Scheduler& R() {
    static Scheduler scheduler;
    return scheduler;
}

// Marks the scheduler as holding record pointers.
struct Busy {
    Busy() { ++R().busy; }
    ~Busy() {
        if (--R().busy == 0 && R().sweep) {
            R().sweep = false;
            std::erase_if(R().records, [](const auto& r) { return r->ended; });
        }
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
};

void DestroyFrame(RoutineRecord& r) {
    if (r.ended)
        return;
    r.ended = true;
    R().sweep = true;
    R().live.erase(r.id);
    Busy busy;
    // The frame's locals may still use the callable's captures.
    if (auto frame = std::exchange(r.frame, {}))
        frame.destroy();
    r.callable.reset();
    r.predicate = nullptr;
}

void Stop(RoutineRecord& r) {
    if (r.ended || r.stopped)
        return;
    r.stopped = true;
    if (!r.running)
        DestroyFrame(r);
}

void Resume(RoutineRecord& r) {
    Busy busy;
    detail::RunningScope running(r.owner);
    r.running = true;
    try {
        r.frame.resume();
    } catch (...) {
        // unhandled_exception() already logged; nothing escapes a resume.
    }
    r.running = false;
    if (r.stopped || !r.frame || r.frame.done())
        DestroyFrame(r);
}

void StopAllOf(ObjectId owner) {
    Busy busy;
    std::vector<RoutineRecord*> mine;
    for (const auto& r : R().records) {
        if (!r->ended && r->owner == owner)
            mine.push_back(r.get());
    }
    for (RoutineRecord* r : mine)
        Stop(*r);
}

bool Waiting(const RoutineRecord& r) {
    return !r.ended && !r.stopped && !r.running;
}

// Whether a routine waiting in the Timers stage is due now. The predicate
// of WaitUntil runs here, at the routine's turn.
bool DueInTimers(RoutineRecord& r, int64_t frame) {
    switch (r.wait) {
        case RoutineWait::NextFrame:
            return frame >= r.notBeforeFrame;
        case RoutineWait::Seconds:
            return frame >= r.notBeforeFrame && Time::time() + kTimeTolerance >= r.due;
        case RoutineWait::Realtime:
            return frame >= r.notBeforeFrame && Time::unscaledTime() + kTimeTolerance >= r.due;
        case RoutineWait::Until: {
            if (frame < r.notBeforeFrame)
                return false;
            // Marked running so that a predicate stopping its own routine
            // does not destroy itself while it runs.
            bool ready = false;
            bool threw = false;
            r.running = true;
            detail::GuardedCall(r.owner, true, "routine condition", [&] {
                threw = true;
                ready = r.predicate && r.predicate();
                threw = false;
            });
            r.running = false;
            if (threw || r.stopped) {
                r.stopped = true;
                DestroyFrame(r);
                return false;
            }
            return ready;
        }
        case RoutineWait::FixedUpdate:
            return false;
    }
    return false;
}

std::vector<RoutineRecord*> Snapshot() {
    std::vector<RoutineRecord*> out;
    out.reserve(R().records.size());
    for (const auto& r : R().records) {
        if (!r->ended)
            out.push_back(r.get());
    }
    return out;
}

void ResumeTimers() {
    Busy busy;
    int64_t frame = Time::frameCount();
    for (RoutineRecord* r : Snapshot()) {
        if (Waiting(*r) && DueInTimers(*r, frame))
            Resume(*r);
    }
}

void ResumeFixed() {
    Busy busy;
    for (RoutineRecord* r : Snapshot()) {
        if (Waiting(*r) && r->wait == RoutineWait::FixedUpdate &&
            r->fixedStepAtAwait < R().fixedSteps)
            Resume(*r);
    }
}

const bool kInstalled = [] {
    Frame::AddHook(FrameStage::FixedStepBegin, [] { ++R().fixedSteps; });
    Frame::AddHook(FrameStage::FixedStepAfterPass, &ResumeFixed);
    Frame::AddHook(FrameStage::Timers, &ResumeTimers, kTimersPriority);
    Lifecycle::AddRemovalHook([](Component& c) { StopAllOf(c.id()); });
    Lifecycle::AddDeactivationHook([](Component& c) { StopAllOf(c.id()); });
    return true;
}();

}  // namespace

bool RoutineHandle::IsRunning() const {
    auto it = R().live.find(id_);
    return it != R().live.end() && !it->second->stopped;
}

void Component::StopRoutine(RoutineHandle handle) {
    auto it = R().live.find(handle.id());
    if (it == R().live.end() || it->second->owner != id())
        return;
    Busy busy;
    Stop(*it->second);
}

void Component::StopAllRoutines() {
    StopAllOf(id());
}

namespace detail {

bool CanStartRoutine(Component& owner) {
    if (!owner.IsAlive() || Application::IsQuitting())
        return false;
    if (!owner.sceneObject().activeInHierarchy()) {
        Log::Warning("StartRoutine : " + owner.DebugName() +
                     " is not active in hierarchy; the routine does not run");
        return false;
    }
    return true;
}

RoutineHandle StartRoutine(Component& owner, std::unique_ptr<RoutineCallableBase> callable) {
    Busy busy;
    auto record = std::make_unique<RoutineRecord>();
    RoutineRecord* r = record.get();
    r->id = R().nextId++;
    r->owner = owner.id();
    r->callable = std::move(callable);
    R().records.push_back(std::move(record));
    R().live.emplace(r->id, r);
    RoutineHandle handle = RoutineAccess::MakeHandle(r->id);

    bool made = false;
    Lifecycle::Guarded(owner, "StartRoutine", [&] {
        Routine routine = r->callable->Call();
        r->frame = RoutineAccess::Take(routine);
        made = static_cast<bool>(r->frame);
    });
    if (!made) {
        DestroyFrame(*r);
        return handle;
    }
    r->frame.promise().record = r;
    Resume(*r);
    return handle;
}

void SuspendRoutine(RoutineRecord* r, RoutineWait wait, double seconds,
                    std::function<bool()> predicate) {
    if (!r)
        return;
    if (std::isnan(seconds)) {
        Log::Warning("Routine : a wait of NaN seconds waits for the next frame");
        seconds = 0;
    }
    r->wait = wait;
    r->notBeforeFrame = Time::frameCount() + 1;
    r->predicate = std::move(predicate);
    switch (wait) {
        case RoutineWait::Seconds:
            r->due = Time::time() + seconds;
            break;
        case RoutineWait::Realtime:
            r->due = Time::unscaledTime() + seconds;
            break;
        case RoutineWait::FixedUpdate:
            r->fixedStepAtAwait = R().fixedSteps;
            break;
        default:
            break;
    }
}

void RoutineThrew(RoutineRecord* r, std::exception_ptr error) {
    std::string message = "unknown exception";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
    }
    if (r) {
        LogSubscriberException(r->owner, true, "routine", message);
    } else {
        Log::Error("Exception in routine : " + message);
    }
}

std::size_t LiveRoutineCount() {
    return R().live.size();
}

void StopAllRoutinesEverywhere() {
    {
        Busy busy;
        for (RoutineRecord* r : Snapshot())
            Stop(*r);
    }
    R().fixedSteps = 0;
}

}  // namespace detail

}  // namespace engine
