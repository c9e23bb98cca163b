// Engine analytics switches.
#include "publisher_sdk/analytics/VorelAnalyticsManager.h"

#include "engine/scene/Application.h"
#include "platform/engine_analytics/EngineAnalytics.h"
#include "publisher_sdk/privacy/ZestoPrivacyManager.h"

// Holds back the engine's own analytics until the consent is known: a pre-load hook clears the
// start-up switch, and UpdatePrivacySettings later acts on the player's choice.
ENGINE_PRE_LOAD_HOOK(&publisher_sdk::VorelAnalyticsManager::OnLoad);

namespace publisher_sdk {

void VorelAnalyticsManager::OnLoad() {
    // Has to run before the engine would start its analytics, otherwise they could begin before
    // the consent was read.
    platform::EngineAnalytics::Instance().initializeOnStartup = false;
}

void VorelAnalyticsManager::UpdatePrivacySettings() {
    platform::EngineAnalytics& engineAnalytics = platform::EngineAnalytics::Instance();
    if (ZestoPrivacyManager::IsAllowedToTrackData()) {
        engineAnalytics.ResumeInitialization();
    } else {
        engineAnalytics.enabled = false;
        engineAnalytics.deviceStatsEnabled = false;
        engineAnalytics.performanceReportingEnabled = false;
    }
}

}  // namespace publisher_sdk
