// Haptic feedback called by animation events: the registered method
// "HapticFeedback" triggers `feedbackType` (never ignorable) unless `mute`.
#pragma once

#include "core/haptics/HapticFeedbackManager.h"
#include "engine/scene/Component.h"

namespace core {

class AnimationEventHapticFeedback : public engine::Behaviour {
public:
    EHapticFeedbackType feedbackType = EHapticFeedbackType::SelectionChange;
    bool mute = false;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("feedbackType", feedbackType);
        v("mute", mute);
    }
    template <class M>
    static void Methods(M& m) {
        engine::Behaviour::Methods(m);
        m("HapticFeedback", &AnimationEventHapticFeedback::HapticFeedback);
    }

    void HapticFeedback();
};

}  // namespace core
