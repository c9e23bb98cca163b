// One frame of the engine, in this order:
//  1. time advances; 2. Start phase; 3. fixed steps, each: Start phase,
//  FixedStepBegin hooks (interpolated bodies back to their physics pose),
//  FixedUpdate pass, FixedStepAfterPass hooks (routines waiting for a fixed
//  step), FixedStepPhysics hooks (push code moves, step, read back, contact
//  callbacks); 4. AfterFixedSteps hooks (interpolated poses); 5. Input, then
//  UIEvents hooks; 6. Update pass; 7. Timers hooks (delayed calls, then
//  routines); 8. Animators hooks; 9. LateUpdate pass; 10. destroys, then scene
//  loads, repeated until none is pending (at most 10 rounds); 11. Render hooks.
//
// Engine modules plug into the stages with AddHook; the engine's own order
// among hooks of one stage is their priority (lower first), then the order
// they were added in.
#pragma once

#include <functional>

namespace engine {

enum class FrameStage {
    FixedStepBegin,
    FixedStepAfterPass,
    FixedStepPhysics,
    AfterFixedSteps,
    Input,
    UIEvents,
    Timers,
    Animators,
    Render,
};

class Frame {
public:
    // Runs one frame whose real duration was `unscaledDelta` seconds.
    static void Run(double unscaledDelta);

    static int AddHook(FrameStage stage, std::function<void()> hook, int priority = 0);
    static void RemoveHook(int id);

    // Scene loads requested during the frame run at its end; the handler
    // carries out pending loads and returns whether it did any.
    static void SetSceneLoadHandler(std::function<bool()> handler);

    // The interpolation factor after the last fixed step of this frame.
    static double FixedStepAlpha();
};

}  // namespace engine
