// Registrations of the authoring aids (no behaviour of their own).
#include "core/activation/Editor_Activator.h"

// Registers the authoring components with the engine. The master and slave aids are registered
// under the pair class that holds their two links, and only the autofill aid passes an execution
// order.
ENGINE_REGISTER_COMPONENT(UniActivation::Editor_Activator_Link, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(UniActivation::Editor_Activator_Pair, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(UniActivation::Editor_Activator_Master,
                          UniActivation::Editor_Activator_Pair);
ENGINE_REGISTER_COMPONENT(UniActivation::Editor_Activator_Slave,
                          UniActivation::Editor_Activator_Pair);
ENGINE_REGISTER_COMPONENT(UniActivation::Editor_AutofillActivator, engine::Behaviour,
                          UniActivation::Editor_AutofillActivator::kExecutionOrder);
