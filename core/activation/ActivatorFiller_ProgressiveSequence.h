// Rebuilds the children and groups of one activator so that its index reads
// as a progress over every activator of several activator lists: index i
// sets the first i children of each list to 1 and the others to 0, and the
// last index (the length of the longest list) sets every child to 2.
//
// The lists are every IActivatorList component on the objects of
// activatorListGameObjects (the filled activator itself excepted), gathered
// once, when first enabled. It fills only when a list reports a change; the
// groups saved with the authored data are built by `author activation`.
// Runs at order -32000, before the activator it fills.
#pragma once

#include <utility>
#include <vector>

#include "core/activation/Activator.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/SceneObject.h"

namespace UniActivation {

class ActivatorFiller_ProgressiveSequence : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = -32000;

    engine::Ref<Activator> activator;
    std::vector<engine::Ref<engine::SceneObject>> activatorListGameObjects;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("activator", activator);
        v("activatorListGameObjects", activatorListGameObjects);
    }

    void Fill();
    void OnListChange() { Fill(); }
    // Gathers the lists once (later calls do nothing).
    void GatherActivatorLists();
    // The gathered lists that are still there.
    std::vector<IActivatorList*> ActivatorLists() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    // Components that implement IActivatorList, kept weakly.
    std::vector<engine::Ref<engine::Component>> activatorLists_;
    bool gathered_ = false;
    std::vector<std::pair<engine::Ref<engine::Component>, engine::EventToken>> subscriptions_;
};

}  // namespace UniActivation
