// The attribution SDK stand-in.
#include "platform/attribution/AttributionSdk.h"

#include "engine/math/NumberFormat.h"
#include "engine/scene/AppStatic.h"

namespace platform {

// Records calls in memory and writes the launch, events and ad revenue as JSON lines stamped with
// the current anonymisation state. StartSDK does nothing until InitSDK has run, whereas events and
// revenue are written without checking for either. AnonymizeUser affects only what is recorded or
// written after it.
AttributionSdk& AttributionSdk::Instance() {
    static engine::AppStatic<AttributionSdk> instance;
    return *instance;
}

void AttributionSdk::InitSDK(const std::string& devKey, AttributionReceiver receiver) {
    initialised_ = true;
    keySet_ = !devKey.empty();
    receiver_ = std::move(receiver);
    calls_.push_back({"init", "", {}, anonymised_});
}

void AttributionSdk::StartSDK() {
    if (started_ || !initialised_)
        return;
    // Set before the callbacks run, so a StartSDK call made from inside one returns at once.
    started_ = true;
    calls_.push_back({"start", "", {}, anonymised_});
    Write("launch", nullptr);
    onRequestResponse_.Raise();
    if (receiver_.onConversionDataSuccess)
        receiver_.onConversionDataSuccess(kConversionData);
}

void AttributionSdk::AnonymizeUser(bool anonymise) {
    // Changed before the call is recorded, so the record carries the new state.
    anonymised_ = anonymise;
    calls_.push_back({"anonymize", anonymise ? "True" : "False", {}, anonymised_});
}

void AttributionSdk::SendEvent(const std::string& name,
                               const std::map<std::string, std::string>& parameters) {
    calls_.push_back({"event", name, parameters, anonymised_});
    nlohmann::ordered_json params(parameters);
    Write(name, &params);
}

std::map<std::string, std::string> AttributionSdk::CallbackStringToDictionary(
    const std::string& text) {
    std::map<std::string, std::string> out;
    // With exceptions switched off, malformed text parses to a discarded value, which is not an
    // object and so gives an empty map.
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    if (!parsed.is_object())
        return out;
    // Strings are stored without quotes and other values as their JSON text: {"a":"x","b":true}
    // gives x and true.
    for (const auto& [key, value] : parsed.items())
        out[key] = value.is_string() ? value.get<std::string>() : value.dump();
    return out;
}

void AttributionSdk::LogAdRevenue(const std::string& network, const std::string& mediationNetwork,
                                  double revenue, const std::string& currency,
                                  const std::map<std::string, std::string>& parameters) {
    calls_.push_back({"adRevenue", network, parameters, anonymised_});
    nlohmann::ordered_json params;
    params["network"] = network;
    params["mediation_network"] = mediationNetwork;
    params["revenue"] = revenue;
    params["currency"] = currency;
    // Added after the four fixed members, so a parameter with the same name takes that member's
    // place in the line.
    for (const auto& [key, value] : parameters)
        params[key] = value;
    Write("ad_revenue", &params);
}

void AttributionSdk::Write(const std::string& event, const nlohmann::ordered_json* parameters) {
    nlohmann::ordered_json line;
    line["event"] = event;
    // The launch passes null and gets no "parameters" member; an event with an empty map still
    // gets {}.
    if (parameters)
        line["parameters"] = *parameters;
    line["consent"] = {{"anonymised", anonymised_}};
    file_.Write(line);
}

}  // namespace platform
