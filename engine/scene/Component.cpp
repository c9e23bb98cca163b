// Component basics that need the full scene object.
#include "engine/scene/Component.h"

#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace engine {
namespace {
std::size_t gInstances = 0;
}  // namespace

Component::Component() {
    ++gInstances;
}

Component::~Component() {
    --gInstances;
}

std::size_t Component::InstanceCount() {
    return gInstances;
}

// Needs object_ to be set already; there is no null check here.
Transform& Component::transform() const {
    return object_->transform();
}

// The liveness test comes first, so a removed component answers false before object_ is read.
bool Component::isActiveAndEnabled() const {
    return IsAlive() && enabled_ && object_->activeInHierarchy();
}

// Usable before object_ and type_ are set: with both still null it gives "? (?)".
std::string Component::DebugName() const {
    return (object_ ? object_->Path() : std::string("?")) + " (" +
           (type_ ? type_->name() : std::string("?")) + ")";
}

void Component::SetEnabledFlag(bool enabled) {
    Lifecycle::SetEnabled(*this, enabled);
}

}  // namespace engine
