// The social SDK stand-in.
#include "platform/social/SocialSdk.h"

#include "engine/scene/AppStatic.h"

namespace platform {

// Records each SDK call in memory with the two consent switches as they stand at that moment.
// Activation and app events also go through Write to the log file, while Init is only recorded.
SocialSdk& SocialSdk::Instance() {
    static engine::AppStatic<SocialSdk> instance;
    return *instance;
}

void SocialSdk::Init(const std::function<void()>& done) {
    calls_.push_back({"init", "", advertiserIdCollection_, autoLogAppEvents_});
    // A failed start still calls done, so the callback must ask IsInitialized for the outcome.
    initialized_ = !initFails_;
    if (done)
        done();
}

void SocialSdk::ActivateApp() {
    calls_.push_back({"activate", "", advertiserIdCollection_, autoLogAppEvents_});
    Write("activate_app", nullptr);
}

void SocialSdk::LogAppEvent(const std::string& name,
                            const std::map<std::string, std::string>& parameters) {
    calls_.push_back({"appEvent", name, advertiserIdCollection_, autoLogAppEvents_});
    Write(name, &parameters);
}

void SocialSdk::Write(const std::string& event,
                      const std::map<std::string, std::string>* parameters) {
    nlohmann::ordered_json line;
    line["event"] = event;
    // Activation passes null and gets no "parameters" key; an event with an empty map gets an
    // empty object.
    if (parameters)
        line["parameters"] = nlohmann::ordered_json(*parameters);
    line["consent"] = {{"advertiser_id_collection", advertiserIdCollection_},
                       {"auto_log_app_events", autoLogAppEvents_}};
    file_.Write(line);
}

}  // namespace platform
