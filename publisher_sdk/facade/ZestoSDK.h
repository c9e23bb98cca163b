// The one door from the game to the publisher SDK: advertisements and their
// listeners, custom events, game start and end (with the best score and the
// rating opportunity), privacy settings and their listener, the A/B cohort
// and the SDK's managers.
//
// The facade forwards to the managers the SDK root creates; every operation
// is safe without the root or a manager: a warning, then the safe answer
// (rewarded unavailable, cohort -1, permissions and best score read from the
// key store; a rewarded ad asked for without an advertisement manager
// answers false in the next frame).
//
// Listeners are added with an owner (the subscribing object; a removed owner
// is never called) and removed by the token the add returned. They live on
// managers that survive scene loads, so a scene component removes its own
// when it is destroyed.
//
// A game end counts once per game start: one without a started game (as the
// analytics hub tells) is ignored. The best score ("BestScore") is stored
// when strictly beaten. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "engine/scene/Event.h"
#include "engine/scene/Object.h"
#include "publisher_sdk/analytics/EventProperty.h"

namespace publisher_sdk {

class ZestoSDKManager;
class ZestoPrivacyManager;
class ZestoAdsManager;
class ZestoAnalyticsManager;
class ZestoABTestManager;
class ZestoRatingManager;
class ZestoSDKSettings;

class ZestoSDK {
public:
    static engine::Event<int>& onGameStart();
    // (score, success, level)
    static engine::Event<int, bool, int>& onGameEnd();
    // The level of the last game start (0 before any).
    static int currentLevel();

    static std::string version();
    static bool IsRewardedAvailable();
    static bool IsABTestEnabled();
    static int ABTestCohortVariantIndex();
    static bool IsAllowedToTrackData();
    static bool IsAllowedToPersonalizedAd();
    static ZestoSDKSettings& Settings();
    static int BestScore();

    // The live root and managers; null when absent.
    static ZestoSDKManager* SDKManager();
    static ZestoPrivacyManager* PrivacyManager();
    static ZestoAdsManager* AdsManager();
    static ZestoAnalyticsManager* AnalyticsManager();
    static ZestoABTestManager* ABTestManager();
    static ZestoRatingManager* RatingManager();

    static engine::EventToken AddZestoSDKInitializedListener(const engine::Object* owner,
                                                             std::function<void()> listener);
    static void RemoveZestoSDKInitializedListener(engine::EventToken token);

    static void ShowBanner();
    static void HideBanner();
    static void NotifyInterstitialOpportunity();
    static engine::EventToken AddRewardedAvailableListener(const engine::Object* owner,
                                                           std::function<void(bool)> listener);
    static void RemoveRewardedAvailableListener(engine::EventToken token);
    static void NotifyRewardedOpportunityStart(const std::string& id);
    static void NotifyRewardedOpportunityEnd(const std::string& id);
    // The callback hears once, when the rewarded ad ends, with its success.
    static void ShowRewarded(const std::string& id, engine::Callback<bool> callback);
    static engine::EventToken AddAdDisplayedListener(const engine::Object* owner,
                                                     std::function<void()> listener);
    static void RemoveAdDisplayedListener(engine::EventToken token);
    static engine::EventToken AddAdClosedListener(const engine::Object* owner,
                                                  std::function<void()> listener);
    static void RemoveAdClosedListener(engine::EventToken token);

    [[deprecated("Discuss with the Zesto team before logging your own events")]] static void
    TrackEvent(const std::string& eventName, const EventProperties& properties = {});

    static void NotifyGameStart(int level);
    static void NotifyGameEnd(int score, bool success);

    static engine::EventToken AddPrivacySettingsChangeListener(
        const engine::Object* owner, std::function<void(bool, bool)> listener);
    static void RemovePrivacySettingsChangeListener(engine::EventToken token);
    static void ShowPrivacySettings();
};

}  // namespace publisher_sdk
