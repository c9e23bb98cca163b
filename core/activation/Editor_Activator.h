// Authoring aids of the activation framework: they hold the links the
// authoring tools work with and do nothing while the game runs. The
// autofill aid runs at order -32000 like the lists it fills.
#pragma once

#include "core/activation/Activator.h"
#include "engine/scene/Component.h"

namespace UniActivation {

class Editor_Activator_Link : public engine::Behaviour {
public:
    engine::Ref<Activator> activator_slave;
    engine::Ref<Activator> activator_master;
    bool reverse = false;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("activator_slave", activator_slave);
        v("activator_master", activator_master);
        v("reverse", reverse);
    }
};

// The pair both master/slave aids carry.
class Editor_Activator_Pair : public engine::Behaviour {
public:
    engine::Ref<Activator> activator_slave;
    engine::Ref<Activator> activator_master;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("activator_slave", activator_slave);
        v("activator_master", activator_master);
    }
};

class Editor_Activator_Master : public Editor_Activator_Pair {};

class Editor_Activator_Slave : public Editor_Activator_Pair {};

class Editor_AutofillActivator : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = -32000;
};

}  // namespace UniActivation
