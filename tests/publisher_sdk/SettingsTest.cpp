// Settings: the getter rules, the settings asset, the XML application
// configuration and the launch log's chunks.
#include <gtest/gtest.h>

#include <string>

#include "SdkTestSupport.h"
#include "engine/base/Log.h"
#include "engine/scene/Application.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "platform/editor/EditorSwitch.h"
#include "publisher_sdk/bootstrap/ZestoABTestManager.h"
#include "publisher_sdk/bootstrap/ZestoSDKLaunchLog.h"
#include "publisher_sdk/bootstrap/ZestoSDKSettings.h"
#include "publisher_sdk/bootstrap/ZestoSavekeep.h"

namespace publisher_sdk {
namespace {

using engine::LogLevel;

// Fixture whose game folder starts with empty resources, so the settings come from the code
// defaults until a test writes an asset.
class SettingsTest : public ::testing::Test {
protected:
    engine::TestWorld world;
    testing::TempGame game;

    // The settings on code defaults (the missing asset's error is expected).
    ZestoSDKSettings& Defaults() {
        // The capture ends with this function, so one that a test opens afterwards does not
        // contain the missing asset's error. Call this before opening it wherever errors are
        // counted.
        engine::LogCapture quiet;
        return ZestoSDKSettings::Instance();
    }
    // A live A/B manager restoring `cohort` for this version.
    void LiveCohort(int cohort) {
        // The cohort is stored together with the current version, and both before the component is
        // added. The manager restores them when it is created, so values written later would miss
        // it.
        ZestoSavekeep::SetString(ZestoSavekeep::FirstInstallAppVersion,
                                 engine::Application::version());
        ZestoSavekeep::SetInt(ZestoSavekeep::CohortIndex, cohort);
        engine::LogCapture quiet;
        engine::SceneObject::Create("AB")->AddComponent<ZestoABTestManager>();
    }
};

TEST_F(SettingsTest, DelayBetweenInterstitialFollowsTheTestTheCohortAndTheOverride) {
    struct Case {
        bool test;
        ZestoABTestType type;
        int cohort;
        bool override;
        int expected;
    };
    // A Mediation test gives cohort 1 a delay of 5 and cohort 2 one of 15, even with the override
    // on. Cohorts 0 and -1, a Custom test or no test at all fall through to the authored 12 if
    // overridden, else to 30.
    const Case cases[] = {
        {true, ZestoABTestType::Mediation, 1, false, 5},
        {true, ZestoABTestType::Mediation, 2, false, 15},
        {true, ZestoABTestType::Mediation, 2, true, 15},
        {true, ZestoABTestType::Mediation, 0, false, 30},
        {true, ZestoABTestType::Mediation, -1, true, 12},
        {true, ZestoABTestType::Custom, 1, false, 30},
        {true, ZestoABTestType::Custom, 2, true, 12},
        {false, ZestoABTestType::Mediation, 1, false, 30},
        {false, ZestoABTestType::Mediation, 2, true, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.test << " " << static_cast<int>(c.type) << " "
                                          << c.cohort << " " << c.override);
        // The settings and the A/B manager are single instances per run, so each row needs a new
        // run to start from defaults with its own cohort.
        engine::TestWorld::NewApplicationRun();
        ZestoSDKSettings& s = Defaults();
        s.enableAbTest = c.test;
        s.abTestType = c.type;
        s.overrideDefaultMediationParameters = c.override;
        // 12 is none of the built-in results 5, 15 and 30, so the returned number tells which
        // source was used.
        s.delayBetweenInterstitial = 12;
        LiveCohort(c.cohort);
        EXPECT_EQ(s.DelayBetweenInterstitial(), c.expected);
    }
}

TEST_F(SettingsTest, OtherGettersApplyTheirOverridesAndTheTestName) {
    ZestoSDKSettings& s = Defaults();
    // Both fields are set to values other than the built-in ones. Until the override flags are on,
    // the getters ignore them and return true and 5.
    s.noInterstitialAfterRewarded = false;
    s.abTestVariantPopulation = 12;
    EXPECT_TRUE(s.NoInterstitialAfterRewarded());
    EXPECT_EQ(s.AbTestVariantPopulation(), 5);
    // Two separate flags: the first frees the interstitial rule, the second the variant
    // population.
    s.overrideDefaultMediationParameters = true;
    s.overrideDefaultAbTestParameters = true;
    EXPECT_FALSE(s.NoInterstitialAfterRewarded());
    EXPECT_EQ(s.AbTestVariantPopulation(), 12);

    // With the test off the name is "None", whichever type is set.
    for (ZestoABTestType type : {ZestoABTestType::Mediation, ZestoABTestType::Custom}) {
        s.abTestType = type;
        s.enableAbTest = false;
        EXPECT_EQ(s.AbTestName(), "None");
    }
    // The type is still Custom here, left over from the last round of the loop.
    s.enableAbTest = true;
    EXPECT_EQ(s.AbTestName(), "Custom: " + engine::Application::version());
    s.abTestType = ZestoABTestType::Mediation;
    EXPECT_EQ(s.AbTestName(), "Mediation: " + engine::Application::version());
    EXPECT_EQ(ZestoSDKSettings::SdkVersion(), "4.0_Applovin_3.3");
}

TEST_F(SettingsTest, TheAssetLoadsOnceAndItsAbsenceLeavesTheDefaults) {
    {
        engine::LogCapture log;
        ZestoSDKSettings& s = ZestoSDKSettings::Instance();
        EXPECT_EQ(&s, &ZestoSDKSettings::Instance());
        // One error after two calls to Instance(): the failed load is not tried again within the
        // run.
        EXPECT_EQ(log.Count(LogLevel::Error, "No settings asset with name ZestoSDKSettings"), 1u);
        EXPECT_EQ(s.appConfigFileName, "ZestoSDKSampleAppConfig");
        EXPECT_EQ(s.DelayBetweenInterstitial(), 30);
    }
    // The settings are kept for the whole run, so the asset written next would go unread without a
    // new one.
    engine::TestWorld::NewApplicationRun();
    game.Write("ZestoSDKSettings.asset.json",
               testing::SettingsAsset(R"("appConfigFileName": "MyConfig", "enableAbTest": true,
                   "overrideDefaultAbTestParameters": true, "abTestVariantPopulation": 50)"));
    engine::LogCapture log;
    ZestoSDKSettings& s = ZestoSDKSettings::Instance();
    EXPECT_EQ(s.appConfigFileName, "MyConfig");
    EXPECT_TRUE(s.enableAbTest);
    // The asset turns the override on; without it the getter would return 5 and hide the authored
    // 50.
    EXPECT_EQ(s.AbTestVariantPopulation(), 50);  // kept as authored, with a warning
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "abTestVariantPopulation 50 is outside 5 to 20"));
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

// Settings sits two levels below the root. The leaves cover the awkward forms of text: white space
// around a value, CDATA with a bare ampersand, and a nested element inside a name.
constexpr const char* kFullConfig = R"(<?xml version="1.0" encoding="utf-8"?>
<Root><Wrapper>
<Settings>
  <Infos>
    <BundleID>
      com.example.getaway
    </BundleID>
    <AppStoreID>123</AppStoreID>
    <PrivacyPolicyLink><![CDATA[https://example.com/privacy?a=1&b=2]]></PrivacyPolicyLink>
  </Infos>
  <Analytics><Facebook>
    <AppID>fb-app</AppID><AppName>Get<b>away</b></AppName><ClientToken>tok</ClientToken>
  </Facebook></Analytics>
  <Mediation><Android>
    <ApplovinBannerID>banner</ApplovinBannerID>
    <ApplovinInterstitialID>inter</ApplovinInterstitialID>
    <ApplovinRewardedID>rewarded</ApplovinRewardedID>
    <AdMobAppID>admob</AdMobAppID>
  </Android></Mediation>
</Settings>
</Wrapper></Root>)";

TEST_F(SettingsTest, AFullConfigurationFillsEveryFieldFromTheFirstSettingsElement) {
    game.Write("ZestoSDKSampleAppConfig.xml", kFullConfig);
    // Without an asset the configuration name is the default ZestoSDKSampleAppConfig, which is the
    // file just written.
    ZestoSDKSettings& s = Defaults();
    engine::LogCapture log;
    s.LoadAppConfig();
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    // The line breaks and indentation around the ID in the XML are gone.
    EXPECT_EQ(s.BaseConfig.AppBundleID, "com.example.getaway");
    EXPECT_EQ(s.BaseConfig.AppStoreId, "123");
    EXPECT_EQ(s.BaseConfig.PrivacyPolicyLink, "https://example.com/privacy?a=1&b=2");
    EXPECT_EQ(s.BaseConfig.FacebookAppID, "fb-app");
    // "Get<b>away</b>" becomes "Getaway": the text of the nested element is joined to the text
    // before it.
    EXPECT_EQ(s.BaseConfig.FacebookAppName, "Getaway");
    EXPECT_EQ(s.BaseConfig.FacebookClientToken, "tok");
    EXPECT_EQ(s.MediationConfig.BannerID, "banner");
    EXPECT_EQ(s.MediationConfig.InterstitialID, "inter");
    EXPECT_EQ(s.MediationConfig.RewardedID, "rewarded");
    EXPECT_EQ(s.MediationConfig.AdmobAppID, "admob");
    // The printable form leaves the client token out, so it does not reach the log when the record
    // is printed.
    EXPECT_EQ(s.BaseConfig.ToString().find("tok"), std::string::npos);
}

TEST_F(SettingsTest, MissingLeavesMissingFilesAndMalformedFilesLeaveEmptyValues) {
    struct Case {
        const char* name;
        const char* file;  // null: no file
        std::size_t errors;
        const char* error;
    };
    // An absent file is reported by both records, hence 2 errors, but a malformed one only once.
    // Missing leaves or a missing Settings element are no error and leave the values empty.
    const Case cases[] = {
        {"missing leaf",
         "<Settings><Infos><AppStoreID>9</AppStoreID></Infos><Mediation><Android/></Mediation>"
         "</Settings>",
         0, ""},
        {"not under Settings", "<Other><Infos><BundleID>x</BundleID></Infos></Other>", 0, ""},
        {"no file", nullptr, 2, "No config file with name ZestoSDKSampleAppConfig found"},
        {"malformed", "<Settings><Infos><BundleID>x</Infos></Settings>", 1,
         "ZestoSDKConfig : Config file with name ZestoSDKSampleAppConfig could not be parsed"},
        {"entity",
         "<!DOCTYPE s [<!ENTITY e \"leak\">]><Settings><Infos><BundleID>&e;"
         "</BundleID></Infos></Settings>",
         0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::TestWorld::NewApplicationRun();
        // A new folder per row keeps the previous row's file from being found, which the "no file"
        // row depends on.
        testing::TempGame fresh;
        if (c.file)
            fresh.Write("ZestoSDKSampleAppConfig.xml", c.file);
        ZestoSDKSettings& s = Defaults();
        // A marker that must be gone after loading. It shows that a failed load also clears old
        // values instead of leaving them in place.
        s.BaseConfig.AppBundleID = "stale";
        engine::LogCapture log;
        s.LoadAppConfig();
        EXPECT_EQ(log.Count(LogLevel::Error), c.errors);
        // The total equals the number of errors, so there are no warnings or other lines either.
        EXPECT_EQ(log.Entries().size(), c.errors);
        if (c.errors > 0) {
            EXPECT_TRUE(log.Contains(LogLevel::Error, c.error));
        }
        if (c.errors == 2) {
            EXPECT_TRUE(log.Contains(LogLevel::Error,
                                     "ZestoSDKMediationConfig : No config file "
                                     "with name ZestoSDKSampleAppConfig found"));
        }
        // The entity declared in the document must not be expanded into the value. The check says
        // only what the value may not contain.
        EXPECT_EQ(s.BaseConfig.AppBundleID.find("leak"), std::string::npos);
        EXPECT_NE(s.BaseConfig.AppBundleID, "stale");
        EXPECT_EQ(s.MediationConfig.BannerID, "");
        // Only the first row has a store ID. Its missing bundle ID does not keep the leaf beside
        // it from being read.
        EXPECT_EQ(s.BaseConfig.AppStoreId, std::string(c.name) == "missing leaf" ? "9" : "");
    }
}

TEST_F(SettingsTest, TheLaunchLogGoesOutInChunksOfWholeLines) {
    std::string twelve;
    // Each line has its own letter, so a swapped or lost line would show when the chunks are
    // joined again.
    for (int i = 0; i < 12; ++i)
        twelve += std::string(99, static_cast<char>('a' + i)) + "\n";  // 100 characters a line
    ASSERT_EQ(twelve.size(), 1200u);
    auto chunks = ZestoSDKLaunchLog::Chunks(twelve);
    // With a limit of 500, the twelve lines of 100 split into 5, 5 and 2.
    ASSERT_EQ(chunks.size(), 3u);
    std::string joined;
    for (const std::string& chunk : chunks) {
        EXPECT_LE(chunk.size(), 500u);
        joined += chunk;
    }
    EXPECT_EQ(joined, twelve);

    // The first line is 601 characters with its line break, over the limit, yet it stays whole. A
    // chunk may therefore exceed 500 when it is a single line, and the short line starts a new
    // one.
    auto longLine = ZestoSDKLaunchLog::Chunks(std::string(600, 'x') + "\nshort\n");
    ASSERT_EQ(longLine.size(), 2u);
    EXPECT_EQ(longLine[0], std::string(600, 'x') + "\n");
    EXPECT_EQ(longLine[1], "short\n");
    // An exact fit stays in one chunk.
    EXPECT_EQ(ZestoSDKLaunchLog::Chunks(std::string(499, 'y') + "\n").size(), 1u);
    // Empty text gives no chunk at all, rather than one empty chunk.
    EXPECT_TRUE(ZestoSDKLaunchLog::Chunks("").empty());
}

TEST_F(SettingsTest, TheLaunchLogPrintsTheAssetAtInformationLevelOutsideTheEditor) {
    engine::LogCapture log;
    ZestoSDKLaunchLog::Log();
    EXPECT_TRUE(log.Entries().empty());  // no asset: nothing, not even an error
    game.Write("ZestoSDKLaunchLog.txt", "ZestoSDK 4.0\nMediation Applovin_3.3\n");
    // The asset exists from here on, so the silence that follows comes from the editor switch
    // alone.
    platform::EditorSwitch::SetEditor(true);
    ZestoSDKLaunchLog::Log();
    EXPECT_TRUE(log.Entries().empty());
    platform::EditorSwitch::SetEditor(false);
    ZestoSDKLaunchLog::Log();
    // The text is far below 500 characters, so it goes out as one entry with its inner line break
    // kept.
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].level, LogLevel::Info);
    EXPECT_EQ(log.Entries()[0].text, "ZestoSDK 4.0\nMediation Applovin_3.3\n");
}

}  // namespace
}  // namespace publisher_sdk
