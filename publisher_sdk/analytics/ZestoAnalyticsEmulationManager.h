// The editor's analytics back-end: it only writes verbose lines.
#pragma once

#include <string>

#include "engine/scene/Component.h"
#include "publisher_sdk/analytics/AnalyticsBackends.h"

namespace publisher_sdk {

class ZestoAnalyticsEmulationManager : public engine::Behaviour, public IEmulationBackend {
public:
    bool isInitialized = false;

    void Initialize();
    bool IsInitialized() const { return isInitialized; }
    void UpdatePrivacySettings() override;
    void SendEvent(const std::string& name, const EventProperties& properties) override;
};

}  // namespace publisher_sdk
