// The social-network SDK for app events, as a stand-in: initialisation with
// a completion, app activation and app events written as lines, and the
// advertiser-id collection and automatic app-event logging switches (both
// on until set, as the real SDK's defaults), recorded with every line.
//
// Main thread only. Per-run static.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/sdk_log/JsonLinesLog.h"

namespace platform {

struct SocialCall {
    std::string what;  // "init", "activate", "appEvent"
    std::string name;
    bool advertiserIdCollection = false;
    bool autoLogAppEvents = false;
};

class SocialSdk {
public:
    static constexpr const char* kFileName = "social.jsonl";
    static constexpr const char* kAppId = "000000000000000";

    static SocialSdk& Instance();

    bool IsInitialized() const { return initialized_; }
    // Initialises (unless a test makes it fail) and calls `done`.
    void Init(const std::function<void()>& done);
    void ActivateApp();
    const char* AppId() const { return kAppId; }
    void SetAdvertiserIDCollectionEnabled(bool enabled) { advertiserIdCollection_ = enabled; }
    void SetAutoLogAppEventsEnabled(bool enabled) { autoLogAppEvents_ = enabled; }
    void LogAppEvent(const std::string& name, const std::map<std::string, std::string>& parameters);

    bool advertiserIdCollection() const { return advertiserIdCollection_; }
    bool autoLogAppEvents() const { return autoLogAppEvents_; }
    const std::vector<SocialCall>& calls() const { return calls_; }
    void SetInitFails(bool fails) { initFails_ = fails; }

private:
    void Write(const std::string& event, const std::map<std::string, std::string>* parameters);

    bool initialized_ = false;
    bool initFails_ = false;
    bool advertiserIdCollection_ = true;
    bool autoLogAppEvents_ = true;
    std::vector<SocialCall> calls_;
    JsonLinesLog file_{kFileName};
};

}  // namespace platform
