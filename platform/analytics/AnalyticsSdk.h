// The analytics and crash-reporting SDK, as a stand-in.
//
// - The dependency check runs on a real worker thread and hands its status
//   ("available" unless a test sets another) to the completion, on that
//   thread. The worker is joined by WaitForWorker (the SDK's manager calls
//   it at the next frame start when the clock is simulated, so headless runs
//   and tests see the completion in a fixed frame and replays stay
//   identical), at quit and at a new application run.
// - Collection is off until switched on; an event logged while it is off is
//   recorded but not written. Each written line carries the event, its
//   parameters as sent (text, except the numeric "value" of an ad
//   impression) and the consent state it left under (collection and the
//   ad-personalisation user property).
// - Log level, user properties and the crash-collection switch are recorded.
//
// Everything but the completion runs on the main thread. Per-run static.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/sdk_log/JsonLinesLog.h"

namespace platform {

struct AnalyticsParameter {
    std::string name;
    std::variant<std::string, double> value;
};

struct AnalyticsEvent {
    std::string name;
    std::vector<AnalyticsParameter> parameters;
    bool collected = false;  // collection was on: the event left
};

class AnalyticsSdk {
public:
    static constexpr const char* kFileName = "analytics.jsonl";
    static constexpr const char* kAdPersonalizationProperty = "allow_personalized_ads";

    static AnalyticsSdk& Instance();
    AnalyticsSdk() = default;
    ~AnalyticsSdk();
    AnalyticsSdk(const AnalyticsSdk&) = delete;
    AnalyticsSdk& operator=(const AnalyticsSdk&) = delete;

    // Starts the check; `completion` runs on the worker thread.
    void CheckAndFixDependenciesAsync(std::function<void(const std::string& status)> completion);
    void WaitForWorker();
    int dependencyChecks() const { return checks_; }

    void SetLogLevel(std::string level) { logLevel_ = std::move(level); }
    void SetCrashlyticsCollectionEnabled(bool enabled) { crashCollection_ = enabled; }
    void SetUserProperty(const std::string& name, const std::string& value) {
        userProperties_[name] = value;
    }
    void SetAnalyticsCollectionEnabled(bool enabled) { collection_ = enabled; }
    void LogEvent(const std::string& name, std::vector<AnalyticsParameter> parameters = {});

    const std::string& logLevel() const { return logLevel_; }
    bool crashCollection() const { return crashCollection_; }
    bool collectionEnabled() const { return collection_; }
    std::string UserProperty(const std::string& name) const;
    const std::vector<AnalyticsEvent>& events() const { return events_; }

    // Test control: the status the next checks report.
    void SetDependencyStatus(std::string status) { status_ = std::move(status); }

private:
    std::string status_ = "available";
    std::thread worker_;
    int checks_ = 0;
    std::string logLevel_ = "info";
    bool crashCollection_ = false;
    bool collection_ = false;
    std::map<std::string, std::string> userProperties_;
    std::vector<AnalyticsEvent> events_;
    JsonLinesLog file_{kFileName};
};

}  // namespace platform
