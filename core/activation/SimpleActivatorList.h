// A plain authored list of activators, for components that work on any
// activator list. It never raises onListChange itself; the listener
// operations only subscribe to it. Runs at order -32000, before the
// activators it lists.
#pragma once

#include <functional>
#include <vector>

#include "core/activation/Activator.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"

namespace UniActivation {

class SimpleActivatorList : public engine::Behaviour, public IActivatorList {
public:
    static constexpr int kExecutionOrder = -32000;

    std::vector<engine::Ref<Activator>> activators;
    engine::Event<> onListChange;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("activators", activators);
    }

    int ActivatorCount() override { return static_cast<int>(activators.size()); }
    const std::vector<engine::Ref<Activator>>& Activators() override { return activators; }
    engine::EventToken AddListChangeListener(const engine::Object* owner,
                                             std::function<void()> listener) override {
        return onListChange.Subscribe(owner, std::move(listener));
    }
    void RemoveListChangeListener(engine::EventToken token) override {
        onListChange.Unsubscribe(token);
    }
};

}  // namespace UniActivation
