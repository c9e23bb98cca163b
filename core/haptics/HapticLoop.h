// Timed haptic feedback, counted on scaled time in Update.
//
// HapticLoop: while enabled, triggers `feedbackType` each time `period` <=
// elapsed time x SpeedMultiplicator (then the elapsed time restarts); it may
// be ignored when `ignoreIfNeedTo`. Enabling restarts the elapsed time.
//
// HapticPlayTime: once `waitTime` has passed, triggers `feedbackType` (never
// ignorable) whenever its loop wait has run out, then waits `loopWaitTime`;
// with `loopCheck` off it plays once and removes itself. With the defaults it
// triggers every frame after the first second.
#pragma once

#include <string>

#include "core/haptics/HapticFeedbackManager.h"
#include "engine/scene/Component.h"

namespace core {

class HapticLoop : public engine::Behaviour {
public:
    std::string loopName = "loop";
    EHapticFeedbackType feedbackType = EHapticFeedbackType::SelectionChange;
    float period = 0.1f;
    bool ignoreIfNeedTo = true;
    float elapsedTime = 0;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("loopName", loopName);
        v("feedbackType", feedbackType);
        v("period", period);
        v("ignoreIfNeedTo", ignoreIfNeedTo);
        v("elapsedTime", elapsedTime);
    }

    float SpeedMultiplicator() const { return speedMultiplicator_; }
    void SetSpeedMultiplicator(float multiplicator) { speedMultiplicator_ = multiplicator; }

    void OnEnable() override;
    void Update() override;

private:
    float speedMultiplicator_ = 1;
};

class HapticPlayTime : public engine::Behaviour {
public:
    bool loopCheck = true;
    float waitTime = 1;
    float loopWaitTime = 0;
    EHapticFeedbackType feedbackType = EHapticFeedbackType::SelectionChange;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("loopCheck", loopCheck);
        v("waitTime", waitTime);
        v("loopWaitTime", loopWaitTime);
        v("feedbackType", feedbackType);
    }

    float LoopTime() const { return loopTime_; }
    float Timer() const { return timer_; }

    void Update() override;

private:
    float loopTime_ = 0;
    float timer_ = 0;
};

}  // namespace core
