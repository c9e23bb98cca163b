// The analytics back-end over the analytics SDK. Until the SDK is ready it
// keeps up to 10 events (later ones are dropped without a message) and sends
// them in order once it is; paid ad impressions wait in the same queue
// (outside the limit), so none leaves before the consent is applied. The
// privacy switches (ad-personalisation user property, analytics collection)
// are applied at readiness and on every later change; asked for earlier,
// they are applied at readiness. Every parameter is sent as text, except the
// ad impression's numeric "value".
#pragma once

#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "publisher_sdk/analytics/AnalyticsBackends.h"

namespace publisher_sdk {

struct ZestoStoredEvent {
    std::string name;
    EventProperties properties;
    bool adImpression = false;
};

class FirebaseAnalyticsManager : public engine::Behaviour, public IAnalyticsBackend {
public:
    static constexpr int kExecutionOrder = -31998;
    static constexpr std::size_t kMaxStoredEvents = 10;

    bool initialised = false;
    std::vector<ZestoStoredEvent> storedEvents;

    void Initialize();
    void OnInitialisationComplete(bool success);
    void SendEvent(const std::string& name, const EventProperties& properties) override;
    void SendAdImpressionEvent(const std::string& adPlatform, const std::string& networkName,
                               const std::string& adUnitIdentifier, const std::string& adFormat,
                               double revenue, const std::string& currency) override;
    void SendStoredEvents();
    void UpdatePrivacySettings() override;

private:
    void Send(const ZestoStoredEvent& event);
    std::size_t storedOrdinary_ = 0;
};

}  // namespace publisher_sdk
