// The mediation adapter: start-up, consent, fetching, retries, the reward
// decision and revenue.
#include "publisher_sdk/ads/MediationManager.h"

#include <string>

#include "engine/math/Color.h"
#include "publisher_sdk/ads/ZestoAdsManager.h"
#include "publisher_sdk/analytics/ZestoAnalyticsManager.h"
#include "publisher_sdk/bootstrap/ZestoSDKLog.h"
#include "publisher_sdk/bootstrap/ZestoSDKSettings.h"
#include "publisher_sdk/privacy/ZestoPrivacyManager.h"

#ifndef GETAWAY_MEDIATION_SDK_KEY
#error "GETAWAY_MEDIATION_SDK_KEY is set by the build"
#endif

// Drives the mediation SDK for the three ad formats and reports what happens through the base
// class's On methods. InitializeAdsManager starts the SDK, OnSdkInitializedEvent then registers
// the handlers and starts the first loads, and from there each interstitial or rewarded ad that
// closes or fails leads to the next load. Show methods check readiness, report the start and then
// call the SDK; the hidden, failed and reward handlers finish the cycle. For a rewarded ad, two
// flags carry the state between reward and close, whichever comes first.
ENGINE_REGISTER_COMPONENT(publisher_sdk::MediationManager, publisher_sdk::AdsManagerBase,
                          publisher_sdk::AdsManagerBase::kExecutionOrder);

