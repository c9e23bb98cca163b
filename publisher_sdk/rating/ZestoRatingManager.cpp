// The rate-the-app prompt's conditions, its pop-up and the answer.
#include "publisher_sdk/rating/ZestoRatingManager.h"

#include <algorithm>
#include <limits>

#include "engine/math/SaturatingInt.h"
#include "engine/scene/AppStatic.h"
#include "engine/scene/Lifecycle.h"
#include "engine/time/Clock.h"
#include "platform/network/Reachability.h"
#include "platform/network/UrlOpener.h"
#include "publisher_sdk/analytics/ZestoAnalyticsManager.h"
#include "publisher_sdk/android/ZestoAndroidPlugin.h"
#include "publisher_sdk/bootstrap/ZestoSDKLog.h"
#include "publisher_sdk/bootstrap/ZestoSDKSettings.h"
#include "publisher_sdk/bootstrap/ZestoSavekeep.h"
#include "publisher_sdk/privacy/ZestoMailTo.h"

#ifndef GETAWAY_STORE_HOST
#define GETAWAY_STORE_HOST "store.example.com"
#endif

ENGINE_REGISTER_COMPONENT(publisher_sdk::ZestoRatingManager, engine::Behaviour,
                          publisher_sdk::ZestoRatingManager::kExecutionOrder);

