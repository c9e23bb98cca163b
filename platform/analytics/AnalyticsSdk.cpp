// The analytics SDK stand-in.
#include "platform/analytics/AnalyticsSdk.h"

#include "engine/scene/AppStatic.h"

namespace platform {

// Records each logged event in memory and writes it as a JSON line only while collection is on.
// The dependency check runs beside this on one worker thread, which is joined before the next
// check starts and on destruction.
AnalyticsSdk& AnalyticsSdk::Instance() {
    static engine::AppStatic<AnalyticsSdk> instance;
    return *instance;
}

AnalyticsSdk::~AnalyticsSdk() {
    WaitForWorker();
}

void AnalyticsSdk::CheckAndFixDependenciesAsync(
    std::function<void(const std::string&)> completion) {
    // Assigning to a std::thread that is still joinable terminates the program, so the previous
    // check is joined first.
    WaitForWorker();
    ++checks_;
    // The status is copied here, on the calling thread, so a later SetDependencyStatus does not
    // reach a running check.
    worker_ = std::thread([status = status_, completion = std::move(completion)] {
        if (completion)
            completion(status);
    });
}

void AnalyticsSdk::WaitForWorker() {
    if (worker_.joinable())
        worker_.join();
}

std::string AnalyticsSdk::UserProperty(const std::string& name) const {
    auto it = userProperties_.find(name);
    return it == userProperties_.end() ? std::string() : it->second;
}

void AnalyticsSdk::LogEvent(const std::string& name, std::vector<AnalyticsParameter> parameters) {
    events_.push_back({name, parameters, collection_});
    if (!collection_)
        return;
    nlohmann::ordered_json line;
    line["event"] = name;
    // Starting from an empty object writes {} rather than null when there are no parameters.
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    for (const AnalyticsParameter& p : parameters) {
        if (const auto* text = std::get_if<std::string>(&p.value)) {
            params[p.name] = *text;
        } else {
            params[p.name] = std::get<double>(p.value);
        }
    }
    line["parameters"] = params;
    line["consent"] = {{"collection", collection_},
                       {kAdPersonalizationProperty, UserProperty(kAdPersonalizationProperty)}};
    file_.Write(line);
}

}  // namespace platform
