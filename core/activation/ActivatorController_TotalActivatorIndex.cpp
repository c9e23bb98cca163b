// The total index: subscriptions to the sources while enabled.
#include "core/activation/ActivatorController_TotalActivatorIndex.h"

#include "engine/base/Log.h"

// Feeds the sum of the source activators' selected indices into one target activator. Enabling
// applies the sum as the target's first state and then subscribes to each source still present;
// from then on a source's update makes the whole sum be taken again. Disabling drops the
// subscriptions through the stored tokens.
ENGINE_REGISTER_COMPONENT(UniActivation::ActivatorController_TotalActivatorIndex, engine::Behaviour,
                          UniActivation::ActivatorController_TotalActivatorIndex::kExecutionOrder);

namespace UniActivation {

int ActivatorController_TotalActivatorIndex::ActivationIndex() const {
    int sum = 0;
    for (const auto& ref : activators) {
        // Sources at 2, missing and 1 give 3.
        if (const Activator* a = ref.Get())
            sum += a->SelectedIndex();
    }
    return sum;
}

void ActivatorController_TotalActivatorIndex::OnEnable() {
    Activator* target = activator.Get();
    if (!target) {
        engine::Log::Warning("ActivatorController_TotalActivatorIndex : no target activator on " +
                             DebugName());
        return;
    }
    target->SetFirstActiveState(ActivationIndex());
    for (const auto& ref : activators) {
        Activator* source = ref.Get();
        if (!source)
            continue;
        // The reference is kept beside its token so that OnDisable unsubscribes from the sources
        // subscribed here, even if the activators field has been changed in between.
        subscriptions_.emplace_back(
            ref, source->onUpdateActivation.Subscribe(this, [this] { OnSourceUpdate(); }));
    }
}

void ActivatorController_TotalActivatorIndex::OnDisable() {
    for (auto& [source, token] : subscriptions_) {
        if (Activator* a = source.Get())
            a->onUpdateActivation.Unsubscribe(token);
    }
    subscriptions_.clear();
}

void ActivatorController_TotalActivatorIndex::OnSourceUpdate() {
    if (Activator* target = activator.Get())
        target->SetSelectedIndex(ActivationIndex());
}

}  // namespace UniActivation
