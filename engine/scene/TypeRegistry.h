// The type registry: every component and asset type the engine can create by
// name, with its qualified name, registered base, factory and fields; for
// components also the execution order, the update hooks they override and
// their methods callable by name.
//
// Types register with ENGINE_REGISTER_COMPONENT or ENGINE_REGISTER_ASSET in
// their source file (the libraries are linked whole, so these static
// registrations always run). A component type that declares no execution
// order takes its registered base's. A type used through AddComponent<T>()
// or Get<T>() without registration is registered on the spot under its C++
// name (components with order 0; handy in tests).
//
// Components and assets are separate name spaces: a look-up by name says
// which kind it wants, and a bare name is ambiguous only within one kind.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <variant>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/scene/Fields.h"

namespace engine {

class Component;

// One argument of a method called by name: none, int, float, string or object.
using MethodArg = std::variant<std::monostate, int, float, std::string, Object*>;

enum class MethodArgKind { None, Int, Float, String, Object };

struct MethodInfo {
    std::string name;
    MethodArgKind argKind = MethodArgKind::None;
    std::function<void(Component&, const MethodArg&)> call;
};

enum class TypeKind : uint8_t { Component, Asset };

enum UpdateHook : uint8_t {
    kHookFixedUpdate = 1,
    kHookUpdate = 2,
    kHookLateUpdate = 4,
};

class TypeInfo {
public:
    const std::string& name() const { return name_; }
    std::string_view bareName() const;
    const TypeInfo* base() const;
    int executionOrder() const;
    bool overrides(UpdateHook hook) const { return (hooks_ & hook) != 0; }
    TypeKind kind() const { return kind_; }
    bool IsAsset() const { return kind_ == TypeKind::Asset; }
    bool IsAbstract() const { return !create_ && !createAsset_; }
    bool IsSubclassOf(const TypeInfo& other) const;  // true for itself
    std::type_index cppType() const { return type_; }

    // A new instance: components only (null for asset types).
    std::unique_ptr<Component> Create() const;
    // A new instance: asset types only (null for components).
    std::unique_ptr<Asset> CreateAsset() const;
    // Visits the fields this type declares (its bases' first). `target` must
    // be an instance of this type or of a type derived from it.
    void VisitFields(Object& target, FieldVisitor& visitor) const { visitFields_(target, visitor); }
    // Finds a method on this type or its registered bases.
    const MethodInfo* FindMethod(std::string_view name) const;
    const std::vector<MethodInfo>& methods() const { return methods_; }

private:
    friend class TypeRegistry;
    std::string name_;
    std::type_index type_ = typeid(void);
    std::optional<std::type_index> baseType_;
    std::optional<int> ownOrder_;
    TypeKind kind_ = TypeKind::Component;
    uint8_t hooks_ = 0;
    std::unique_ptr<Component> (*create_)() = nullptr;
    std::unique_ptr<Asset> (*createAsset_)() = nullptr;
    void (*visitFields_)(Object&, FieldVisitor&) = nullptr;
    std::vector<MethodInfo> methods_;
};

class TypeRegistry {
public:
    // Registers the component type T (with Base its registered base, or void
    // for none).
    template <class T, class Base = void>
    static const TypeInfo& Register(std::string name, std::optional<int> order = std::nullopt);
    // Registers the asset type T (an engine::Asset; Base as above).
    template <class T, class Base = void>
    static const TypeInfo& RegisterAsset(std::string name);

    // The registered info of T, registering it under its C++ name if needed.
    template <class T>
    static const TypeInfo& Get();

    static const TypeInfo* Find(std::type_index type);
    // By qualified name, or by bare name when exactly one type of that kind
    // has it. `ambiguous` is set when several types share the bare name.
    static const TypeInfo* FindByName(std::string_view name, bool* ambiguous = nullptr,
                                      TypeKind kind = TypeKind::Component);
    static std::vector<const TypeInfo*> All();

    // The C++ name of T, as types are registered on first use.
    template <class T>
    static std::string NameOf() {
        return DemangledName(typeid(T));
    }
    static std::string DemangledName(const std::type_info& type);

private:
    static TypeInfo& Add(std::unique_ptr<TypeInfo> info);
};

namespace detail {

template <class T>
struct MethodCollector {
    std::vector<MethodInfo>& out;

