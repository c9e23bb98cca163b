// The attribution back-end.
#include "publisher_sdk/analytics/AppsFlyerManager.h"

#include "engine/math/NumberFormat.h"
#include "engine/scene/TypeRegistry.h"
#include "platform/attribution/AttributionSdk.h"
#include "publisher_sdk/analytics/ZestoSnapshot.h"
#include "publisher_sdk/bootstrap/ZestoABTestManager.h"
#include "publisher_sdk/bootstrap/ZestoSDKLog.h"
#include "publisher_sdk/bootstrap/ZestoSDKSettings.h"
#include "publisher_sdk/privacy/ZestoPrivacyManager.h"

// Turns game, monetization and ad-revenue calls into string-keyed events for the attribution SDK.
// Initialize first builds the base parameters that the senders share, then Connect applies the
// consent state, registers the receiver callbacks and starts the SDK. The game events add level
// and session figures to a copy of the base parameters and go out through SendEvent, which logs
// them first, while ad revenue takes a separate SDK call with the same base parameters.
ENGINE_REGISTER_COMPONENT(publisher_sdk::AppsFlyerManager, engine::Behaviour,
                          publisher_sdk::AppsFlyerManager::kExecutionOrder);

namespace publisher_sdk {
namespace {

platform::AttributionSdk& Sdk() {
    return platform::AttributionSdk::Instance();
}

// Log text only: a=1 and b=2 give "{ a : 1 ; b : 2 ; }", and an empty map gives "{ }".
std::string MapText(const std::map<std::string, std::string>& map) {
    std::string out = "{";
    for (const auto& [key, value] : map)
        out += " " + key + " : " + value + " ;";
    return out + " }";
}

}  // namespace

const char* const AppsFlyerManager::API_KEY = GETAWAY_ATTRIBUTION_DEV_KEY;

void AppsFlyerManager::Initialize() {
    ZestoSDKLog::Verbose("AppsFlyerManager : Initialize");
    // Filled before Connect and kept from then on: a cohort index or test name that changes later
    // does not reach events until this runs again. An event sent earlier would carry an empty base
    // set.
    baseEventParameters = GetBaseEventParameters();
    Connect();
}

std::map<std::string, std::string> AppsFlyerManager::GetBaseEventParameters() {
    return {{"ab_test_variant_index", std::to_string(ZestoABTestManager::CurrentCohortIndex())},
            {"ab_test_name", ZestoSDKSettings::Instance().AbTestName()},
            {"zestosdk_version", ZestoSDKSettings::SdkVersion()}};
}

void AppsFlyerManager::Connect() {
    // An existing SDK instance means the steps below have been done, so a repeated call neither
    // subscribes a second time nor starts the SDK again.
    if (Sdk().HasInstance())
        return;
    Sdk().onRequestResponse().Subscribe(this, [this] { UpdatePrivacySettings(); });
    // Anonymise before anything leaves, not only at the first response.
    UpdatePrivacySettings();
    // The SDK keeps these callbacks and may call them after the component is destroyed, so they
    // hold an engine reference and test it instead of using a bare this. The two failure callbacks
    // only log and need no reference.
    engine::Ref<AppsFlyerManager> self = this;
    platform::AttributionReceiver receiver;
    receiver.onConversionDataSuccess = [self](const std::string& data) {
        if (!self)
            return;
        ZestoSDKLog::Verbose("onConversionDataSuccess " + data);
        platform::AttributionSdk::CallbackStringToDictionary(data);
    };
    receiver.onConversionDataFail = [](const std::string& error) {
        ZestoSDKLog::Verbose("onConversionDataFail " + error);
    };
    receiver.onAppOpenAttribution = [self](const std::string& data) {
        if (!self)
            return;
        ZestoSDKLog::Verbose("onAppOpenAttribution " + data);
        platform::AttributionSdk::CallbackStringToDictionary(data);
    };
    receiver.onAppOpenAttributionFailure = [](const std::string& error) {
        ZestoSDKLog::Verbose("onAppOpenAttributionFailure " + error);
    };
    Sdk().InitSDK(API_KEY, std::move(receiver));
    Sdk().SetIsDebug(false);
    Sdk().StartSDK();
    Sdk().StartAdRevenue();
}

void AppsFlyerManager::UpdatePrivacySettings() {
    ZestoSDKLog::Verbose("AppsFlyerManager : UpdatePrivacySettings");
    // The flag is the inverse of consent: tracking allowed passes false. Consent is read afresh on
    // each call, so calling again after a change is enough to apply it.
    Sdk().AnonymizeUser(!ZestoPrivacyManager::IsAllowedToTrackData());
}

void AppsFlyerManager::SendEvent(const std::string& name,
                                 const std::map<std::string, std::string>& parameters) {
    ZestoSDKLog::Verbose("AppsFlyerManager : SendEvent : eventName = " + name + " : " +
                         MapText(parameters));
    Sdk().SendEvent(name, parameters);
}

void AppsFlyerManager::SendMonetizationEvent(const std::string& name, const EventProperties&) {
    SendEvent(name, baseEventParameters);
}

// Works on a copy, so level and session values never leak into baseEventParameters and from there
// into monetization or revenue events. The totals are read from the snapshot at the time of the
// call.
std::map<std::string, std::string> AppsFlyerManager::GameParameters(int level) const {
    std::map<std::string, std::string> p = baseEventParameters;
    p["level_index"] = std::to_string(level);
    p["total_game_time"] = engine::FormatFloatShortest(ZestoSnapshot::TotalGameTime());
    p["session_count"] = std::to_string(ZestoSnapshot::SessionCount());
    return p;
}

void AppsFlyerManager::SendGameStart(int level) {
    SendEvent("game_start", GameParameters(level));
}

void AppsFlyerManager::SendGameEnd(int level, bool success, float gameTime) {
    std::map<std::string, std::string> p = GameParameters(level);
    p["game_time"] = engine::FormatFloatShortest(gameTime);
    p["success"] = success ? "True" : "False";
    SendEvent("game_end", p);
    // The substitute number is used for the milestone only; "level_index" in p stays "-1". With
    // level -1, 30 saved games and a success, "game_end" is followed by "game_end_game_30_success"
    // with the same parameters.
    const int n = level == -1 ? ZestoSnapshot::GameCount() : level;
    if (HaveToSendUniqueEvent(n)) {
        SendEvent("game_end_game_" + std::to_string(n) + "_" + (success ? "success" : "fail"), p);
    }
}

// Limits the number of distinct event names: every number up to 20, then only the tens up to 100.
// So 20 and 30 qualify, while 35 and 110 do not.
bool AppsFlyerManager::HaveToSendUniqueEvent(int levelIndex) {
    return levelIndex <= 20 || (levelIndex <= 100 && levelIndex % 10 == 0);
}

void AppsFlyerManager::SendAdRevenue(const std::string& networkName, double revenue,
                                     const std::string& currency) {
    ZestoSDKLog::Verbose("AppsFlyerManager : SendAdRevenue : " + networkName + " " +
                         FormatDouble(revenue) + " " + currency);
    Sdk().LogAdRevenue(networkName, kMediationNetwork, revenue, currency, baseEventParameters);
}

void AppsFlyerManager::OnApplicationPause(bool paused) {
    if (!paused && Sdk().HasInstance())
        Connect();
}

}  // namespace publisher_sdk
