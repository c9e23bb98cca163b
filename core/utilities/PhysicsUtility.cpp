// Drag and go-to-target arithmetic.
#include "core/utilities/PhysicsUtility.h"

#include <cmath>

#include "engine/time/Time.h"

namespace core {
namespace {

// Slows velocities by drag and moves a position towards a target under constant acceleration. The
// ApplyDrag overloads share one clamped factor. The go-to-target calls keep no state: the caller
// holds the speed and passes it back, once per frame for each moving value, because every call
// adds a whole frame's time. Overloads without targetReached forward to those with it and drop the
// flag.
float DragFactor(float drag, float deltaTime) {
    float factor = 1.0f - drag * deltaTime;
    // Clamped so that strong drag or a long frame stops the motion instead of reversing it: drag 5
    // over 0.3 gives -0.5, returned as 0.
    return factor <= 0.0f ? 0.0f : factor;
}

float FrameTime() {
    return static_cast<float>(engine::Time::deltaTime());
}

}  // namespace

using engine::Vector2;
using engine::Vector3;

Vector3 PhysicsUtility::ApplyDrag(Vector3 velocity, float drag, float deltaTime, float epsilon) {
    Vector3 v = velocity * DragFactor(drag, deltaTime);
    // Repeated scaling shrinks a velocity without reliably reaching zero, so the epsilon is what
    // brings it to rest.
    return v.magnitude() <= epsilon ? Vector3::zero() : v;
}

Vector2 PhysicsUtility::ApplyDrag(Vector2 velocity, float drag, float deltaTime, float epsilon) {
    Vector2 v = velocity * DragFactor(drag, deltaTime);
    return v.magnitude() <= epsilon ? Vector2::zero() : v;
}

float PhysicsUtility::ApplyDrag(float velocity, float drag, float deltaTime, float epsilon) {
    float v = velocity * DragFactor(drag, deltaTime);
    return std::fabs(v) <= epsilon ? 0.0f : v;
}

Vector3 PhysicsUtility::GotoTarget_Gravity_AlwaysToward(Vector3 current, Vector3 target,
                                                        float& velocity, bool& targetReached,
                                                        float gravity, float reachTargetRadius) {
    float dt = FrameTime();
    // The speed grows before the step uses it: from rest, gravity 10 and a frame of 0.1 give speed
    // 1 and step 0.1.
    velocity += dt * gravity;
    float step = velocity * dt;
    // Tested before moving, so a long step cannot overshoot. Arrival returns the target itself,
    // not the edge of the radius: at distance 5 with radius 1, a step of 4 covers the full 5.
    if (step >= Vector3::Distance(current, target) - reachTargetRadius) {
        velocity = 0.0f;
        targetReached = true;
        return target;
    }
    targetReached = false;
    return current + (target - current).normalized() * step;
}

Vector3 PhysicsUtility::GotoTarget_Gravity_AlwaysToward(Vector3 current, Vector3 target,
                                                        float& velocity, float gravity,
                                                        float reachTargetRadius) {
    bool reached = false;
    return GotoTarget_Gravity_AlwaysToward(current, target, velocity, reached, gravity,
                                           reachTargetRadius);
}

float PhysicsUtility::GotoTarget_Gravity_AlwaysToward(float current, float target, float& velocity,
                                                      bool& targetReached, float gravity,
                                                      float reachTargetRadius) {
    float dt = FrameTime();
    velocity += dt * gravity;
    float step = velocity * dt;
    if (step >= std::fabs(target - current) - reachTargetRadius) {
        velocity = 0.0f;
        targetReached = true;
        return target;
    }
    targetReached = false;
    // The sign picks the side to move to: from 5 towards 2, a step of 0.5 gives 4.5.
    float sign = target - current >= 0.0f ? 1.0f : -1.0f;
    return current + step * sign;
}

float PhysicsUtility::GotoTarget_Gravity_AlwaysToward(float current, float target, float& velocity,
                                                      float gravity, float reachTargetRadius) {
    bool reached = false;
    return GotoTarget_Gravity_AlwaysToward(current, target, velocity, reached, gravity,
                                           reachTargetRadius);
}

bool PhysicsUtility::IsMovementCrossingTarget(Vector3 start, float movementLength, Vector3 target,
                                              float reachTargetRadius) {
    // The same arrival test as the go-to-target step. It compares lengths alone, so the caller
    // must know that the movement heads for the target.
    return movementLength >= Vector3::Distance(start, target) - reachTargetRadius;
}

bool PhysicsUtility::IsMovementCrossingTarget(float start, float movementLength, float target,
                                              float reachTargetRadius) {
    return movementLength >= std::fabs(target - start) - reachTargetRadius;
}

}  // namespace core
