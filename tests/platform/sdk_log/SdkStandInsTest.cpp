// The outside-SDK stand-ins' files: nothing without a data folder, nothing
// from the analytics SDK while collection is off, one JSON object a line,
// and one warning for a file that cannot be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../../support/TempFolder.h"
#include "engine/base/Log.h"
#include "engine/scene/Application.h"
#include "engine/scene/TestWorld.h"
#include "platform/analytics/AnalyticsSdk.h"
#include "platform/attribution/AttributionSdk.h"
#include "platform/social/SocialSdk.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class SdkStandInsTest : public ::testing::Test {
protected:
    engine::TestWorld world;
    testsupport::TempFolder temp{"getaway-sdklog-"};
    const fs::path folder = temp.path();
    // A missing file gives an empty list, while a line that is not valid JSON makes the parser
    // throw and fails the test.
    std::vector<nlohmann::json> Lines(const char* file) {
        std::vector<nlohmann::json> out;
        std::ifstream in(folder / "sdk" / file);
        for (std::string line; std::getline(in, line);)
            out.push_back(nlohmann::json::parse(line));
        return out;
    }
};

TEST_F(SdkStandInsTest, WithoutADataFolderTheyOnlyRecord) {
    // Collection is turned on so that the absent file is explained by the missing folder and not
    // by consent.
    AnalyticsSdk::Instance().SetAnalyticsCollectionEnabled(true);
    AnalyticsSdk::Instance().LogEvent("e");
    SocialSdk::Instance().ActivateApp();
    EXPECT_EQ(AnalyticsSdk::Instance().events().size(), 1u);
    EXPECT_EQ(SocialSdk::Instance().calls().size(), 1u);
    EXPECT_FALSE(fs::exists(folder / "sdk"));
}

TEST_F(SdkStandInsTest, EachEventIsOneLineWithItsParametersAndConsent) {
    engine::Application::SetDataDirectory(folder);
    AnalyticsSdk& analytics = AnalyticsSdk::Instance();
    // An event sent while collection is off is dropped, not held back: enabling it afterwards does
    // not bring it into the file.
    analytics.LogEvent("while_off");
    analytics.SetAnalyticsCollectionEnabled(true);
    // The quotes inside the text must be escaped to keep the line parseable, and 0.5 must stay a
    // number.
    analytics.LogEvent("ad_impression", {{"ad_source", std::string("net \"x\"")}, {"value", 0.5}});
    AttributionSdk& attribution = AttributionSdk::Instance();
    attribution.InitSDK("secret-key-000000000000", {});
    // Set before the start, so that the launch line already carries the anonymised flag.
    attribution.AnonymizeUser(true);
    attribution.StartSDK();
    attribution.SendEvent("game_start", {{"level_index", "1"}});

    auto lines = Lines(AnalyticsSdk::kFileName);
    ASSERT_EQ(lines.size(), 1u);  // nothing while collection was off
    EXPECT_EQ(lines[0]["event"], "ad_impression");
    EXPECT_EQ(lines[0]["parameters"]["ad_source"], "net \"x\"");
    EXPECT_EQ(lines[0]["parameters"]["value"], 0.5);
    EXPECT_EQ(lines[0]["consent"]["collection"], true);
    // No frame has been stepped, so the line shows the test world's starting time, not the
    // machine's.
    EXPECT_EQ(lines[0]["time"], "2000-01-01T00:00:00Z");

    auto attributionLines = Lines(AttributionSdk::kFileName);
    // One line comes from StartSDK and one from SendEvent; the calls before them write none.
    ASSERT_EQ(attributionLines.size(), 2u);
    EXPECT_EQ(attributionLines[0]["event"], "launch");
    EXPECT_EQ(attributionLines[1]["parameters"]["level_index"], "1");
    for (const auto& line : attributionLines)
        EXPECT_EQ(line["consent"]["anonymised"], true);
    // The file is searched as raw text, so the key would be found under any field name.
    std::ifstream raw(folder / "sdk" / AttributionSdk::kFileName);
    std::string all((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all.find("secret-key"), std::string::npos);
    EXPECT_TRUE(attribution.keySet());
}

TEST_F(SdkStandInsTest, AFileThatCannotBeWrittenWarnsOnce) {
    // An ordinary file that takes the name "sdk" prevents a directory of that name.
    std::ofstream(folder / "sdk") << "a file where the folder should be";
    engine::Application::SetDataDirectory(folder);
    engine::LogCapture log;
    SocialSdk::Instance().ActivateApp();
    SocialSdk::Instance().LogAppEvent("e", {});
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "cannot write"), 1u);
    // Both calls are still recorded although neither reached the file.
    EXPECT_EQ(SocialSdk::Instance().calls().size(), 2u);
}

}  // namespace
}  // namespace platform
