// Field reflection. A type lists its fields in order with
//     template <class V> void Fields(V& v) { Base::Fields(v); v("speed", speed); }
// and everything that reads or writes fields generically (the field-wise copy
// of Instantiate, the authored-data reader and writer, debugging) sees them
// through a FieldVisitor as type-erased FieldRefs.
//
// Supported field types: bool, int, float, double, std::string, enums with a
// name table (ENGINE_ENUM_NAMES), the math value types, std::vector of any
// supported type, nested records (any type with a Fields template) and Ref<T>.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Curve.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"
#include "engine/scene/LayerMask.h"
#include "engine/scene/Object.h"

namespace engine {

enum class FieldKind {
    Bool,
    Int,
    Float,
    Double,
    String,
    Enum,
    Value,  // a math value type; `ops->type` tells which
    List,
    Record,
    Ref,
};

struct EnumName {
    const char* name;
    int value;
};

class FieldVisitor;
struct FieldRef;

// What a visitor can do with a field beyond reading its kind. One static
// instance per C++ field type.
struct FieldOps {
    const std::type_info* type = nullptr;                  // the C++ type of the field
    void (*assign)(void* dst, const void* src) = nullptr;  // value kinds
    // Enum
    std::span<const EnumName> (*enumNames)() = nullptr;
    int (*getEnum)(const void*) = nullptr;
    void (*setEnum)(void*, int) = nullptr;
    // List
    std::size_t (*size)(const void*) = nullptr;
    void (*resize)(void*, std::size_t) = nullptr;
    FieldRef (*element)(void*, std::size_t) = nullptr;
    // Record
    void (*visit)(void*, FieldVisitor&) = nullptr;
    // Ref: the referenced id, and setting one (false when the object is not of
    // the referenced type, which leaves the field null).
    ObjectId (*getRef)(const void*) = nullptr;
    bool (*setRef)(void*, Object*) = nullptr;
    const std::type_info* refTarget = nullptr;
};

struct FieldRef {
    FieldKind kind;
    void* ptr;
    const FieldOps* ops;

    template <class T>
    T& As() const {
        return *static_cast<T*>(ptr);
    }
};

class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;
    virtual void Visit(std::string_view name, const FieldRef& field) = 0;
};

// Enum name tables are found by argument-dependent look-up of
// `EnumNamesOf(E*)`; declare them with this macro in the enum's namespace.
#define ENGINE_ENUM_NAMES(Enum, ...)                                 \
    inline std::span<const ::engine::EnumName> EnumNamesOf(Enum*) {  \
        static constexpr ::engine::EnumName names[] = {__VA_ARGS__}; \
        return names;                                                \
    }

namespace detail {

template <class T>
concept HasEnumNames = requires(T* p) {
    { EnumNamesOf(p) } -> std::convertible_to<std::span<const EnumName>>;
};

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {
    using Element = T;
};

struct FieldSink;

template <class T>
concept IsRecord = requires(T& t, FieldSink& s) {
    t.Fields(s);
};

// Value types stored as one Value field (their JSON form is their own).
template <class T>
struct IsValueField : std::false_type {};
template <>
struct IsValueField<Vector2> : std::true_type {};
template <>
struct IsValueField<Vector3> : std::true_type {};
template <>
struct IsValueField<Vector4> : std::true_type {};
template <>
struct IsValueField<Quaternion> : std::true_type {};
template <>
struct IsValueField<Color> : std::true_type {};
template <>
struct IsValueField<AnimationCurve> : std::true_type {};
template <>
struct IsValueField<LayerMask> : std::true_type {};

}  // namespace detail

template <class T>
FieldRef MakeFieldRef(T& field);

