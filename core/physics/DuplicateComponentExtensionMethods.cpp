// The copy walks both components' field lists and skips the prefix their
// registered base lists (every Fields starts with its base's).
#include "core/physics/DuplicateComponentExtensionMethods.h"

#include <vector>

#include "engine/physics/Collider.h"

namespace core {
namespace {

// Gathers field references in the order VisitFields reports them, so equal indices mean the same
// field for two components of one type.
struct Collect final : engine::FieldVisitor {
    std::vector<engine::FieldRef> fields;
    void Visit(std::string_view, const engine::FieldRef& field) override {
        fields.push_back(field);
    }
};

// Resolves an id back to the object it already names, so a copied reference points at the source's
// target and not at a duplicate.
struct KeepRefs final : engine::RefMapper {
    engine::Object* Map(engine::ObjectId original) const override {
        return engine::Ref<engine::Object>::FromId(original).Get();
    }
};

// A null type, meaning no registered base, counts as zero, so the copy then starts at the first
// field.
std::size_t FieldCount(const engine::TypeInfo* type, engine::Object& target) {
    if (!type)
        return 0;
    Collect c;
    type->VisitFields(target, c);
    return c.fields.size();
}

}  // namespace

engine::Component* DuplicateComponentExtensionMethods::GetCopyOf(engine::Component& comp,
                                                                 const engine::Component& other) {
    const engine::TypeInfo& type = comp.typeInfo();
    if (&type != &other.typeInfo())
        return nullptr;
    auto& source = const_cast<engine::Component&>(other);
    Collect to;
    Collect from;
    type.VisitFields(comp, to);
    type.VisitFields(source, from);
    KeepRefs keep;
    // Both lists come from one type and so have the same length. If the base lists 3 fields and
    // the type 5, only indices 3 and 4 are copied.
    for (std::size_t i = FieldCount(type.base(), source); i < to.fields.size(); ++i)
        engine::CopyField(to.fields[i], from.fields[i], keep);
    // The fields are written directly, so a collider has to be told afterwards that its shape
    // changed.
    if (auto* collider = dynamic_cast<engine::Collider*>(&comp))
        collider->RefreshShape();
    return &comp;
}

engine::Component* DuplicateComponentExtensionMethods::AddComponent(
    engine::SceneObject& object, const engine::Component& componentToCopyAndAdd) {
    engine::Component* added = object.AddComponent(componentToCopyAndAdd.typeInfo());
    return added ? GetCopyOf(*added, componentToCopyAndAdd) : nullptr;
}

}  // namespace core
