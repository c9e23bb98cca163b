// The analytics back-ends over the outside-SDK stand-ins: milestones, the
// analytics SDK's readiness through its real worker thread and the buffer,
// consent applied before anything leaves, and the types of sent values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/scene/Application.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "platform/analytics/AnalyticsSdk.h"
#include "platform/attribution/AttributionSdk.h"
#include "platform/engine_analytics/EngineAnalytics.h"
#include "platform/social/SocialSdk.h"
#include "publisher_sdk/analytics/AppsFlyerManager.h"
#include "publisher_sdk/analytics/FacebookSDKManager.h"
#include "publisher_sdk/analytics/FirebaseAnalyticsManager.h"
#include "publisher_sdk/analytics/FirebaseManager.h"
#include "publisher_sdk/analytics/VorelAnalyticsManager.h"
#include "publisher_sdk/bootstrap/ZestoSDKSettings.h"
#include "publisher_sdk/bootstrap/ZestoSavekeep.h"

namespace publisher_sdk {
namespace {

// Writes one answer to the three stored consent flags, so these tests cover full consent and full
// refusal, not a mixture. It only changes the store, which is why each test calls it before
// creating and initialising the back-ends.
void Consent(bool allowed) {
    ZestoSavekeep::SetBool(ZestoSavekeep::AnalyticsEnabled, allowed);
    ZestoSavekeep::SetBool(ZestoSavekeep::AdsEnabled, allowed);
    ZestoSavekeep::SetBool(ZestoSavekeep::AgeEnabled, allowed);
}

class BackendsTest : public ::testing::Test {
protected:
    engine::TestWorld world;
    platform::AnalyticsSdk& analyticsSdk() { return platform::AnalyticsSdk::Instance(); }
    platform::AttributionSdk& attributionSdk() { return platform::AttributionSdk::Instance(); }
    platform::SocialSdk& socialSdk() { return platform::SocialSdk::Instance(); }

