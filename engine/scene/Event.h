// Multicast events and single callbacks handed across objects.
//
// Event<Args...> is the type of every `onX` list, on a component or static
// (a static one lives in an AppStatic so that a new application run empties
// it). A subscription has an owner: any Object, normally the subscribing
// component. Once the owner is removed the subscription is skipped and
// dropped, so a forgotten Unsubscribe never calls into freed memory. Static
// code that has no Object subscribes with a null owner (or the owner-less
// overload); such a subscription lasts until it is unsubscribed or its event
// is destroyed, and the end-of-test check reports one that outlives a run.
//
// Changes to the list take effect at once, but each raise, nested ones
// included, walks the list as it stood when that raise began: a subscriber
// added during a raise is not called by it; one removed during it and not yet
// reached is still called, unless its owner is gone by then. The list is
// shared copy-on-write with the raises walking it, so a raise costs no copy
// and a change during a raise copies only the list of handles.
//
// Every subscriber runs inside an exception guard that logs the owner and the
// message and goes on with the next one.
//
// Callback<Args...> is one function with an owner: calling it does nothing
// once the owner reads null (an ad's answer arriving after its screen is
// gone, say).
//
// Main thread only. An event must outlive its own raises.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/scene/Object.h"

namespace engine {

// Names one subscription; unique across all events of the process.
struct EventToken {
    uint64_t id = 0;
    bool IsValid() const { return id != 0; }
    friend bool operator==(EventToken, EventToken) = default;
};

namespace detail {

// Every live event is linked into one list so that the end-of-test check can
// count the subscriptions that survived a run.
class EventBase {
public:
    // Subscriptions that would still be called: owner-less or owner alive.
    virtual std::size_t LiveSubscriptionCount() = 0;
    // Drops every subscription (after a leak was reported).
    virtual void Clear() = 0;

protected:
    EventBase();
    ~EventBase();
    EventBase(const EventBase&) = delete;
    EventBase& operator=(const EventBase&) = delete;

private:
    friend std::size_t LiveSubscriptionCount();
    friend void ClearAllSubscriptions();
    EventBase* prev_ = nullptr;
    EventBase* next_ = nullptr;
};

// Over every live event.
std::size_t LiveSubscriptionCount();
void ClearAllSubscriptions();

uint64_t NextEventToken();
// The exception guard's report: the owner (a component's type and path, an
// object's name, or static code) and the message.
void LogSubscriberException(ObjectId owner, bool owned, const char* what, std::string_view message);

template <class F>
void GuardedCall(ObjectId owner, bool owned, const char* what, F&& fn) {
    RunningScope running(owned ? owner : ObjectId{});
    try {
        fn();
    } catch (const std::exception& e) {
        LogSubscriberException(owner, owned, what, e.what());
    } catch (...) {
        LogSubscriberException(owner, owned, what, "unknown exception");
    }
}

}  // namespace detail

template <class... Args>
class Event final : private detail::EventBase {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    ~Event() = default;
    Event(Event&& other) noexcept : list_(std::exchange(other.list_, {})) {}
    Event& operator=(Event&& other) noexcept {
        if (this != &other)
            list_ = std::exchange(other.list_, {});
        return *this;
    }

    // `owner` null: an owner-less subscription (static code). A removed
    // owner gets no subscription (the token is invalid).
    template <class F>
    requires std::invocable<F&, Args...> EventToken Subscribe(const Object* owner, F&& fn) {
        if (owner && !owner->IsAlive())
            return {};
        Sub sub{detail::NextEventToken(), owner ? owner->id() : ObjectId{}, owner != nullptr,
                std::make_shared<const Handler>(std::forward<F>(fn))};
        EventToken token{sub.token};
        List& list = Writable();
        std::erase_if(list, [](const Sub& s) { return s.owned && !detail::LookUp(s.owner); });
        list.push_back(std::move(sub));
        return token;
    }
    template <class F>
    requires std::invocable<F&, Args...> EventToken Subscribe(F&& fn) {
        return Subscribe(nullptr, std::forward<F>(fn));
    }
    // A member function of the owner itself: `onX.Subscribe(this, &T::OnX)`.
    template <class T, class C>
    requires std::derived_from<T, Object> && std::derived_from<T, C> EventToken
    Subscribe(T* owner, void (C::*method)(Args...)) {
        return Subscribe(owner, [owner, method](Args... args) { (owner->*method)(args...); });
    }

