// The timed haptic triggers.
#include "core/haptics/HapticLoop.h"

#include "engine/scene/Lifecycle.h"
#include "engine/time/Time.h"

// Sends haptic requests on timers advanced by the frame's delta time: one repeats at a period, the
// other waits first and then fires once or repeatedly.
ENGINE_REGISTER_COMPONENT(core::HapticLoop, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(core::HapticPlayTime, engine::Behaviour);

namespace core {

void HapticLoop::OnEnable() {
    elapsedTime = 0;
}

void HapticLoop::Update() {
    elapsedTime += static_cast<float>(engine::Time::deltaTime());
    // A period of 1 with a multiplier of 2 fires after 0.5 s.
    if (period <= elapsedTime * speedMultiplicator_) {
        elapsedTime = 0;
        HapticFeedbackManager::TriggerHapticFeedback(feedbackType, ignoreIfNeedTo);
    }
}

void HapticPlayTime::Update() {
    const float dt = static_cast<float>(engine::Time::deltaTime());
    loopTime_ -= dt;
    timer_ += dt;
    // Both timers must have run out, so the initial wait also delays the first loop.
    if (timer_ >= waitTime && loopTime_ <= 0) {
        HapticFeedbackManager::TriggerHapticFeedback(feedbackType, false);
        loopTime_ = loopWaitTime;
        if (!loopCheck) {
            engine::Destroy(this);
        }
    }
}

}  // namespace core
