// Storage and look-ups of registered types (components and assets alike).
#include "engine/scene/TypeRegistry.h"

#include <cxxabi.h>

#include <cstdlib>
#include <unordered_map>

namespace engine {
namespace {

// Owns one TypeInfo per C++ type, found by type index or by name. Entries are heap allocated and
// stay for the process, so their addresses hold as the list grows; Add() overwrites a repeated
// type in place to keep them. A base is stored as a type index and looked up when needed, which
// lets types register in any order.
struct Registry {
    std::vector<std::unique_ptr<TypeInfo>> types;
    std::unordered_map<std::type_index, TypeInfo*> byType;
};

// Built on the first call, since static registrations in other source files may run before this
// file's own statics.
Registry& R() {
    static Registry registry;
    return registry;
}

}  // namespace

std::string_view TypeInfo::bareName() const {
    std::string_view n = name_;
    std::size_t colon = n.rfind("::");
    return colon == std::string_view::npos ? n : n.substr(colon + 2);
}

const TypeInfo* TypeInfo::base() const {
    return baseType_ ? TypeRegistry::Find(*baseType_) : nullptr;
}

// The nearest declared order wins, and a declared 0 counts: with 50 on the base, a type declaring
// 0 gets 0 and one declaring nothing gets 50.
int TypeInfo::executionOrder() const {
    for (const TypeInfo* t = this; t; t = t->base()) {
        if (t->ownOrder_)
            return *t->ownOrder_;
    }
    return 0;
}

bool TypeInfo::IsSubclassOf(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base()) {
        if (t == &other)
            return true;
    }
    return false;
}

// Null also for component types that are abstract or not default-constructible, as they get no
// factory.
std::unique_ptr<Component> TypeInfo::Create() const {
    return create_ ? create_() : nullptr;
}

std::unique_ptr<Asset> TypeInfo::CreateAsset() const {
    return createAsset_ ? createAsset_() : nullptr;
}

// A type's own methods are searched before its base's, so a method of the same name hides the
// inherited one.
const MethodInfo* TypeInfo::FindMethod(std::string_view name) const {
    for (const TypeInfo* t = this; t; t = t->base()) {
        for (const MethodInfo& m : t->methods_) {
            if (m.name == name)
                return &m;
        }
    }
    return nullptr;
}

TypeInfo& TypeRegistry::Add(std::unique_ptr<TypeInfo> info) {
    Registry& r = R();
    auto it = r.byType.find(info->type_);
    if (it != r.byType.end()) {
        // Registered on first use before its own registration ran: take the
        // real registration's data, keeping the address others may hold.
        *it->second = std::move(*info);
        return *it->second;
    }
    // Taken before the move below empties info.
    TypeInfo* raw = info.get();
    r.types.push_back(std::move(info));
    r.byType[raw->type_] = raw;
    return *raw;
}

const TypeInfo* TypeRegistry::Find(std::type_index type) {
    auto it = R().byType.find(type);
    return it == R().byType.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::FindByName(std::string_view name, bool* ambiguous, TypeKind kind) {
    if (ambiguous)
        *ambiguous = false;
    const TypeInfo* bare = nullptr;
    int bareCount = 0;
    for (const auto& t : R().types) {
        if (t->kind() != kind)
            continue;
        if (t->name() == name)
            return t.get();
        // Bare matches are only counted, as a full match may still follow: with game::Door and
        // ui::Door, "Door" is ambiguous, unless a type named just Door exists.
        if (t->bareName() == name) {
            bare = t.get();
            ++bareCount;
        }
    }
    if (bareCount == 1)
        return bare;
    if (bareCount > 1 && ambiguous)
        *ambiguous = true;
    return nullptr;
}

std::vector<const TypeInfo*> TypeRegistry::All() {
    std::vector<const TypeInfo*> out;
    for (const auto& t : R().types)
        out.push_back(t.get());
    return out;
}

std::string TypeRegistry::DemangledName(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    // The demangler allocates with malloc. free() also accepts the null left by a failure, in
    // which case the raw name is returned.
    std::free(demangled);
    return name;
}

}  // namespace engine
