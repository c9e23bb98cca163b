// The analytics hub over recording back-ends: the consent gate, the common
// properties and their order, game bookkeeping, events before Initialize,
// and the session bookkeeping across launches.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../support/TempFolder.h"
#include "engine/assets/ProjectSettings.h"
#include "engine/base/Log.h"
#include "engine/scene/Application.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/time/Clock.h"
#include "engine/time/Time.h"
#include "publisher_sdk/analytics/ZestoAnalyticsManager.h"
#include "publisher_sdk/bootstrap/ZestoSDKSettings.h"
#include "publisher_sdk/bootstrap/ZestoSavekeep.h"

namespace publisher_sdk {
namespace {

// One call as a fake back-end saw it. The backend field is a tag written by the fake, so entries
// from different back-ends can share one list.
struct Sent {
    std::string backend, name;
    EventProperties properties;
};

// All four fakes append to this one list, which makes the order between back-ends testable. It
// lives as long as the process, so SetUp, MakeHub and Launch clear it; otherwise entries would
// leak from one test into the next.
std::vector<Sent>& Journal() {
    static std::vector<Sent> journal;
    return journal;
}

// Turns each attribution call into a journal entry. The typed arguments of game starts and ends
// are repacked as properties so that they can be looked up by name like those of other events.
class FakeAttribution : public engine::Behaviour, public IAttributionBackend {
public:
    void SendMonetizationEvent(const std::string& n, const EventProperties& p) override {
        Journal().push_back({"attribution", n, p});
    }
    void SendGameStart(int level) override {
        Journal().push_back({"attribution", "game_start", {{"level", level}}});
    }
    void SendGameEnd(int level, bool success, float time) override {
        Journal().push_back(
            {"attribution", "game_end", {{"level", level}, {"success", success}, {"time", time}}});
    }
    void SendAdRevenue(const std::string& network, double revenue, const std::string&) override {
        // The network goes into the entry's name, so a delivery list can tell "revenue:net" apart
        // without opening the properties. The currency is not recorded.
        Journal().push_back({"attribution", "revenue:" + network, {{"revenue", revenue}}});
    }
    void UpdatePrivacySettings() override { Journal().push_back({"attribution", "privacy", {}}); }
};

class FakeAnalytics : public engine::Behaviour, public IAnalyticsBackend {
public:
    void SendEvent(const std::string& n, const EventProperties& p) override {
        Journal().push_back({"analytics", n, p});
    }
    void SendAdImpressionEvent(const std::string&, const std::string& network, const std::string&,
                               const std::string&, double revenue, const std::string&) override {
        // Uses a different prefix from the attribution fake, so one ad revenue call shows up as
        // two distinct deliveries: "attribution:revenue:net" and "analytics:impression:net".
        Journal().push_back({"analytics", "impression:" + network, {{"revenue", revenue}}});
    }
    void UpdatePrivacySettings() override { Journal().push_back({"analytics", "privacy", {}}); }
};

class FakeSocial : public engine::Behaviour, public ISocialBackend {
public:
    void UpdatePrivacySettings() override { Journal().push_back({"social", "privacy", {}}); }
};

class FakeEmulation : public engine::Behaviour, public IEmulationBackend {
public:
    void SendEvent(const std::string& n, const EventProperties& p) override {
        Journal().push_back({"emulation", n, p});
    }
    void UpdatePrivacySettings() override { Journal().push_back({"emulation", "privacy", {}}); }
};

// Sets the three consent flags together. The hub reads the answer when an event is tracked, so a
// test can change it between two events on the same hub.
void Consent(bool allowed) {
    ZestoSavekeep::SetBool(ZestoSavekeep::AnalyticsEnabled, allowed);
    ZestoSavekeep::SetBool(ZestoSavekeep::AdsEnabled, allowed);
    ZestoSavekeep::SetBool(ZestoSavekeep::AgeEnabled, allowed);
}

// Keeps the order and any duplicates, so comparing the result with a list checks the sequence of
// properties as well as their presence.
std::vector<std::string> Names(const EventProperties& properties) {
    std::vector<std::string> out;
    for (const EventProperty& p : properties)
        out.push_back(p.name);
    return out;
}

// Returns the first match, or null if the name is absent. The pointer leads into the list that was
// passed in, so it must not be used after that list changes. Tests that dereference it directly
// rely on the property being there.
const EventProperty* Find(const EventProperties& properties, const std::string& name) {
    for (const EventProperty& p : properties) {
        if (p.name == name)
            return &p;
    }
    return nullptr;
}

// Journal entries as "backend:name".
std::vector<std::string> Deliveries() {
    std::vector<std::string> out;
    for (const Sent& s : Journal())
        out.push_back(s.backend + ":" + s.name);
    return out;
}

class AnalyticsHubTest : public ::testing::Test {
protected:
    engine::TestWorld world;
    ZestoAnalyticsManager* hub = nullptr;

