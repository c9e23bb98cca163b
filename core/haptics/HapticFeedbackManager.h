// The scene-wide haptic feedback service. Everything asks for feedback
// through TriggerHapticFeedback(type, canIgnore); the manager keeps one
// feedback "in progress" at a time and lets a new request take that slot only
// with a higher type number (None never plays). A request without priority is
// dropped when it may be ignored, and otherwise played on the plug-in without
// taking the slot.
//
// Time coverage: while a feedback's own duration runs, the coverage rises by
// dt / hapticTimeCoverageComputePeriod_Increase, otherwise it falls by
// dt / hapticTimeCoverageComputePeriod_Decrease (kept in 0 ... 1). The slot
// counts down at dt x max(maxHapticTimeCoverage / coverage, 1), so after a
// quiet spell a feedback frees the slot early and once haptics have been busy
// each holds it for its full duration. A frame with dt = 0 changes no time
// (the slot stays while time stands still); a coverage of 0 or less with
// dt > 0 frees the slot in that frame. The countdown runs in LateUpdate, and
// the manager's order -32000 makes it the first late work of the frame.
//
// Requests are ignored unless a manager is active and enabled with its master
// switch, the user's choice (saved as "HapticFeedbackUserEnable", on only
// when exactly 1) and support all on. Support is the authored
// simulateHapticWithVibrationOnAndroid flag, read when the manager is
// created; so are the saved choice and the durations. A durations list that
// misses a playable type or names one twice warns and uses the code default
// or the first entry.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/singleton/Singleton.h"
#include "engine/scene/Fields.h"

namespace core {

enum class EHapticFeedbackType {
    SelectionChange = 0,
    Light = 1,
    Medium = 2,
    Heavy = 3,
    Success = 4,
    Warning = 5,
    Failure = 6,
    None = 7
};
ENGINE_ENUM_NAMES(EHapticFeedbackType, {"SelectionChange", 0}, {"Light", 1}, {"Medium", 2},
                  {"Heavy", 3}, {"Success", 4}, {"Warning", 5}, {"Failure", 6}, {"None", 7})

// The type's name ("Heavy"), or its number when it has none.
std::string HapticFeedbackTypeName(EHapticFeedbackType type);

// Authoring only: forces the support state in the authoring tools.
enum class ForceHapticFeedbackSupportMode {
    DontForce = 0,
    ForceSupported = 1,
    ForceNotSupported = 2
};
ENGINE_ENUM_NAMES(ForceHapticFeedbackSupportMode, {"DontForce", 0}, {"ForceSupported", 1},
                  {"ForceNotSupported", 2})

class HapticFeedbackManager : public UniSingleton::Singleton<HapticFeedbackManager> {
public:
    static constexpr int kExecutionOrder = -32000;
    static constexpr const char* hapticFeedbackUserEnable_savekey = "HapticFeedbackUserEnable";
    static constexpr int kPlayableTypeCount = 7;

    struct HapticFeedbackDuration {
        EHapticFeedbackType feedbackType = EHapticFeedbackType::SelectionChange;
        float feedbackDuration = 0;

        template <class V>
        void Fields(V& v) {
            v("feedbackType", feedbackType);
            v("feedbackDuration", feedbackDuration);
        }
    };

    static std::vector<HapticFeedbackDuration> DefaultFeedbackDurations();

    bool hapticFeedbackEnabled = true;
    std::vector<HapticFeedbackDuration> feedbackDurations = DefaultFeedbackDurations();
    float maxHapticTimeCoverage = 0.5f;
    float hapticTimeCoverageComputePeriod_Increase = 0.5f;
    float hapticTimeCoverageComputePeriod_Decrease = 1.0f;
    float debug_hapticTimeCoverage = 0;
    float debug_hapticTimeDilatation = 1;
    bool debug_logEnabled = false;
    bool simulateHapticWithVibrationOnAndroid = false;
    ForceHapticFeedbackSupportMode editor_forceHapticSupportMode =
        ForceHapticFeedbackSupportMode::ForceSupported;

    template <class V>
    void Fields(V& v) {
        UniSingleton::Singleton<HapticFeedbackManager>::Fields(v);
        v("hapticFeedbackEnabled", hapticFeedbackEnabled);
        v("feedbackDurations", feedbackDurations);
        v("maxHapticTimeCoverage", maxHapticTimeCoverage);
        v("hapticTimeCoverageComputePeriod_Increase", hapticTimeCoverageComputePeriod_Increase);
        v("hapticTimeCoverageComputePeriod_Decrease", hapticTimeCoverageComputePeriod_Decrease);
        v("debug_hapticTimeCoverage", debug_hapticTimeCoverage);
        v("debug_hapticTimeDilatation", debug_hapticTimeDilatation);
        v("debug_logEnabled", debug_logEnabled);
        v("simulateHapticWithVibrationOnAndroid", simulateHapticWithVibrationOnAndroid);
        v("editor_forceHapticSupportMode", editor_forceHapticSupportMode);
    }

    // The one entry point of the rest of the game.
    static void TriggerHapticFeedback(EHapticFeedbackType feedbackType, bool canIgnore);

    // An active and enabled manager with every switch on.
    static bool HapticFeedbackEnabled();
    // Writes the master switch of the manager, when there is one.
    static void SetHapticFeedbackEnabled(bool enabled);
    static bool Debug_LogEnabled();
    // The saved user choice, read from and written to the store directly.
    static bool UserHapticFeedbackEnable_Save();
    static void SetUserHapticFeedbackEnable_Save(bool enabled);

    bool UserHapticFeedbackEnable() const { return userHapticFeedbackEnable_; }
    // Stores and saves (1 or 0).
    void SetUserHapticFeedbackEnable(bool enabled);
    bool HapticFeedbackSupported() const { return hapticFeedbackSupported_; }
    // The authored support flag itself.
    bool HapticFeedbackSupported_Setting() const { return simulateHapticWithVibrationOnAndroid; }

    void TryPlayHapticFeedback(EHapticFeedbackType feedbackType, bool canIgnore);
    bool HavePriority(EHapticFeedbackType feedbackType) const;
    void PlayHapticFeedback(EHapticFeedbackType feedbackType, bool havePriority);

    // The slot, for tests and diagnostics.
    bool FeedbackInProgress() const { return feedbackInProgress_; }
    EHapticFeedbackType ActiveFeedbackType() const { return activeFeedbackType_; }
    float FeedbackRemainingTime() const { return feedbackRemainingTime_; }
    float UndilatedFeedbackRemainingTime() const { return undilatedFeedbackRemainingTime_; }
    float HapticTimeCoverage() const { return hapticTimeCoverage_; }
    // The duration in use for a playable type (0 for None).
    float FeedbackDuration(EHapticFeedbackType feedbackType) const;

    void Awake() override;
    void LateUpdate() override;

private:
    void FillDurations();

    bool hapticFeedbackSupported_ = false;
    float hapticTimeCoverage_ = 0;
    std::array<float, kPlayableTypeCount> durationByFeedbackType_{};
    bool feedbackInProgress_ = false;
    float feedbackRemainingTime_ = 0;
    float undilatedFeedbackRemainingTime_ = 0;
    EHapticFeedbackType activeFeedbackType_ = EHapticFeedbackType::None;
    bool userHapticFeedbackEnable_ = true;
};

}  // namespace core
