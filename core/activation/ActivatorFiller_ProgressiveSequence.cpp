// The progressive fill and its list subscriptions.
#include "core/activation/ActivatorFiller_ProgressiveSequence.h"

#include <algorithm>

// Builds one activator's children and groups out of several activator lists. Enabling gathers the
// list components once and subscribes to each; a change reported by any of them runs Fill, which
// discards the previous children and groups and rebuilds both from the lists still alive. The
// order of the gathered lists fixes the order of the children, and the indices in each group rely
// on that same order.
ENGINE_REGISTER_COMPONENT(UniActivation::ActivatorFiller_ProgressiveSequence, engine::Behaviour,
                          UniActivation::ActivatorFiller_ProgressiveSequence::kExecutionOrder);

namespace UniActivation {

void ActivatorFiller_ProgressiveSequence::GatherActivatorLists() {
    if (gathered_)
        return;
    // Set before the scan, so a scan that finds nothing also counts as done, and objects added to
    // the field later are not looked at.
    gathered_ = true;
    for (const auto& objectRef : activatorListGameObjects) {
        engine::SceneObject* object = objectRef.Get();
        if (!object)
            continue;
        for (engine::Component* c : object->GetComponents<engine::Component>()) {
            // The filled activator is skipped because Fill empties its children before reading the
            // lists, so it cannot serve as a source as well.
            if (!dynamic_cast<IActivatorList*>(c) || c == activator.Get())
                continue;
            activatorLists_.emplace_back(c);
        }
    }
}

std::vector<IActivatorList*> ActivatorFiller_ProgressiveSequence::ActivatorLists() const {
    std::vector<IActivatorList*> lists;
    for (const auto& ref : activatorLists_) {
        // The references are held as components, so the interface has to be reached by a cast; a
        // list destroyed since gathering gives null and drops out here.
        if (auto* list = dynamic_cast<IActivatorList*>(ref.Get()))
            lists.push_back(list);
    }
    return lists;
}

void ActivatorFiller_ProgressiveSequence::Fill() {
    Activator* target = activator.Get();
    if (!target)
        return;
    GatherActivatorLists();
    std::vector<IActivatorList*> lists = ActivatorLists();

    target->childrenActivators.clear();
    std::vector<int> counts;
    // Starting at -1 makes the group count below zero when there are no lists, whereas a single
    // empty list gives 0 and so one group without indices.
    int longest = -1;
    for (IActivatorList* list : lists) {
        const auto& children = list->Activators();
        target->childrenActivators.insert(target->childrenActivators.end(), children.begin(),
                                          children.end());
        // One count per list, in the order the children were appended, lets the loop below restart
        // its child position at each list.
        counts.push_back(static_cast<int>(children.size()));
        longest = std::max(longest, list->ActivatorCount());
    }
    const std::size_t total = target->childrenActivators.size();

    target->activationGroups.clear();
    target->activationGroups.resize(static_cast<std::size_t>(longest + 1));
    for (int i = 0; i <= longest; ++i) {
        std::vector<int>& indices =
            target->activationGroups[static_cast<std::size_t>(i)].childrenIndices;
        indices.reserve(total);
        for (int count : counts) {
            // With lists of 2 and 3 children, longest is 3 and there are four groups: group 0 is
            // all 0, group 1 is 1,0,1,0,0, group 2 is 1,1,1,1,0 and group 3 is all 2.
            for (int j = 0; j < count; ++j)
                indices.push_back(i == longest ? 2 : (j < i ? 1 : 0));
        }
    }
}

void ActivatorFiller_ProgressiveSequence::OnEnable() {
    GatherActivatorLists();
    for (const auto& ref : activatorLists_) {
        auto* list = dynamic_cast<IActivatorList*>(ref.Get());
        if (!list)
            continue;
        // The token is stored with its list, since OnDisable needs both to remove the listener.
        engine::EventToken token = list->AddListChangeListener(this, [this] { OnListChange(); });
        subscriptions_.emplace_back(ref, token);
    }
}

void ActivatorFiller_ProgressiveSequence::OnDisable() {
    for (auto& [ref, token] : subscriptions_) {
        if (auto* list = dynamic_cast<IActivatorList*>(ref.Get()))
            list->RemoveListChangeListener(token);
    }
    subscriptions_.clear();
}

}  // namespace UniActivation
