// Registration of the plain activator list.
#include "core/activation/SimpleActivatorList.h"

ENGINE_REGISTER_COMPONENT(UniActivation::SimpleActivatorList, engine::Behaviour,
                          UniActivation::SimpleActivatorList::kExecutionOrder);
