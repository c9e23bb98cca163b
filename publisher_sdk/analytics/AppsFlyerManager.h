// The attribution back-end over the install-attribution SDK and its
// ad-revenue module. It sends game starts and ends (with milestone events),
// monetization events (with the base parameters only) and ad revenue. The
// user is anonymised exactly while tracking is not allowed, and that is
// applied before the SDK starts (and again at its request response), so with
// tracking refused nothing leaves un-anonymised. The SDK connects once; a
// resume asks again, which does nothing while the SDK has its instance.
//
// The developer key is a build setting; it is never logged.
#pragma once

#include <map>
#include <string>

#include "engine/scene/Component.h"
#include "publisher_sdk/analytics/AnalyticsBackends.h"

namespace publisher_sdk {

class AppsFlyerManager : public engine::Behaviour, public IAttributionBackend {
public:
    static constexpr int kExecutionOrder = -31998;
    static const char* const API_KEY;
    // The mediation platform named as the ad revenue's mediation network.
    static constexpr const char* kMediationNetwork = "applovin_max";

    std::map<std::string, std::string> baseEventParameters;

    void Initialize();
    void Connect();
    void UpdatePrivacySettings() override;
    void SendEvent(const std::string& name, const std::map<std::string, std::string>& parameters);
    void SendMonetizationEvent(const std::string& name, const EventProperties& properties) override;
    void SendGameStart(int level) override;
    void SendGameEnd(int level, bool success, float gameTime) override;
    void SendAdRevenue(const std::string& networkName, double revenue,
                       const std::string& currency) override;
    static bool HaveToSendUniqueEvent(int levelIndex);
    static std::map<std::string, std::string> GetBaseEventParameters();

    void OnApplicationPause(bool paused) override;

private:
    std::map<std::string, std::string> GameParameters(int level) const;
};

}  // namespace publisher_sdk
