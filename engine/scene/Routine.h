// Routines: C++20 coroutines owned by a component and resumed by the frame.
//
//     Routine Blink(int times) {                 // a member of a component
//         for (int i = 0; i < times; ++i) {
//             renderer->SetEnabled(!renderer->enabled());
//             co_await WaitForSeconds{0.25};
//         }
//     }
//     StartRoutine(&Blinker::Blink, this, 3);
//     StartRoutine([this, n = 3]() -> Routine { ... co_await NextFrame{}; ... });
//
// `c.StartRoutine(f, args...)` moves the callable and the arguments into the
// routine's record before calling f, so a lambda's captures and the
// arguments live as long as the routine (a capturing lambda coroutine called
// directly would dangle after its first suspension). Calling a routine
// function directly does nothing: the body only runs under StartRoutine.
// Starting runs the body at once, inside the call, up to its first co_await.
//
// What a routine may await, and where it resumes:
// - NextFrame{}: the Timers stage of the next frame (never the current one);
// - WaitForSeconds{t}: the Timers stage of the first later frame whose scaled
//   time >= the time at the await + t (t <= 0: the next frame; a time scale
//   of 0 holds it);
// - WaitForSecondsRealtime{t}: the same on unscaled time;
// - WaitUntil{pred}: pred is tested at the routine's turn of every Timers
//   stage, first in the next frame;
// - WaitForFixedUpdate{}: after the FixedUpdate pass of the next fixed step
//   (never the current one).
// Routines resumed in one stage run in the order they were started. Awaiting
// another routine is not supported. The awaiter takes the operand's
// predicate and hands it to the scheduler before suspending, so what the
// compiler destroys at the end of the co_await expression is always empty
// (see WaitUntil for the one case this cannot cover).
//
// A routine ends when its body returns or throws (the exception is logged),
// when its owner is removed (its frame is destroyed right after the owner's
// OnDestroy), when the owner's object stops being active in hierarchy, or by
// StopRoutine / StopAllRoutines. Disabling the component alone does not stop
// it. Starting one on a component whose object is not active in hierarchy
// warns and does not run it. Stopping a routine that is running (it
// deactivates its own object, say) only marks it: the body goes on to its
// next co_await, and its frame is destroyed there.
//
// Main thread only.
#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/scene/Component.h"

namespace engine {

struct NextFrame {};

struct WaitForSeconds {
    template <class T>
    requires std::is_arithmetic_v<T> WaitForSeconds(T s) : seconds(static_cast<double>(s)) {}
    double seconds;
};

struct WaitForSecondsRealtime {
    template <class T>
    requires std::is_arithmetic_v<T> WaitForSecondsRealtime(T s)
        : seconds(static_cast<double>(s)) {}
    double seconds;
};

// GCC 12 destroys a temporary written inside a co_await expression twice. A
// temporary lambda whose captures own memory (strings, shared pointers)
// would then be freed twice, so such a predicate must be a named variable:
//     auto ready = [name] { return Find(name) != nullptr; };
//     co_await WaitUntil{ready};
// Predicates capturing only pointers, references and plain values may be
// written in place.
struct WaitUntil {
    template <class F>
    requires std::is_invocable_r_v < bool, std::decay_t<F>
    & > WaitUntil(F&& f) : predicate(std::forward<F>(f)) {
        static_assert(std::is_lvalue_reference_v<F> || std::is_trivially_destructible_v<F>,
                      "WaitUntil: pass a predicate that owns memory as a named variable");
    }
    std::function<bool()> predicate;
};

struct WaitForFixedUpdate {};

// Names a started routine. A plain value: it does not clear itself when the
// routine ends; IsRunning() tells.
class RoutineHandle {
public:
    RoutineHandle() = default;
    bool IsRunning() const;
    uint64_t id() const { return id_; }
    friend bool operator==(RoutineHandle, RoutineHandle) = default;

private:
    friend struct RoutineAccess;
    explicit RoutineHandle(uint64_t id) : id_(id) {}
    uint64_t id_ = 0;
};

namespace detail {

struct RoutineRecord;

enum class RoutineWait { NextFrame, Seconds, Realtime, Until, FixedUpdate };

void SuspendRoutine(RoutineRecord* record, RoutineWait wait, double seconds,
                    std::function<bool()> predicate);
void RoutineThrew(RoutineRecord* record, std::exception_ptr error);

}  // namespace detail

// The return type of every routine body.
class [[nodiscard]] Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct Awaiter {
        explicit Awaiter(detail::RoutineWait w, double s = 0, std::function<bool()> p = {})
            : wait(w), seconds(s), predicate(std::move(p)) {}
        detail::RoutineWait wait;
        double seconds;
        std::function<bool()> predicate;

        bool await_ready() const noexcept { return false; }
        void await_suspend(Handle h) {
            detail::SuspendRoutine(h.promise().record, wait, seconds, std::move(predicate));
        }
        void await_resume() const noexcept {}
    };

    struct promise_type {
        detail::RoutineRecord* record = nullptr;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept {
            detail::RoutineThrew(record, std::current_exception());
        }

        // Only these operands can be awaited.
        Awaiter await_transform(NextFrame) { return Awaiter(detail::RoutineWait::NextFrame); }
        Awaiter await_transform(WaitForSeconds w) {
            return Awaiter(detail::RoutineWait::Seconds, w.seconds);
        }
        Awaiter await_transform(WaitForSecondsRealtime w) {
            return Awaiter(detail::RoutineWait::Realtime, w.seconds);
        }
        Awaiter await_transform(WaitUntil w) {
            return Awaiter(detail::RoutineWait::Until, 0, std::move(w.predicate));
        }
        Awaiter await_transform(WaitForFixedUpdate) {
            return Awaiter(detail::RoutineWait::FixedUpdate);
        }
    };

    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&&) = delete;
    ~Routine() {
        if (handle_)
            handle_.destroy();
    }

private:
    friend struct RoutineAccess;
    explicit Routine(Handle h) : handle_(h) {}
    Handle handle_;
};

namespace detail {

// The callable and its arguments, kept in the routine's record.
struct RoutineCallableBase {
    virtual ~RoutineCallableBase() = default;
    virtual Routine Call() = 0;
};

template <class F, class... Args>
struct RoutineCallable final : RoutineCallableBase {
    template <class G, class... A>
    explicit RoutineCallable(G&& g, A&&... a)
        : fn(std::forward<G>(g)), args(std::forward<A>(a)...) {}
    Routine Call() override { return std::apply(fn, args); }
    F fn;
    std::tuple<Args...> args;
};

RoutineHandle StartRoutine(Component& owner, std::unique_ptr<RoutineCallableBase> callable);
// Whether `owner` can start a routine now (warns when its object is
// inactive).
bool CanStartRoutine(Component& owner);

// Routines not yet ended, for the end-of-test check.
std::size_t LiveRoutineCount();
// Ends every routine (a new application run).
void StopAllRoutinesEverywhere();

}  // namespace detail

template <class F, class... Args>
RoutineHandle Component::StartRoutine(F&& f, Args&&... args) {
    using Callable = detail::RoutineCallable<std::decay_t<F>, std::decay_t<Args>...>;
    static_assert(
        std::is_same_v<std::invoke_result_t<std::decay_t<F>&, std::decay_t<Args>&...>, Routine>,
        "StartRoutine needs a callable returning Routine");
    if (!detail::CanStartRoutine(*this))
        return {};
    return detail::StartRoutine(
        *this, std::make_unique<Callable>(std::forward<F>(f), std::forward<Args>(args)...));
}

}  // namespace engine