    // Loads the settings once under a short-lived log capture, so later captures in the tests
    // start after that step. The world member is constructed before SetUp runs, so the settings
    // load inside it.
    void SetUp() override {
        engine::LogCapture quiet;
        ZestoSDKSettings::Instance();
    }
    template <class T>
    T* Make(const char* name) {
        return engine::SceneObject::Create(name)->AddComponent<T>();
    }
    // Keeps only the calls tagged "event", in the order they were made, so bookkeeping calls such
    // as "anonymize" do not disturb the expected lists.
    std::vector<std::string> AttributionEvents() {
        std::vector<std::string> out;
        for (const auto& c : attributionSdk().calls()) {
            if (c.what == "event")
                out.push_back(c.name);
        }
        return out;
    }
};

TEST_F(BackendsTest, GameEndsSendMilestonesUpToTwentyAndEveryTenthUpToAHundred) {
    Consent(true);
    auto* af = Make<AppsFlyerManager>("AF");
    af->Initialize();
    // Each of the six levels gives a plain game_end. Levels 5, 20, 30 and 100 add a milestone,
    // while 35 is no multiple of ten and 110 is past a hundred, so ten events are expected. Only
    // level 30 fails, which gives the single "_fail" suffix.
    for (int level : {5, 20, 30, 35, 100, 110})
        af->SendGameEnd(level, level != 30, 1.0f);
    EXPECT_EQ(AttributionEvents(),
              (std::vector<std::string>{"game_end", "game_end_game_5_success", "game_end",
                                        "game_end_game_20_success", "game_end",
                                        "game_end_game_30_fail", "game_end", "game_end",
                                        "game_end_game_100_success", "game_end"}));
    // With level -1 the milestone number comes from the stored game count: 40 is a multiple of
    // ten, so the name ends in game_40_success. The level_index parameter still carries the -1
    // that was passed.
    ZestoSavekeep::SetInt(ZestoSavekeep::TotalGameCount, 40);
    af->SendGameEnd(-1, true, 2.5f);
    // This also guards the next line: calls().back() is the last call of any kind, so its
    // parameters are the milestone's only if nothing follows that event.
    ASSERT_EQ(AttributionEvents().back(), "game_end_game_40_success");
    const auto& params = attributionSdk().calls().back().parameters;
    EXPECT_EQ(params.at("level_index"), "-1");
    EXPECT_EQ(params.at("game_time"), "2.5");
    EXPECT_EQ(params.at("success"), "True");
    EXPECT_EQ(params.at("zestosdk_version"), "4.0_Applovin_3.3");
    EXPECT_EQ(params.at("ab_test_variant_index"), "-1");
}

TEST_F(BackendsTest, BeforeReadinessTenEventsWaitInOrderAndTheEleventhIsLost) {
    Consent(true);
    Make<FirebaseManager>("FM");  // starts the check on the worker thread
    auto* fa = Make<FirebaseAnalyticsManager>("FA");
    fa->Initialize();
    // Numbered names make order and loss visible: e0 to e9 fill the buffer and e10 finds it full.
    for (int i = 0; i < 11; ++i)
        fa->SendEvent("e" + std::to_string(i), {{"i", i}});
    // The impression is not subject to the full buffer: sent after e10 was lost, it still arrives,
    // behind the ten stored events.
    fa->SendAdImpressionEvent("max", "net", "unit", "INTER", 0.25, "USD");
    EXPECT_TRUE(analyticsSdk().events().empty());
    // Nothing may leave before this step, even if the worker has already finished its check; a
    // single step must be enough to report readiness and empty the buffer.
    world.Step();
    ASSERT_TRUE(FirebaseManager::IsInitialized());
    const auto& events = analyticsSdk().events();
    ASSERT_EQ(events.size(), 11u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(events[static_cast<std::size_t>(i)].name, "e" + std::to_string(i));
    EXPECT_EQ(events[10].name, "ad_impression");  // after readiness, with consent applied
    EXPECT_TRUE(events[10].collected);
    EXPECT_EQ(analyticsSdk().logLevel(), "error");
    EXPECT_TRUE(analyticsSdk().crashCollection());

    bool called = false, value = false;
    // Registered after completion, the callback has to run inside this very call, because no
    // further step follows before the check.
    FirebaseManager::AddOnInitializationComplete(nullptr, [&](bool ok) {
        called = true;
        value = ok;
    });
    EXPECT_TRUE(called && value);
}

TEST_F(BackendsTest, AFailedCheckLogsItsStatusAndKeepsBuffering) {
    Consent(true);
    // The status must be set before the manager exists, since creating the manager starts the
    // check.
    analyticsSdk().SetDependencyStatus("UnavailableOther");
    engine::LogCapture log;
    Make<FirebaseManager>("FM");
    auto* fa = Make<FirebaseAnalyticsManager>("FA");
    fa->Initialize();
    fa->SendEvent("e", {});
    world.Step(3);
    EXPECT_FALSE(FirebaseManager::IsInitialized());
    EXPECT_TRUE(analyticsSdk().events().empty());
    // A failed check must neither send the event nor throw it away: it stays in the buffer after
    // three steps.
    EXPECT_EQ(fa->storedEvents.size(), 1u);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                             "Could not resolve all Firebase dependencies: UnavailableOther"));
    EXPECT_TRUE(
        log.Contains(engine::LogLevel::Info, "FirebaseManager : Initialization complete : False"));
}

TEST_F(BackendsTest, ConsentIsAppliedBeforeAnythingLeaves) {
    for (bool allowed : {false, true}) {
        SCOPED_TRACE(allowed);
        // The checks below use absolute positions and sizes, such as calls[0] and social.size(),
        // so the second pass depends on a new run starting with empty call records.
        engine::TestWorld::NewApplicationRun();
        {
            engine::LogCapture quiet;
            ZestoSDKSettings::Instance();
        }
        Consent(allowed);
        Make<FirebaseManager>("FM");
        Make<AppsFlyerManager>("AF")->Initialize();
        Make<FacebookSDKManager>("FB")->Initialize();
        auto* fa = Make<FirebaseAnalyticsManager>("FA");
        fa->Initialize();
        world.Step();

        // Attribution: anonymised (or not) before its start.
        const auto& calls = attributionSdk().calls();
        ASSERT_GE(calls.size(), 3u);
        EXPECT_EQ(calls[0].what, "anonymize");
        // The flag is the inverse of consent: a refusal must send "True" for anonymize, and as the
        // very first call.
        EXPECT_EQ(calls[0].name, allowed ? "False" : "True");
        // Every recorded call carries the anonymised state in force when it was made, so one call
        // made too early would show up here.
        for (const auto& c : calls)
            EXPECT_EQ(c.anonymised, !allowed) << c.what;
        EXPECT_TRUE(attributionSdk().keySet());
        EXPECT_FALSE(attributionSdk().debug());
        EXPECT_TRUE(attributionSdk().adRevenueStarted());

        EXPECT_EQ(analyticsSdk().collectionEnabled(), allowed);
        EXPECT_EQ(analyticsSdk().UserProperty(platform::AnalyticsSdk::kAdPersonalizationProperty),
                  allowed ? "True" : "False");

        const auto& social = socialSdk().calls();
        ASSERT_FALSE(social.empty());
        EXPECT_EQ(social[0].what, "init");
        EXPECT_EQ(social[0].advertiserIdCollection, allowed);  // switched before the init
        EXPECT_EQ(social[0].autoLogAppEvents, allowed);
        // Refused consent still initialises the social SDK, with collection switched off, but
        // leaves out the activate call.
        EXPECT_EQ(social.size(), allowed ? 2u : 1u);
        if (allowed) {
            EXPECT_EQ(social[1].what, "activate");
        }

        platform::EngineAnalytics& engineAnalytics = platform::EngineAnalytics::Instance();
        VorelAnalyticsManager::UpdatePrivacySettings();
        EXPECT_EQ(engineAnalytics.enabled, allowed);
        EXPECT_EQ(engineAnalytics.deviceStatsEnabled, allowed);
        EXPECT_EQ(engineAnalytics.performanceReportingEnabled, allowed);
        // Initialisation is resumed only when consent is given, and then exactly once.
        EXPECT_EQ(engineAnalytics.resumeInitializationCalls, allowed ? 1 : 0);
    }
}

TEST_F(BackendsTest, EngineAnalyticsNeverInitialisesOnStartUp) {
    // The flag is on by default, so the check after the hooks shows that a pre-load hook turned it
    // off.
    EXPECT_TRUE(platform::EngineAnalytics::Instance().initializeOnStartup);
    engine::Application::RunPreLoadHooks();
    EXPECT_FALSE(platform::EngineAnalytics::Instance().initializeOnStartup);
}

TEST_F(BackendsTest, ValuesGoAsTextExceptTheImpressionsRevenue) {
    Consent(true);
    Make<FirebaseManager>("FM");
    auto* fa = Make<FirebaseAnalyticsManager>("FA");
    fa->Initialize();
    // Readiness comes first here, so the events below go straight out and not through the buffer.
    world.Step();
    fa->SendEvent("typed", {{"b", true},
                            {"i", -3},
                            {"f", 0.1f},
                            {"d", 2.5},
                            {"s", "text"},
                            {"n", EventProperty::Value{}}});
    fa->SendEvent("bare", {});
    fa->SendAdImpressionEvent("max", "net", "unit", "BANNER", 0.0125, "USD");
    const auto& events = analyticsSdk().events();
    ASSERT_EQ(events.size(), 3u);
    std::vector<std::string> texts;
    // std::get throws if a parameter holds another type, so this loop checks that each value was
    // sent as text as well as what the text says. The float 0.1f must read "0.1", without the
    // digits that widening to double would add, and an empty value becomes an empty string.
    for (const auto& p : events[0].parameters)
        texts.push_back(std::get<std::string>(p.value));
    EXPECT_EQ(texts, (std::vector<std::string>{"True", "-3", "0.1", "2.5", "text", ""}));
    EXPECT_TRUE(events[1].parameters.empty());
    const auto& impression = events[2].parameters;
    ASSERT_EQ(impression.size(), 6u);
    EXPECT_EQ(impression[4].name, "value");
    // Revenue is the one value that stays a number; reading it as a double would throw had it been
    // turned into text.
    EXPECT_DOUBLE_EQ(std::get<double>(impression[4].value), 0.0125);
    EXPECT_EQ(std::get<std::string>(impression[1].value), "net");
    EXPECT_EQ(std::get<std::string>(impression[5].value), "USD");
}

TEST_F(BackendsTest, TheAttributionKeyIsNeverLogged) {
    // Opened before the back-end is created, so lines logged during its initialisation are
    // searched too.
    engine::LogCapture log;  // sees verbose lines too
    Consent(true);
    auto* af = Make<AppsFlyerManager>("AF");
    af->Initialize();
    af->SendGameStart(1);
    af->SendAdRevenue("net", 0.5, "USD");
    ASSERT_FALSE(log.Entries().empty());
    // Finding a verbose line proves that the capture receives that level; without this, the search
    // below could pass merely because verbose lines were filtered out.
    EXPECT_TRUE(log.Contains(engine::LogLevel::Verbose, "onConversionDataSuccess"));
    for (const auto& e : log.Entries())
        EXPECT_EQ(e.text.find(AppsFlyerManager::API_KEY), std::string::npos) << e.text;
}

}  // namespace
}  // namespace publisher_sdk
