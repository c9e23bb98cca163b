// The game's own caller over the platform's mediation SDK stand-in, so the
// running game shows its offers: it keeps one interstitial and one rewarded
// ad loaded (retrying a failed load after a few seconds), shows the rewarded
// ad when asked and answers once, rewarded only when the ad was watched to
// the end, and shows an interstitial at an opportunity when one is ready and
// minDelayBetweenInterstitials of unscaled time passed since the last one (and
// since the run started). Rewarded availability is relayed to AdsManager
// while this caller is selected.
//
// A request it cannot serve (nothing loaded, a rewarded ad already showing)
// is answered "not rewarded" on the next frame. The SDK's settings (load
// delay, watch duration) are taken from this caller's fields when it is
// selected. It asks the SDK for its banner and ads on its first frame while
// selected (or when selected later), never during the load that may still
// replace it.
#pragma once

#include <string>

#include "engine/scene/Event.h"
#include "engine/scene/Fields.h"
#include "game_flow/ads/AdsManager.h"
#include "platform/ads/MediationSdk.h"

namespace UniAds {

class AdsCaller_StandIn : public AdsCaller {
public:
    static constexpr const char* kBannerUnit = "standin-banner";
    static constexpr const char* kInterstitialUnit = "standin-interstitial";
    static constexpr const char* kRewardedUnit = "standin-rewarded";

    float loadDelay = 3.0f;
    float watchDuration = 5.0f;
    float retryDelayAfterLoadFailure = 3.0f;
    float minDelayBetweenInterstitials = 60.0f;
    bool bannerAtTop = false;

    template <class V>
    void Fields(V& v) {
        AdsCaller::Fields(v);
        v("loadDelay", loadDelay);
        v("watchDuration", watchDuration);
        v("retryDelayAfterLoadFailure", retryDelayAfterLoadFailure);
        v("minDelayBetweenInterstitials", minDelayBetweenInterstitials);
        v("bannerAtTop", bannerAtTop);
    }

    bool InterstitialAvailable() const override;
    bool RewardedAdAvailable() const override;
    void NotifyInterstitialOpportunity() override;
    void ShowBanner(bool visible) override;
    void ShowRewardedAd(const std::string& rewardedAdId,
                        engine::Callback<bool> onRewardedEnd) override;
    void Initialize(AdsManager* manager) override;
    void Terminate() override;

    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void RequestAds();
    void Subscribe();
    void Unsubscribe();
    void Answer(bool rewarded);

    engine::Callback<bool> pending_;
    bool rewardReceived_ = false;
    double interstitialRetryAt_ = -1;
    double rewardedRetryAt_ = -1;
    bool started_ = false;
    bool requested_ = false;
};

}  // namespace UniAds
