// Registration of the instance lists and the count aggregator.
#include "core/activation/InstanceList.h"

#include <algorithm>

// Registers the list components and keeps one list's count equal to the sum of other lists'
// counts. Enabling the aggregator updates the target at once and subscribes to the sources; each
// source rebuild then leads back to UpdateCount, and disabling unsubscribes.
ENGINE_REGISTER_COMPONENT(UniActivation::InstanceList_Base, engine::Behaviour,
                          UniActivation::InstanceList_Base::kExecutionOrder);
ENGINE_REGISTER_COMPONENT(UniActivation::InstanceList_Activator, UniActivation::InstanceList_Base,
                          UniActivation::InstanceList_Base::kExecutionOrder);
ENGINE_REGISTER_COMPONENT(UniActivation::InstanceList_CountAgregator, engine::Behaviour,
                          UniActivation::InstanceList_CountAgregator::kExecutionOrder);

namespace UniActivation {

int InstanceList_CountAgregator::TotalCount() const {
    int total = 0;
    for (const auto& list : instanceLists) {
        if (const InstanceList_Base* l = list.Get())
            total += l->Count();
    }
    return total;
}

void InstanceList_CountAgregator::UpdateCount() {
    // The field holds the list base, which has no setter for the count, so the target is reached
    // through a second interface; a missing target or one without that interface is left alone.
    auto* target = dynamic_cast<ISetCountInstanceList*>(instanceList.Get());
    if (!target)
        return;
    // Feeding itself would rebuild the target from its own count without end.
    if (std::find(instanceLists.begin(), instanceLists.end(), instanceList) !=
        instanceLists.end()) {
        // This point is reached again on every source rebuild, so the flag keeps the warning to
        // one per component.
        if (!warnedSelfFeeding_) {
            warnedSelfFeeding_ = true;
            engine::Log::Warning(
                "InstanceList_CountAgregator : the driven list is among its sources | object = " +
                DebugName());
        }
        return;
    }
    // Sources of 2 and 3 set the target to 5; a target already at 5 returns from its SetCount
    // without rebuilding.
    target->SetCount(TotalCount());
}

void InstanceList_CountAgregator::OnEnable() {
    // Source rebuilds during a disabled spell were not heard, so the count is brought up to date
    // here first.
    UpdateCount();
    for (const auto& list : instanceLists) {
        if (InstanceList_Base* l = list.Get())
            subscriptions_.emplace_back(
                list, l->onUpdateList.Subscribe(this, [this] { OnUpdateList(); }));
    }
}

void InstanceList_CountAgregator::OnDisable() {
    for (auto& [list, token] : subscriptions_) {
        if (InstanceList_Base* l = list.Get())
            l->onUpdateList.Unsubscribe(token);
    }
    subscriptions_.clear();
}

}  // namespace UniActivation
