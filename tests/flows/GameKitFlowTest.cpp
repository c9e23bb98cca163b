// The start scene with the SDK, run by the executable on fresh and reused
// data folders: the consent comes first (nothing is written to sdk/ and the
// run cannot start before the answer), an accepted run reports its game
// start and sessions, saved refusals send only anonymised attribution, and
// two runs with the same seed and input write the same keys and SDK lines.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "FlowSupport.h"

namespace flows {
namespace {

namespace fs = std::filesystem;

// The consent pop-up's answers and the cover's start tap, as fractions of
// the screen (game/README.md).
constexpr const char* kAccept = "0.5 0.25";
constexpr const char* kSaveChoices = "0.5 0.15";
constexpr const char* kCentre = "0.5 0.5";

std::string TapAt(double t, const char* at) {
    return std::to_string(t) + " touch 1 began " + at + "\n" + std::to_string(t + 0.1) +
           " touch 1 ended " + at + "\n";
}

std::vector<std::string> TextLines(const fs::path& file) {
    std::vector<std::string> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

std::vector<nlohmann::json> Lines(const fs::path& file) {
    std::vector<nlohmann::json> out;
    for (const std::string& line : TextLines(file))
        out.push_back(nlohmann::json::parse(line));
    return out;
}

const nlohmann::json* Find(const std::vector<nlohmann::json>& lines, const std::string& event) {
    for (const auto& line : lines) {
        if (line["event"] == event)
            return &line;
    }
    return nullptr;
}

// "SetHasUserConsent true", "InitializeSdk", ... from the mediation call log.
std::vector<std::string> AdCalls(const fs::path& data) {
    std::vector<std::string> out;
    for (const nlohmann::json& line : Lines(data / "sdk" / "ads.jsonl")) {
        std::string call = line["call"];
        if (line.contains("value"))
            call += line["value"].get<bool>() ? " true" : " false";
        out.push_back(call);
    }
    return out;
}

bool Before(const std::vector<std::string>& calls, const std::string& first,
            const std::string& then) {
    auto a = std::find(calls.begin(), calls.end(), first);
    auto b = std::find(calls.begin(), calls.end(), then);
    return a != calls.end() && b != calls.end() && a < b;
}

// The start scene for six seconds with the recorded `input`.
RunResult RunStart(const TempDir& data, const TempDir& inputs, const std::string& input,
                   std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--headless",
                                     "--data-dir",
                                     data.path().string(),
                                     "--seconds",
                                     "6",
                                     "--input",
                                     inputs.Write("run.rec", input).string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunGetaway(args);
}

TEST(GameKitExecutable, AnAcceptedRunReportsItsGameAndTheNextRunStartsWithoutAsking) {
    TempDir data, inputs;
    RunResult r = RunStart(data, inputs, TapAt(1.0, kAccept) + TapAt(2.0, kCentre));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(SavedInt(data.path(), "GameFramework_GameCount"), 1);
    EXPECT_EQ(SavedInt(data.path(), "ZestoSDK_TotalGameCount"), 1);
    const auto analytics = Lines(data.path() / "sdk" / "analytics.jsonl");
    for (const char* event : {"zestosdk_session_start", "game_start", "zestosdk_session_end"})
        EXPECT_NE(Find(analytics, event), nullptr) << event;
    const auto attribution = Lines(data.path() / "sdk" / "attribution.jsonl");
    const auto* start = Find(attribution, "game_start");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ((*start)["consent"]["anonymised"], false);

    // The consent is stored: the first tap starts the run.
    r = RunStart(data, inputs, TapAt(1.0, kCentre));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(SavedInt(data.path(), "GameFramework_GameCount"), 2);
    EXPECT_EQ(SavedInt(data.path(), "ZestoSDK_TotalSessionCount"), 2);
}

TEST(GameKitExecutable, BeforeTheConsentTheRunCannotStartAndNothingIsSent) {
    TempDir data, inputs;
    RunResult r = RunStart(data, inputs, TapAt(1.0, kCentre));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(SavedInt(data.path(), "GameFramework_GameCount").value_or(0), 0);
    for (const char* file : {"analytics.jsonl", "attribution.jsonl", "social.jsonl"})
        EXPECT_FALSE(fs::exists(data.path() / "sdk" / file)) << file;
    // The level's own caller, selected for a moment before the SDK's replaces
    // it in the same load, has asked the mediation stand-in for its loads; the
    // SDK itself is neither told a consent nor started.
    for (const std::string& call : AdCalls(data.path()))
        EXPECT_TRUE(call.starts_with("Create") || call.starts_with("Load")) << call;
}

TEST(GameKitExecutable, SavedRefusalsSendOnlyAnonymisedAttributionOnEveryRun) {
    TempDir data, inputs;
    for (const std::string& input :
         {TapAt(1.0, kSaveChoices) + TapAt(2.0, kCentre), TapAt(1.0, kCentre)}) {
        SCOPED_TRACE(input);
        RunResult r = RunStart(data, inputs, input);
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_TRUE(Lines(data.path() / "sdk" / "analytics.jsonl").empty());
        EXPECT_TRUE(Lines(data.path() / "sdk" / "social.jsonl").empty());
        const auto attribution = Lines(data.path() / "sdk" / "attribution.jsonl");
        ASSERT_FALSE(attribution.empty());
        EXPECT_NE(Find(attribution, "game_start"), nullptr);
        for (const auto& line : attribution)
            EXPECT_EQ(line["consent"]["anonymised"], true) << line.dump();
        const auto calls = AdCalls(data.path());
        EXPECT_TRUE(Before(calls, "SetHasUserConsent false", "InitializeSdk"));
        EXPECT_TRUE(Before(calls, "SetDoNotSell true", "InitializeSdk"));
    }
}

TEST(GameKitExecutable, TwoRunsWithTheSameSeedAndInputWriteTheSameKeysAndSdkLines) {
    TempDir inputs, a, b;
    const std::string input = TapAt(1.0, kAccept) + TapAt(2.0, kCentre);
    for (const TempDir* d : {&a, &b}) {
        RunResult r = RunStart(*d, inputs, input, {"--seed", "7"});
        ASSERT_EQ(r.status, 0) << r.output;
    }
    auto keys = SavedKeys(a.path());
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys, SavedKeys(b.path()));
    for (const char* file : {"analytics.jsonl", "attribution.jsonl", "social.jsonl", "ads.jsonl"}) {
        SCOPED_TRACE(file);
        const auto lines = TextLines(a.path() / "sdk" / file);
        EXPECT_EQ(lines, TextLines(b.path() / "sdk" / file));
    }
    EXPECT_FALSE(TextLines(a.path() / "sdk" / "analytics.jsonl").empty());
}

}  // namespace
}  // namespace flows
