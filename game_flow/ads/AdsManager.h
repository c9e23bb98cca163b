// The game's single entry for advertisements. AdsManager forwards every
// request to one selected AdsCaller, the adapter a provider implements;
// selector components pick the caller when they are created (the last one
// that passes wins, and the caller it replaces is terminated). Without a
// caller every request does nothing: a rewarded request then never answers,
// and the offer that asked stays open.
//
// Rewarded answers are owner-bound callbacks: an answer arriving after the
// object that asked is gone (a scene reload, a destroyed button) calls
// nothing. Every caller answers a request at most once; the base caller,
// which knows no provider, answers "not rewarded" on the next frame.
//
// Interstitial opportunities are only filtered by the raw level index here;
// pacing and availability are the caller's business.
//
// AdsManager registers when created (a second one warns and removes its own
// object) and clears the registration when destroyed.
#pragma once

#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Fields.h"
#include "platform/device/RuntimePlatform.h"

namespace UniAds {

class AdsCaller;

class AdsManager : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = -32000;

    bool debug_logEnabled = false;
    bool useLevelMinForInterstitial = false;
    int interstitialLevelMin = 1;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("debug_logEnabled", debug_logEnabled);
        v("useLevelMinForInterstitial", useLevelMinForInterstitial);
        v("interstitialLevelMin", interstitialLevelMin);
    }

    static AdsManager* Instance();
    static engine::Event<bool>& onRewardedAvailable();
    // A manager exists, is active and enabled, and debug_logEnabled is set.
    static bool Debug_LogEnabled();
    // A diagnostic hook that writes nothing.
    static void Log(const std::string& message);

    AdsCaller* Caller() const { return caller_.Get(); }
    // False without a caller.
    bool RewardedAdAvailable() const;

    // Terminates the selected caller, then initialises `caller` (null: none).
    void Select(AdsCaller* caller);

    void ShowRewardedAd(const std::string& rewardedAdId, engine::Callback<bool> onRewardedEnd);
    void NotifyRewardedOpportunityStart(const std::string& rewardedId);
    void NotifyRewardedOpportunityEnd(const std::string& rewardedId);
    void NotifyInterstitialPlacementOpportunity();
    void ShowBanner(bool visible);
    void NotifyRewardedAvailable(bool available);

    void Awake() override;
    void OnDestroy() override;

private:
    engine::Ref<AdsCaller> caller_;
};

// The adapter behind AdsManager. Every operation has a harmless base
// behaviour, so a provider overrides only what it offers.
class AdsCaller : public engine::Behaviour {
public:
    AdsManager* adsManager() const { return adsManager_.Get(); }

    virtual bool BannerAvailable() const { return true; }
    virtual bool InterstitialAvailable() const { return true; }
    virtual bool RewardedAdAvailable() const { return true; }
    virtual void NotifyRewardedOpportunityStart(const std::string& /*rewardedId*/) {}
    virtual void NotifyRewardedOpportunityEnd(const std::string& /*rewardedId*/) {}
    virtual void NotifyInterstitialOpportunity() {}
    virtual void ShowBanner(bool /*visible*/) {}
    virtual void DestroyBanner() {}
    virtual void DestroyInterstitial() {}
    virtual void ShowRewardedAd() {}
    // Answers "not rewarded" on the next frame.
    virtual void ShowRewardedAd(const std::string& rewardedAdId,
                                engine::Callback<bool> onRewardedEnd);
    virtual void Initialize(AdsManager* manager) { adsManager_ = manager; }
    virtual void Terminate() { adsManager_ = nullptr; }

    // Relays a change of the provider's rewarded availability, while a
    // manager has this caller selected.
    void NotifyRewardedAvailable(bool available);

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
    }

protected:
    AdsCaller() = default;

private:
    engine::Ref<AdsManager> adsManager_;
};

// Picks the AdsCaller on its own object when created, if ShouldSelect holds
// and a manager is registered.
class AdsCallerSelector : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = -31999;

    bool editor_forceSelect = false;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("editor_forceSelect", editor_forceSelect);
    }

    virtual bool ShouldSelect() const { return false; }

    void Awake() override;
};

class AdsCallerSelector_Always : public AdsCallerSelector {
public:
    bool ShouldSelect() const override { return true; }
};

// Selects when the running platform is in the list, exclusive-or invert.
class AdsCallerSelector_ByRuntimePlatform : public AdsCallerSelector {
public:
    bool invert = false;
    std::vector<platform::RuntimePlatform> runtimePlatforms;

    template <class V>
    void Fields(V& v) {
        AdsCallerSelector::Fields(v);
        v("invert", invert);
        v("runtimePlatforms", runtimePlatforms);
    }

    bool ShouldSelect() const override;
};

}  // namespace UniAds
