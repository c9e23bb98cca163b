// The advertisement manager: adapter, pacing, rewarded flow, banner and the
// ad analytics.
#include "publisher_sdk/ads/ZestoAdsManager.h"

#include <utility>

#include "engine/math/SaturatingInt.h"
#include "engine/scene/AppStatic.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneObject.h"
#include "engine/time/Time.h"
#include "platform/editor/EditorSwitch.h"
#include "platform/network/Reachability.h"
#include "publisher_sdk/ads/BannerInsert.h"
#include "publisher_sdk/ads/MediationManager.h"
#include "publisher_sdk/analytics/ZestoAnalyticsManager.h"
#include "publisher_sdk/analytics/ZestoSnapshot.h"
#include "publisher_sdk/bootstrap/ZestoSDKLog.h"
#include "publisher_sdk/bootstrap/ZestoSDKSettings.h"
#include "publisher_sdk/bootstrap/ZestoUtility.h"

// Decides when an interstitial may show, returns the outcome of a rewarded request to its caller,
// and turns the adapter's reports into analytics events and running totals. Initialize picks the
// adapter and must come first: without one, requests end in a warning or a false answer. Requests
// go down through the Show methods, and reports come back through the Notify methods. Wall-clock
// times carry the pacing between calls, and one failure flag per format keeps a run of failed
// loads from filling the analytics.
ENGINE_REGISTER_COMPONENT(publisher_sdk::ZestoAdsManager, engine::Behaviour,
                          publisher_sdk::ZestoAdsManager::kExecutionOrder);

