// The game's advertisement and privacy adapters over the SDK facade.
//
// ZestoSDKAdsCaller is the AdsCaller the game's AdsManager uses once an
// AdsCallerSelector on the same object selects it. Banner and interstitial
// are always available (the SDK's pacing decides whether an interstitial
// shows), the banner is shown whatever visibility is asked for, and a
// rewarded request is answered once by the facade: true only for an earned
// reward. It listens to the SDK's rewarded availability from its creation
// to its destruction (the SDK's managers outlive scene reloads) and relays
// each change while it is the selected caller.
//
// ZestoSDKPrivacyCaller opens the SDK's privacy settings pop-up.
#pragma once

#include <string>

#include "engine/scene/Event.h"
#include "game_flow/ads/AdsManager.h"
#include "game_flow/privacy/PrivacyManager.h"

namespace TarvoGameKit {

class ZestoSDKAdsCaller : public UniAds::AdsCaller {
public:
    bool debug_logEnabled = false;

    template <class V>
    void Fields(V& v) {
        UniAds::AdsCaller::Fields(v);
        v("debug_logEnabled", debug_logEnabled);
    }

    // Active and enabled, and debug_logEnabled set.
    bool Debug_LogEnabled() const { return isActiveAndEnabled() && debug_logEnabled; }
    // A diagnostic hook that writes nothing.
    void Log(const std::string& /*message*/) const {}

    bool BannerAvailable() const override { return true; }
    bool InterstitialAvailable() const override { return true; }
    bool RewardedAdAvailable() const override;
    void NotifyRewardedOpportunityStart(const std::string& rewardedId) override;
    void NotifyRewardedOpportunityEnd(const std::string& rewardedId) override;
    void NotifyInterstitialOpportunity() override;
    void ShowBanner(bool visible) override;
    void DestroyBanner() override;
    void DestroyInterstitial() override {}
    using UniAds::AdsCaller::ShowRewardedAd;
    void ShowRewardedAd(const std::string& rewardedAdId,
                        engine::Callback<bool> onRewardedEnd) override;

    void Awake() override;
    void OnDestroy() override;

private:
    engine::EventToken availabilityListener_;
};

class ZestoSDKPrivacyCaller : public UniPrivacy::PrivacyCaller {
public:
    void ShowPrivacySettings() override;
};

}  // namespace TarvoGameKit
