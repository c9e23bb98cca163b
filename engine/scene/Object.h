// Identity of everything a reference can point at: scene objects, components
// and assets. Each live Object holds a slot in one process-wide table; a slot
// carries a generation that changes when its object is removed, so a Ref made
// before the removal reads null afterwards even if the slot is reused.
//
// Removal is logical: Unregister() makes every Ref read null at once, while the
// storage itself is released later by its owner (the scene runtime frees
// removed objects at the next safe point, so code still on the stack stays
// valid).
#pragma once

#include <typeinfo>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <type_traits>

namespace engine {

class Object;

struct ObjectId {
    uint32_t index = 0;  // 0 is never a valid slot
    uint32_t generation = 0;
    friend bool operator==(ObjectId, ObjectId) = default;
    bool IsNull() const { return index == 0; }
};

namespace detail {
Object* LookUp(ObjectId id);
// Logs the readable type and, when the engine is running an object's code,
// that object (whose code held the reference), then aborts.
[[noreturn]] void NullRefDereferenced(const std::type_info& type);

// Marks the object whose code the engine calls for as long as it lives
// (innermost call wins), so that a null reference dereferenced inside can be
// traced to the code that held it.
class RunningScope {
public:
    explicit RunningScope(ObjectId running) : previous_(current_) { current_ = running; }
    ~RunningScope() { current_ = previous_; }
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;
    static ObjectId Current() { return current_; }

private:
    static inline ObjectId current_{};
    ObjectId previous_;
};
}  // namespace detail

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId id() const { return id_; }
    // False once the object was removed (destroyed or unloaded).
    bool IsAlive() const { return !id_.IsNull(); }
    // A readable name for diagnostics: a scene object's path, a component's
    // object path with its type, an asset's name.
    virtual std::string DebugName() const = 0;

protected:
    friend class Lifecycle;
    friend struct LifecycleAccess;
    // Makes every Ref to this object read null. Idempotent.
    void Unregister();

private:
    ObjectId id_;
};

// A weak reference: copyable, hashable, compares by identity, and reads null
// from the moment its target is removed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) {
        if (target)
            id_ = AsObject(target)->id();
    }
    Ref(T& target) : Ref(&target) {}
    // A reference to a derived type converts to one to its base.
    template <class U,
              class = std::enable_if_t<std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>>>
    Ref(const Ref<U>& other) : Ref(other.Get()) {}

    // The checked cast from a base reference: null when the target is not a T.
    template <class U>
    static Ref<T> Cast(const Ref<U>& other) {
        return Ref<T>(dynamic_cast<T*>(other.Get()));
    }
    static Ref<T> FromId(ObjectId id) {
        Ref<T> r;
        if (Object* o = detail::LookUp(id); o && dynamic_cast<T*>(o))
            r.id_ = id;
        return r;
    }

    T* Get() const {
        Object* o = detail::LookUp(id_);
        if (!o)
            return nullptr;
        if constexpr (std::is_base_of_v<Object, T>) {
            return static_cast<T*>(o);
        } else {
            return dynamic_cast<T*>(o);
        }
    }
    T* operator->() const {
        T* p = Get();
        if (!p)
            detail::NullRefDereferenced(typeid(T));
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool IsNull() const { return Get() == nullptr; }

    // The identity the reference was made with, even after the target is gone.
    ObjectId id() const { return id_; }
    void Reset() { id_ = {}; }

    template <class U>
    bool operator==(const Ref<U>& other) const {
        return id_ == other.id();
    }
    bool operator==(std::nullptr_t) const { return IsNull(); }
    bool operator==(const T* p) const { return Get() == p; }

private:
    static const Object* AsObject(const T* p) {
        if constexpr (std::is_base_of_v<Object, T>) {
            return p;
        } else {
            return dynamic_cast<const Object*>(p);
        }
    }
    ObjectId id_;
};

}  // namespace engine

template <>
struct std::hash<engine::ObjectId> {
    size_t operator()(engine::ObjectId id) const noexcept {
        return std::hash<uint64_t>()((uint64_t(id.generation) << 32) | id.index);
    }
};

template <class T>
struct std::hash<engine::Ref<T>> {
    size_t operator()(const engine::Ref<T>& r) const noexcept {
        return std::hash<engine::ObjectId>()(r.id());
    }
};
