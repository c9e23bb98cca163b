// The install-attribution SDK with its ad-revenue module, as a stand-in.
//
// - InitSDK takes the developer key and the receiver of the conversion
//   callbacks; the key is only recorded as set, never kept or written.
// - StartSDK writes a launch line with the anonymisation state, raises the
//   request-response callback, then answers the conversion callback with a
//   small fixed text. A second start does nothing.
// - Events (string maps) and ad revenue are written as lines carrying the
//   anonymisation state they left under.
//
// Main thread only. Per-run static.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/scene/Event.h"
#include "platform/sdk_log/JsonLinesLog.h"

namespace platform {

// The conversion callbacks of the attribution SDK.
struct AttributionReceiver {
    std::function<void(const std::string& data)> onConversionDataSuccess;
    std::function<void(const std::string& error)> onConversionDataFail;
    std::function<void(const std::string& data)> onAppOpenAttribution;
    std::function<void(const std::string& error)> onAppOpenAttributionFailure;
};

struct AttributionCall {
    std::string what;  // "init", "start", "anonymize", "event", "adRevenue", ...
    std::string name;
    std::map<std::string, std::string> parameters;
    bool anonymised = false;
};

class AttributionSdk {
public:
    static constexpr const char* kFileName = "attribution.jsonl";
    // What the stand-in answers to a conversion-data request.
    static constexpr const char* kConversionData =
        R"({"af_status":"Organic","is_first_launch":"true"})";

    static AttributionSdk& Instance();

    bool HasInstance() const { return initialised_; }
    void InitSDK(const std::string& devKey, AttributionReceiver receiver);
    void SetIsDebug(bool debug) { debug_ = debug; }
    void StartSDK();
    void AnonymizeUser(bool anonymise);
    void SendEvent(const std::string& name, const std::map<std::string, std::string>& parameters);
    // The SDK's text-to-map helper for callback data (a flat JSON object).
    static std::map<std::string, std::string> CallbackStringToDictionary(const std::string& text);

    // The ad-revenue module.
    void StartAdRevenue() { adRevenueStarted_ = true; }
    void LogAdRevenue(const std::string& network, const std::string& mediationNetwork,
                      double revenue, const std::string& currency,
                      const std::map<std::string, std::string>& parameters);

    engine::Event<>& onRequestResponse() { return onRequestResponse_; }

    bool keySet() const { return keySet_; }
    bool debug() const { return debug_; }
    bool started() const { return started_; }
    bool anonymised() const { return anonymised_; }
    bool adRevenueStarted() const { return adRevenueStarted_; }
    const std::vector<AttributionCall>& calls() const { return calls_; }

private:
    void Write(const std::string& event, const nlohmann::ordered_json* parameters);

    bool initialised_ = false;
    bool keySet_ = false;
    bool debug_ = false;
    bool started_ = false;
    bool anonymised_ = false;
    bool adRevenueStarted_ = false;
    AttributionReceiver receiver_;
    engine::Event<> onRequestResponse_;
    std::vector<AttributionCall> calls_;
    JsonLinesLog file_{kFileName};
};

}  // namespace platform
