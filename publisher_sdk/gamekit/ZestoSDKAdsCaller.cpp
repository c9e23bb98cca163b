// The advertisement and privacy adapters: each operation is one facade call.
#include "publisher_sdk/gamekit/ZestoSDKAdsCaller.h"

#include <utility>

#include "engine/scene/TypeRegistry.h"
#include "publisher_sdk/facade/ZestoSDK.h"

// Adapts the game's advertisement and privacy calls to the static SDK facade. Requests flow from
// the game straight to the facade, and nothing is cached here, so each availability query reflects
// the SDK's current answer. Only rewarded availability flows back, through a listener held from
// Awake to OnDestroy.
ENGINE_REGISTER_COMPONENT(TarvoGameKit::ZestoSDKAdsCaller, UniAds::AdsCaller);
ENGINE_REGISTER_COMPONENT(TarvoGameKit::ZestoSDKPrivacyCaller, UniPrivacy::PrivacyCaller,
                          UniPrivacy::PrivacyCaller::kExecutionOrder);

namespace TarvoGameKit {

using publisher_sdk::ZestoSDK;

bool ZestoSDKAdsCaller::RewardedAdAvailable() const {
    return ZestoSDK::IsRewardedAvailable();
}

void ZestoSDKAdsCaller::NotifyRewardedOpportunityStart(const std::string& rewardedId) {
    ZestoSDK::NotifyRewardedOpportunityStart(rewardedId);
}

void ZestoSDKAdsCaller::NotifyRewardedOpportunityEnd(const std::string& rewardedId) {
    ZestoSDK::NotifyRewardedOpportunityEnd(rewardedId);
}

void ZestoSDKAdsCaller::NotifyInterstitialOpportunity() {
    ZestoSDK::NotifyInterstitialOpportunity();
}

// The requested visibility is dropped: ShowBanner(false) still shows the banner, and only
// DestroyBanner hides it.
void ZestoSDKAdsCaller::ShowBanner(bool /*visible*/) {
    ZestoSDK::ShowBanner();
}

void ZestoSDKAdsCaller::DestroyBanner() {
    ZestoSDK::HideBanner();
}

void ZestoSDKAdsCaller::ShowRewardedAd(const std::string& rewardedAdId,
                                       engine::Callback<bool> onRewardedEnd) {
    ZestoSDK::ShowRewarded(rewardedAdId, std::move(onRewardedEnd));
}

// The lambda captures this, so the token is kept to end the subscription with the component.
void ZestoSDKAdsCaller::Awake() {
    availabilityListener_ = ZestoSDK::AddRewardedAvailableListener(
        this, [this](bool available) { NotifyRewardedAvailable(available); });
}

// Without this removal the listener would stay registered on a manager that outlives the scene.
void ZestoSDKAdsCaller::OnDestroy() {
    ZestoSDK::RemoveRewardedAvailableListener(availabilityListener_);
    availabilityListener_ = {};
}

void ZestoSDKPrivacyCaller::ShowPrivacySettings() {
    ZestoSDK::ShowPrivacySettings();
}

}  // namespace TarvoGameKit
