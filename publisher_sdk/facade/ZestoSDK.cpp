// The SDK facade: forwards to the live managers, or warns and answers safely.
#include "publisher_sdk/facade/ZestoSDK.h"

#include "engine/scene/AppStatic.h"
#include "publisher_sdk/ads/ZestoAdsManager.h"
#include "publisher_sdk/analytics/ZestoAnalyticsManager.h"
#include "publisher_sdk/bootstrap/VorelThread.h"
#include "publisher_sdk/bootstrap/ZestoABTestManager.h"
#include "publisher_sdk/bootstrap/ZestoSDKLog.h"
#include "publisher_sdk/bootstrap/ZestoSDKManager.h"
#include "publisher_sdk/bootstrap/ZestoSDKSettings.h"
#include "publisher_sdk/bootstrap/ZestoSavekeep.h"
#include "publisher_sdk/privacy/ZestoPrivacyManager.h"
#include "publisher_sdk/rating/ZestoRatingManager.h"

namespace publisher_sdk {
namespace {

struct Statics {
    engine::Event<int> onGameStart;
    engine::Event<int, bool, int> onGameEnd;
    int currentLevel = 0;
};

Statics& S() {
    static engine::AppStatic<Statics> statics;
    return *statics;
}

void Missing(const std::string& operation, const char* manager) {
    ZestoSDKLog::LogWarning("ZestoSDK : " + operation + " : no " + manager);
}

ZestoAnalyticsManager* Hub(const char* operation) {
    ZestoAnalyticsManager* hub = ZestoAnalyticsManager::Instance();
    if (!hub)
        Missing(operation, "analytics manager");
    return hub;
}

ZestoPrivacyManager* Privacy(const char* operation) {
    ZestoPrivacyManager* privacy = ZestoPrivacyManager::Instance();
    if (!privacy)
        Missing(operation, "privacy manager");
    return privacy;
}

const char* BoolText(bool b) {
    return b ? "True" : "False";
}

}  // namespace

engine::Event<int>& ZestoSDK::onGameStart() {
    return S().onGameStart;
}

engine::Event<int, bool, int>& ZestoSDK::onGameEnd() {
    return S().onGameEnd;
}

int ZestoSDK::currentLevel() {
    return S().currentLevel;
}

std::string ZestoSDK::version() {
    return ZestoSDKSettings::SdkVersion();
}

bool ZestoSDK::IsABTestEnabled() {
    return ZestoSDKSettings::Instance().EnableAbTest();
}

int ZestoSDK::ABTestCohortVariantIndex() {
    return ZestoABTestManager::CurrentCohortIndex();
}

bool ZestoSDK::IsAllowedToTrackData() {
    return ZestoPrivacyManager::IsAllowedToTrackData();
}

bool ZestoSDK::IsAllowedToPersonalizedAd() {
    return ZestoPrivacyManager::IsAllowedToPersonalizedAds();
}

ZestoSDKSettings& ZestoSDK::Settings() {
    return ZestoSDKSettings::Instance();
}

int ZestoSDK::BestScore() {
    return ZestoSavekeep::GetInt(ZestoSavekeep::BestScore);
}

ZestoSDKManager* ZestoSDK::SDKManager() {
    return ZestoSDKManager::Instance();
}

ZestoPrivacyManager* ZestoSDK::PrivacyManager() {
    return ZestoPrivacyManager::Instance();
}

ZestoAdsManager* ZestoSDK::AdsManager() {
    return ZestoAdsManager::Instance();
}

ZestoAnalyticsManager* ZestoSDK::AnalyticsManager() {
    return ZestoAnalyticsManager::Instance();
}

ZestoABTestManager* ZestoSDK::ABTestManager() {
    return ZestoABTestManager::Instance();
}

ZestoRatingManager* ZestoSDK::RatingManager() {
    return ZestoRatingManager::Instance();
}

engine::EventToken ZestoSDK::AddZestoSDKInitializedListener(const engine::Object* owner,
                                                            std::function<void()> listener) {
    return ZestoSDKManager::OnZestoSDKInitialized().Subscribe(owner, std::move(listener));
}

void ZestoSDK::RemoveZestoSDKInitializedListener(engine::EventToken token) {
    ZestoSDKManager::OnZestoSDKInitialized().Unsubscribe(token);
}

// --- advertisements ---

namespace {

ZestoAdsManager* Ads(const char* operation) {
    ZestoAdsManager* ads = ZestoAdsManager::Instance();
    if (!ads)
        Missing(operation, "ads manager");
    return ads;
}

engine::EventToken Subscribe(engine::Event<>& event, const engine::Object* owner,
                             std::function<void()> listener) {
    return event.Subscribe(owner, std::move(listener));
}

}  // namespace

bool ZestoSDK::IsRewardedAvailable() {
    ZestoAdsManager* ads = Ads("IsRewardedAvailable");
    return ads && ads->IsRewardedAvailable;
}

void ZestoSDK::ShowBanner() {
    ZestoSDKLog::Verbose("ZestoSDK : ShowBanner");
    if (ZestoAdsManager* ads = Ads("ShowBanner"))
        ads->ShowBanner();
}

void ZestoSDK::HideBanner() {
    ZestoSDKLog::Verbose("ZestoSDK : HideBanner");
    if (ZestoAdsManager* ads = Ads("HideBanner"))
        ads->HideBanner();
}

void ZestoSDK::NotifyInterstitialOpportunity() {
    ZestoSDKLog::Verbose("ZestoSDK : NotifyInterstitialOpportunity");
    if (ZestoAdsManager* ads = Ads("NotifyInterstitialOpportunity"))
        ads->NotifyInterstitialOpportunity();
}

engine::EventToken ZestoSDK::AddRewardedAvailableListener(const engine::Object* owner,
                                                          std::function<void(bool)> listener) {
    if (ZestoAdsManager* ads = Ads("AddRewardedAvailableListener"))
        return ads->onRewardedAvailable.Subscribe(owner, std::move(listener));
    return {};
}

void ZestoSDK::RemoveRewardedAvailableListener(engine::EventToken token) {
    if (ZestoAdsManager* ads = ZestoAdsManager::Instance())
        ads->onRewardedAvailable.Unsubscribe(token);
}

void ZestoSDK::NotifyRewardedOpportunityStart(const std::string& id) {
    ZestoSDKLog::Verbose(
        "ZestoSDK : NotifyRewardedOpportunityStart : Rewarded Opportunity Start for id: " + id);
    if (ZestoAdsManager* ads = Ads("NotifyRewardedOpportunityStart"))
        ads->NotifyRewardedOpportunityStart(id);
}

void ZestoSDK::NotifyRewardedOpportunityEnd(const std::string& id) {
    ZestoSDKLog::Verbose(
        "ZestoSDK : NotifyRewardedOpportunityEnd : Rewarded Opportunity End for id: " + id);
    if (ZestoAdsManager* ads = Ads("NotifyRewardedOpportunityEnd"))
        ads->NotifyRewardedOpportunityEnd(id);
}

void ZestoSDK::ShowRewarded(const std::string& id, engine::Callback<bool> callback) {
    ZestoSDKLog::Verbose("ZestoSDK : ShowRewarded for ID: " + id);
    if (ZestoAdsManager* ads = Ads("ShowRewarded")) {
        ads->ShowRewarded(id, std::move(callback));
        return;
    }
    // Next frame, as the manager answers, never inside the caller's call.
    if (!VorelThread::Instance())
        VorelThread::initVorelThread(false);
    VorelThread::executeInUpdate([callback = std::move(callback)] { callback(false); });
}

// The displayed and closed events are the manager's statics: they work
// before it exists.
engine::EventToken ZestoSDK::AddAdDisplayedListener(const engine::Object* owner,
                                                    std::function<void()> listener) {
    return Subscribe(ZestoAdsManager::OnAdDisplayed(), owner, std::move(listener));
}

void ZestoSDK::RemoveAdDisplayedListener(engine::EventToken token) {
    ZestoAdsManager::OnAdDisplayed().Unsubscribe(token);
}

engine::EventToken ZestoSDK::AddAdClosedListener(const engine::Object* owner,
                                                 std::function<void()> listener) {
    return Subscribe(ZestoAdsManager::OnAdClosed(), owner, std::move(listener));
}

void ZestoSDK::RemoveAdClosedListener(engine::EventToken token) {
    ZestoAdsManager::OnAdClosed().Unsubscribe(token);
}

// --- analytics and games ---

void ZestoSDK::TrackEvent(const std::string& eventName, const EventProperties& properties) {
    ZestoSDKLog::Verbose(
        EventProperty::AddToString("ZestoSDK : TrackEvent : eventName = " + eventName, properties));
    if (ZestoAnalyticsManager* hub = Hub("TrackEvent"))
        hub->TrackUserEvent(eventName, properties);
}

void ZestoSDK::NotifyGameStart(int level) {
    ZestoSDKLog::Verbose("ZestoSDK : NotifyGameStart : level = " + std::to_string(level));
    if (ZestoAnalyticsManager* hub = Hub("NotifyGameStart"))
        hub->TrackGameStart(level);
    S().currentLevel = level;
    S().onGameStart.Raise(level);
}

void ZestoSDK::NotifyGameEnd(int score, bool success) {
    ZestoAnalyticsManager* hub = Hub("NotifyGameEnd");
    if (!hub || !hub->IsGameStarted)
        return;
    const bool bestScoreBeaten = BestScore() < score;
    if (bestScoreBeaten)
        ZestoSavekeep::SetInt(ZestoSavekeep::BestScore, score);
    const int level = S().currentLevel;
    ZestoSDKLog::Verbose("ZestoSDK : NotifyGameEnd : score = " + std::to_string(score) +
                         " | success = " + BoolText(success) +
                         " | level = " + std::to_string(level));
    hub->TrackGameEnd(score, success, level);
    if (ZestoRatingManager* rating = ZestoRatingManager::Instance())
        rating->NotifyShowRateBoxOpportunity(bestScoreBeaten, success, level);
    else
        Missing("NotifyGameEnd", "rating manager");
    S().onGameEnd.Raise(score, success, level);
}

// --- privacy ---

engine::EventToken ZestoSDK::AddPrivacySettingsChangeListener(
    const engine::Object* owner, std::function<void(bool, bool)> listener) {
    if (ZestoPrivacyManager* privacy = Privacy("AddPrivacySettingsChangeListener"))
        return privacy->onPrivacySettingsChange.Subscribe(owner, std::move(listener));
    return {};
}

void ZestoSDK::RemovePrivacySettingsChangeListener(engine::EventToken token) {
    if (ZestoPrivacyManager* privacy = ZestoPrivacyManager::Instance())
        privacy->onPrivacySettingsChange.Unsubscribe(token);
}

void ZestoSDK::ShowPrivacySettings() {
    ZestoSDKLog::Verbose("ZestoSDK : ShowPrivacySettings");
    if (ZestoPrivacyManager* privacy = Privacy("ShowPrivacySettings"))
        privacy->ShowPrivacySettings();
}

}  // namespace publisher_sdk
