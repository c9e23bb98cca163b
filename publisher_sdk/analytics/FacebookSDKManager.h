// The social-network back-end. Its consent switches (advertiser-id
// collection, automatic app-event logging, both = tracking allowed) are set
// before the SDK is initialised, and the app is activated only while
// tracking is allowed: an activation is itself an app event, and one sent
// after the player refused tracking would break the consent the SDK exists
// to honour. Lines naming the app id are verbose.
#pragma once

#include <string>

#include "engine/scene/Component.h"
#include "publisher_sdk/analytics/AnalyticsBackends.h"

namespace publisher_sdk {

class FacebookSDKManager : public engine::Behaviour, public ISocialBackend {
public:
    static constexpr int kExecutionOrder = -31998;

    bool initialized = false;

    void Initialize();
    void InitCallback();
    void UpdatePrivacySettings() override;
    // Not called by the hub.
    void SendEvent(const std::string& name, const EventProperties& properties);

private:
    void ActivateAppIfAllowed();
};

}  // namespace publisher_sdk
