// Mirrors one activator (the master) onto another (the slave): every update
// of the master, first states and an index of -1 included, is applied to the
// slave unclamped, so the slave follows first states instantly and ordinary
// updates with the delays of its own controllers.
//
// Activator_Master sits on the master's object and takes that object's
// activator as master when none is set; Activator_Slave sits on the slave's
// object and takes that object's activator as slave. Both subscribe when
// created (Awake) and unsubscribe when destroyed; with no master or no slave
// found they warn and do nothing.
#pragma once

#include "core/activation/Activator.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"

namespace UniActivation {

// The fields and the subscription both mirrors share; they differ only in
// which side they take from their own object when it is not set.
class Activator_MirrorBase : public engine::Behaviour {
public:
    engine::Ref<Activator> activator_master;
    engine::Ref<Activator> activator_slave;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("activator_master", activator_master);
        v("activator_slave", activator_slave);
    }

    // The slave's SelectedIndex = the master's stored index.
    void UpdateSlave();

    void Awake() override;
    void OnDestroy() override;

protected:
    // The side found on this component's own object.
    virtual engine::Ref<Activator>& OwnSide() = 0;

private:
    engine::Subscription subscription_;
};

class Activator_Master : public Activator_MirrorBase {
protected:
    engine::Ref<Activator>& OwnSide() override { return activator_master; }
};

class Activator_Slave : public Activator_MirrorBase {
protected:
    engine::Ref<Activator>& OwnSide() override { return activator_slave; }
};

}  // namespace UniActivation