namespace publisher_sdk {
namespace {

// Saved show times are counted from this origin. Moving it would shift each RatingPreviousShow
// already on a device against new GetTime readings and so lengthen or cut short a running
// cooldown.
constexpr engine::DateTime kClockOrigin =
    engine::DateTime::FromUnixMillis(315'561'600'000);  // 1980-01-01T08:00:00Z

// The one slot that Instance, Awake and OnDestroy share. As a function-local static it is built on
// first use, so no other file's static initialisation can reach it too early.
engine::Ref<ZestoRatingManager>& Registered() {
    static engine::AppStatic<engine::Ref<ZestoRatingManager>> instance;
    return *instance;
}

void Track(const char* eventName) {
    // Without an analytics manager the event is dropped, and the rating flow goes on as usual.
    if (ZestoAnalyticsManager* hub = ZestoAnalyticsManager::Instance())
        hub->TrackAnalyticsEvent(eventName);
}

bool DebugRating() {
    return ZestoSDKSettings::Instance().DebugRating();
}

const char* BoolText(bool b) {
    return b ? "True" : "False";
}

}  // namespace

ZestoRatingManager* ZestoRatingManager::Instance() {
    return Registered().Get();
}

// The first manager to wake takes the slot. A later one destroys its own scene object and returns
// before the assignment, so the first stays registered. Waking again while already registered
// changes nothing and logs no error.
void ZestoRatingManager::Awake() {
    if (ZestoRatingManager* live = Instance()) {
        if (live != this) {
            ZestoSDKLog::LogError("A singleton can only be instantiated once!");
            engine::Destroy(&sceneObject());
        }
        return;
    }
    Registered() = this;
}

void ZestoRatingManager::OnDestroy() {
    // A rejected duplicate is destroyed too. Without this comparison its end would empty the slot
    // that still belongs to the live manager.
    if (Registered() == this)
        Registered().Reset();
}

// The debug switch is read on each call, here and in the next two getters, so a change applies
// from the next check on.
int ZestoRatingManager::MinimumGameCountBeforeRating() {
    return DebugRating() ? debug_minimumGameCountBeforeRating : minimumGameCountBeforeRating;
}

int ZestoRatingManager::DelayAfterLaunchBeforeRatingInSeconds() {
    return DebugRating() ? debug_delayAfterLaunchBeforeRatingInSeconds
                         : delayAfterLaunchBeforeRatingInSeconds;
}

int ZestoRatingManager::PostponeCooldownBeforeRatingInSeconds() {
    return DebugRating() ? debug_postponeCooldownBeforeRatingInSeconds
                         : postponeCooldownBeforeRatingInSeconds;
}

bool ZestoRatingManager::hasBeenRated() {
    return ZestoSavekeep::GetBool(ZestoSavekeep::HasBeenRated);
}

// The default of -1 falls under the "previous < 1" test in ConditionsAreMet, so a player with no
// saved time skips the cooldown.
int ZestoRatingManager::previousShowTime() {
    return ZestoSavekeep::GetInt(ZestoSavekeep::RatingPreviousShow, -1);
}

int ZestoRatingManager::opportunityCounter() {
    return ZestoSavekeep::GetInt(ZestoSavekeep::RatingCounter);
}

// Ticks are 100 ns long. 15,000,000 ticks give 1 second; -1 tick gives -((1 + 9,999,999) /
// 10,000,000) = -1, where plain integer division would round towards zero and give 0.
std::int64_t ZestoRatingManager::GetTime() {
    const std::int64_t ticks = engine::Clock::UtcNow().Ticks() - kClockOrigin.Ticks();
    constexpr std::int64_t kTicksPerSecond = 10'000'000;
    // Floor, also before the origin.
    return ticks >= 0 ? ticks / kTicksPerSecond
                      : -((-ticks + kTicksPerSecond - 1) / kTicksPerSecond);
}

std::string ZestoRatingManager::StoreURL() {
    return std::string("https://") + GETAWAY_STORE_HOST + "/store/apps/details?id=" +
           ZestoMailTo::EscapeUriString(ZestoSDKSettings::Instance().BaseConfig.AppBundleID);
}

// Just one of the two flags counts, chosen by the level: (true, false, 3) asks for nothing because
// level 3 was not won, while (true, false, -1) goes on to TryToShowRateBox.
void ZestoRatingManager::NotifyShowRateBoxOpportunity(bool bestScoreBeaten, bool success,
                                                      int level) {
    Track("rating_opportunity");
    const bool must = level == -1 ? bestScoreBeaten : success;
    ZestoSDKLog::Verbose(std::string("ZestoRatingManager : TryToShowRateBox : mustShowRateBox = ") +
                         BoolText(must));
    if (must)
        TryToShowRateBox();
}

void ZestoRatingManager::TryToShowRateBox() {
    if (hasBeenRated())
        return;
    ZestoSDKLog::Verbose("ZestoRatingManager : TryToShowRateBox");
    Track("rating_tryShow");
    // The moment is counted before the conditions are checked, so it counts towards its own
    // minimum: with 4 saved and a minimum of 5, this call stores 5 and passes. Saturating keeps a
    // full counter at its maximum, where wrapping to a negative number would fail the minimum
    // again. ShowRateBox does not reset the counter, so later prompts are spaced by the cooldown.
    ZestoSavekeep::SetInt(ZestoSavekeep::RatingCounter,
                          engine::SaturatingAdd(opportunityCounter(), 1));
    if (ConditionsAreMet())
        ShowRateBox();
}

// The checks run in a fixed order and the first that fails is the one logged. Both the delay and
// the count pass when they exactly equal their limit.
bool ZestoRatingManager::ConditionsAreMet() const {
    if (platform::Reachability::internetReachability() ==
        platform::NetworkReachability::NotReachable) {
        ZestoSDKLog::Verbose("ZestoRatingManager : ConditionsAreMet : Internet Not reachable");
        return false;
    }
    if (engine::Clock::RealtimeSinceStartup() < DelayAfterLaunchBeforeRatingInSeconds()) {
        ZestoSDKLog::Verbose(
            "ZestoRatingManager : ConditionsAreMet : Delay After Launch not passed");
        return false;
    }
    if (opportunityCounter() < MinimumGameCountBeforeRating()) {
        ZestoSDKLog::Verbose(
            "ZestoRatingManager : ConditionsAreMet : Minimum Game Count not reached");
        return false;
    }
    const int previous = previousShowTime();
    if (previous < 1)
        return true;
    // The subtraction is done in 64 bits, as GetTime returns that width. With 1,000,000 saved and
    // the normal cooldown of 86,400, the prompt is due again from 1,086,400 on.
    if (GetTime() - previous >= PostponeCooldownBeforeRatingInSeconds())
        return true;
    ZestoSDKLog::Verbose("ZestoRatingManager : ConditionsAreMet : Post pone time not reached");
    return false;
}

void ZestoRatingManager::ShowRateBox() {
    ZestoSDKLog::Verbose("ZestoRatingManager : ShowRateBox");
    Track("rating_show");
    // Stored as an int: the clock stays within its range until 2048.
    const std::int64_t now =
        std::clamp<std::int64_t>(GetTime(), 0, std::numeric_limits<std::int32_t>::max());
    // The clamp above makes the narrowing cast lossless. A device clock set before the origin is
    // stored as 0, which the next check reads as never shown.
    ZestoSavekeep::SetInt(ZestoSavekeep::RatingPreviousShow, static_cast<std::int32_t>(now));
    // The answer comes back by object and method name, so this string must stay equal to the name
    // registered in Methods; renaming only one of them would leave the answer without a receiver.
    ZestoAndroidPlugin::ShowPopUp(popUpTitle, popUpMessage, rateButton, postponeButton, kObjectName,
                                  "OnAndroidPopUpCallBack");
}

void ZestoRatingManager::OnAndroidPopUpCallBack(std::string message) {
    switch (ZestoAndroidPlugin::GetPopUpResponse(message)) {
        case PopUpResponse::Positive:
            // The flag records the tap on the button, not a rating given in the store. From here
            // on TryToShowRateBox returns at its first check, before it counts or tracks anything.
            ZestoSavekeep::SetBool(ZestoSavekeep::HasBeenRated, true);
            platform::UrlOpener::OpenURL(StoreURL());
            break;
        case PopUpResponse::Undefined:
            ZestoSDKLog::LogError(
                "ZestoRatingManager : OnAndroidPopUpCallBack : Undefined pop up response");
            break;
        // Nothing needs saving here, since ShowRateBox has already stored the time that the
        // cooldown runs from.
        case PopUpResponse::Dismiss:
        case PopUpResponse::Negative:
            break;
    }
}

}  // namespace publisher_sdk
