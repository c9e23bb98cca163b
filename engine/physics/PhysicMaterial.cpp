// Combining the materials of a touching pair.
#include "engine/physics/PhysicMaterial.h"

#include <algorithm>

namespace engine {

// Reduces the surface values of two touching colliders to one number: friction and bounciness each
// fetch a value and a mode per side, with fallbacks for a null material, and pass them through the
// same combination.
float PhysicMaterial::Combine(float a, PhysicMaterialCombine modeA, float b,
                              PhysicMaterialCombine modeB) {
    // The enumerators' order is the ranking, so reordering them changes results: 0.6 with Average
    // against 0.2 with Minimum picks Minimum and gives 0.2.
    switch (std::max(modeA, modeB)) {
        case PhysicMaterialCombine::Average:
            return (a + b) * 0.5f;
        case PhysicMaterialCombine::Minimum:
            return std::min(a, b);
        case PhysicMaterialCombine::Multiply:
            return a * b;
        case PhysicMaterialCombine::Maximum:
            return std::max(a, b);
    }
    // Reached only when the winning mode is none of the four enumerators.
    return (a + b) * 0.5f;
}

float PhysicMaterial::CombinedFriction(const PhysicMaterial* a, const PhysicMaterial* b) {
    auto value = [](const PhysicMaterial* m) { return m ? m->dynamicFriction : kDefaultFriction; };
    auto mode = [](const PhysicMaterial* m) {
        return m ? m->frictionCombine : PhysicMaterialCombine::Average;
    };
    return Combine(value(a), mode(a), value(b), mode(b));
}

float PhysicMaterial::CombinedBounciness(const PhysicMaterial* a, const PhysicMaterial* b) {
    auto value = [](const PhysicMaterial* m) { return m ? m->bounciness : 0.0f; };
    auto mode = [](const PhysicMaterial* m) {
        return m ? m->bounceCombine : PhysicMaterialCombine::Average;
    };
    return Combine(value(a), mode(a), value(b), mode(b));
}

}  // namespace engine