namespace publisher_sdk {
namespace {

platform::MediationSdk& Sdk() {
    return platform::MediationSdk::Instance();
}

const ZestoSDKMediationConfig& Ids() {
    return ZestoSDKSettings::Instance().MediationConfig;
}

// The SDK reports every ad unit to every listener; `f` hears only the unit
// that `unit` names.
template <class... A, class F>
void Listen(const engine::Object* owner, engine::Event<const std::string&, A...>& event,
            const std::string& (*unit)(), F f) {
    // The closure keeps the function, not the ID, so the ID is read from the settings at each
    // event. An event for the interstitial's unit also reaches the banner's closures and is
    // ignored there because the IDs differ.
    event.Subscribe(owner, [unit, f](const std::string& id, A... args) {
        if (id == unit())
            f(args...);
    });
}

EventProperties NetworkAndRevenue(const std::string& network, const std::string& revenue) {
    return {{"network", network}, {"revenue", revenue}};
}

}  // namespace

std::string_view MediationManager::applovinSDKKey() {
    return GETAWAY_MEDIATION_SDK_KEY;
}

const std::string& MediationManager::BannerID() {
    return Ids().BannerID;
}

const std::string& MediationManager::InterstitialID() {
    return Ids().InterstitialID;
}

const std::string& MediationManager::RewardedID() {
    return Ids().RewardedID;
}

bool MediationManager::InterstitialAvailable() const {
    return Sdk().IsInterstitialReady(InterstitialID());
}

bool MediationManager::RewardedAvailable() const {
    return Sdk().IsRewardedAdReady(RewardedID());
}

// --- start-up and consent ---

void MediationManager::InitializeAdsManager() {
    AdsManagerBase::InitializeAdsManager();
    ZestoSDKLog::Log("MediationManager : InitializeAdsManager : initialising the mediation SDK");
    UpdatePrivacySettings();
    // Subscribed before InitializeSdk, so the report can't arrive before there is a listener for
    // it.
    Sdk().onSdkInitialized.Subscribe(this, &MediationManager::OnSdkInitializedEvent);
    Sdk().SetSdkKey(std::string(applovinSDKKey()));
    Sdk().InitializeSdk();
}

void MediationManager::OnSdkInitializedEvent() {
    UpdatePrivacySettings();
    ZestoSDKLog::Verbose("MediationManager : OnSdkInitializedEvent : banner_unitID = " +
                         BannerID());
    // A repeated report still refreshes the consent flags above but stops here. Registering twice
    // would run each handler twice, so one closed interstitial would be reported as two ends and
    // start two loads.
    if (callbacksRegistered_)
        return;
    callbacksRegistered_ = true;
    // The handlers must be in place before the first fetch, or the result of a quick load would be
    // lost and, for a failure, no retry would be set.
    RegisterCallbacks();
    FetchBanner();
    FetchInterstitial();
    FetchRewarded();
}

void MediationManager::UpdatePrivacySettings() {
    AdsManagerBase::UpdatePrivacySettings();
    ZestoSDKLog::Verbose("MediationManager : UpdatePrivacySettings");
    const bool personalised = ZestoPrivacyManager::IsAllowedToPersonalizedAds();
    Sdk().SetHasUserConsent(personalised);
    // The SDK asks the opposite question here and in the next call: an allowed age means not
    // restricted, and allowed tracking means that do-not-sell is off.
    Sdk().SetIsAgeRestrictedUser(!ZestoPrivacyManager::IsAgeAllowed());
    Sdk().SetDoNotSell(!ZestoPrivacyManager::IsAllowedToTrackData());
    // Both branches set the option, because this method runs again when the player's choice
    // changes. Without the empty list, a limit set at start-up would stay in force after the
    // player allowed personalised ads.
    if (personalised)
        Sdk().SetDataProcessingOptions({});
    else
        Sdk().SetDataProcessingOptions({"LDU"}, 1, 1000);
}

void MediationManager::RegisterCallbacks() {
    platform::MediationSdk& sdk = Sdk();
    using Info = const platform::AdInfo&;
    using Error = const platform::AdErrorInfo&;

    // A loaded banner counts as a started one, since the banner has no separate start event here.
    // The revenue travels as text beside the network's name.
    Listen(this, sdk.onBannerLoaded, &MediationManager::BannerID, [this](Info info) {
        OnBannerStart(NetworkAndRevenue(info.networkName, FormatDouble(info.revenue)));
    });
    Listen(this, sdk.onBannerLoadFailed, &MediationManager::BannerID, [this](Error error) {
        ZestoSDKLog::Verbose("MediationManager : OnBannerAdLoadFailedEvent : errorCode = " +
                             error.message);
        OnBannerLoadingFailure(error.message);
    });
    Listen(this, sdk.onBannerClicked, &MediationManager::BannerID,
           [this](Info) { OnBannerClick(); });
    Listen(this, sdk.onBannerExpanded, &MediationManager::BannerID,
           [](Info) { ZestoSDKLog::Verbose("MediationManager : OnBannerAdExpandedEvent"); });
    Listen(this, sdk.onBannerCollapsed, &MediationManager::BannerID,
           [](Info) { ZestoSDKLog::Verbose("MediationManager : OnBannerAdCollapsedEvent"); });
    Listen(this, sdk.onBannerRevenuePaid, &MediationManager::BannerID,
           [this](Info info) { TrackRevenue(info); });

    // The ad's details are kept so that ShowInterstitial can name the network and revenue in its
    // start event, which is reported before the SDK is asked to show.
    Listen(this, sdk.onInterstitialLoaded, &MediationManager::InterstitialID, [this](Info info) {
        InterstitialAdInfo = info;
        OnInterstitialLoaded();
    });
    // The failure is posted while the retry waits three seconds, so the manager normally has its
    // failed flag set by the time the retry reports its request, and that request isn't tracked
    // again.
    Listen(this, sdk.onInterstitialLoadFailed, &MediationManager::InterstitialID,
           [this](Error error) {
               ZestoSDKLog::Verbose("MediationManager : Interstitial_OnAdFailedToLoad : error = " +
                                    error.message);
               OnInterstitialLoadingFailure(error.message);
               ResetInterstitialRefetchTimer(refetchPeriodAfterError);
           });
    // ShowInterstitial has already raised OnAdDisplayed, so OnAdClosed is raised here to complete
    // the pair for its listeners. No end is reported, and the next load starts at once instead of
    // after the retry delay.
    Listen(this, sdk.onInterstitialDisplayFailed, &MediationManager::InterstitialID,
           [this](Error, Info) {
               ZestoAdsManager::OnAdClosed().Raise();
               FetchInterstitial();
           });
    Listen(this, sdk.onInterstitialDisplayed, &MediationManager::InterstitialID,
           [](Info) { ZestoSDKLog::Verbose("MediationManager : Interstitial_OnAdDisplayed"); });
    // The end is only posted, while FetchInterstitial reports its request at once, so the manager
    // tracks interstitial_request before interstitial_end.
    Listen(this, sdk.onInterstitialHidden, &MediationManager::InterstitialID, [this](Info) {
        ZestoSDKLog::Verbose("MediationManager : Interstitial_OnAdClosed");
        OnInterstitialEnd();
        FetchInterstitial();
        ZestoAdsManager::OnAdClosed().Raise();
    });
    Listen(this, sdk.onInterstitialClicked, &MediationManager::InterstitialID,
           [this](Info) { OnInterstitialClick(); });
    Listen(this, sdk.onInterstitialRevenuePaid, &MediationManager::InterstitialID,
           [this](Info info) { TrackRevenue(info); });

    // Loaded is posted before available, so the fetch event is tracked before listeners hear that
    // an ad can be shown and perhaps ask for it.
    Listen(this, sdk.onRewardedLoaded, &MediationManager::RewardedID, [this](Info info) {
        RewardedAdInfo = info;
        OnRewardedLoaded();
        OnRewardedAvailable(true);
    });
    Listen(this, sdk.onRewardedLoadFailed, &MediationManager::RewardedID, [this](Error error) {
        ZestoSDKLog::Verbose("MediationManager : OnRewardedAdFailedEvent : error = " +
                             error.message);
        OnRewardedLoadingFailure(error.message);
        ResetRewardedRefetchTimer(refetchPeriodAfterError);
    });
    // Availability is cleared by a direct call, so the manager already refuses new rewarded
    // requests when the reload below starts. The caller's answer goes through the dispatcher and
    // comes later.
    Listen(this, sdk.onRewardedDisplayFailed, &MediationManager::RewardedID, [this](Error, Info) {
        ZestoAdsManager::OnAdClosed().Raise();
        if (ZestoAdsManager* manager = ZestoAdsManager::Instance())
            manager->NotifyRewardedAvailable(false);
        OnRewardedDisplayFailure();
        FetchRewarded();
    });
    Listen(this, sdk.onRewardedDisplayed, &MediationManager::RewardedID,
           [](Info) { ZestoSDKLog::Verbose("MediationManager : OnRewardedAdDisplayedEvent"); });
    Listen(this, sdk.onRewardedClicked, &MediationManager::RewardedID,
           [this](Info) { OnRewardedClick(); });
    Listen(
        this, sdk.onRewardedReceivedReward, &MediationManager::RewardedID,
        [this](const platform::AdReward& reward, Info) {
            ZestoSDKLog::Verbose("MediationManager : OnRewardedAdReceivedRewardEvent : amount = " +
                                 std::to_string(reward.amount) + " | label = " + reward.label);
            // The wait flag tells which side of the close this is. After the close, the reward
            // ends the wait and the ad; before it, the reward is only noted and the hidden handler
            // reports the end.
            if (waitToReceiveReward)
                StopWaitToReceiveReward(true);
            else
                rewardedAdSuccessBeforeClose = true;
        });
    Listen(this, sdk.onRewardedHidden, &MediationManager::RewardedID, [this](Info) {
        ZestoSDKLog::Verbose("MediationManager : OnRewardedAdDismissedEvent");
        ZestoAdsManager::OnAdClosed().Raise();
        // If the reward came first, the ad ends here with success. Otherwise the decision stays
        // open: with the close at 0 s, a reward at 2 s ends the ad with true, and silence until 5
        // s ends it with false. No new ad is loaded while waiting, so a reward in that time
        // belongs to the ad just closed.
        if (rewardedAdSuccessBeforeClose) {
            OnRewardedEnd(true);
            FetchRewarded();
        } else {
            waitToReceiveReward = true;
            // Invoke finds the method by this text, so it must match the name given in Methods and
            // the one in CancelInvoke.
            Invoke("WaitToReceiveRewardTimeout", waitToReceiveRewardDuration);
        }
    });
    Listen(this, sdk.onRewardedRevenuePaid, &MediationManager::RewardedID,
           [this](Info info) { TrackRevenue(info); });
}

// --- fetching ---

void MediationManager::FetchBanner() {
    // Any setting other than Bottom puts the banner at the top centre.
    const bool bottom = ZestoSDKSettings::Instance().GetBannerPosition() == BannerPosition::Bottom;
    Sdk().CreateBanner(BannerID(), bottom ? platform::BannerPosition::BottomCenter
                                          : platform::BannerPosition::TopCenter);
    bannerExist = true;
    Sdk().SetBannerBackgroundColor(BannerID(), engine::Color::white());
    // This must follow CreateBanner, because the manager may answer by showing the banner within
    // this call. The colour is set first, so it is in place by then. The request is reported
    // second, so banner_created is tracked before banner_request.
    OnBannerCreated();
    OnBannerRequest();
}

void MediationManager::FetchInterstitial() {
    ZestoSDKLog::Verbose("MediationManager : FetchInterstitial : interstitial_unitID = " +
                         InterstitialID());
    // Reported before the SDK call, so the manager's load time starts before the load and a result
    // can't come ahead of its request.
    OnInterstitialRequest();
    Sdk().LoadInterstitial(InterstitialID());
}

void MediationManager::FetchRewarded() {
    ZestoSDKLog::Verbose("MediationManager : FetchRewarded : rewardedAd_unitID = " + RewardedID());
    OnRewardedRequest();
    Sdk().LoadRewardedAd(RewardedID());
}

void MediationManager::ResetInterstitialRefetchTimer(float period) {
    // Cancelling first keeps one retry pending: a second failure within the period moves the retry
    // back instead of adding another load.
    CancelInvoke("RefetchInterstitial");
    Invoke("RefetchInterstitial", period);
    ZestoSDKLog::Verbose("MediationManager : ResetInterstitialRefetchTimer : refetchPeriod = " +
                         FormatDouble(period));
}

void MediationManager::ResetRewardedRefetchTimer(float period) {
    CancelInvoke("RefetchRewarded");
    Invoke("RefetchRewarded", period);
    ZestoSDKLog::Verbose("MediationManager : ResetRewardedRefetchTimer : refetchPeriod = " +
                         FormatDouble(period));
}

void MediationManager::RefetchInterstitial() {
    ZestoSDKLog::Verbose("MediationManager : RefetchInterstitial");
    FetchInterstitial();
}

void MediationManager::RefetchRewarded() {
    ZestoSDKLog::Verbose("MediationManager : RefetchRewarded");
    FetchRewarded();
}

// --- showing ---

void MediationManager::ShowBanner() {
    AdsManagerBase::ShowBanner();
    Sdk().ShowBanner(BannerID());
}

void MediationManager::HideBanner() {
    AdsManagerBase::HideBanner();
    Sdk().HideBanner(BannerID());
}

// The start event is posted and reaches the manager in a later drain, while OnAdDisplayed is
// raised before the SDK takes over the screen, so its listeners can react first. Nothing is raised
// or reported when no ad is ready.
void MediationManager::ShowInterstitial() {
    if (!InterstitialAvailable()) {
        ZestoSDKLog::Verbose("Mediation Manager : ShowInterstitial : No Inter loaded");
        return;
    }
    // An ad can be ready without a recorded load, for instance when no load event was heard; the
    // event then carries the network Unknown and a revenue of 0.
    OnInterstitialStart(InterstitialAdInfo
                            ? NetworkAndRevenue(InterstitialAdInfo->networkName,
                                                FormatDouble(InterstitialAdInfo->revenue))
                            : NetworkAndRevenue("Unknown", "0"));
    ZestoAdsManager::OnAdDisplayed().Raise();
    AdsManagerBase::ShowInterstitial();
    Sdk().ShowInterstitial(InterstitialID());
}

void MediationManager::ShowRewarded() {
    if (!RewardedAvailable()) {
        ZestoSDKLog::Verbose("Mediation Manager : ShowRewarded : No Rewarded loaded");
        return;
    }
    OnRewardedStart(NetworkAndRevenue("Unknown", "0"));
    // A shown ad is used up, so the manager is told that none is available until the next load
    // reports true. The message is posted, so the manager's flag still reads true while this
    // method runs.
    OnRewardedAvailable(false);
    ZestoAdsManager::OnAdDisplayed().Raise();
    AdsManagerBase::ShowRewarded();
    // Cleared before the SDK call, since a true left by the previous ad would make this one count
    // as earned as soon as it closed.
    rewardedAdSuccessBeforeClose = false;
    Sdk().ShowRewardedAd(RewardedID());
}

void MediationManager::ShowMediationTestSuite() {
    AdsManagerBase::ShowMediationTestSuite();
    Sdk().ShowMediationDebugger();
}

// --- the reward decision ---

void MediationManager::StopWaitToReceiveReward(bool received) {
    CancelInvoke("WaitToReceiveRewardTimeout");
    waitToReceiveReward = false;
    OnRewardedEnd(received);
    FetchRewarded();
    ZestoSDKLog::Verbose(
        std::string("MediationManager : StopWaitToReceiveReward : receivedReward = ") +
        (received ? "True" : "False"));
}

void MediationManager::WaitToReceiveRewardTimeout() {
    ZestoSDKLog::Verbose("MediationManager : WaitToReceiveRewardTimeout");
    StopWaitToReceiveReward(false);
}

// Paid revenue goes straight to the analytics hub in US dollars, apart from the manager's running
// total, which is fed by the start events. It is dropped when no hub is live.
void MediationManager::TrackRevenue(const platform::AdInfo& info) {
    if (ZestoAnalyticsManager* hub = ZestoAnalyticsManager::Instance())
        hub->TrackAdRevenue("Applovin", info.networkName, info.adUnitIdentifier, info.adFormat,
                            info.revenue, "USD");
}

}  // namespace publisher_sdk
