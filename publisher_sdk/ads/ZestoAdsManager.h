// The SDK's advertisement manager, a sub-manager of the SDK root: it owns
// one ad adapter, paces interstitials, runs the rewarded flow, shows the
// banner with its backdrop, and turns every ad event into analytics events
// and saved counters (through the analytics hub, when there is one).
//
// - Initialize (once consent is settled) starts the three interstitial
//   timers and creates the adapter: the mediation adapter on a device; in
//   the editor none yet (the emulation comes with the debug tools), so the
//   calls that need one warn "No ads manager set up". Before Initialize the
//   same warnings hold (show banner, interstitial opportunity, rewarded ad,
//   test suite); hiding the banner and availability changes do nothing.
// - Pacing: an opportunity shows an interstitial only when the settings'
//   DelayBetweenInterstitial seconds have passed since the last one was
//   shown or closed; "interstitial_ideal" and "interstitial_potential" mark
//   the opportunities a delay apart. The timers read the local wall clock:
//   a clock set back (a daylight-saving change, a user's change) delays
//   interstitials by as much; the same clock measures load durations.
// - A rewarded request is always answered once: at the ad's end with its
//   result, or with false in the next frame when no adapter exists, no ad
//   is ready (the cached availability, which lags the adapter by a frame,
//   and the adapter's own) or the ad fails to display; those answers track
//   no "rewarded_end". The kept callback is cleared when called; a newer
//   request while one is kept answers the older one false.
// - Failure latches: after a failed load, further requests and failures of
//   that format track nothing until a load succeeds.
// - A second manager removes its own object without a message.
//
// Main thread only; adapters report through AdsManagerBase.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Object.h"
#include "engine/time/Clock.h"
#include "publisher_sdk/ads/AdsManagerBase.h"
#include "publisher_sdk/analytics/EventProperty.h"

namespace publisher_sdk {

class ZestoAdsManager : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = -31900;

    // The banner is wanted (shown as soon as the adapter can).
    bool autoShowBannerAtStart = true;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("autoShowBannerAtStart", autoShowBannerAtStart);
    }

    bool isBannerFailed = false;
    bool isInterstitialFailed = false;
    bool isRewardedFailed = false;
    engine::DateTime lastInterstitialTime;
    engine::DateTime lastIdealInterstitialTime;
    engine::DateTime lastPotentialInterstitialTime;
    engine::DateTime lastInterstitialRequestTime;
    engine::DateTime lastRewardedRequestTime;
    bool IsRewardedAvailable = false;
    // Listeners of the rewarded availability; they hear changes only.
    engine::Event<bool> onRewardedAvailable;

    static ZestoAdsManager* Instance();
    // A full-screen ad is about to show / closed or failed to show.
    static engine::Event<>& OnAdDisplayed();
    static engine::Event<>& OnAdClosed();

    AdsManagerBase* adsManager() const { return adapter_.Get(); }
    bool isInterstitialAvailable() const;
    // Puts `adapter` in place of the one Initialize would create (tests).
    void UseAdapter(AdsManagerBase* adapter) { givenAdapter_ = adapter; }

    void Initialize();
    void InitializeAdsManagers();
    void UpdatePrivacySettings();
    void ShowMediationTestSuite();

    void ShowBanner();
    void HideBanner();
    void NotifyInterstitialOpportunity();
    void ShowInterstitial();
    void NotifyRewardedOpportunityStart(const std::string& id);
    void NotifyRewardedOpportunityEnd(const std::string& id);
    void ShowRewarded(const std::string& id, engine::Callback<bool> onRewardedEnd);

    void NotifyBannerRequest();
    void NotifyBannerCreated();
    void NotifyBannerStart(const EventProperties& properties);
    void NotifyBannerLoadingFailure(const std::string& error);
    void NotifyBannerClick();
    void NotifyInterstitialRequest();
    void NotifyInterstitialLoaded();
    void NotifyInterstitialLoadingFailure(const std::string& error);
    void NotifyInterstitialStart(const EventProperties& properties);
    void NotifyInterstitialEnd();
    void NotifyInterstitialClick();
    void NotifyRewardedRequest();
    void NotifyRewardedAvailable(bool available);
    void NotifyRewardedLoaded();
    void NotifyRewardedLoadingFailure(const std::string& error);
    void NotifyRewardedStart(const EventProperties& properties);
    void NotifyRewardedEnd(bool success);
    void NotifyRewardedClick();
    // The shown rewarded ad will not end: its request is answered false.
    void NotifyRewardedDisplayFailure();

    static float GetRevenueFromProperties(const EventProperties& properties);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    struct PendingAnswer {
        engine::Callback<bool> callback;
        int64_t afterFrame = 0;
    };
    void AnswerNextFrame(engine::Callback<bool> callback);
    void AddRevenue(const EventProperties& properties);

    engine::Ref<AdsManagerBase> adapter_;
    engine::Ref<AdsManagerBase> givenAdapter_;
    bool initialized_ = false;
    engine::Callback<bool> currentRewardedAction_;
    std::vector<PendingAnswer> pendingAnswers_;
};

}  // namespace publisher_sdk
