// The base of every transform constraint: a component that sets the pose of
// one controlled transform, or of each transform of a list in list order,
// when it is enabled and then at its own moment (each concrete class picks
// the frame callback and its execution order; see TargetConstraints.h and
// ProceduralConstraints.h).
//
// A missing controlled transform, a missing list entry (a destroyed object
// included) or, for the target constraints, a missing target makes that
// application do nothing. The game always runs in play mode, so
// editor_updateInEditMode is kept for the authored data only.
#pragma once

#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"

namespace core {

class TransformConstraint_Base : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> controlledTransform;
    bool useMultipleTransforms = false;
    std::vector<engine::Ref<engine::Transform>> controlledTransforms;
    bool editor_updateInEditMode = true;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("controlledTransform", controlledTransform);
        v("useMultipleTransforms", useMultipleTransforms);
        v("controlledTransforms", controlledTransforms);
        v("editor_updateInEditMode", editor_updateInEditMode);
    }

    // True with useMultipleTransforms, else whether controlledTransform is set.
    bool ValidControlledTransform() const;

    // Applies the constraint to the controlled transform(s).
    void UpdateConstraint();
    virtual void UpdateConstraint(engine::Transform& transformToUpdate) = 0;

    void OnEnable() override { UpdateConstraint(); }

protected:
    TransformConstraint_Base() = default;
};

// A constraint that copies from another transform. targetTransform may be
// replaced at any time (the follow camera points it at the focused car).
class TargetTransformConstraint_Base : public TransformConstraint_Base {
public:
    engine::Ref<engine::Transform> targetTransform;

    template <class V>
    void Fields(V& v) {
        TransformConstraint_Base::Fields(v);
        v("targetTransform", targetTransform);
    }

protected:
    TargetTransformConstraint_Base() = default;
};

}  // namespace core
