// Master/slave mirroring of activators.
#include "core/activation/Activator_Master.h"

#include <string>

#include "engine/base/Log.h"

// Copies the index of one activator to another. Awake fills in the side that belongs to the
// component's own object, then subscribes to the master, and each master update is forwarded with
// its index and first-state flag until OnDestroy resets the subscription. UpdateSlave is a
// separate, direct copy of the current index.
ENGINE_REGISTER_COMPONENT(UniActivation::Activator_MirrorBase, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(UniActivation::Activator_Master, UniActivation::Activator_MirrorBase);
ENGINE_REGISTER_COMPONENT(UniActivation::Activator_Slave, UniActivation::Activator_MirrorBase);

namespace UniActivation {

void Activator_MirrorBase::UpdateSlave() {
    Activator* m = activator_master.Get();
    Activator* s = activator_slave.Get();
    if (m && s)
        s->SetSelectedIndex(m->SelectedIndex());
}

void Activator_MirrorBase::Awake() {
    // Held by reference, so the activator found is written into the field itself and the check
    // below sees it.
    engine::Ref<Activator>& own = OwnSide();
    if (!own)
        own = GetComponent<Activator>();
    Activator* m = activator_master.Get();
    if (!m || !activator_slave) {
        engine::Log::Warning(typeInfo().name() + " : no master or no slave activator on " +
                             DebugName());
        return;
    }
    // The slave is read at each update: the field may be reassigned.
    subscription_.Set(m, m->onUpdateActivation_withParameters, this, [this](int index, bool first) {
        if (Activator* s = activator_slave.Get())
            s->ForceUpdateActivation(index, first);
    });
}

void Activator_MirrorBase::OnDestroy() {
    subscription_.Reset();
}

}  // namespace UniActivation
