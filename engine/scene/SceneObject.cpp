// Scene object operations; the lifecycle rules live in Lifecycle.
#include "engine/scene/SceneObject.h"

#include "engine/scene/Lifecycle.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

namespace engine {

// Leaves the object inactive in hierarchy, with no Transform, parent or scene; creation goes
// through Lifecycle::CreateObject.
SceneObject::SceneObject(std::string name) : name_(std::move(name)) {}

SceneObject::~SceneObject() {
    // Children first, then components in reverse order of addition.
    children_.clear();
    // Popped one by one because clearing a vector promises no such order; the Transform, being
    // first, goes last.
    while (!components_.empty())
        components_.pop_back();
}

SceneObject* SceneObject::Create(std::string name, Transform* parent) {
    return Lifecycle::CreateObject(std::move(name), parent ? &parent->sceneObject() : nullptr);
}

namespace {
uint64_t g_layerChanges = 0;
}  // namespace

void SceneObject::SetLayer(int layer) {
    // Keeps the low five bits, so layers stay in 0 to 31: 35 becomes 3 and -1 becomes 31.
    layer_ = layer & 31;
    // Counts calls, not differences: setting the same layer again also moves the stamp.
    ++g_layerChanges;
}

uint64_t SceneObject::layerChangeStamp() {
    return g_layerChanges;
}

void SceneObject::SetActive(bool active) {
    Lifecycle::SetActive(*this, active);
}

// Climbs to the root, since only roots store the scene pointer.
Scene* SceneObject::scene() const {
    const SceneObject* o = this;
    while (o->parent_)
        o = o->parent_;
    return o->scene_;
}

// Recurses up to the root, giving for example "Level/Door/Handle".
std::string SceneObject::Path() const {
    if (!parent_)
        return name_;
    return parent_->Path() + "/" + name_;
}

Component* SceneObject::AddComponent(std::string_view typeName) {
    // Only selects the wording of the error; an ambiguous name fails just like an unknown one.
    bool ambiguous = false;
    const TypeInfo* type = TypeRegistry::FindByName(typeName, &ambiguous);
    if (!type) {
        Log::Error("AddComponent : " + std::string(ambiguous ? "ambiguous" : "unknown") +
                   " type name = " + std::string(typeName) + " | object = " + Path());
        return nullptr;
    }
    return AddComponent(*type);
}

Component* SceneObject::AddComponent(const TypeInfo& type) {
    std::unique_ptr<Component> made = type.Create();
    if (!made) {
        Log::Error("AddComponent : abstract type = " + type.name() + " | object = " + Path());
        return nullptr;
    }
    return Attach(std::move(made), type);
}

// Shared end of the template and TypeInfo overloads, which lets the header's template reach
// Lifecycle without including it.
Component* SceneObject::Attach(std::unique_ptr<Component> component, const TypeInfo& type) {
    return Lifecycle::Attach(*this, std::move(component), type);
}

}  // namespace engine
