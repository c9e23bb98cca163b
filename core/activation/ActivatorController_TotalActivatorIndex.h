// Drives one activator with the sum of the selected indices of several
// others: the first state when enabled, then an ordinary change on every
// update of a source. Missing sources count as 0; without a target it warns
// and does nothing. Runs at order -31997, right after the activators, so the
// sources have settled their indices when it reads them.
#pragma once

#include <utility>
#include <vector>

#include "core/activation/Activator.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"

namespace UniActivation {

class ActivatorController_TotalActivatorIndex : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = -31997;

    engine::Ref<Activator> activator;
    std::vector<engine::Ref<Activator>> activators;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("activator", activator);
        v("activators", activators);
    }

    // The sum of the sources' selected indices.
    int ActivationIndex() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    void OnSourceUpdate();

    std::vector<std::pair<engine::Ref<Activator>, engine::EventToken>> subscriptions_;
};

}  // namespace UniActivation
