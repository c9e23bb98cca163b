// Building blocks for the advertisement tests: an analytics hub whose
// analytics and attribution back-ends record what reaches them, with every
// consent given, so the ad events can be read in order.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/scene/SceneObject.h"
#include "publisher_sdk/analytics/ZestoAnalyticsManager.h"
#include "publisher_sdk/bootstrap/ZestoSavekeep.h"

namespace publisher_sdk::testing {

struct Tracked {
    std::string name;  // "interstitial_end"; a monetization event as "$interstitial_start"
    EventProperties properties;
};

inline std::vector<Tracked>& AdEvents() {
    static std::vector<Tracked> events;
    return events;
}

class RecordingAnalytics : public engine::Behaviour, public IAnalyticsBackend {
public:
    void SendEvent(const std::string& n, const EventProperties& p) override {
        AdEvents().push_back({n, p});
    }
    void SendAdImpressionEvent(const std::string&, const std::string& network,
                               const std::string& unit, const std::string& format, double revenue,
                               const std::string&) override {
        AdEvents().push_back(
            {"impression",
             {{"network", network}, {"unit", unit}, {"format", format}, {"revenue", revenue}}});
    }
    void UpdatePrivacySettings() override {}
};

class RecordingAttribution : public engine::Behaviour, public IAttributionBackend {
public:
    void SendMonetizationEvent(const std::string& n, const EventProperties& p) override {
        AdEvents().push_back({"$" + n, p});
    }
    void SendGameStart(int) override {}
    void SendGameEnd(int, bool, float) override {}
    void SendAdRevenue(const std::string&, double, const std::string&) override {}
    void UpdatePrivacySettings() override {}
};

inline void GiveConsent(bool allowed = true) {
    ZestoSavekeep::SetBool(ZestoSavekeep::AnalyticsEnabled, allowed);
    ZestoSavekeep::SetBool(ZestoSavekeep::AdsEnabled, allowed);
    ZestoSavekeep::SetBool(ZestoSavekeep::AgeEnabled, allowed);
}

// An initialised hub over the recorders; the journal starts empty.
inline ZestoAnalyticsManager* RecordingHub() {
    auto* hub = engine::SceneObject::Create("Hub")->AddComponent<ZestoAnalyticsManager>();
    auto* attribution =
        engine::SceneObject::Create("A", &hub->transform())->AddComponent<RecordingAttribution>();
    auto* analytics =
        engine::SceneObject::Create("B", &hub->transform())->AddComponent<RecordingAnalytics>();
    hub->UseBackends(attribution, analytics, nullptr, nullptr);
    engine::LogCapture quiet;
    hub->Initialize();
    AdEvents().clear();
    return hub;
}

// The names of the recorded events, optionally only those starting with
// `prefix`.
inline std::vector<std::string> EventNames(const std::string& prefix = "") {
    std::vector<std::string> names;
    for (const Tracked& t : AdEvents()) {
        if (t.name.rfind(prefix, 0) == 0)
            names.push_back(t.name);
    }
    return names;
}

inline const EventProperty* Property(const EventProperties& properties, const std::string& name) {
    for (const EventProperty& p : properties) {
        if (p.name == name)
            return &p;
    }
    return nullptr;
}

}  // namespace publisher_sdk::testing
