// The SDK's key store and the A/B cohort across launches.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "engine/base/Log.h"
#include "engine/math/Random.h"
#include "engine/scene/Application.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "engine/storage/KeyValueStore.h"
#include "publisher_sdk/bootstrap/ZestoABTestManager.h"
#include "publisher_sdk/bootstrap/ZestoSDKSettings.h"
#include "publisher_sdk/bootstrap/ZestoSavekeep.h"

namespace publisher_sdk {
namespace {

// Checks how SDK keys are saved and how the A/B cohort lives through launches. The key tests write
// through ZestoSavekeep and read the raw keys back from the engine's shared store, or plant a raw
// value there and read it through ZestoSavekeep. The cohort tests fix the draw, create a manager
// on a new scene object and compare the cohort it holds with the one it saved. Between launches a
// simulated restart carries over just the first-install version and the cohort, the two saved
// values these tests rely on.
class KeyStoreTest : public ::testing::Test {
protected:
    engine::TestWorld world;
    engine::KeyValueStore& store() { return engine::KeyValueStore::Main(); }
};

TEST_F(KeyStoreTest, KeysArePrefixedAndBoolsReadTrueOnlyForOne) {
    ZestoSavekeep::SetInt(ZestoSavekeep::TotalGameCount, 3);
    ZestoSavekeep::SetFloat(ZestoSavekeep::TotalGameTime, 1.5f);
    ZestoSavekeep::SetString(ZestoSavekeep::InstallDate, "42");
    ZestoSavekeep::SetBool(ZestoSavekeep::AgeEnabled, true);
    EXPECT_EQ(store().GetInt("ZestoSDK_TotalGameCount"), 3);
    EXPECT_FLOAT_EQ(store().GetFloat("ZestoSDK_TotalGameTime"), 1.5f);
    EXPECT_EQ(store().GetString("ZestoSDK_InstallDate"), "42");
    // A bool is kept as an integer, so true lands in the store as 1.
    EXPECT_EQ(store().GetInt("ZestoSDK_AgeEnabled"), 1);
    EXPECT_TRUE(ZestoSavekeep::HasKey(ZestoSavekeep::AgeEnabled));

    store().SetInt("ZestoSDK_AdsEnabled", 2);  // another writer
    // The key exists, so the default of true is not used, and 2 is not 1, so it reads false.
    EXPECT_FALSE(ZestoSavekeep::GetBool(ZestoSavekeep::AdsEnabled, true));
    // With no key stored, the result is the default passed in, or false when none is given.
    EXPECT_FALSE(ZestoSavekeep::GetBool(ZestoSavekeep::HasBeenRated));
    EXPECT_TRUE(ZestoSavekeep::GetBool(ZestoSavekeep::HasBeenRated, true));
    EXPECT_EQ(ZestoSavekeep::GetInt(ZestoSavekeep::RatingPreviousShow, -1), -1);
    EXPECT_EQ(ZestoSavekeep::GetString(ZestoSavekeep::FirstInstallAppVersion, "undefined"),
              "undefined");
    ZestoSavekeep::DeleteKey(ZestoSavekeep::AgeEnabled);
    EXPECT_FALSE(store().HasKey("ZestoSDK_AgeEnabled"));
}

TEST_F(KeyStoreTest, DeleteAllRemovesTheSdkKeysOnly) {
    // Each key gets an integer whatever type it normally holds, because only its presence matters
    // here.
    for (std::string_view name : ZestoSavekeep::kDeclaredKeys)
        ZestoSavekeep::SetInt(name, 1);
    store().SetInt("GameFramework_GameCount", 7);
    // Has the SDK prefix but is not in kDeclaredKeys, so it survives only if DeleteAll goes by
    // that list and not by the prefix.
    store().SetInt("ZestoSDK_SomethingElse", 1);
    ZestoSavekeep::DeleteAll();
    for (std::string_view name : ZestoSavekeep::kDeclaredKeys)
        EXPECT_FALSE(ZestoSavekeep::HasKey(name)) << name;
    EXPECT_EQ(store().GetInt("GameFramework_GameCount"), 7);
    EXPECT_TRUE(store().HasKey("ZestoSDK_SomethingElse"));
}

TEST(CohortRule, TheDrawnValueFallsIntoTheFirstCohortItIsBelow) {
    struct Case {
        float v;
        int population, amount, expected;
    };
    // The population is a percentage per cohort, and cohorts run from 0 to amount inclusive. With
    // 5 and 1, values below 0.05 give 0, values below 0.10 give 1 and the rest give -1; 0.10
    // itself is already outside. With 10 and 2 the bounds are 0.1, 0.2 and 0.3, so 0.25 gives 2.
    const Case cases[] = {{0.04f, 5, 1, 0},  {0.07f, 5, 1, 1},  {0.5f, 5, 1, -1},  {0.0f, 5, 1, 0},
                          {0.10f, 5, 1, -1}, {0.25f, 10, 2, 2}, {0.35f, 10, 2, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(ZestoABTestManager::CohortFor(c.v, c.population, c.amount), c.expected) << c.v;
    }
}

class CohortTest : public ::testing::Test {
protected:
    engine::TestWorld world;

    // One launch: settings as given, the draw fixed at `v`; the cohort held.
    int Launch(bool test, bool keep, std::optional<float> v) {
        engine::LogCapture quiet;
        ZestoSDKSettings& s = ZestoSDKSettings::Instance();
        s.enableAbTest = test;
        s.abTestKeepVariantIndex = keep;
        // Has to come before AddComponent, since the cohort is already settled when that call
        // returns.
        ZestoABTestManager::OverrideDrawnValue(v);
        auto* m = engine::SceneObject::Create("AB")->AddComponent<ZestoABTestManager>();
        return m->CohortIndex();
    }
    // The next launch: the saved keys survive, everything else is new.
    void Relaunch() {
        std::map<std::string, std::string> keep;
        engine::KeyValueStore& store = engine::KeyValueStore::Main();
        std::string first = store.GetString("ZestoSDK_FirstInstallAppVersion", "undefined");
        // Empty means no key was saved, which differs from a saved -1.
        std::optional<int> cohort;
        if (store.HasKey("ZestoSDK_CohortIndex"))
            cohort = store.GetInt("ZestoSDK_CohortIndex");
        // Both values are read before this call and written back after it, so they reach the new
        // run.
        engine::TestWorld::NewApplicationRun();
        if (first != "undefined")
            ZestoSavekeep::SetString(ZestoSavekeep::FirstInstallAppVersion, first);
        if (cohort)
            ZestoSavekeep::SetInt(ZestoSavekeep::CohortIndex, *cohort);
    }
    // No cohort is -99, so a missing key cannot pass for a stored -1.
    int Stored() { return ZestoSavekeep::GetInt(ZestoSavekeep::CohortIndex, -99); }
};

TEST_F(CohortTest, AFirstLaunchDrawsOrStoresMinusOneWithTheTestOff) {
    struct Case {
        bool test;
        float v;
        int expected;
    };
    for (const Case& c : {Case{false, 0.01f, -1}, Case{true, 0.04f, 0}, Case{true, 0.07f, 1},
                          Case{true, 0.5f, -1}}) {
        // Gives each case a first launch, with no cohort left from the case before.
        engine::TestWorld::NewApplicationRun();
        EXPECT_EQ(Launch(c.test, false, c.v), c.expected) << c.v;
        EXPECT_EQ(Stored(), c.expected);
    }
}

TEST_F(CohortTest, TheSameVersionRestoresAndAnUpdateResetsUnlessKept) {
    EXPECT_EQ(Launch(true, false, 0.07f), 1);
    // The hub writes the first-install version once consent is answered.
    ZestoSavekeep::SetString(ZestoSavekeep::FirstInstallAppVersion, engine::Application::version());
    Relaunch();
    // A fresh draw of 0.04 would give 0, so 1 can only be the saved cohort.
    EXPECT_EQ(Launch(true, false, 0.04f), 1);  // restored, not drawn

    // A first-install version other than the running one makes the next launch count as an update.
    ZestoSavekeep::SetString(ZestoSavekeep::FirstInstallAppVersion, "0.9");
    Relaunch();
    EXPECT_EQ(Launch(true, true, 0.04f), 1);  // kept across the update
    Relaunch();
    EXPECT_EQ(Launch(false, true, 0.04f), -1);  // kept only while the test runs
    EXPECT_EQ(Stored(), -1);
    // Puts a real cohort back, so the -1 below comes from the reset and not from the -1 just
    // stored.
    ZestoSavekeep::SetInt(ZestoSavekeep::CohortIndex, 1);
    Relaunch();
    EXPECT_EQ(Launch(true, false, 0.04f), -1);  // every launch after the update
}

TEST_F(CohortTest, TheDrawLeavesTheGamesGeneratorUntouchedAndLogsTheCohort) {
    engine::Random::InitState(5);
    engine::Random::State before = engine::Random::GetState();
    engine::LogCapture log;
    {
        engine::LogCapture quiet;
        ZestoSDKSettings::Instance().enableAbTest = true;
    }
    auto* m = engine::SceneObject::Create("AB")->AddComponent<ZestoABTestManager>();
    // The manager has settled its cohort by now, so an equal state shows that it took nothing from
    // the game's random sequence.
    EXPECT_EQ(engine::Random::GetState(), before);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "ZestoAbTestManager : Awake : CohortIndex : " +
                                                         std::to_string(m->CohortIndex())));
    // A second manager removes itself and leaves the first registered.
    engine::Ref<ZestoABTestManager> second =
        engine::SceneObject::Create("AB2")->AddComponent<ZestoABTestManager>();
    // The removal is checked after a step; the Ref then reads false, where a raw pointer would
    // dangle.
    world.Step();
    EXPECT_FALSE(second);
    EXPECT_EQ(ZestoABTestManager::Instance(), m);
}

}  // namespace
}  // namespace publisher_sdk
