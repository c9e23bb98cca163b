// Velocity drag and go-to-target steps shared by the driving game and the
// UI. Steps use the engine's scaled frame time.
#pragma once

#include "engine/math/Vector.h"

namespace core {

class PhysicsUtility {
public:
    // velocity x max(0, 1 - drag x deltaTime), snapped to zero at or below
    // the epsilon (magnitude, or absolute value for a float).
    static engine::Vector3 ApplyDrag(engine::Vector3 velocity, float drag, float deltaTime,
                                     float considerVelocityAsNullEpsilon);
    static engine::Vector2 ApplyDrag(engine::Vector2 velocity, float drag, float deltaTime,
                                     float considerVelocityAsNullEpsilon);
    static float ApplyDrag(float velocity, float drag, float deltaTime,
                           float considerVelocityAsNullEpsilon);

    // Accelerates `velocity` (a speed) by gravity over the frame and moves
    // towards the target by it; on reaching the target (within the radius)
    // the speed becomes 0 and the target is returned.
    static engine::Vector3 GotoTarget_Gravity_AlwaysToward(engine::Vector3 current,
                                                           engine::Vector3 target, float& velocity,
                                                           bool& targetReached, float gravity,
                                                           float reachTargetRadius);
    static engine::Vector3 GotoTarget_Gravity_AlwaysToward(engine::Vector3 current,
                                                           engine::Vector3 target, float& velocity,
                                                           float gravity, float reachTargetRadius);
    static float GotoTarget_Gravity_AlwaysToward(float current, float target, float& velocity,
                                                 bool& targetReached, float gravity,
                                                 float reachTargetRadius);
    static float GotoTarget_Gravity_AlwaysToward(float current, float target, float& velocity,
                                                 float gravity, float reachTargetRadius);

    static bool IsMovementCrossingTarget(engine::Vector3 start, float movementLength,
                                         engine::Vector3 target, float reachTargetRadius);
    static bool IsMovementCrossingTarget(float start, float movementLength, float target,
                                         float reachTargetRadius);
};

}  // namespace core
