// The ad adapter's base: what the advertisement manager asks of an adapter
// (availability, start-up, consent, banner, interstitial, rewarded, the
// mediation test suite; each a verbose line here), and the notifications
// through which an adapter reports back to the manager.
//
// Four notifications (the banner's request and creation, the interstitial's
// and the rewarded ad's request) reach the manager at once: adapters call
// them from the main thread only. Every other one may be called from any
// thread: it captures its argument values and posts the call through the
// main-thread dispatcher, so the manager hears of it in the next frame's
// drain, in posting order. A posted call finds the manager when it runs and
// does nothing when there is none by then. OnRewardedDisplayFailure lets
// the manager answer a rewarded request that no ad will end.
#pragma once

#include <string>

#include "engine/scene/Component.h"
#include "publisher_sdk/analytics/EventProperty.h"

namespace publisher_sdk {

class AdsManagerBase : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = -31899;

    virtual bool BannerAvailable() const { return false; }
    virtual bool InterstitialAvailable() const { return false; }
    virtual bool RewardedAvailable() const { return false; }
    virtual void InitializeAdsManager();
    virtual void UpdatePrivacySettings();
    virtual void ShowBanner();
    virtual void HideBanner();
    virtual void ShowInterstitial();
    virtual void ShowRewarded();
    virtual void ShowMediationTestSuite();

    // At once (main thread).
    void OnBannerRequest();
    void OnBannerCreated();
    void OnInterstitialRequest();
    void OnRewardedRequest();

    // Through the dispatcher (any thread).
    void OnBannerStart(const EventProperties& properties);
    void OnBannerLoadingFailure(const std::string& error);
    void OnBannerClick();
    void OnInterstitialLoaded();
    void OnInterstitialLoadingFailure(const std::string& error);
    void OnInterstitialStart(const EventProperties& properties);
    void OnInterstitialEnd();
    void OnInterstitialClick();
    void OnRewardedAvailable(bool available);
    void OnRewardedLoaded();
    void OnRewardedLoadingFailure(const std::string& error);
    void OnRewardedStart(const EventProperties& properties);
    void OnRewardedEnd(bool success);
    void OnRewardedClick();
    void OnRewardedDisplayFailure();
};

}  // namespace publisher_sdk
