// The adapter base's verbose defaults and its notifications.
#include "publisher_sdk/ads/AdsManagerBase.h"

#include <utility>

#include "publisher_sdk/ads/ZestoAdsManager.h"
#include "publisher_sdk/bootstrap/VorelThread.h"
#include "publisher_sdk/bootstrap/ZestoSDKLog.h"

// Carries an ad adapter's reports to the live ZestoAdsManager by two routes, and gives the
// manager's requests to an adapter a log line as their default body. Direct calls the manager
// inside the adapter's own call; Post queues a log line and a call, and looks the manager up when
// the queue is drained. The two routes share no common order: a load request made right after a
// posted end reaches the manager before that end does. An adapter overrides the request methods
// and calls the On methods to report back.
ENGINE_REGISTER_COMPONENT(publisher_sdk::AdsManagerBase, engine::Behaviour,
                          publisher_sdk::AdsManagerBase::kExecutionOrder);

namespace publisher_sdk {
namespace {

// Runs `call` on the live manager in the next frame's drain, after the
// verbose line `line`.
template <class F>
void Post(std::string line, F call) {
    // Both values are moved into the queued closure, so nothing in it refers to the adapter's
    // arguments, which may be gone when it runs. The text is built when the adapter reports but
    // written at the drain, so its place in the log shows when the manager heard of the event. It
    // is written even when no manager is live.
    VorelThread::executeInUpdate([line = std::move(line), call = std::move(call)] {
        ZestoSDKLog::Verbose(line);
        if (ZestoAdsManager* manager = ZestoAdsManager::Instance())
            call(*manager);
    });
}

// Takes a pointer to a member without parameters, so a notification that carries values can't use
// this route. Nothing is logged here, and the report is dropped when no manager is live.
void Direct(void (ZestoAdsManager::*notify)()) {
    if (ZestoAdsManager* manager = ZestoAdsManager::Instance())
        (manager->*notify)();
}

const char* BoolText(bool value) {
    return value ? "True" : "False";
}

}  // namespace

void AdsManagerBase::InitializeAdsManager() {
    ZestoSDKLog::Verbose("AdsManagerBase : InitializeAdsManager");
}

void AdsManagerBase::UpdatePrivacySettings() {
    ZestoSDKLog::Verbose("AdsManagerBase : OnPrivacySrettingsUpdate");
}

void AdsManagerBase::ShowBanner() {
    ZestoSDKLog::Verbose("AdsManagerBase : ShowBanner");
}

void AdsManagerBase::HideBanner() {
    ZestoSDKLog::Verbose("AdsManagerBase : HideBanner");
}

// MediationManager calls this base version only after its availability check, so there the line
// marks a show that is really handed to the SDK.
void AdsManagerBase::ShowInterstitial() {
    ZestoSDKLog::Verbose("AdsManagerBase : ShowInterstitial");
}

void AdsManagerBase::ShowRewarded() {
    ZestoSDKLog::Verbose("AdsManagerBase : ShowRewarded");
}

void AdsManagerBase::ShowMediationTestSuite() {
    ZestoSDKLog::Verbose("AdsManagerBase : ShowMediationTestSuite");
}

// --- at once ---

void AdsManagerBase::OnBannerRequest() {
    Direct(&ZestoAdsManager::NotifyBannerRequest);
}

// The manager may call the adapter's ShowBanner from inside this call, so the adapter must have
// created the banner before it reports.
void AdsManagerBase::OnBannerCreated() {
    Direct(&ZestoAdsManager::NotifyBannerCreated);
}

// The manager stamps the load's start time here. Posting it would stamp the time of a later drain
// and shorten the measured load.
void AdsManagerBase::OnInterstitialRequest() {
    Direct(&ZestoAdsManager::NotifyInterstitialRequest);
}

void AdsManagerBase::OnRewardedRequest() {
    Direct(&ZestoAdsManager::NotifyRewardedRequest);
}

// --- through the dispatcher ---

void AdsManagerBase::OnBannerStart(const EventProperties& properties) {
    Post("AdsManagerBase : OnBannerStart",
         [properties](ZestoAdsManager& m) { m.NotifyBannerStart(properties); });
}

void AdsManagerBase::OnBannerLoadingFailure(const std::string& error) {
    Post("AdsManagerBase : OnBannerLoadingFailure : " + error,
         [error](ZestoAdsManager& m) { m.NotifyBannerLoadingFailure(error); });
}

void AdsManagerBase::OnBannerClick() {
    Post("AdsManagerBase : OnBannerClick", [](ZestoAdsManager& m) { m.NotifyBannerClick(); });
}

void AdsManagerBase::OnInterstitialLoaded() {
    Post("AdsManagerBase : OnInterstitialLoaded",
         [](ZestoAdsManager& m) { m.NotifyInterstitialLoaded(); });
}

void AdsManagerBase::OnInterstitialLoadingFailure(const std::string& error) {
    Post("AdsManagerBase : OnInterstitialLoadingFailure : " + error,
         [error](ZestoAdsManager& m) { m.NotifyInterstitialLoadingFailure(error); });
}

void AdsManagerBase::OnInterstitialStart(const EventProperties& properties) {
    Post("AdsManagerBase : OnInterstitialStart",
         [properties](ZestoAdsManager& m) { m.NotifyInterstitialStart(properties); });
}

void AdsManagerBase::OnInterstitialEnd() {
    Post("AdsManagerBase : OnInterstitialEnd",
         [](ZestoAdsManager& m) { m.NotifyInterstitialEnd(); });
}

void AdsManagerBase::OnInterstitialClick() {
    Post("AdsManagerBase : OnInterstitialClick",
         [](ZestoAdsManager& m) { m.NotifyInterstitialClick(); });
}

// Posting keeps changes in sequence: the false of a show followed by the true of the next load
// leaves the manager at true.
void AdsManagerBase::OnRewardedAvailable(bool available) {
    Post(std::string("AdsManagerBase : OnRewardedAvailable : ") + BoolText(available),
         [available](ZestoAdsManager& m) { m.NotifyRewardedAvailable(available); });
}

void AdsManagerBase::OnRewardedLoaded() {
    Post("AdsManagerBase : OnRewardedLoaded", [](ZestoAdsManager& m) { m.NotifyRewardedLoaded(); });
}

void AdsManagerBase::OnRewardedLoadingFailure(const std::string& error) {
    Post("AdsManagerBase : OnRewardedLoadingFailure : " + error,
         [error](ZestoAdsManager& m) { m.NotifyRewardedLoadingFailure(error); });
}

void AdsManagerBase::OnRewardedStart(const EventProperties& properties) {
    Post("AdsManagerBase : OnRewardedStart",
         [properties](ZestoAdsManager& m) { m.NotifyRewardedStart(properties); });
}

void AdsManagerBase::OnRewardedEnd(bool success) {
    Post(std::string("AdsManagerBase : OnRewardedEnd : ") + BoolText(success),
         [success](ZestoAdsManager& m) { m.NotifyRewardedEnd(success); });
}

void AdsManagerBase::OnRewardedClick() {
    Post("AdsManagerBase : OnRewardedClick", [](ZestoAdsManager& m) { m.NotifyRewardedClick(); });
}

// Differs from OnRewardedEnd(false) in that the manager tracks no rewarded_end event; it only
// answers the waiting caller with false.
void AdsManagerBase::OnRewardedDisplayFailure() {
    Post("AdsManagerBase : OnRewardedDisplayFailure",
         [](ZestoAdsManager& m) { m.NotifyRewardedDisplayFailure(); });
}

}  // namespace publisher_sdk
