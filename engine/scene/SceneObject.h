// Scene objects: a name, a Transform, a layer, a tag, an active switch and an
// ordered list of components. A scene object owns its components and its
// child objects; a root object is owned by its Scene.
//
// Everything that changes activity or adds components goes through
// Lifecycle so that the going-live and disabling rules hold everywhere.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Object.h"

namespace engine {

class Component;
class Transform;
class Scene;
class TypeInfo;

class SceneObject : public Object {
public:
    // Creates an object in the active scene, under `parent` when given (its
    // local pose then starts at identity).
    static SceneObject* Create(std::string name = "SceneObject", Transform* parent = nullptr);
    ~SceneObject() override;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void SetLayer(int layer);
    // Bumped by every layer change of any object (the physics rescans
    // layers only when it moved).
    static uint64_t layerChangeStamp();

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    Transform& transform() const { return *transform_; }
    Scene* scene() const;
    // Names from the root down, joined by '/'.
    std::string Path() const;
    std::string DebugName() const override { return Path(); }

    // Components in order (the Transform first).
    std::size_t componentCount() const { return components_.size(); }
    Component& componentAt(std::size_t i) const { return *components_[i]; }

    template <class T>
    T* AddComponent();
    // By registered type name (qualified, or bare when unique); null with an
    // error for unknown or abstract types.
    Component* AddComponent(std::string_view typeName);
    Component* AddComponent(const TypeInfo& type);

    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const;

    // Whether the object has been removed or is being removed.
    bool IsBeingDestroyed() const { return removing_ || !IsAlive(); }

    // Children in sibling order (also reachable through the Transform).
    std::size_t childCount() const { return children_.size(); }
    SceneObject& childAt(std::size_t i) const { return *children_[i]; }
    SceneObject* parentObject() const { return parent_; }

private:
    friend class Lifecycle;
    friend struct LifecycleAccess;
    friend class Transform;
    friend class Scene;
    explicit SceneObject(std::string name);
    Component* Attach(std::unique_ptr<Component> component, const TypeInfo& type);

    template <class T, class Visit>
    static bool WalkPreOrder(const SceneObject& o, bool includeInactive, Visit& visit);

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool removing_ = false;
    Transform* transform_ = nullptr;
    SceneObject* parent_ = nullptr;
    Scene* scene_ = nullptr;  // set on roots; children ask their root
    std::vector<std::unique_ptr<Component>> components_;
    std::vector<std::unique_ptr<SceneObject>> children_;
};

}  // namespace engine

#include "engine/scene/TypeRegistry.h"

namespace engine {

template <class T>
T* SceneObject::AddComponent() {
    static_assert(std::is_base_of_v<Component, T>);
    return static_cast<T*>(Attach(std::make_unique<T>(), TypeRegistry::Get<T>()));
}

template <class T>
T* SceneObject::GetComponent() const {
    for (const auto& c : components_) {
        if (c->IsAlive()) {
            if (T* t = dynamic_cast<T*>(c.get()))
                return t;
        }
    }
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_) {
        if (c->IsAlive()) {
            if (T* t = dynamic_cast<T*>(c.get()))
                out.push_back(t);
        }
    }
    return out;
}

template <class T, class Visit>
bool SceneObject::WalkPreOrder(const SceneObject& o, bool includeInactive, Visit& visit) {
    if (!includeInactive && !o.activeInHierarchy_)
        return false;
    for (const auto& c : o.components_) {
        if (c->IsAlive()) {
            if (T* t = dynamic_cast<T*>(c.get())) {
                if (visit(t))
                    return true;
            }
        }
    }
    for (const auto& child : o.children_) {
        if (child->IsAlive() && WalkPreOrder<T>(*child, includeInactive, visit))
            return true;
    }
    return false;
}

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
    T* found = nullptr;
    auto visit = [&](T* t) {
        found = t;
        return true;
    };
    WalkPreOrder<T>(*this, includeInactive, visit);
    return found;
}

template <class T>
std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    auto visit = [&](T* t) {
        out.push_back(t);
        return false;
    };
    WalkPreOrder<T>(*this, includeInactive, visit);
    return out;
}

template <class T>
T* SceneObject::GetComponentInParent(bool includeInactive) const {
    for (const SceneObject* o = this; o; o = o->parent_) {
        if (!includeInactive && !o->activeInHierarchy_)
            continue;
        if (T* t = o->GetComponent<T>())
            return t;
    }
    return nullptr;
}

}  // namespace engine