    template <class C>
    void operator()(std::string name, void (C::*fn)()) {
        out.push_back({std::move(name), MethodArgKind::None,
                       [fn](Component& c, const MethodArg&) { (static_cast<C&>(c).*fn)(); }});
    }
    template <class C>
    void operator()(std::string name, void (C::*fn)(int)) {
        out.push_back({std::move(name), MethodArgKind::Int, [fn](Component& c, const MethodArg& a) {
                           (static_cast<C&>(c).*
                            fn)(std::holds_alternative<int>(a) ? std::get<int>(a) : 0);
                       }});
    }
    template <class C>
    void operator()(std::string name, void (C::*fn)(float)) {
        out.push_back(
            {std::move(name), MethodArgKind::Float, [fn](Component& c, const MethodArg& a) {
                 (static_cast<C&>(c).*fn)(std::holds_alternative<float>(a) ? std::get<float>(a)
                                                                           : 0.0f);
             }});
    }
    template <class C>
    void operator()(std::string name, void (C::*fn)(std::string)) {
        out.push_back(
            {std::move(name), MethodArgKind::String, [fn](Component& c, const MethodArg& a) {
                 (static_cast<C&>(c).*fn)(std::holds_alternative<std::string>(a)
                                              ? std::get<std::string>(a)
                                              : std::string());
             }});
    }
    template <class C, class O>
    void operator()(std::string name, void (C::*fn)(O*)) {
        out.push_back(
            {std::move(name), MethodArgKind::Object, [fn](Component& c, const MethodArg& a) {
                 Object* o = std::holds_alternative<Object*>(a) ? std::get<Object*>(a) : nullptr;
                 (static_cast<C&>(c).*fn)(dynamic_cast<O*>(o));
             }});
    }
};

template <class T>
std::unique_ptr<Component> CreateComponent() {
    return std::make_unique<T>();
}

template <class T>
std::unique_ptr<Asset> CreateAssetOf() {
    return std::make_unique<T>();
}

template <class T>
void VisitFieldsOf(Object& target, FieldVisitor& visitor) {
    FieldSink sink{visitor};
    static_cast<T&>(target).Fields(sink);
}

}  // namespace detail

}  // namespace engine

#include "engine/scene/Component.h"

namespace engine {

template <class T, class Base>
const TypeInfo& TypeRegistry::Register(std::string name, std::optional<int> order) {
    static_assert(std::is_base_of_v<Component, T>, "only components are registered");
    auto info = std::make_unique<TypeInfo>();
    info->name_ = std::move(name);
    info->type_ = typeid(T);
    if constexpr (!std::is_void_v<Base>) {
        static_assert(std::is_base_of_v<Base, T>);
        info->baseType_ = std::type_index(typeid(Base));
    }
    info->ownOrder_ = order;
    using Hook = void (Component::*)();
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), Hook>)
        info->hooks_ |= kHookFixedUpdate;
    if constexpr (!std::is_same_v<decltype(&T::Update), Hook>)
        info->hooks_ |= kHookUpdate;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), Hook>)
        info->hooks_ |= kHookLateUpdate;
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
        info->create_ = &detail::CreateComponent<T>;
    }
    info->visitFields_ = &detail::VisitFieldsOf<T>;
    detail::MethodCollector<T> collector{info->methods_};
    T::Methods(collector);
    return Add(std::move(info));
}

template <class T, class Base>
const TypeInfo& TypeRegistry::RegisterAsset(std::string name) {
    static_assert(std::is_base_of_v<Asset, T>, "asset types derive from engine::Asset");
    auto info = std::make_unique<TypeInfo>();
    info->name_ = std::move(name);
    info->type_ = typeid(T);
    info->kind_ = TypeKind::Asset;
    if constexpr (!std::is_void_v<Base>) {
        static_assert(std::is_base_of_v<Base, T>);
        info->baseType_ = std::type_index(typeid(Base));
    }
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
        info->createAsset_ = &detail::CreateAssetOf<T>;
    }
    info->visitFields_ = &detail::VisitFieldsOf<T>;
    return Add(std::move(info));
}

template <class T>
const TypeInfo& TypeRegistry::Get() {
    static const TypeInfo* cached = nullptr;
    if (cached)
        return *cached;
    if (const TypeInfo* found = Find(typeid(T))) {
        cached = found;
    } else if constexpr (std::is_base_of_v<Asset, T>) {
        cached = &RegisterAsset<T>(DemangledName(typeid(T)));
    } else {
        cached = &Register<T>(DemangledName(typeid(T)));
    }
    return *cached;
}

}  // namespace engine

#define ENGINE_CONCAT_INNER(a, b) a##b
#define ENGINE_CONCAT(a, b) ENGINE_CONCAT_INNER(a, b)

// Registers a component type under its qualified name. Optional third
// argument: its execution order (otherwise inherited from Base, else 0).
#define ENGINE_REGISTER_COMPONENT(Type, Base, ...)                                      \
    static const ::engine::TypeInfo& ENGINE_CONCAT(engine_registered_type_, __LINE__) = \
        ::engine::TypeRegistry::Register<Type, Base>(#Type __VA_OPT__(, ) __VA_ARGS__)

// Registers an asset type (derived from engine::Asset) under its qualified
// name; Base is its registered base (engine::Asset for a direct one).
#define ENGINE_REGISTER_ASSET(Type, Base)                                               \
    static const ::engine::TypeInfo& ENGINE_CONCAT(engine_registered_type_, __LINE__) = \
        ::engine::TypeRegistry::RegisterAsset<Type, Base>(#Type)
