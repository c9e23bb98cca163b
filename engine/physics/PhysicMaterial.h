// Surface properties of colliders: friction and bounciness, and how the
// values of two touching colliders are combined.
//
// A collider without a material uses the default values (0.6 dynamic and
// static friction, no bounce, both combined by average). The contact solver
// has a single friction coefficient and takes the dynamic friction; the
// static friction is kept for authored data but not simulated.
//
// When the two colliders of a pair ask for different combine modes, the one
// later in the list Average, Minimum, Multiply, Maximum wins.
#pragma once

#include <string>

#include "engine/scene/Fields.h"
#include "engine/scene/Object.h"

namespace engine {

enum class PhysicMaterialCombine { Average, Minimum, Multiply, Maximum };
ENGINE_ENUM_NAMES(PhysicMaterialCombine, {"Average", 0}, {"Minimum", 1}, {"Multiply", 2},
                  {"Maximum", 3})

class PhysicMaterial : public Object {
public:
    static constexpr float kDefaultFriction = 0.6f;

    explicit PhysicMaterial(std::string name = "PhysicMaterial") : name(std::move(name)) {}

    std::string name;
    float dynamicFriction = kDefaultFriction;
    float staticFriction = kDefaultFriction;
    float bounciness = 0.0f;
    PhysicMaterialCombine frictionCombine = PhysicMaterialCombine::Average;
    PhysicMaterialCombine bounceCombine = PhysicMaterialCombine::Average;

    std::string DebugName() const override { return name; }

    template <class V>
    void Fields(V& v) {
        v("dynamicFriction", dynamicFriction);
        v("staticFriction", staticFriction);
        v("bounciness", bounciness);
        v("frictionCombine", frictionCombine);
        v("bounceCombine", bounceCombine);
    }

    // Combines two values by the winning mode of the pair.
    static float Combine(float a, PhysicMaterialCombine modeA, float b,
                         PhysicMaterialCombine modeB);
    // The friction and bounciness of a pair of colliders' materials; null
    // stands for the default material.
    static float CombinedFriction(const PhysicMaterial* a, const PhysicMaterial* b);
    static float CombinedBounciness(const PhysicMaterial* a, const PhysicMaterial* b);
};

}  // namespace engine
