// The haptic slot, its priorities and the time coverage countdown.
#include "core/haptics/HapticFeedbackManager.h"

#include <cmath>
#include <limits>

#include "engine/base/Log.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/time/Time.h"
#include "platform/haptics/HapticPlugin.h"

// Decides which haptic requests reach the platform plug-in and which of them holds the single
// priority slot. A request passes the switches, is compared with the slot's holder, and is then
// played, dropped, or played without touching the slot. Awake loads the user's choice, the support
// flag and the duration table that requests read later. LateUpdate runs two countdowns started by
// the same request: the undilated one drives the time coverage, and the coverage sets how fast the
// other frees the slot.
ENGINE_REGISTER_COMPONENT(core::HapticFeedbackManager,
                          UniSingleton::Singleton<core::HapticFeedbackManager>,
                          core::HapticFeedbackManager::kExecutionOrder);

namespace core {

namespace {

// Guards every index into the duration table: Slot does no check of its own, and None or an
// out-of-range number from authored data would read past the array.
bool IsPlayable(EHapticFeedbackType type) {
    int value = static_cast<int>(type);
    return value >= 0 && value < HapticFeedbackManager::kPlayableTypeCount;
}

std::size_t Slot(EHapticFeedbackType type) {
    return static_cast<std::size_t>(type);
}

}  // namespace

std::string HapticFeedbackTypeName(EHapticFeedbackType type) {
    for (const engine::EnumName& n : EnumNamesOf(static_cast<EHapticFeedbackType*>(nullptr))) {
        if (n.value == static_cast<int>(type))
            return n.name;
    }
    return std::to_string(static_cast<int>(type));
}

// Serves both as the initial value of feedbackDurations and as the fallback in FillDurations, so
// it needs an entry for each playable type; a type missing from both would keep duration 0.
std::vector<HapticFeedbackManager::HapticFeedbackDuration>
HapticFeedbackManager::DefaultFeedbackDurations() {
    return {
        {EHapticFeedbackType::SelectionChange, 0.05f}, {EHapticFeedbackType::Light, 0.1f},
        {EHapticFeedbackType::Medium, 0.15f},          {EHapticFeedbackType::Heavy, 0.2f},
        {EHapticFeedbackType::Success, 0.5f},          {EHapticFeedbackType::Warning, 0.5f},
        {EHapticFeedbackType::Failure, 0.5f},
    };
}

// --- switches ---

void HapticFeedbackManager::TriggerHapticFeedback(EHapticFeedbackType feedbackType,
                                                  bool canIgnore) {
    if (!HapticFeedbackEnabled())
        return;
    // Instance() is not null here, since HapticFeedbackEnabled is false without a manager.
    Instance()->TryPlayHapticFeedback(feedbackType, canIgnore);
}

bool HapticFeedbackManager::HapticFeedbackEnabled() {
    const HapticFeedbackManager* m = Instance();
    return m && m->isActiveAndEnabled() && m->hapticFeedbackEnabled &&
           m->userHapticFeedbackEnable_ && m->hapticFeedbackSupported_;
}

void HapticFeedbackManager::SetHapticFeedbackEnabled(bool enabled) {
    if (HapticFeedbackManager* m = Instance())
        m->hapticFeedbackEnabled = enabled;
}

bool HapticFeedbackManager::Debug_LogEnabled() {
    const HapticFeedbackManager* m = Instance();
    return m && m->isActiveAndEnabled() && m->debug_logEnabled;
}

bool HapticFeedbackManager::UserHapticFeedbackEnable_Save() {
    // A key that was never saved reads as 1, so haptics start switched on.
    return engine::KeyValueStore::Main().GetInt(hapticFeedbackUserEnable_savekey, 1) == 1;
}

// Writes only the store; a running manager keeps its own copy until SetUserHapticFeedbackEnable
// changes it.
void HapticFeedbackManager::SetUserHapticFeedbackEnable_Save(bool enabled) {
    engine::KeyValueStore::Main().SetInt(hapticFeedbackUserEnable_savekey, enabled ? 1 : 0);
}

void HapticFeedbackManager::SetUserHapticFeedbackEnable(bool enabled) {
    userHapticFeedbackEnable_ = enabled;
    SetUserHapticFeedbackEnable_Save(enabled);
}

// --- creation ---

void HapticFeedbackManager::Awake() {
    userHapticFeedbackEnable_ = UserHapticFeedbackEnable_Save();
    hapticFeedbackSupported_ = simulateHapticWithVibrationOnAndroid;
    FillDurations();
}

// Builds the table in two passes: valid authored entries first, then defaults for the types still
// unfilled. The table is not rebuilt afterwards, so later edits of feedbackDurations have no
// effect.
void HapticFeedbackManager::FillDurations() {
    const std::vector<HapticFeedbackDuration> defaults = DefaultFeedbackDurations();
    std::array<bool, kPlayableTypeCount> filled{};
    for (const HapticFeedbackDuration& d : feedbackDurations) {
        if (!IsPlayable(d.feedbackType)) {
            engine::Log::Warning("HapticFeedbackManager : feedbackDurations holds " +
                                 HapticFeedbackTypeName(d.feedbackType) +
                                 ", which never plays; entry skipped");
            continue;
        }
        if (filled[Slot(d.feedbackType)]) {
            engine::Log::Warning("HapticFeedbackManager : feedbackDurations names " +
                                 HapticFeedbackTypeName(d.feedbackType) +
                                 " twice; the first entry is kept");
            continue;
        }
        // A duration that is not a number would hold the slot for ever.
        if (!std::isfinite(d.feedbackDuration)) {
            engine::Log::Warning("HapticFeedbackManager : feedbackDurations gives " +
                                 HapticFeedbackTypeName(d.feedbackType) +
                                 " a duration that is not finite; entry skipped");
            continue;
        }
        // Marked only after all checks, so a rejected entry does not block a later valid one of
        // the same type.
        filled[Slot(d.feedbackType)] = true;
        durationByFeedbackType_[Slot(d.feedbackType)] = d.feedbackDuration;
    }
    for (const HapticFeedbackDuration& d : defaults) {
        if (filled[Slot(d.feedbackType)])
            continue;
        engine::Log::Warning("HapticFeedbackManager : feedbackDurations has no entry for " +
                             HapticFeedbackTypeName(d.feedbackType) +
                             "; the default duration is used");
        durationByFeedbackType_[Slot(d.feedbackType)] = d.feedbackDuration;
    }
}

float HapticFeedbackManager::FeedbackDuration(EHapticFeedbackType feedbackType) const {
    return IsPlayable(feedbackType) ? durationByFeedbackType_[Slot(feedbackType)] : 0.0f;
}

// --- requests ---

bool HapticFeedbackManager::HavePriority(EHapticFeedbackType feedbackType) const {
    if (!IsPlayable(feedbackType))
        return false;
    // The free slot is tested first because activeFeedbackType_ keeps the last type after the slot
    // is released.
    if (!feedbackInProgress_)
        return true;
    // The comparison is strict: while Medium (2) holds the slot, Heavy (3) takes it, but another
    // Medium does not and so cannot restart the countdown.
    return activeFeedbackType_ == EHapticFeedbackType::None ||
           static_cast<int>(activeFeedbackType_) < static_cast<int>(feedbackType);
}

void HapticFeedbackManager::TryPlayHapticFeedback(EHapticFeedbackType feedbackType,
                                                  bool canIgnore) {
    // A non-ignorable None still goes on to PlayHapticFeedback, where it is logged but not played.
    if (!IsPlayable(feedbackType)) {
        if (!canIgnore)
            PlayHapticFeedback(feedbackType, false);
        return;
    }
    bool priority = HavePriority(feedbackType);
    if (!priority && canIgnore)
        return;
    PlayHapticFeedback(feedbackType, priority);
}

void HapticFeedbackManager::PlayHapticFeedback(EHapticFeedbackType feedbackType,
                                               bool havePriority) {
    if (Debug_LogEnabled()) {
        engine::Log::Info("PlayHapticFeedback : " + HapticFeedbackTypeName(feedbackType) +
                          ", have priority = " + (havePriority ? "True" : "False"));
    }
    // None (or anything past it) neither plays nor takes the slot.
    if (!IsPlayable(feedbackType))
        return;
    // Without priority the holder's type and both countdowns stay as they are, although the
    // plug-in still plays the request.
    if (havePriority) {
        feedbackInProgress_ = true;
        activeFeedbackType_ = feedbackType;
        feedbackRemainingTime_ = durationByFeedbackType_[Slot(feedbackType)];
        undilatedFeedbackRemainingTime_ = feedbackRemainingTime_;
    }
    // The cast passes the number unchanged, so both enums must number their types alike.
    platform::HapticPlugin::Instance().Play(
        static_cast<platform::HapticType>(static_cast<int>(feedbackType)));
}

// --- countdown ---

void HapticFeedbackManager::LateUpdate() {
    const float dt = static_cast<float>(engine::Time::deltaTime());
    // While time stands still nothing counts down (and no 0 x infinity or
    // 0 / 0 is ever formed below).
    if (!(dt > 0))
        return;

    // Runs on after the slot is freed, so coverage follows the feedback's real length and not the
    // shortened hold.
    if (undilatedFeedbackRemainingTime_ > 0)
        undilatedFeedbackRemainingTime_ = std::fmax(undilatedFeedbackRemainingTime_ - dt, 0.0f);

    // A period of 0 or less (or not a number) moves the coverage at once.
    auto rate = [dt](float period) {
        // Infinity is harmless here because the clamp below turns it into 1 when rising and 0 when
        // falling.
        return period > 0 ? dt / period : std::numeric_limits<float>::infinity();
    };
    if (undilatedFeedbackRemainingTime_ > 0) {
        hapticTimeCoverage_ += rate(hapticTimeCoverageComputePeriod_Increase);
    } else {
        hapticTimeCoverage_ -= rate(hapticTimeCoverageComputePeriod_Decrease);
    }
    hapticTimeCoverage_ = std::fmin(std::fmax(hapticTimeCoverage_, 0.0f), 1.0f);
    debug_hapticTimeCoverage = hapticTimeCoverage_;

    // Placed after the coverage update, so coverage keeps falling while the slot is free.
    if (!feedbackInProgress_)
        return;
    // Reached when a feedback's whole duration fits into this frame and coverage has dropped to 0;
    // it also keeps the division below from dividing by zero.
    if (hapticTimeCoverage_ <= 0) {
        // Unbounded dilation: the slot frees in this frame.
        debug_hapticTimeDilatation = std::numeric_limits<float>::infinity();
        feedbackRemainingTime_ = 0;
        feedbackInProgress_ = false;
        return;
    }
    // With the default settings, Light (0.1 s) after a quiet spell and a frame of 0.02 s, coverage
    // rises to 0.02 / 0.5 = 0.04. The ratio is then 0.5 / 0.04 = 12.5, so the slot loses 0.25 s
    // and frees in this frame. At a coverage of 0.5 or more the ratio is at most 1 and the slot
    // drains in real time.
    const float ratio = maxHapticTimeCoverage / hapticTimeCoverage_;
    // Written so that a NaN ratio gives 1.
    const float dilation = ratio > 1 ? ratio : 1.0f;
    debug_hapticTimeDilatation = dilation;
    feedbackRemainingTime_ -= dt * dilation;
    if (feedbackRemainingTime_ <= 0)
        feedbackInProgress_ = false;
}

}  // namespace core
