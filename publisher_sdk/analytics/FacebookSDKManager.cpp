// The social-network back-end.
#include "publisher_sdk/analytics/FacebookSDKManager.h"

#include "engine/scene/TypeRegistry.h"
#include "platform/social/SocialSdk.h"
#include "publisher_sdk/bootstrap/ZestoSDKLog.h"
#include "publisher_sdk/privacy/ZestoPrivacyManager.h"

// Forwards analytics events to the social SDK and keeps its data collection in line with consent.
// Initialize sets the collection flags before it asks the SDK to start, and the start finishes
// later in InitCallback, which opens the way for events. App activation is reported only while
// tracking is allowed.
ENGINE_REGISTER_COMPONENT(publisher_sdk::FacebookSDKManager, engine::Behaviour,
                          publisher_sdk::FacebookSDKManager::kExecutionOrder);

namespace publisher_sdk {
namespace {

platform::SocialSdk& Sdk() {
    return platform::SocialSdk::Instance();
}

}  // namespace

void FacebookSDKManager::Initialize() {
    UpdatePrivacySettings();
    if (Sdk().IsInitialized()) {
        ZestoSDKLog::Verbose(std::string("FacebookSDKManager : Awake : ActivateApp : AppId = ") +
                             Sdk().AppId());
        ActivateAppIfAllowed();
        return;
    }
    ZestoSDKLog::Log("FacebookSDKManager : Awake : Init");
    // The callback can outlive this component, so it goes through a reference that is tested
    // first.
    engine::Ref<FacebookSDKManager> self = this;
    Sdk().Init([self] {
        if (self)
            self->InitCallback();
    });
}

void FacebookSDKManager::InitCallback() {
    // The callback also arrives after a failed start; initialized then stays false and SendEvent
    // keeps dropping events.
    if (!Sdk().IsInitialized()) {
        ZestoSDKLog::Log("Failed to Initialize the Facebook SDK");
        return;
    }
    ZestoSDKLog::Verbose(std::string("FacebookSDKManager : InitCallback : ActivateApp : AppId = ") +
                         Sdk().AppId());
    // Consent may have changed while the SDK was starting, so it is read again before activation.
    UpdatePrivacySettings();
    ActivateAppIfAllowed();
    initialized = true;
}

void FacebookSDKManager::ActivateAppIfAllowed() {
    if (ZestoPrivacyManager::IsAllowedToTrackData())
        Sdk().ActivateApp();
}

void FacebookSDKManager::UpdatePrivacySettings() {
    const bool track = ZestoPrivacyManager::IsAllowedToTrackData();
    Sdk().SetAdvertiserIDCollectionEnabled(track);
    Sdk().SetAutoLogAppEventsEnabled(track);
    ZestoSDKLog::Verbose(std::string("FacebookSDKManager : UpdatePrivacySettings : Auto log app "
                                     "events : ") +
                         (track ? "True" : "False"));
}

void FacebookSDKManager::SendEvent(const std::string& name, const EventProperties& properties) {
    // Events that come too early are dropped, not queued for later.
    if (!initialized)
        return;
    std::map<std::string, std::string> parameters;
    // Values go out as text, so true becomes "True" and an empty value becomes "". If two
    // properties share a name, the later one wins.
    for (const EventProperty& p : properties)
        parameters[p.name] = p.ValueText();
    Sdk().LogAppEvent(name, parameters);
}

}  // namespace publisher_sdk