    // False when the token was not (or no longer) subscribed here.
    bool Unsubscribe(EventToken token) {
        if (!token.IsValid() || !list_)
            return false;
        auto at = std::find_if(list_->begin(), list_->end(),
                               [&](const Sub& s) { return s.token == token.id; });
        if (at == list_->end())
            return false;
        std::size_t index = static_cast<std::size_t>(at - list_->begin());
        List& list = Writable();
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
        return true;
    }
    // Every subscription of `owner`.
    void Unsubscribe(const Object* owner) {
        if (!owner || !list_)
            return;
        ObjectId id = owner->id();
        if (std::none_of(list_->begin(), list_->end(),
                         [&](const Sub& s) { return s.owned && s.owner == id; }))
            return;
        std::erase_if(Writable(), [&](const Sub& s) { return s.owned && s.owner == id; });
    }
    void Clear() override { list_.reset(); }

    std::size_t subscriberCount() const {
        if (!list_)
            return 0;
        return static_cast<std::size_t>(std::count_if(list_->begin(), list_->end(), Callable));
    }
    bool empty() const { return subscriberCount() == 0; }

    void Raise(Args... args) {
        if (!list_)
            return;
        // Holding the list keeps it as it stood; changes made by the
        // subscribers copy it.
        std::shared_ptr<List> walk = list_;
        bool dead = false;
        for (const Sub& s : *walk) {
            if (!Callable(s)) {
                dead = true;
                continue;
            }
            const Handler& fn = *s.fn;
            detail::GuardedCall(s.owner, s.owned, "event subscriber", [&] { fn(args...); });
        }
        if (dead && list_) {
            if (std::any_of(list_->begin(), list_->end(),
                            [](const Sub& s) { return !Callable(s); }))
                std::erase_if(Writable(), [](const Sub& s) { return !Callable(s); });
        }
    }
    void operator()(Args... args) { Raise(args...); }

private:
    struct Sub {
        uint64_t token;
        ObjectId owner;
        bool owned;
        std::shared_ptr<const Handler> fn;
    };
    using List = std::vector<Sub>;

    static bool Callable(const Sub& s) { return !s.owned || detail::LookUp(s.owner) != nullptr; }

    // The list to change: the shared one when no raise walks it, else a copy.
    List& Writable() {
        if (!list_) {
            list_ = std::make_shared<List>();
        } else if (list_.use_count() > 1) {
            list_ = std::make_shared<List>(*list_);
        }
        return *list_;
    }

    std::size_t LiveSubscriptionCount() override { return subscriberCount(); }

    std::shared_ptr<List> list_;
};

// One function with an owner. Empty by default; calling an empty callback or
// one whose owner was removed does nothing.
// One subscription a listener holds to an event of another object (a
// component's onX field) or to a static event (source null). Reset()
// unsubscribes, unless the source object is gone already (its events went
// with it); a listener sets it when enabled and resets it when disabled.
// Nothing happens on destruction: an owned subscription ends with its owner.
class Subscription {
public:
    Subscription() = default;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    template <class... Args, class F>
    void Set(const Object* source, Event<Args...>& event, const Object* subscriber, F&& fn) {
        Reset();
        EventToken token = event.Subscribe(subscriber, std::forward<F>(fn));
        source_ = source ? source->id() : ObjectId{};
        unsubscribe_ = [&event, token] { event.Unsubscribe(token); };
    }

    void Reset() {
        if (unsubscribe_ && (source_.IsNull() || detail::LookUp(source_)))
            unsubscribe_();
        unsubscribe_ = nullptr;
        source_ = {};
    }

private:
    ObjectId source_;
    std::function<void()> unsubscribe_;
};

template <class... Args>
class Callback {
public:
    Callback() = default;
    Callback(std::nullptr_t) {}
    template <class F>
    requires std::invocable<F&, Args...> &&
        (!std::same_as<std::decay_t<F>, Callback>)Callback(const Object* owner, F&& fn)
        : owner_(owner ? owner->id() : ObjectId{}),
          owned_(owner != nullptr),
          fn_(std::forward<F>(fn)) {
        if (owner && !owner->IsAlive())
            fn_ = nullptr;
    }
    // Owner-less, for static code.
    template <class F>
    requires std::invocable<F&, Args...> &&
        (!std::same_as<std::decay_t<F>, Callback>)Callback(F&& fn)
        : Callback(nullptr, std::forward<F>(fn)) {}

    // True when a call would run the function.
    explicit operator bool() const { return fn_ && (!owned_ || detail::LookUp(owner_) != nullptr); }
    void operator()(Args... args) const {
        if (!*this)
            return;
        // A copy: the function may replace or clear this callback.
        auto fn = fn_;
        detail::GuardedCall(owner_, owned_, "callback", [&] { fn(args...); });
    }
    void Reset() {
        fn_ = nullptr;
        owner_ = {};
        owned_ = false;
    }
    Ref<Object> owner() const { return Ref<Object>::FromId(owner_); }

private:
    ObjectId owner_;
    bool owned_ = false;
    std::function<void(Args...)> fn_;
};

}  // namespace engine