    void SetUp() override {
        Journal().clear();
        engine::LogCapture quiet;
        ZestoSDKSettings::Instance();
    }
    // A hub over fakes; initialised unless told otherwise.
    void MakeHub(bool initialise = true, bool withBackends = true) {
        hub = engine::SceneObject::Create("Hub")->AddComponent<ZestoAnalyticsManager>();
        if (withBackends) {
            // The null pointer arguments only carry a type: the lambda deduces T from them and
            // never reads their value. Each fake gets its own child object under the hub.
            auto add = [&]<class T>(T*) {
                return engine::SceneObject::Create("B", &hub->transform())->AddComponent<T>();
            };
            // The back-ends have to be in place before Initialize, because events tracked without
            // them are dropped.
            hub->UseBackends(add((FakeAttribution*)nullptr), add((FakeAnalytics*)nullptr),
                             add((FakeSocial*)nullptr), add((FakeEmulation*)nullptr));
        }
        if (initialise) {
            hub->Initialize();
            // Removes what Initialize itself sent, so a test sees only its own events. Stored
            // counters are not reset here, so the event index may already have moved.
            Journal().clear();
        }
    }
};

TEST_F(AnalyticsHubTest, TheGateDecidesWhichBackEndGetsWhatAndWhetherTheIndexAdvances) {
    // One way of tracking, with the deliveries expected under refusal and under consent, and how
    // far the event index should move in each case.
    struct Case {
        const char* name;
        std::function<void(ZestoAnalyticsManager&)> track;
        std::vector<std::string> refused, allowed;
        int refusedIndex, allowedIndex;
    };
    // Refusal does not silence everything. Attribution still gets monetization events and game
    // starts and ends, and ad revenue reaches both of its back-ends either way. The index does not
    // simply follow delivery: a refused monetization event advances it by one, a refused game
    // start leaves it alone, and ad revenue never moves it.
    const Case cases[] = {
        {"ordinary",
         [](auto& h) { h.TrackAnalyticsEvent("banner_click"); },
         {},
         {"analytics:banner_click", "emulation:banner_click"},
         0,
         1},
        {"monetization",
         [](auto& h) { h.TrackMonetizationEvent(ZestoMonetizationEventType::RewardedStart); },
         {"attribution:rewarded_start"},
         {"attribution:rewarded_start", "analytics:rewarded_start", "emulation:rewarded_start"},
         1,
         1},
        {"user",
         [](auto& h) { h.TrackUserEvent("boost", {}); },
         {},
         {"analytics:x_boost", "emulation:x_boost"},
         0,
         1},
        {"game start",
         [](auto& h) { h.TrackGameStart(3); },
         {"attribution:game_start"},
         {"attribution:game_start", "analytics:game_start", "emulation:game_start"},
         0,
         1},
        {"game end",
         [](auto& h) { h.TrackGameEnd(10, true, 3); },
         {"attribution:game_end"},
         {"attribution:game_end", "analytics:game_end", "emulation:game_end"},
         0,
         1},
        {"ad revenue",
         [](auto& h) { h.TrackAdRevenue("max", "net", "unit", "INTER", 0.5, "USD"); },
         {"attribution:revenue:net", "analytics:impression:net"},
         {"attribution:revenue:net", "analytics:impression:net"},
         0,
         0},
    };
    for (const Case& c : cases) {
        for (bool allowed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (allowed ? " allowed" : " refused"));
            // Each pass gets a new run, so the consent, counters and hub of the previous pass
            // cannot influence this one.
            engine::TestWorld::NewApplicationRun();
            {
                engine::LogCapture quiet;
                ZestoSDKSettings::Instance();
            }
            Consent(allowed);
            MakeHub();
            // Only the difference is compared, since initialising the hub may already have used
            // some index values.
            const int before = ZestoAnalyticsManager::eventIndex();
            c.track(*hub);
            EXPECT_EQ(Deliveries(), allowed ? c.allowed : c.refused);
            EXPECT_EQ(ZestoAnalyticsManager::eventIndex() - before,
                      allowed ? c.allowedIndex : c.refusedIndex);
        }
    }
}

TEST_F(AnalyticsHubTest, PropertiesComeCommonThenSnapshotByFlagThenOwn) {
    Consent(true);
    MakeHub();
    // Seeding the index after initialisation gives known numbers: the first event carries 7 and
    // the second 8, so an event takes the value from before its own increment.
    ZestoSavekeep::SetInt(ZestoSavekeep::EventIndex, 7);
    hub->TrackAnalyticsEvent("e", ZestoSnapshotFlag::Complete, {{"own", 1}});
    hub->TrackAnalyticsEvent("g", ZestoSnapshotFlag::Game | ZestoSnapshotFlag::Device,
                             {{"own", 2}});
    hub->TrackUserEvent("u", {{"mine", "x"}});
    // Three events, each delivered to analytics and then to emulation, give six entries. Entries
    // 0, 2 and 4 are therefore the analytics copies read below.
    ASSERT_EQ(Journal().size(), 6u);
    EXPECT_EQ(Names(Journal()[0].properties),
              (std::vector<std::string>{"ab_test_variant_index", "ab_test_name", "event_index",
                                        "zestosdk_version", "first_zestosdk_version", "app_version",
                                        "first_app_version", "level_index", "game_count",
                                        "session_count", "total_banner", "total_interstitial",
                                        "total_rewarded", "total_game_time", "own"}));
    // With only the Game and Device flags, the version fields and the totals are left out, while
    // the common properties stay in front and the event's own stay last.
    EXPECT_EQ(Names(Journal()[2].properties),
              (std::vector<std::string>{"ab_test_variant_index", "ab_test_name", "event_index",
                                        "level_index", "game_count", "session_count", "own"}));
    // User events get the "x_" prefix and no snapshot: their own properties follow directly after
    // the common three.
    EXPECT_EQ(Journal()[4].name, "x_u");
    EXPECT_EQ(
        Names(Journal()[4].properties),
        (std::vector<std::string>{"ab_test_variant_index", "ab_test_name", "event_index", "mine"}));
    // This reference points into the journal, so no event may be tracked while it is in use: a new
    // entry could move the storage.
    const EventProperties& first = Journal()[0].properties;
    EXPECT_EQ(Find(first, "event_index")->ValueText(), "7");
    EXPECT_EQ(Find(Journal()[2].properties, "event_index")->ValueText(), "8");
    EXPECT_EQ(Find(first, "ab_test_variant_index")->ValueText(), "-1");
    EXPECT_EQ(Find(first, "ab_test_name")->ValueText(), "None");
    EXPECT_EQ(Find(first, "zestosdk_version")->ValueText(), "4.0_Applovin_3.3");
    EXPECT_EQ(Find(first, "session_count")->ValueText(), "1");
    // Neither 4 nor -1 has an event name, so a value beyond either end must return the fixed
    // fallback text.
    EXPECT_EQ(
        ZestoAnalyticsManager::GetEventNameForType(static_cast<ZestoMonetizationEventType>(4)),
        "unknow");
    EXPECT_EQ(
        ZestoAnalyticsManager::GetEventNameForType(static_cast<ZestoMonetizationEventType>(-1)),
        "unknow");
}

TEST_F(AnalyticsHubTest, AGameEndCarriesWhatTheGameShowedAndGrowsTheGameTime) {
    for (bool allowed : {true, false}) {
        SCOPED_TRACE(allowed);
        engine::TestWorld::NewApplicationRun();
        {
            engine::LogCapture quiet;
            ZestoSDKSettings::Instance();
        }
        Journal().clear();
        Consent(allowed);
        MakeHub();
        // Set before the game starts, these four rewarded ads belong to the start snapshot. The
        // end event must therefore report 4 - 4 = 0 for game_rewarded.
        ZestoSavekeep::SetInt(ZestoSavekeep::TotalRewardedCount, 4);
        world.Step(3);
        hub->TrackGameStart(2);
        // These totals change after the start, so they count as shown during the game: 1 - 0 = 1
        // banner and 2 - 0 = 2 interstitials.
        ZestoSavekeep::SetInt(ZestoSavekeep::TotalBannerCount, 1);
        ZestoSavekeep::SetInt(ZestoSavekeep::TotalInterstitialCount, 2);
        world.StepSeconds(1.0);
        hub->TrackGameEnd(42, true, 2);
        // The total game time must grow in both passes, since it is kept whether or not consent
        // allows analytics. The bound sits below the one simulated second to leave room for frame
        // rounding.
        EXPECT_GT(ZestoSavekeep::GetFloat(ZestoSavekeep::TotalGameTime), 0.9f);
        ASSERT_FALSE(Journal().empty());
        // With consent the last three entries are attribution, analytics and emulation, so
        // attribution is third from the end. When refused, attribution is the only receiver and
        // its entry is the last.
        const Sent& attribution = Journal()[Journal().size() - (allowed ? 3 : 1)];
        EXPECT_EQ(attribution.backend + ":" + attribution.name, "attribution:game_end");
        if (!allowed) {
            // A refused game end has no analytics entry, so there are no further properties to
            // examine.
            continue;
        }
        const EventProperties& end = Journal()[Journal().size() - 2].properties;
        EXPECT_EQ(Journal()[Journal().size() - 2].name, "game_end");
        std::vector<std::string> names = Names(end);
        // The last seven names are the event's own; the common and snapshot properties come before
        // them and are covered by the order test.
        std::vector<std::string> tail(names.end() - 7, names.end());
        EXPECT_EQ(tail,
                  (std::vector<std::string>{"game_banner", "game_interstitial", "game_rewarded",
                                            "game_time", "game_fps", "score", "success"}));
        EXPECT_EQ(Find(end, "game_banner")->ValueText(), "1");
        EXPECT_EQ(Find(end, "game_interstitial")->ValueText(), "2");
        EXPECT_EQ(Find(end, "game_rewarded")->ValueText(), "0");
        // The score is the first argument of TrackGameEnd, while the level is the last.
        EXPECT_EQ(Find(end, "score")->ValueText(), "42");
        EXPECT_EQ(Find(end, "success")->ValueText(), "True");
        EXPECT_EQ(Find(end, "level_index")->ValueText(), "2");
        EXPECT_EQ(Find(end, "game_fps")->ValueText(), "60");
    }
}

TEST_F(AnalyticsHubTest, BeforeInitializeEventsAreDroppedAndAGameEndHasNoDifferences) {
    Consent(true);
    // Neither initialised nor given back-ends, so whatever passes the consent gate has nowhere to
    // go.
    MakeHub(false, false);
    hub->TrackAnalyticsEvent("early");
    hub->TrackGameStart(1);
    // The index counts events that pass the consent gate, not deliveries: both dropped events
    // advance it, whereas the refused one below does not.
    EXPECT_EQ(ZestoAnalyticsManager::eventIndex(), 2);
    Consent(false);
    hub->TrackAnalyticsEvent("refused");
    EXPECT_EQ(ZestoAnalyticsManager::eventIndex(), 2);

    // Back-ends given but the hub still not initialised: no start snapshot.
    Consent(true);
    auto* analytics = engine::SceneObject::Create("A")->AddComponent<FakeAnalytics>();
    // Back-ends may be null; the hub must skip those and still deliver to analytics alone.
    hub->UseBackends(nullptr, analytics, nullptr, nullptr);
    hub->TrackGameStart(1);
    hub->TrackGameEnd(0, false, 1);
    // Only the start and end tracked after UseBackends are present, so the earlier dropped events
    // were not kept and sent later.
    ASSERT_EQ(Journal().size(), 2u);
    // Without a start snapshot there is nothing to subtract from, so the ad counts are left out
    // altogether, not sent as zero. The game time is still reported.
    EXPECT_EQ(Find(Journal()[1].properties, "game_banner"), nullptr);
    EXPECT_NE(Find(Journal()[1].properties, "game_time"), nullptr);
}

TEST_F(AnalyticsHubTest, PrivacyUpdatesReachEveryBackEndInOrder) {
    MakeHub();
    hub->UpdatePrivacySettings();
    // The expected order is the hub's own and differs from the argument order of UseBackends,
    // where attribution comes first.
    EXPECT_EQ(Deliveries(), (std::vector<std::string>{"analytics:privacy", "social:privacy",
                                                      "attribution:privacy", "emulation:privacy"}));
}

// Launches over one store file, each at its own epoch and app version.
class AcrossLaunchesTest : public ::testing::Test {
protected:
    engine::TestWorld world;
    testsupport::TempFolder temp{"getaway-hub-"};
    // Initialised from temp, so it must stay declared after it: members are constructed in
    // declaration order.
    const std::filesystem::path folder = temp.path();
    static constexpr engine::DateTime kFirst =
        engine::DateTime::FromUnixMillis(1'700'000'000'000, 120);  // a local offset of two hours

