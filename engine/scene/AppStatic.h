// Per-run statics: values that live for one application run. They survive
// scene reloads and go back to their initial value only when a new
// application run starts (a test world's NewApplicationRun; the game itself
// has one run per process).
//
//     Statics& S() {
//         static engine::AppStatic<Statics> statics;   // function-local
//         return *statics;
//     }
//
// Each AppStatic links itself into one registry when it is constructed. A
// reset first destroys every value (newest first), then makes every one
// afresh (oldest first) from the arguments the AppStatic was constructed
// with, so a value's destructor must not read other per-run statics and its
// constructor sees the others either still destroyed or already fresh.
//
// Main thread only.
#pragma once

#include <concepts>
#include <functional>
#include <optional>
#include <utility>

namespace engine {

namespace detail {

class AppStaticBase {
protected:
    AppStaticBase();
    ~AppStaticBase();
    AppStaticBase(const AppStaticBase&) = delete;
    AppStaticBase& operator=(const AppStaticBase&) = delete;

    virtual void DestroyValue() = 0;
    virtual void MakeValue() = 0;

private:
    friend void ResetAllAppStatics();
    AppStaticBase* prev_ = nullptr;
    AppStaticBase* next_ = nullptr;
};

// Puts every per-run static back to its initial value.
void ResetAllAppStatics();

}  // namespace detail

template <class T>
class AppStatic final : private detail::AppStaticBase {
public:
    // The initial value is T's value-initialised one.
    AppStatic() requires std::default_initializable<T>
        : make_([](std::optional<T>& v) { v.emplace(); }) {
        make_(value_);
    }
    // The initial value is T(args...); the arguments are kept for resets.
    template <class... A>
    requires(sizeof...(A) > 0) &&
        std::constructible_from<T, const std::decay_t<A>&...> explicit AppStatic(A&&... args)
        : make_([... kept = std::decay_t<A>(std::forward<A>(args))](std::optional<T>& v) {
              v.emplace(kept...);
          }) {
        make_(value_);
    }

    T& get() { return *value_; }
    const T& get() const { return *value_; }
    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }

private:
    void DestroyValue() override { value_.reset(); }
    void MakeValue() override { make_(value_); }

    std::function<void(std::optional<T>&)> make_;
    std::optional<T> value_;
};

}  // namespace engine
