// Applying a constraint to its controlled transform or list.
#include "core/constraints/TransformConstraint.h"

#include "engine/scene/TypeRegistry.h"

ENGINE_REGISTER_COMPONENT(core::TransformConstraint_Base, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(core::TargetTransformConstraint_Base, core::TransformConstraint_Base);

namespace core {

bool TransformConstraint_Base::ValidControlledTransform() const {
    return useMultipleTransforms || static_cast<bool>(controlledTransform);
}

void TransformConstraint_Base::UpdateConstraint() {
    if (!useMultipleTransforms) {
        if (engine::Transform* t = controlledTransform.Get())
            UpdateConstraint(*t);
        return;
    }
    // Indexed: a constraint may change the list it walks.
    for (std::size_t i = 0; i < controlledTransforms.size(); ++i) {
        if (engine::Transform* t = controlledTransforms[i].Get())
            UpdateConstraint(*t);
    }
}

}  // namespace core