namespace publisher_sdk {
namespace {

// The two events live beside the instance, not inside it, so listeners can subscribe before a
// manager exists and the adapter can raise them without one.
struct Statics {
    engine::Ref<ZestoAdsManager> instance;
    engine::Event<> onAdDisplayed;
    engine::Event<> onAdClosed;
};

Statics& S() {
    static engine::AppStatic<Statics> statics;
    return *statics;
}

engine::DateTime Now() {
    return engine::Clock::LocalNow();
}

// Seconds on the local wall clock from `since` to now.
double SecondsSince(engine::DateTime since) {
    // The tick difference is divided by the ticks in one second. Setting the clock back makes the
    // result negative, which the pacing reads as a delay that isn't over yet.
    return static_cast<double>(Now().Ticks() - since.Ticks()) /
           (1000.0 * engine::DateTime::kTicksPerMillisecond);
}

std::string NetworkName() {
    return std::string(
        platform::Reachability::Name(platform::Reachability::internetReachability()));
}

void Track(const std::string& name, const EventProperties& properties = {}) {
    if (ZestoAnalyticsManager* hub = ZestoAnalyticsManager::Instance())
        hub->TrackAnalyticsEvent(name, properties);
}

void TrackMonetization(ZestoMonetizationEventType type, const EventProperties& properties) {
    if (ZestoAnalyticsManager* hub = ZestoAnalyticsManager::Instance())
        hub->TrackMonetizationEvent(type, properties);
}

// Without an analytics hub the answer is false, so the trigger events that depend on it are
// skipped.
bool FirstDay() {
    ZestoAnalyticsManager* hub = ZestoAnalyticsManager::Instance();
    return hub && hub->FirstInstallLessThan24hAgo();
}

void Warn(const char* operation) {
    ZestoSDKLog::LogWarning(std::string("ZestoAdsManager : ") + operation +
                            " : No ads manager set up");
}

}  // namespace

ZestoAdsManager* ZestoAdsManager::Instance() {
    return S().instance.Get();
}

engine::Event<>& ZestoAdsManager::OnAdDisplayed() {
    return S().onAdDisplayed;
}

engine::Event<>& ZestoAdsManager::OnAdClosed() {
    return S().onAdClosed;
}

void ZestoAdsManager::Awake() {
    // A second manager removes its own object and never registers. OnDestroy clears the reference
    // only when it names this object, so the duplicate's removal doesn't unregister the live one.
    if (ZestoAdsManager* live = Instance()) {
        if (live != this)
            engine::Destroy(&sceneObject());
        return;
    }
    S().instance = this;
}

void ZestoAdsManager::OnDestroy() {
    if (S().instance == this)
        S().instance.Reset();
}

bool ZestoAdsManager::isInterstitialAvailable() const {
    const AdsManagerBase* adapter = adsManager();
    return adapter && adapter->InterstitialAvailable();
}

// --- start-up ---

void ZestoAdsManager::Initialize() {
    // Only the first call has an effect. InitializeAdsManagers has no such guard and starts the
    // adapter again each time it is called.
    if (initialized_)
        return;
    initialized_ = true;
    // The clocks start now, so with a delay of 30 s the first interstitial can show 30 s after
    // start-up at the earliest.
    lastInterstitialTime = lastPotentialInterstitialTime = lastIdealInterstitialTime = Now();
    // An adapter that was handed in wins over the default. In the editor no default is created, so
    // a manager without a given adapter runs with none.
    if (AdsManagerBase* given = givenAdapter_.Get())
        adapter_ = given;
    else if (!platform::EditorSwitch::IsEditor())
        adapter_ = ZestoUtility::CreateSubManager<MediationManager>(transform());
    if (AdsManagerBase* adapter = adsManager())
        adapter->InitializeAdsManager();
    // The banner may not exist yet when the SDK is still starting. The flag stays set, so
    // NotifyBannerCreated asks for the banner again once it has been created.
    if (autoShowBannerAtStart)
        ShowBanner();
}

void ZestoAdsManager::InitializeAdsManagers() {
    if (AdsManagerBase* adapter = adsManager())
        adapter->InitializeAdsManager();
}

void ZestoAdsManager::UpdatePrivacySettings() {
    if (AdsManagerBase* adapter = adsManager())
        adapter->UpdatePrivacySettings();
}

void ZestoAdsManager::ShowMediationTestSuite() {
    AdsManagerBase* adapter = adsManager();
    if (!adapter) {
        Warn("ShowMediationTestSuite");
        return;
    }
    adapter->ShowMediationTestSuite();
}

// --- banner ---

void ZestoAdsManager::ShowBanner() {
    // The wish is stored before the adapter check, so a call made too early is still carried out
    // by Initialize or NotifyBannerCreated.
    autoShowBannerAtStart = true;
    AdsManagerBase* adapter = adsManager();
    if (!adapter) {
        Warn("ShowBanner");
        return;
    }
    // The backdrop goes up before the adapter is asked, and also when no banner is available, so
    // the logo holds the place in the meantime.
    if (BannerInsert* insert = BannerInsert::Instance())
        insert->DisplayBannerInsert(true);
    if (adapter->BannerAvailable())
        adapter->ShowBanner();
}

void ZestoAdsManager::HideBanner() {
    // Clearing the flag also keeps a banner that is created later from showing itself.
    autoShowBannerAtStart = false;
    AdsManagerBase* adapter = adsManager();
    if (!adapter)
        return;
    adapter->HideBanner();
    if (BannerInsert* insert = BannerInsert::Instance())
        insert->DisplayBannerInsert(false);
}

void ZestoAdsManager::NotifyBannerCreated() {
    Track("banner_created");
    if (autoShowBannerAtStart)
        ShowBanner();
}

void ZestoAdsManager::NotifyBannerRequest() {
    if (isBannerFailed)
        return;
    Track("banner_request");
}

void ZestoAdsManager::NotifyBannerStart(const EventProperties& properties) {
    // A load ends the run of failures, so the next request and the next failure are tracked again.
    // Each reported load adds one to the banner total, which stops at the integer maximum instead
    // of wrapping.
    isBannerFailed = false;
    ZestoSnapshot::SetTotalBanner(engine::SaturatingAdd(ZestoSnapshot::TotalBanner(), 1));
    AddRevenue(properties);
    Track("banner_fetch", {{"success", true}, {"error", "none"}});
    Track("banner_start", properties);
}

void ZestoAdsManager::NotifyBannerLoadingFailure(const std::string& error) {
    // Only the first failure in a run is tracked; later ones are dropped until a banner loads.
    if (isBannerFailed)
        return;
    isBannerFailed = true;
    Track("banner_fetch", {{"success", false}, {"error", error}});
}

void ZestoAdsManager::NotifyBannerClick() {
    Track("banner_click");
}

// --- interstitial ---

void ZestoAdsManager::NotifyInterstitialOpportunity() {
    // Each call is one moment at which an ad could be shown. The opportunity event is tracked
    // every time, ideal and potential each follow their own clock, and the ad itself depends on
    // the time since the last interstitial. The three elapsed times are read at the top, so a
    // clock reset further down doesn't change a decision in the same call.
    AdsManagerBase* adapter = adsManager();
    if (!adapter) {
        Warn("NotifyInterstitialOpportunity");
        return;
    }
    const int delay = ZestoSDKSettings::Instance().DelayBetweenInterstitial();
    const double sinceIdeal = SecondsSince(lastIdealInterstitialTime);
    double sincePotential = SecondsSince(lastPotentialInterstitialTime);
    const double sinceLast = SecondsSince(lastInterstitialTime);
    // Read once before the show, since showing uses up the ad, so the opportunity and trigger
    // events report the same value.
    const bool available = adapter->InterstitialAvailable();
    const std::string network = NetworkName();
    const std::string delayText = std::to_string(delay);

    ZestoSDKLog::Verbose(
        "ZestoAdsManager : NotifyInterstitialOpportunity : elapsedTimeSinceLastInterstitial = " +
        FormatDouble(sinceLast) + "s/" + delayText + "s");
    Track("interstitial_opportunity", {{"available", available}, {"network", network}});
    // This clock isn't reset by a shown ad, so the event marks how often ads could come if they
    // showed without fail and took no time.
    if (sinceIdeal >= delay) {
        Track("interstitial_ideal");
        lastIdealInterstitialTime = Now();
    }
    if (sincePotential >= delay) {
        Track("interstitial_potential");
        lastPotentialInterstitialTime = Now();
        // Set to zero so that, with a delay above zero, the half-delay test after the show doesn't
        // count the same opportunity twice.
        sincePotential = 0;
    }
    if (sinceLast < delay) {
        ZestoSDKLog::Log(
            "ZestoAdsManager : NotifyInterstitialOpportunity : Interstitial can only be "
            "displayed every " +
            delayText + "s. Time since last interstitial : " + FormatDouble(sinceLast) + "s.");
        return;
    }
    ZestoSDKLog::Verbose("ZestoAdsManager : NotifyInterstitialOpportunity : Interstitial Trigger");
    if (available) {
        ZestoSDKLog::Verbose(
            "ZestoAdsManager : NotifyInterstitialOpportunity : Interstitial Available");
        ShowInterstitial();
        // A show restarts the potential clock and counts one more if at least half the delay has
        // passed. With a 30 s delay, take a show at 0 s that ends at 20 s: a call at 31 s counts a
        // potential but is too early to show. A call at 50 s shows, and since 19 s is at least 15
        // s, it counts again; a gap of 10 s wouldn't.
        if (sincePotential >= delay * 0.5)
            Track("interstitial_potential");
        lastPotentialInterstitialTime = Now();
    } else {
        ZestoSDKLog::Verbose(
            "ZestoAdsManager : NotifyInterstitialOpportunity : Interstitial Not Available");
    }
    // Reached whether or not an ad was ready, but not when the delay held the ad back, because
    // that path has already returned.
    if (FirstDay()) {
        TrackMonetization(ZestoMonetizationEventType::InterstitialTrigger,
                          {{"available", available}, {"network", network}});
    }
}

// Checks only availability, not the delay, so a direct call shows an ad at any time. It still
// restarts the delay for later opportunities.
void ZestoAdsManager::ShowInterstitial() {
    ZestoSDKLog::Verbose("ZestoAdsManager : ShowInterstitial");
    AdsManagerBase* adapter = adsManager();
    if (adapter && adapter->InterstitialAvailable()) {
        adapter->ShowInterstitial();
        lastInterstitialTime = Now();
    }
}

void ZestoAdsManager::NotifyInterstitialRequest() {
    if (isInterstitialFailed)
        return;
    Track("interstitial_request");
    // Not updated by retries in a run of failures, so the load time covers the whole run. A
    // request at 0 s that fails at 2 s, is retried at 5 s and loads at 6 s reports 6 seconds.
    lastInterstitialRequestTime = Now();
}

void ZestoAdsManager::NotifyInterstitialLoaded() {
    isInterstitialFailed = false;
    const float load = static_cast<float>(SecondsSince(lastInterstitialRequestTime));
    Track("interstitial_fetch",
          {{"success", true}, {"loadDurationInSeconds", load}, {"error", "none"}});
}

void ZestoAdsManager::NotifyInterstitialLoadingFailure(const std::string& error) {
    if (isInterstitialFailed)
        return;
    isInterstitialFailed = true;
    const float load = static_cast<float>(SecondsSince(lastInterstitialRequestTime));
    Track("interstitial_fetch",
          {{"success", false}, {"loadDurationInSeconds", load}, {"error", error}});
}

void ZestoAdsManager::NotifyInterstitialStart(const EventProperties& properties) {
    ZestoSnapshot::SetTotalInterstitial(
        engine::SaturatingAdd(ZestoSnapshot::TotalInterstitial(), 1));
    AddRevenue(properties);
    TrackMonetization(ZestoMonetizationEventType::InterstitialStart, properties);
}

void ZestoAdsManager::NotifyInterstitialEnd() {
    // Moves the time stamped at the show forward, so the delay runs from the end of the ad and its
    // length isn't counted.
    lastInterstitialTime = Now();
    Track("interstitial_end");
}

void ZestoAdsManager::NotifyInterstitialClick() {
    Track("interstitial_click");
}

// --- rewarded ---

void ZestoAdsManager::NotifyRewardedOpportunityStart(const std::string& id) {
    Track("rewarded_opportunity", {{"start", true}, {"caller_id", id}});
}

void ZestoAdsManager::NotifyRewardedOpportunityEnd(const std::string& id) {
    Track("rewarded_opportunity", {{"start", false}, {"caller_id", id}});
}

void ZestoAdsManager::ShowRewarded(const std::string& id, engine::Callback<bool> onRewardedEnd) {
    AdsManagerBase* adapter = adsManager();
    if (!adapter) {
        Warn("ShowRewarded");
        // The caller gets its answer even when nothing can be shown, and never inside this call,
        // so it can finish its own set-up first.
        AnswerNextFrame(std::move(onRewardedEnd));
        return;
    }
    // Both must agree: the flag follows posted messages and can lag behind the SDK, while the
    // adapter is asked for the state right now.
    if (IsRewardedAvailable && adapter->RewardedAvailable()) {
        ZestoSDKLog::Verbose("ZestoAdsManager : ShowRewarded : Show rewarded for ID: " + id);
        // Only one callback can wait for the running ad. An earlier one that was never answered
        // gets false in a later frame instead of being lost when it is replaced.
        if (currentRewardedAction_)
            AnswerNextFrame(std::exchange(currentRewardedAction_, {}));
        // Stored before the adapter is called, so an end reported during the show finds its
        // callback.
        currentRewardedAction_ = std::move(onRewardedEnd);
        adapter->ShowRewarded();
    } else {
        ZestoSDKLog::Verbose("ZestoAdsManager : ShowRewarded : Rewarded Not Available for ID + " +
                             id);
        AnswerNextFrame(std::move(onRewardedEnd));
    }
    // After a show with MediationManager the flag still reads true here, since the change to false
    // is only posted, so the event reports the state in which the request was made.
    if (FirstDay()) {
        TrackMonetization(ZestoMonetizationEventType::RewardedTrigger,
                          {{"available", IsRewardedAvailable}, {"caller_id", id}});
    }
}

void ZestoAdsManager::NotifyRewardedAvailable(bool available) {
    // Listeners hear changes only. A second true after a reload, or the posted false after a
    // display failure has already cleared the flag, raises nothing.
    if (!adsManager() || available == IsRewardedAvailable)
        return;
    IsRewardedAvailable = available;
    onRewardedAvailable.Raise(available);
}

void ZestoAdsManager::NotifyRewardedRequest() {
    if (isRewardedFailed)
        return;
    Track("rewarded_request");
    lastRewardedRequestTime = Now();
}

void ZestoAdsManager::NotifyRewardedLoaded() {
    isRewardedFailed = false;
    const float load = static_cast<float>(SecondsSince(lastRewardedRequestTime));
    Track("rewarded_fetch",
          {{"success", true}, {"loadDurationInSeconds", load}, {"error", "none"}});
}

void ZestoAdsManager::NotifyRewardedLoadingFailure(const std::string& error) {
    if (isRewardedFailed)
        return;
    isRewardedFailed = true;
    const float load = static_cast<float>(SecondsSince(lastRewardedRequestTime));
    Track("rewarded_fetch",
          {{"success", false}, {"loadDurationInSeconds", load}, {"error", error}});
}

// MediationManager passes a revenue of 0 for rewarded ads, so this raises the rewarded total by
// one and leaves the revenue total unchanged.
void ZestoAdsManager::NotifyRewardedStart(const EventProperties& properties) {
    ZestoSnapshot::SetTotalRewarded(engine::SaturatingAdd(ZestoSnapshot::TotalRewarded(), 1));
    AddRevenue(properties);
    TrackMonetization(ZestoMonetizationEventType::RewardedStart, properties);
}

void ZestoAdsManager::NotifyRewardedEnd(bool success) {
    ZestoSDKLog::Verbose(std::string("ZestoAdsManager : NotifyRewardedEnd : success = ") +
                         (success ? "True" : "False"));
    Track("rewarded_end", {{"success", success}});
    // With the setting on, an earned reward restarts all three clocks: with a 30 s delay, no
    // interstitial shows and no ideal or potential is counted for the next 30 s. An ad closed
    // without its reward leaves them alone.
    if (success && ZestoSDKSettings::Instance().NoInterstitialAfterRewarded())
        lastInterstitialTime = lastIdealInterstitialTime = lastPotentialInterstitialTime = Now();
    // Once: a reload may have removed the caller, and a spurious second end
    // must not answer again.
    engine::Callback<bool> action = std::exchange(currentRewardedAction_, {});
    action(success);
}

// The stored callback is taken out before it is called, so a new ShowRewarded from inside it
// stores its own callback without having it cleared afterwards.
void ZestoAdsManager::NotifyRewardedDisplayFailure() {
    // This arrives through the dispatcher, a frame after the failure.
    engine::Callback<bool> action = std::exchange(currentRewardedAction_, {});
    action(false);
}

void ZestoAdsManager::NotifyRewardedClick() {
    Track("rewarded_click");
}

// --- helpers ---

float ZestoAdsManager::GetRevenueFromProperties(const EventProperties& properties) {
    return EventProperty::ExtractFloatValueFromArray("revenue", 0.0f, properties);
}

// Only the start notifications add to this total, and paid revenue reaches the hub by another
// path.
void ZestoAdsManager::AddRevenue(const EventProperties& properties) {
    ZestoSnapshot::SetCurrentRevenue(ZestoSnapshot::CurrentRevenue() +
                                     GetRevenueFromProperties(properties));
}

// Empty callbacks aren't queued, so Update can call each entry without a check. The frame number
// recorded here is the last one in which the answer must not be given.
void ZestoAdsManager::AnswerNextFrame(engine::Callback<bool> callback) {
    if (callback)
        pendingAnswers_.push_back({std::move(callback), engine::Time::frameCount()});
}

void ZestoAdsManager::Update() {
    if (pendingAnswers_.empty())
        return;
    const int64_t frame = engine::Time::frameCount();
    std::vector<PendingAnswer> due;
    std::erase_if(pendingAnswers_, [&](PendingAnswer& answer) {
        // An answer queued in frame 100 is kept while the frame is 100 and given from frame 101
        // on, even if it was queued before this Update ran.
        if (answer.afterFrame >= frame)
            return false;
        due.push_back(std::move(answer));
        return true;
    });
    // Called from a separate list, because a callback may ask for another ad and so add to
    // pendingAnswers_, which would invalidate a loop over it. Such a new answer waits for a later
    // frame, so a caller that keeps retrying can't hold up this one.
    for (const PendingAnswer& answer : due)
        answer.callback(false);
}

}  // namespace publisher_sdk
