// The analytics back-end.
#include "publisher_sdk/analytics/FirebaseAnalyticsManager.h"

#include "engine/scene/TypeRegistry.h"
#include "platform/analytics/AnalyticsSdk.h"
#include "publisher_sdk/analytics/FirebaseManager.h"
#include "publisher_sdk/bootstrap/ZestoSDKLog.h"
#include "publisher_sdk/privacy/ZestoPrivacyManager.h"

// Feeds events to the analytics SDK, holding them back until that SDK has started. Initialize
// registers with FirebaseManager, whose success result leads to OnInitialisationComplete; this
// opens the gate, applies the consent and empties the queue. SendEvent and SendAdImpressionEvent
// share that queue at first and later go straight to Send, the one place where properties become
// SDK parameters. After a failed start the gate stays shut and the queue is kept.
ENGINE_REGISTER_COMPONENT(publisher_sdk::FirebaseAnalyticsManager, engine::Behaviour,
                          publisher_sdk::FirebaseAnalyticsManager::kExecutionOrder);

namespace publisher_sdk {
namespace {

platform::AnalyticsSdk& Sdk() {
    return platform::AnalyticsSdk::Instance();
}

// Links SendAdImpressionEvent, which stores the revenue under this name, to Send, which looks for
// the same name to keep it a number.
constexpr const char* kRevenueProperty = "value";

}  // namespace

void FirebaseAnalyticsManager::Initialize() {
    ZestoSDKLog::Log("FirebaseAnalyticsManager : Start");
    // If the SDK is already initialised, the callback runs inside this call, so the consent is
    // applied and the queue sent before Initialize returns.
    FirebaseManager::AddOnInitializationComplete(
        this, [this](bool success) { OnInitialisationComplete(success); });
}

void FirebaseAnalyticsManager::OnInitialisationComplete(bool success) {
    ZestoSDKLog::Log(std::string("FirebaseAnalyticsManager : OnInitialisationComplete : "
                                 "success = ") +
                     (success ? "True" : "False"));
    if (!success)
        return;
    // Must be set before the next call, because UpdatePrivacySettings returns without doing
    // anything while it is false.
    initialised = true;
    UpdatePrivacySettings();
    SendStoredEvents();
}

void FirebaseAnalyticsManager::SendEvent(const std::string& name,
                                         const EventProperties& properties) {
    if (initialised) {
        Send({name, properties, false});
        return;
    }
    // Counts ordinary events separately instead of using the vector's size. With 10 ordinary
    // events and 2 ad impressions waiting, the vector holds 12: another ordinary event is dropped,
    // another impression is still added.
    if (storedOrdinary_ < kMaxStoredEvents) {
        ++storedOrdinary_;
        storedEvents.push_back({name, properties, false});
    }
}

void FirebaseAnalyticsManager::SendAdImpressionEvent(const std::string& adPlatform,
                                                     const std::string& networkName,
                                                     const std::string& adUnitIdentifier,
                                                     const std::string& adFormat, double revenue,
                                                     const std::string& currency) {
    ZestoStoredEvent event{"ad_impression",
                           {{"ad_platform", adPlatform},
                            {"ad_source", networkName},
                            {"ad_unit_name", adUnitIdentifier},
                            {"ad_format", adFormat},
                            {kRevenueProperty, revenue},
                            {"currency", currency}},
                           true};
    if (initialised) {
        Send(event);
    } else {
        storedEvents.push_back(std::move(event));
    }
}

void FirebaseAnalyticsManager::SendStoredEvents() {
    ZestoSDKLog::Verbose("AnalyticsManagerBase : this = " + DebugName() + " : SendStoredEvents : " +
                         std::to_string(storedEvents.size()) + " events sent");
    // The queue is moved to a local before sending, so the loop does not walk the member. Clearing
    // gives the moved-from vector a known empty state, and the counter must go back to 0 with it.
    std::vector<ZestoStoredEvent> events = std::move(storedEvents);
    storedEvents.clear();
    storedOrdinary_ = 0;
    for (const ZestoStoredEvent& e : events)
        Send(e);
}

void FirebaseAnalyticsManager::Send(const ZestoStoredEvent& event) {
    if (!event.adImpression) {
        ZestoSDKLog::Verbose(EventProperty::AddToString(
            "FirebaseAnalyticsManager : SendEvent : eventName = " + event.name, event.properties));
    }
    std::vector<platform::AnalyticsParameter> parameters;
    for (const EventProperty& p : event.properties) {
        // Both conditions matter: an ordinary event may have a property named "value" too, and
        // that one goes out as text. std::get<double> throws if the variant holds another type; ad
        // impressions are built with a double here.
        if (event.adImpression && p.name == kRevenueProperty) {
            parameters.push_back({p.name, std::get<double>(p.value)});
        } else {
            parameters.push_back({p.name, p.ValueText()});
        }
    }
    Sdk().LogEvent(event.name, std::move(parameters));
}

void FirebaseAnalyticsManager::UpdatePrivacySettings() {
    if (!initialised)
        return;  // applied at readiness
    const bool track = ZestoPrivacyManager::IsAllowedToTrackData();
    // The two consents are independent: with tracking allowed but personalised ads refused, the
    // property is "False" while collection is enabled.
    Sdk().SetUserProperty(platform::AnalyticsSdk::kAdPersonalizationProperty,
                          ZestoPrivacyManager::IsAllowedToPersonalizedAds() ? "True" : "False");
    Sdk().SetAnalyticsCollectionEnabled(track);
    ZestoSDKLog::Verbose(
        std::string("FirebaseAnalyticsManager : UpdatePrivacySettings : Analytics collection "
                    "enabled : ") +
        (track ? "True" : "False"));
}

}  // namespace publisher_sdk
