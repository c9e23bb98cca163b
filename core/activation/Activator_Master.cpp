// Master/slave mirroring of activators.
#include "core/activation/Activator_Master.h"

#include <string>

#include "engine/app/Log.h"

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
    engine::Ref<Activator>& own = OwnSide();
    if (!own)
        own = GetComponent<Activator>();
    Activator* m = activator_master.Get();
    if (!m || !activator_slave) {
        engine::Log::Warning(typeInfo().name() + " : no master or no slave activator on " +
                             DebugName());
        return;
    }
    subscribedMaster_ = m;
    // The slave is read at each update: the field may be reassigned.
    token_ = m->onUpdateActivation_withParameters.Subscribe(this, [this](int index, bool first) {
        if (Activator* s = activator_slave.Get())
            s->ForceUpdateActivation(index, first);
    });
}

void Activator_MirrorBase::OnDestroy() {
    if (Activator* m = subscribedMaster_.Get()) {
        m->onUpdateActivation_withParameters.Unsubscribe(token_);
    }
    subscribedMaster_ = nullptr;
    token_ = {};
}

}  // namespace UniActivation
