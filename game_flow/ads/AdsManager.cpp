// The advertisement manager, the base caller and the selectors.
#include "game_flow/ads/AdsManager.h"

#include <algorithm>
#include <utility>

#include "engine/base/Log.h"
#include "engine/scene/AppStatic.h"
#include "engine/scene/Frame.h"
#include "engine/scene/Lifecycle.h"
#include "engine/time/Time.h"
#include "game_flow/levels/LevelManager.h"

// Routes advertisement requests from the game to the selected caller and the provider's
// availability back to the game. The manager registers itself in Awake, and the selectors, whose
// execution order is one higher, look it up in their own Awake and pass their caller to Select.
// Availability travels the other way, from the caller through its manager to a static event.
// Refused rewarded requests wait in a static queue that a frame hook empties.
ENGINE_REGISTER_COMPONENT(UniAds::AdsManager, engine::Behaviour,
                          UniAds::AdsManager::kExecutionOrder);
ENGINE_REGISTER_COMPONENT(UniAds::AdsCaller, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(UniAds::AdsCallerSelector, engine::Behaviour,
                          UniAds::AdsCallerSelector::kExecutionOrder);
ENGINE_REGISTER_COMPONENT(UniAds::AdsCallerSelector_Always, UniAds::AdsCallerSelector);
ENGINE_REGISTER_COMPONENT(UniAds::AdsCallerSelector_ByRuntimePlatform, UniAds::AdsCallerSelector);

namespace UniAds {
namespace {

// A rewarded request the base caller answers "not rewarded" in a later
// frame. Kept outside the caller, so the answer comes whatever happens to
// the caller's object meanwhile (the callback's own owner still decides).
struct PendingRefusal {
    // The frame in which the request was made; the answer is due once the frame count has moved
    // past it.
    int64_t frame;
    engine::Callback<bool> onRewardedEnd;
};

struct Statics {
    engine::Ref<AdsManager> instance;
    // Belongs to the statics and not to a manager, so listeners can subscribe before one exists
    // and need not follow a change of caller.
    engine::Event<bool> onRewardedAvailable;
    std::vector<PendingRefusal> refusals;
};

Statics& S() {
    static engine::AppStatic<Statics> statics;
    return *statics;
}

// Moves the due entries out of the queue before calling any of them. A callback may ask for
// another ad and so push into the same vector, which would invalidate a loop running over it.
void AnswerRefusals() {
    std::vector<PendingRefusal>& pending = S().refusals;
    if (pending.empty())
        return;
    const int64_t frame = engine::Time::frameCount();
    std::vector<PendingRefusal> due;
    // Puts due entries first and keeps the order in which they were requested. In frame 11, two
    // requests from frame 10 are answered and one from frame 11 stays queued.
    auto later = std::stable_partition(pending.begin(), pending.end(),
                                       [&](const PendingRefusal& p) { return p.frame < frame; });
    due.assign(std::make_move_iterator(pending.begin()), std::make_move_iterator(later));
    pending.erase(pending.begin(), later);
    for (const PendingRefusal& p : due)
        p.onRewardedEnd(false);
}

// The constant exists only so that its initialiser registers the hook during static
// initialisation.
[[maybe_unused]] const int kRefusalHook =
    engine::Frame::AddHook(engine::FrameStage::Timers, &AnswerRefusals);

}  // namespace

// --- manager ---

AdsManager* AdsManager::Instance() {
    return S().instance.Get();
}

engine::Event<bool>& AdsManager::onRewardedAvailable() {
    return S().onRewardedAvailable;
}

bool AdsManager::Debug_LogEnabled() {
    const AdsManager* m = Instance();
    return m && m->isActiveAndEnabled() && m->debug_logEnabled;
}

void AdsManager::Log(const std::string&) {}

bool AdsManager::RewardedAdAvailable() const {
    const AdsCaller* caller = Caller();
    return caller && caller->RewardedAdAvailable();
}

// The old caller is terminated before the new one is initialised, so the two are never attached to
// the manager together. Selecting the current caller again also runs both steps.
void AdsManager::Select(AdsCaller* caller) {
    if (AdsCaller* old = Caller())
        old->Terminate();
    // Set before Initialize, which may raise the availability event; a listener that then asks the
    // manager already reaches the new caller.
    caller_ = caller;
    if (caller)
        caller->Initialize(this);
}

void AdsManager::ShowRewardedAd(const std::string& rewardedAdId,
                                engine::Callback<bool> onRewardedEnd) {
    if (AdsCaller* caller = Caller())
        caller->ShowRewardedAd(rewardedAdId, std::move(onRewardedEnd));
}

void AdsManager::NotifyRewardedOpportunityStart(const std::string& rewardedId) {
    Log("NotifyRewardedOpportunityStart : rewardedId = " + rewardedId);
    if (AdsCaller* caller = Caller())
        caller->NotifyRewardedOpportunityStart(rewardedId);
}

void AdsManager::NotifyRewardedOpportunityEnd(const std::string& rewardedId) {
    Log("NotifyRewardedOpportunityEnd : rewardedId = " + rewardedId);
    if (AdsCaller* caller = Caller())
        caller->NotifyRewardedOpportunityEnd(rewardedId);
}

void AdsManager::NotifyInterstitialPlacementOpportunity() {
    if (useLevelMinForInterstitial) {
        const int level = GameFramework::SimpleGame::LevelManager::LevelIndex_RawAndContinuous();
        // With a minimum of 3, raw level index 2 stops here and 3 goes on to the caller.
        if (level < interstitialLevelMin) {
            Log("InterstitialPlacementOpportunity : don't display interstitial before Level " +
                std::to_string(interstitialLevelMin) +
                " (current level = " + std::to_string(level) + ")");
            return;
        }
    }
    if (AdsCaller* caller = Caller())
        caller->NotifyInterstitialOpportunity();
}

void AdsManager::ShowBanner(bool visible) {
    if (AdsCaller* caller = Caller())
        caller->ShowBanner(visible);
}

void AdsManager::NotifyRewardedAvailable(bool available) {
    onRewardedAvailable().Raise(available);
}

void AdsManager::Awake() {
    // The first manager keeps the registration; a later one leaves the static reference alone and
    // removes its own object.
    if (Instance()) {
        engine::Log::Warning("A singleton can only be instantiated once!");
        engine::Destroy(&sceneObject());
        return;
    }
    S().instance = this;
}

void AdsManager::OnDestroy() {
    // A rejected duplicate is destroyed as well and must not clear the first manager's
    // registration.
    if (Instance() == this)
        S().instance = nullptr;
}

// --- caller ---

void AdsCaller::ShowRewardedAd(const std::string& /*rewardedAdId*/,
                               engine::Callback<bool> onRewardedEnd) {
    // Queued, not called, so the asker never gets its answer from inside its own request. The
    // stored frame keeps that true even if the hook has yet to run in this frame.
    S().refusals.push_back({engine::Time::frameCount(), std::move(onRewardedEnd)});
}

// Terminate clears adsManager(), so reports from a deselected caller end here.
void AdsCaller::NotifyRewardedAvailable(bool available) {
    if (AdsManager* manager = adsManager())
        manager->NotifyRewardedAvailable(available);
}

// --- selectors ---

void AdsCallerSelector::Awake() {
    // Tested first, so a selector that does not apply leaves the current selection as it is and
    // gives no warning.
    if (!ShouldSelect())
        return;
    AdsManager* manager = AdsManager::Instance();
    if (!manager)
        return;
    AdsCaller* caller = GetComponent<AdsCaller>();
    if (!caller) {
        // Selecting nothing would only drop the caller that works.
        engine::Log::Warning("AdsCallerSelector : no AdsCaller on " + DebugName());
        return;
    }
    manager->Select(caller);
}

bool AdsCallerSelector_ByRuntimePlatform::ShouldSelect() const {
    const platform::RuntimePlatform current = platform::CurrentRuntimePlatform();
    const bool listed = std::find(runtimePlatforms.begin(), runtimePlatforms.end(), current) !=
                        runtimePlatforms.end();
    // Inequality of two bools is exclusive-or: a listed platform with invert set is not selected.
    // An empty list selects nowhere, or everywhere with invert.
    return listed != invert;
}

}  // namespace UniAds
