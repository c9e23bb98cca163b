// The animation-event haptic trigger.
#include "core/haptics/AnimationEventHapticFeedback.h"

// Turns an animation event into one non-ignorable haptic request, which the manager drops while
// haptics are switched off.
ENGINE_REGISTER_COMPONENT(core::AnimationEventHapticFeedback, engine::Behaviour);

namespace core {

void AnimationEventHapticFeedback::HapticFeedback() {
    if (!mute)
        HapticFeedbackManager::TriggerHapticFeedback(feedbackType, false);
}

}  // namespace core
