// What the analytics hub asks of its back-ends. The real back-ends are
// components under the hub (attribution, analytics, social, the editor's
// emulation); tests put recording fakes in their place.
#pragma once

#include <string>

#include "publisher_sdk/analytics/EventProperty.h"

namespace publisher_sdk {

// Four abstract interfaces let the analytics hub pass on events, game results and ad revenue
// without knowing which SDK receives them. Each declares its own set of calls, so a back-end
// implements just what its kind of service takes. UpdatePrivacySettings is common to the four and
// carries no consent value, so an implementation has to look up the current consent itself.
class IAttributionBackend {
public:
    // Virtual so that deleting through the interface also runs the implementing class's
    // destructor.
    virtual ~IAttributionBackend() = default;
    virtual void SendMonetizationEvent(const std::string& name,
                                       const EventProperties& properties) = 0;
    virtual void SendGameStart(int level) = 0;
    // A level of -1 makes the attribution manager number its milestone event by the saved game
    // count.
    virtual void SendGameEnd(int level, bool success, float gameTime) = 0;
    virtual void SendAdRevenue(const std::string& networkName, double revenue,
                               const std::string& currency) = 0;
    virtual void UpdatePrivacySettings() = 0;
};

class IAnalyticsBackend {
public:
    virtual ~IAnalyticsBackend() = default;
    virtual void SendEvent(const std::string& name, const EventProperties& properties) = 0;
    virtual void SendAdImpressionEvent(const std::string& adPlatform,
                                       const std::string& networkName,
                                       const std::string& adUnitIdentifier,
                                       const std::string& adFormat, double revenue,
                                       const std::string& currency) = 0;
    virtual void UpdatePrivacySettings() = 0;
};

class ISocialBackend {
public:
    virtual ~ISocialBackend() = default;
    virtual void UpdatePrivacySettings() = 0;
};

class IEmulationBackend {
public:
    virtual ~IEmulationBackend() = default;
    virtual void SendEvent(const std::string& name, const EventProperties& properties) = 0;
    virtual void UpdatePrivacySettings() = 0;
};

}  // namespace publisher_sdk
