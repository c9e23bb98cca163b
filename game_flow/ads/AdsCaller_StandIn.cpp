// The forwarding caller: loads, retries, the rewarded answer and the
// interstitial pacing.
#include "game_flow/ads/AdsCaller_StandIn.h"

#include <cmath>
#include <utility>

#include "engine/scene/AppStatic.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/time/Time.h"

// Adapts the mediation SDK to the AdsCaller interface for one banner, one interstitial and one
// rewarded unit. Being selected runs Initialize, which copies the timing settings and subscribes
// to the SDK's events; the loads themselves start with Start or the first ShowBanner, through
// RequestAds. From then on the events drive the flow: a failed load sets a retry time that Update
// polls, and a hidden or undisplayable ad is followed by the next load. A rewarded request waits
// in pending_ until Answer delivers its result.
ENGINE_REGISTER_COMPONENT(UniAds::AdsCaller_StandIn, UniAds::AdsCaller);

namespace UniAds {
namespace {

platform::MediationSdk& Sdk() {
    return platform::MediationSdk::Instance();
}

// When the last interstitial showed; a per-run static, so pacing holds
// across scene reloads. The run's start counts as one.
double& LastInterstitialTime() {
    static engine::AppStatic<double> last{0.0};
    return *last;
}

}  // namespace

bool AdsCaller_StandIn::InterstitialAvailable() const {
    return Sdk().IsInterstitialReady(kInterstitialUnit);
}

bool AdsCaller_StandIn::RewardedAdAvailable() const {
    return Sdk().IsRewardedAdReady(kRewardedUnit);
}

void AdsCaller_StandIn::NotifyInterstitialOpportunity() {
    // Checked before the pacing, so an opportunity that finds nothing loaded does not use up the
    // delay.
    if (!InterstitialAvailable() || Sdk().IsFullScreenAdShowing())
        return;
    const double now = engine::Time::unscaledTime();
    // With the default delay of 60, an ad shown at 100 blocks an opportunity at 159 and allows one
    // at 160. The stored time starts at 0, so an opportunity 45 seconds into the run is dropped
    // too.
    if (now - LastInterstitialTime() < minDelayBetweenInterstitials)
        return;
    // Recorded when the show is requested, not when the ad appears, so a failed display also
    // counts towards the pacing.
    LastInterstitialTime() = now;
    Sdk().ShowInterstitial(kInterstitialUnit);
}

// Before the first frame this call also starts the interstitial and rewarded loads, because
// RequestAds does them together with the banner.
void AdsCaller_StandIn::ShowBanner(bool visible) {
    // A banner shown or hidden before the first frame needs it created.
    RequestAds();
    if (visible)
        Sdk().ShowBanner(kBannerUnit);
    else
        Sdk().HideBanner(kBannerUnit);
}

void AdsCaller_StandIn::ShowRewardedAd(const std::string& rewardedAdId,
                                       engine::Callback<bool> onRewardedEnd) {
    // pending_ has room for one callback. A second request goes to the base caller's refusal queue
    // and leaves the first one's callback untouched.
    if (pending_ || !RewardedAdAvailable() || Sdk().IsFullScreenAdShowing()) {
        AdsCaller::ShowRewardedAd(rewardedAdId, std::move(onRewardedEnd));
        return;
    }
    // Stored before the show call, so an event raised from inside that call would already find the
    // callback. The caller's rewardedAdId plays no part here: one SDK unit serves any id.
    pending_ = std::move(onRewardedEnd);
    rewardReceived_ = false;
    Sdk().ShowRewardedAd(kRewardedUnit);
}

void AdsCaller_StandIn::Answer(bool rewarded) {
    // Cleared first: the answer may ask for the next ad.
    engine::Callback<bool> answer = std::move(pending_);
    // A moved-from callback need not test as empty, and ShowRewardedAd refuses requests as long as
    // pending_ is set.
    pending_.Reset();
    rewardReceived_ = false;
    answer(rewarded);
}

// The base call comes first because it sets adsManager(), without which RequestAds could not relay
// availability.
void AdsCaller_StandIn::Initialize(AdsManager* manager) {
    AdsCaller::Initialize(manager);
    platform::MediationSdk& sdk = Sdk();
    sdk.settings.loadDelay = loadDelay;
    sdk.settings.watchDuration = watchDuration;
    Subscribe();
    // Selection happens as selectors are created, so a later caller of the
    // same load may replace this one before the first frame: it asks the
    // provider for nothing until it has started.
    if (started_)
        RequestAds();
}

// A caller that is not selected yet only records that it has started; Initialize then makes the
// requests if selection comes later.
void AdsCaller_StandIn::Start() {
    started_ = true;
    if (adsManager())
        RequestAds();
}

void AdsCaller_StandIn::RequestAds() {
    if (requested_)
        return;
    // Nothing sets this back to false, so a caller that is selected again does not create its
    // banner a second time.
    requested_ = true;
    platform::MediationSdk& sdk = Sdk();
    sdk.CreateBanner(kBannerUnit, bannerAtTop ? platform::BannerPosition::TopCenter
                                              : platform::BannerPosition::BottomCenter);
    sdk.LoadInterstitial(kInterstitialUnit);
    sdk.LoadRewardedAd(kRewardedUnit);
    // Sends the current state at once, so listeners need not wait for the next loaded event.
    NotifyRewardedAvailable(RewardedAdAvailable());
}

// Unsubscribes first so no SDK event can still reach Answer, then hands an unanswered request to
// the base caller, which refuses it in a later frame. The exchange leaves pending_ empty, so the
// request cannot be answered twice.
void AdsCaller_StandIn::Terminate() {
    Unsubscribe();
    if (pending_)
        AdsCaller::ShowRewardedAd(kRewardedUnit, std::exchange(pending_, {}));
    AdsCaller::Terminate();
}

void AdsCaller_StandIn::Subscribe() {
    // Keeps a repeated Initialize from leaving two sets of handlers, which would answer and load
    // twice.
    Unsubscribe();
    platform::MediationSdk& sdk = Sdk();
    // Stores an absolute time for Update to compare: a failure at 20 with a delay of 3 gives 23. A
    // negative delay is raised to 0, so the result cannot be mistaken for the negative "no retry"
    // mark.
    auto retryAfter = [this](double& retryAt) {
        retryAt = engine::Time::unscaledTime() + std::fmax(retryDelayAfterLoadFailure, 0.0f);
    };
    sdk.onInterstitialLoadFailed.Subscribe(
        this, [this, retryAfter](const std::string& id, const platform::AdErrorInfo&) {
            if (id != kInterstitialUnit)
                return;
            retryAfter(interstitialRetryAt_);
        });
    sdk.onInterstitialHidden.Subscribe(this, [](const std::string& id, const platform::AdInfo&) {
        if (id != kInterstitialUnit)
            return;
        Sdk().LoadInterstitial(kInterstitialUnit);
    });
    sdk.onInterstitialDisplayFailed.Subscribe(
        this, [](const std::string& id, const platform::AdErrorInfo&, const platform::AdInfo&) {
            if (id != kInterstitialUnit)
                return;
            Sdk().LoadInterstitial(kInterstitialUnit);
        });
    sdk.onRewardedLoaded.Subscribe(this, [this](const std::string& id, const platform::AdInfo&) {
        if (id != kRewardedUnit)
            return;
        NotifyRewardedAvailable(true);
    });
    sdk.onRewardedLoadFailed.Subscribe(
        this, [this, retryAfter](const std::string& id, const platform::AdErrorInfo&) {
            if (id != kRewardedUnit)
                return;
            retryAfter(rewardedRetryAt_);
        });
    sdk.onRewardedDisplayed.Subscribe(this, [this](const std::string& id, const platform::AdInfo&) {
        if (id != kRewardedUnit)
            return;
        // The loaded ad is now in use; availability becomes true again with the next loaded event.
        NotifyRewardedAvailable(false);
    });
    sdk.onRewardedReceivedReward.Subscribe(
        this, [this](const std::string& id, const platform::AdReward&, const platform::AdInfo&) {
            if (id != kRewardedUnit)
                return;
            // Only noted here. The answer waits until the ad is hidden, so the game does not act
            // on it behind the ad.
            rewardReceived_ = true;
        });
    sdk.onRewardedHidden.Subscribe(this, [this](const std::string& id, const platform::AdInfo&) {
        if (id != kRewardedUnit)
            return;
        // Still false if the ad was closed before the reward event, which makes the answer "not
        // rewarded".
        Answer(rewardReceived_);
        Sdk().LoadRewardedAd(kRewardedUnit);
    });
    sdk.onRewardedDisplayFailed.Subscribe(
        this, [this](const std::string& id, const platform::AdErrorInfo&, const platform::AdInfo&) {
            if (id != kRewardedUnit)
                return;
            NotifyRewardedAvailable(false);
            Answer(false);
            Sdk().LoadRewardedAd(kRewardedUnit);
        });
}

// The handlers capture this, so an event added to Subscribe needs its line here as well.
void AdsCaller_StandIn::Unsubscribe() {
    platform::MediationSdk& sdk = Sdk();
    sdk.onInterstitialLoadFailed.Unsubscribe(this);
    sdk.onInterstitialHidden.Unsubscribe(this);
    sdk.onInterstitialDisplayFailed.Unsubscribe(this);
    sdk.onRewardedLoaded.Unsubscribe(this);
    sdk.onRewardedLoadFailed.Unsubscribe(this);
    sdk.onRewardedDisplayed.Unsubscribe(this);
    sdk.onRewardedReceivedReward.Unsubscribe(this);
    sdk.onRewardedHidden.Unsubscribe(this);
    sdk.onRewardedDisplayFailed.Unsubscribe(this);
}

void AdsCaller_StandIn::Update() {
    const double now = engine::Time::unscaledTime();
    if (interstitialRetryAt_ >= 0 && now >= interstitialRetryAt_) {
        // Cleared before the load, so a failure reported during that call can set a new retry time
        // without it being overwritten.
        interstitialRetryAt_ = -1;
        // A retry that falls due after the caller was deselected is dropped.
        if (adsManager())
            Sdk().LoadInterstitial(kInterstitialUnit);
    }
    if (rewardedRetryAt_ >= 0 && now >= rewardedRetryAt_) {
        rewardedRetryAt_ = -1;
        if (adsManager())
            Sdk().LoadRewardedAd(kRewardedUnit);
    }
}

void AdsCaller_StandIn::OnDestroy() {
    Unsubscribe();
}

}  // namespace UniAds