    // Lets go of the store while its folder still exists, since the temp member is destroyed only
    // after TearDown. It also keeps the next test from writing to this store.
    void TearDown() override { engine::KeyValueStore::SetMain(nullptr); }
    // Plays one start of the app at a given number of hours after kFirst. Saved values survive
    // because the same folder is reopened, while the hub and back-end are new. Store, version,
    // clock and consent must all be set before Initialize, which records the session from them.
    // Callers must use the newly returned hub after each launch.
    ZestoAnalyticsManager& Launch(double hoursAfterFirst, const std::string& version) {
        engine::TestWorld::NewApplicationRun();
        engine::KeyValueStore::SetMain(engine::KeyValueStore::OpenFolder(folder));
        engine::ProjectSettings project = engine::ProjectSettings::Current();
        project.version = version;
        engine::ProjectSettings::SetCurrent(project);
        // Converts hours to milliseconds, so 23 becomes 82,800,000 after the first launch, and
        // keeps the same local offset of 120 minutes.
        engine::Clock::UseSimulated(
            engine::DateTime::FromUnixMillis(
                kFirst.UnixMillis() + static_cast<int64_t>(hoursAfterFirst * 3'600'000), 120),
            0);
        Consent(true);
        engine::LogCapture quiet;
        ZestoSDKSettings::Instance();
        auto* hub = engine::SceneObject::Create("Hub")->AddComponent<ZestoAnalyticsManager>();
        auto* analytics = engine::SceneObject::Create("A")->AddComponent<FakeAnalytics>();
        hub->UseBackends(nullptr, analytics, nullptr, nullptr);
        // Cleared before Initialize, unlike in MakeHub, so the session start event stays as the
        // first entry for the tests to read.
        Journal().clear();
        hub->Initialize();
        return *hub;
    }
};

TEST_F(AcrossLaunchesTest, FirstVersionsAndTheInstallDateAreWrittenOnce) {
    ZestoAnalyticsManager* hub = &Launch(0, "1.0");
    ASSERT_EQ(Journal().size(), 1u);
    EXPECT_EQ(Journal()[0].name, "zestosdk_session_start");
    EXPECT_EQ(Find(Journal()[0].properties, "lat_status")->ValueText(), "False");
    const std::string installed = ZestoSavekeep::GetString(ZestoSavekeep::InstallDate);
    // The install date is stored as the decimal text of the clock's ticks at the first launch.
    EXPECT_EQ(installed, std::to_string(kFirst.Ticks()));
    EXPECT_TRUE(hub->FirstInstallLessThan24hAgo());

    struct Case {
        double hours;
        bool lessThan24h;
    };
    // The two launches lie on either side of the 24-hour limit. Both report version 2.0 as current
    // but must keep 1.0 as the first version, and leave the stored install date untouched.
    for (Case c : {Case{23, true}, Case{25, false}}) {
        hub = &Launch(c.hours, "2.0");
        const EventProperties& start = Journal()[0].properties;
        EXPECT_EQ(Find(start, "app_version")->ValueText(), "2.0");
        EXPECT_EQ(Find(start, "first_app_version")->ValueText(), "1.0");
        EXPECT_EQ(Find(start, "first_zestosdk_version")->ValueText(), "4.0_Applovin_3.3");
        EXPECT_EQ(ZestoSavekeep::GetString(ZestoSavekeep::InstallDate), installed);
        EXPECT_EQ(hub->FirstInstallLessThan24hAgo(), c.lessThan24h) << c.hours;
    }
    // One session for each launch so far, at hours 0, 23 and 25, counted through the shared store.
    EXPECT_EQ(ZestoSavekeep::GetInt(ZestoSavekeep::TotalSessionCount), 3);

    // A stored date that is not a decimal reads as none: it is written anew.
    ZestoSavekeep::SetString(ZestoSavekeep::InstallDate, "12abc");
    // The whole text has to be a number; the leading 12 is not accepted on its own.
    EXPECT_EQ(ZestoAnalyticsManager::installDateTicks(), 0);
    // The replacement date is taken at hour 30, so the app counts as newly installed again,
    // although the first launch is more than a day back.
    hub = &Launch(30, "2.0");
    EXPECT_NE(ZestoSavekeep::GetString(ZestoSavekeep::InstallDate), "12abc");
    EXPECT_TRUE(hub->FirstInstallLessThan24hAgo());
}

}  // namespace
}  // namespace publisher_sdk
