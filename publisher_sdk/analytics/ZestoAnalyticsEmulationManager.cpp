// The editor's analytics back-end.
#include "publisher_sdk/analytics/ZestoAnalyticsEmulationManager.h"

#include "engine/scene/TypeRegistry.h"
#include "publisher_sdk/bootstrap/ZestoSDKLog.h"

// Writes each back-end call as a verbose log line, with no queue and no consent check of its own;
// the hub makes that check before it calls SendEvent.
ENGINE_REGISTER_COMPONENT(publisher_sdk::ZestoAnalyticsEmulationManager, engine::Behaviour);

namespace publisher_sdk {

void ZestoAnalyticsEmulationManager::Initialize() {
    ZestoSDKLog::Verbose("Zesto Emulation : Analytics : Initialize");
    isInitialized = true;
}

void ZestoAnalyticsEmulationManager::UpdatePrivacySettings() {
    ZestoSDKLog::Verbose("Zesto Emulation : Analytics : Update Privacy Settings");
}

void ZestoAnalyticsEmulationManager::SendEvent(const std::string& name,
                                               const EventProperties& properties) {
    // The event name is followed by one space, then each property's text with two spaces after it;
    // without properties the line ends after the name.
    std::string line = "Zesto Emulation : Analytics : Send event : " + name + " ";
    for (const EventProperty& p : properties)
        line += p.ToString() + "  ";
    ZestoSDKLog::Verbose(line);
}

}  // namespace publisher_sdk