namespace detail {

// The visitor type handed to every Fields template.
struct FieldSink {
    FieldVisitor& visitor;
    template <class T>
    void operator()(std::string_view name, T& field) {
        visitor.Visit(name, MakeFieldRef(field));
    }
};

template <class T>
void Assign(void* dst, const void* src) {
    *static_cast<T*>(dst) = *static_cast<const T*>(src);
}

template <class T>
const FieldOps& OpsFor() {
    static const FieldOps ops = [] {
        FieldOps o;
        o.type = &typeid(T);
        if constexpr (std::is_copy_assignable_v<T> && !IsVector<T>::value && !IsRecord<T>) {
            o.assign = &Assign<T>;
        }
        if constexpr (std::is_enum_v<T>) {
            o.enumNames = [] { return EnumNamesOf(static_cast<T*>(nullptr)); };
            o.getEnum = [](const void* p) { return static_cast<int>(*static_cast<const T*>(p)); };
            o.setEnum = [](void* p, int v) { *static_cast<T*>(p) = static_cast<T>(v); };
        } else if constexpr (IsVector<T>::value) {
            using E = typename IsVector<T>::Element;
            o.size = [](const void* p) { return static_cast<const T*>(p)->size(); };
            o.resize = [](void* p, std::size_t n) { static_cast<T*>(p)->resize(n); };
            o.element = [](void* p, std::size_t i) -> FieldRef {
                return MakeFieldRef<E>((*static_cast<T*>(p))[i]);
            };
        } else if constexpr (IsRef<T>::value) {
            using Target = typename IsRef<T>::Target;
            o.getRef = [](const void* p) { return static_cast<const T*>(p)->id(); };
            o.setRef = [](void* p, Object* target) {
                T& ref = *static_cast<T*>(p);
                if (!target) {
                    ref = nullptr;
                    return true;
                }
                ref = T(dynamic_cast<Target*>(target));
                return !ref.IsNull();
            };
            o.refTarget = &typeid(Target);
        } else if constexpr (IsRecord<T>) {
            o.visit = [](void* p, FieldVisitor& v) {
                FieldSink sink{v};
                static_cast<T*>(p)->Fields(sink);
            };
        }
        return o;
    }();
    return ops;
}

}  // namespace detail

template <class T>
FieldRef MakeFieldRef(T& field) {
    using detail::OpsFor;
    const FieldOps* ops = &OpsFor<T>();
    if constexpr (std::is_same_v<T, bool>) {
        return {FieldKind::Bool, &field, ops};
    } else if constexpr (std::is_same_v<T, int>) {
        return {FieldKind::Int, &field, ops};
    } else if constexpr (std::is_same_v<T, float>) {
        return {FieldKind::Float, &field, ops};
    } else if constexpr (std::is_same_v<T, double>) {
        return {FieldKind::Double, &field, ops};
    } else if constexpr (std::is_same_v<T, std::string>) {
        return {FieldKind::String, &field, ops};
    } else if constexpr (std::is_enum_v<T>) {
        static_assert(detail::HasEnumNames<T>, "enum fields need ENGINE_ENUM_NAMES");
        static_assert(sizeof(T) <= sizeof(int), "enum fields are stored as int");
        return {FieldKind::Enum, &field, ops};
    } else if constexpr (detail::IsValueField<T>::value) {
        return {FieldKind::Value, &field, ops};
    } else if constexpr (detail::IsVector<T>::value) {
        return {FieldKind::List, &field, ops};
    } else if constexpr (detail::IsRef<T>::value) {
        return {FieldKind::Ref, &field, ops};
    } else {
        static_assert(detail::IsRecord<T>, "unsupported field type");
        return {FieldKind::Record, &field, ops};
    }
}

// Visits the fields of any record (a type with a Fields template).
template <class T>
void VisitFields(T& record, FieldVisitor& visitor) {
    detail::FieldSink sink{visitor};
    record.Fields(sink);
}

// Copies `src` into `dst` (fields of the same C++ type), mapping every
// reference through `mapRef` (which returns the object to point at, or the
// original target).
struct RefMapper {
    virtual ~RefMapper() = default;
    virtual Object* Map(ObjectId original) const = 0;
};
void CopyField(const FieldRef& dst, const FieldRef& src, const RefMapper& mapper);

}  // namespace engine
