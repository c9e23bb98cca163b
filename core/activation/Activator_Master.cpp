// Master/slave mirroring of activators.
#include "core/activation/Activator_Master.h"

#include <string>

#include "engine/app/Log.h"

ENGINE_REGISTER_COMPONENT(UniActivation::Activator_Master, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(UniActivation::Activator_Slave, engine::Behaviour);

namespace UniActivation {

namespace detail {

void ActivatorMirror::Subscribe(engine::Behaviour& owner, engine::Ref<Activator> master,
                                engine::Ref<Activator>& slave, const char* typeName) {
    Activator* m = master.Get();
    if (!m || !slave) {
        engine::Log::Warning(std::string(typeName) + " : no master or no slave activator on " +
                             owner.DebugName());
        return;
    }
    master_ = master;
    // The slave is read at each update: the field may be reassigned.
    token_ = m->onUpdateActivation_withParameters.Subscribe(
        &owner, [&slave](int index, bool setFirstState) {
            if (Activator* s = slave.Get())
                s->ForceUpdateActivation(index, setFirstState);
        });
}

void ActivatorMirror::Unsubscribe() {
    if (Activator* m = master_.Get())
        m->onUpdateActivation_withParameters.Unsubscribe(token_);
    master_ = nullptr;
    token_ = {};
}

void UpdateSlave(const engine::Ref<Activator>& master, const engine::Ref<Activator>& slave) {
    Activator* m = master.Get();
    Activator* s = slave.Get();
    if (m && s)
        s->SetSelectedIndex(m->SelectedIndex());
}

}  // namespace detail

void Activator_Master::UpdateSlave() {
    detail::UpdateSlave(activator_master, activator_slave);
}

void Activator_Master::Awake() {
    if (!activator_master)
        activator_master = GetComponent<Activator>();
    mirror_.Subscribe(*this, activator_master, activator_slave, "Activator_Master");
}

void Activator_Master::OnDestroy() {
    mirror_.Unsubscribe();
}

void Activator_Slave::UpdateSlave() {
    detail::UpdateSlave(activator_master, activator_slave);
}

void Activator_Slave::Awake() {
    if (!activator_slave)
        activator_slave = GetComponent<Activator>();
    mirror_.Subscribe(*this, activator_master, activator_slave, "Activator_Slave");
}

void Activator_Slave::OnDestroy() {
    mirror_.Unsubscribe();
}

}  // namespace UniActivation
