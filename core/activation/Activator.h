// The activator: an ordered list of activation groups and one selected
// index. Selecting an index activates that group and then deactivates every
// other group in list order; a member that the selected group also lists (of
// the same kind: controllers, components, scene objects) is left on. The
// to-deactivate lists are never compared, so an object in the to-deactivate
// lists of two groups ends switched on by the deactivation of the group that
// is not selected, which runs after the selected one.
//
// SetSelectedIndex clamps and acts only on a change (controllers use their
// delays); SetFirstActiveState always applies the state instantly. An index
// outside the list selects nothing: every group is off and -1 is reported.
// After every update onUpdateActivation_withParameters(index, setFirstState)
// and then onUpdateActivation are raised.
//
// Runs at order -31998 so that it settles its index before the screens and
// companions that read it; nothing is switched until one of the operations
// is called. Updates that nest without end (activators mirroring each other
// in a loop) are cut off with an error.
#pragma once

#include <functional>
#include <vector>

#include "core/activation/ActivationControllerBase.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"

namespace UniActivation {

class Activator;

// Anything that holds activators: an activator itself (a list of one), a
// plain list, an instance list.
class IActivatorList {
public:
    virtual ~IActivatorList() = default;
    virtual int ActivatorCount() = 0;
    virtual const std::vector<engine::Ref<Activator>>& Activators() = 0;
    // Called whenever the list changes (lists that never change ignore it and
    // return an invalid token).
    virtual engine::EventToken AddListChangeListener(const engine::Object* owner,
                                                     std::function<void()> listener) = 0;
    virtual void RemoveListChangeListener(engine::EventToken token) = 0;
};

// One state of an activator: what it switches on, off, and which indices it
// hands to the activator's children.
struct ActivationGroup {
    std::vector<engine::Ref<ActivationControllerBase>> activationControllers;
    std::vector<engine::Ref<engine::SceneObject>> gameObjects;
    std::vector<engine::Ref<engine::Behaviour>> components;
    std::vector<engine::Ref<engine::SceneObject>> gameObjectsToDeactivate;
    std::vector<engine::Ref<engine::Behaviour>> componentsToDeactivate;
    // Entry j is the index given to child activator j (0 past the end).
    std::vector<int> childrenIndices;

    template <class V>
    void Fields(V& v) {
        v("activationControllers", activationControllers);
        v("gameObjects", gameObjects);
        v("components", components);
        v("gameObjectsToDeactivate", gameObjectsToDeactivate);
        v("componentsToDeactivate", componentsToDeactivate);
        v("childrenIndices", childrenIndices);
    }

    // Switches the members (controllers, components, objects, children when
    // activating, then the to-deactivate lists); when deactivating, members
    // that `selectedActivationGroup` holds in the same kind of list are left
    // alone. Missing members are skipped.
    void Activate(bool activate, const std::vector<engine::Ref<Activator>>& childrenActivators,
                  const ActivationGroup* selectedActivationGroup, bool setFirstState) const;
};

class Activator : public engine::Behaviour, public IActivatorList {
public:
    static constexpr int kExecutionOrder = -31998;

    engine::Event<int, bool> onUpdateActivation_withParameters;
    engine::Event<> onUpdateActivation;

    int selectedIndex = 0;
    std::vector<engine::Ref<Activator>> childrenActivators;
    std::vector<ActivationGroup> activationGroups;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("selectedIndex", selectedIndex);
        v("childrenActivators", childrenActivators);
        v("activationGroups", activationGroups);
    }

    int SelectedIndex() const { return selectedIndex; }
    // Clamps; stores and updates only when the index changes.
    void SetSelectedIndex(int index);
    // Stores the clamped index and applies it instantly, always.
    void SetFirstActiveState(int index);
    // Stores the index unclamped and applies it.
    void ForceUpdateActivation(int index, bool setFirstState);
    // Activates group `index` alone (no children, no other group).
    void ForceActive(int index);
    // Deactivates every group, then applies the stored index.
    void ForceReset();
    void UpdateActivation();
    void UpdateActivation(int index, bool setFirstState);
    // [0, IndexCount() - 1], the lower bound tested first: with no groups a
    // negative index gives 0 and any other -1.
    int ClampIndex(int index) const;
    int IndexCount() const { return static_cast<int>(activationGroups.size()); }
    int LastIndex() const { return IndexCount() - 1; }

    int ActivatorCount() override { return 1; }
    const std::vector<engine::Ref<Activator>>& Activators() override;
    engine::EventToken AddListChangeListener(const engine::Object*,
                                             std::function<void()>) override {
        return {};
    }
    void RemoveListChangeListener(engine::EventToken) override {}

    void Awake() override;

private:
    std::vector<engine::Ref<Activator>> self_;
    int updateDepth_ = 0;
};

}  // namespace UniActivation
