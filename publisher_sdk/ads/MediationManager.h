// The device's ad adapter over the mediation SDK: it keeps one banner, one
// interstitial and one rewarded ad loaded, retries failed loads, decides
// whether a rewarded ad was earned, forwards paid revenue to the analytics
// hub and hands the player's privacy choices to the SDK.
//
// - Start-up: the consent flags and the ad network's data-processing option
//   are set before the SDK is initialised (so no ad network starts
//   personalised) and again when it reports that it is initialised; then
//   the per-format callbacks are registered and the banner, interstitial
//   and rewarded ad are fetched. The SDK key is a build setting
//   (GETAWAY_MEDIATION_SDK_KEY) and is never logged.
// - Failed interstitial and rewarded loads are retried after
//   refetchPeriodAfterError seconds, one pending retry per format, without
//   limit; the banner has no retry of its own.
// - A rewarded ad earns its reward when the reward arrives before the close,
//   or within waitToReceiveRewardDuration seconds after it; a later reward
//   has no effect (its flag is cleared at the next show). Each shown ad ends
//   once; one that fails to display ends none, and its request is answered
//   through OnRewardedDisplayFailure.
// - The SDK calls back on the main thread, so the handlers may touch the
//   engine (delayed calls, the manager's static events) directly.
//
// Retries and the reward timeout are delayed calls on scaled time.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/ads/MediationSdk.h"
#include "publisher_sdk/ads/AdsManagerBase.h"

namespace publisher_sdk {

class MediationManager : public AdsManagerBase {
public:
    static constexpr float refetchPeriodAfterError = 3.0f;
    static constexpr float waitToReceiveRewardDuration = 5.0f;

    bool bannerExist = false;
    bool rewardedAdSuccessBeforeClose = false;
    bool waitToReceiveReward = false;
    std::optional<platform::AdInfo> InterstitialAdInfo;
    std::optional<platform::AdInfo> RewardedAdInfo;

    template <class M>
    static void Methods(M& m) {
        m("RefetchInterstitial", &MediationManager::RefetchInterstitial);
        m("RefetchRewarded", &MediationManager::RefetchRewarded);
        m("WaitToReceiveRewardTimeout", &MediationManager::WaitToReceiveRewardTimeout);
    }

    // The build's mediation SDK key.
    static std::string_view applovinSDKKey();

    static const std::string& BannerID();
    static const std::string& InterstitialID();
    static const std::string& RewardedID();

    bool BannerAvailable() const override { return true; }
    bool InterstitialAvailable() const override;
    bool RewardedAvailable() const override;
    void InitializeAdsManager() override;
    void UpdatePrivacySettings() override;
    void ShowBanner() override;
    void HideBanner() override;
    void ShowInterstitial() override;
    void ShowRewarded() override;
    void ShowMediationTestSuite() override;

    void RefetchInterstitial();
    void RefetchRewarded();
    void WaitToReceiveRewardTimeout();

private:
    void OnSdkInitializedEvent();
    void RegisterCallbacks();
    void FetchBanner();
    void FetchInterstitial();
    void FetchRewarded();
    void ResetInterstitialRefetchTimer(float period);
    void ResetRewardedRefetchTimer(float period);
    void StopWaitToReceiveReward(bool received);
    void TrackRevenue(const platform::AdInfo& info);

    bool callbacksRegistered_ = false;
};

}  // namespace publisher_sdk
