// The publisher SDK in the real sdk-test scene: start-up, the cohort it
// stores, the native pop-up answered by a recorded tap or the back key, and
// the executable on the real data and on damaged copies of it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SceneFlowSupport.h"
#include "engine/scene/Application.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/time/Time.h"
#include "platform/popup/PopUp.h"
#include "publisher_sdk/analytics/AppsFlyerManager.h"
#include "publisher_sdk/analytics/FirebaseManager.h"
#include "publisher_sdk/android/ZestoAndroidPlugin.h"
#include "publisher_sdk/bootstrap/VorelThread.h"
#include "publisher_sdk/bootstrap/ZestoABTestManager.h"
#include "publisher_sdk/bootstrap/ZestoSDKManager.h"
#include "publisher_sdk/bootstrap/ZestoSavekeep.h"

namespace flows {

// Keeps the pop-up answers it is sent.
class PopUpAnswers : public engine::Behaviour {
public:
    // Kept in order of arrival, so a test can tell one answer from none or from two.
    std::vector<std::string> received;
    void OnPopUpAnswer(std::string answer) { received.push_back(std::move(answer)); }
    template <class M>
    static void Methods(M& m) {
        // ShowPopUp is given the method's name as a string, so the name listed here has to match
        // that string exactly.
        m("OnPopUpAnswer", &PopUpAnswers::OnPopUpAnswer);
    }
};

}  // namespace flows

// Stands at global scope with the full type name, which is why the flows namespace is closed
// before it and opened again after it.
ENGINE_REGISTER_COMPONENT(flows::PopUpAnswers, engine::Behaviour);

namespace flows {
namespace {

namespace fs = std::filesystem;
using publisher_sdk::ZestoSavekeep;

class SdkFlow : public SceneFlow {
protected:
    // A failed assertion leaves only this helper and not the test that called it, so tests check
    // the managers they need before using them.
    void Load() { ASSERT_TRUE(LoadGameScene("sdk-test")); }
};

TEST_F(SdkFlow, TheSceneStartsTheSdkOnceWithNoCohort) {
    // The capture begins before the scene loads, because the version line and any error would be
    // logged during start-up.
    engine::LogCapture log;
    Load();
    auto* root = publisher_sdk::ZestoSDKManager::Instance();
    ASSERT_NE(root, nullptr);
    ASSERT_NE(publisher_sdk::ZestoABTestManager::Instance(), nullptr);
    EXPECT_EQ(publisher_sdk::ZestoABTestManager::Instance()->sceneObject().name(),
              "ZestoABTestManager");
    EXPECT_NE(publisher_sdk::VorelThread::Instance(), nullptr);
    // The fallback of -99 differs from the expected -1, so a cohort that was never stored cannot
    // pass as "no cohort".
    EXPECT_EQ(ZestoSavekeep::GetInt(ZestoSavekeep::CohortIndex, -99), -1);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "ZestoSDK version 4.0_Applovin_3.3"));
    // The scene is loaded a second time, with two frames for the request to be carried out. The
    // same pointer afterwards shows that the first manager outlives its scene and that the new
    // scene's own one does not take its place.
    engine::SceneManager::LoadScene("sdk-test");
    world.Step(2);
    EXPECT_EQ(publisher_sdk::ZestoSDKManager::Instance(), root);
}

TEST_F(SdkFlow, ARecordedTapOnYesOrTheBackKeyAnswersTheNamedObject) {
    struct Case {
        const char* name;
        std::string lines;
        const char* answer;
    };
    const float x = platform::PopUp::kYesButton.x + platform::PopUp::kYesButton.width / 2;
    const float y = platform::PopUp::kYesButton.y + platform::PopUp::kYesButton.height / 2;
    // The place is written as "x y", the form the touch lines of a recording take, and aims at the
    // middle of the Yes button.
    const std::string at = std::to_string(x) + " " + std::to_string(y);
    const Case cases[] = {
        {"yes", "0.5 touch 1 began " + at + "\n0.6 touch 1 ended " + at + "\n", "1"},
        {"escape", "0.5 key down escape\n0.6 key up escape\n", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new run starts the clock again. Without it the second case would begin at about 0.9 s,
        // with its key press at 0.5 s already past.
        engine::TestWorld::NewApplicationRun();
        Load();
        // The pop-up finds its listener by name, so this object's name has to be the one passed to
        // ShowPopUp below.
        auto* answers = engine::SceneObject::Create("PopUpListener")->AddComponent<PopUpAnswers>();
        publisher_sdk::ZestoAndroidPlugin::ShowPopUp("Enjoying getaway?", "Rate it!", "Yes",
                                                     "Later", "PopUpListener", "OnPopUpAnswer");
        Play(c.lines);
        // At 0.4 s the input has not come yet and the pop-up must still be up; 0.5 s more ends at
        // 0.9 s, past the release at 0.6 s.
        world.StepSeconds(0.4);
        EXPECT_TRUE(platform::PopUp::IsShowing());
        world.StepSeconds(0.5);
        EXPECT_FALSE(platform::PopUp::IsShowing());
        // Exactly one answer is expected: "1" for the tap on Yes, "0" for the back key.
        EXPECT_EQ(answers->received, (std::vector<std::string>{c.answer}));
    }
}

// A copy of game/ to damage.
fs::path CopyGame(const TempDir& dir) {
    // The copy sits in a subfolder, which leaves room beside it for the run's data folder. Only
    // the copy is changed, so the real game folder stays whole for the other tests.
    fs::path copy = dir.path() / "game";
    fs::copy(GETAWAY_GAME_DIR, copy, fs::copy_options::recursive);
    return copy;
}

TEST(SdkExecutable, TheSdkSceneRunsAndStoresNoCohort) {
    TempDir data;
    RunResult r = RunGetaway({"--headless", "--data-dir", data.path().string(), "--scene",
                              "sdk-test", "--seconds", "1"});
    ASSERT_EQ(r.status, 0) << r.output;
    // The value is read from the saved store after the process has ended, so it shows that the
    // cohort reached the disk.
    EXPECT_EQ(SavedInt(data.path(), "ZestoSDK_CohortIndex"), -1);
    EXPECT_EQ(r.output.find("[error]"), std::string::npos) << r.output;
}

TEST(SdkExecutable, ADamagedConfigurationOrNoSettingsIsReportedAndTheGameRuns) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*damage)(const fs::path& game);
        const char* error;
    };
    const Case cases[] = {
        {"malformed XML",
         [](const fs::path& game) {
             // Opening the stream empties the file, and the two tags are left unclosed so that the
             // XML cannot be parsed. The stream is a temporary and closes at the end of the
             // statement, so the text is on disk before the game starts.
             std::ofstream(game / "resources" / "ZestoSDKAppConfig.xml") << "<Settings><Infos>";
         },
         "ZestoSDKConfig : Config file with name ZestoSDKAppConfig could not be parsed"},
        {"no settings asset",
         [](const fs::path& game) {
             fs::remove(game / "resources" / "ZestoSDKSettings.asset.json");
         },
         "No settings asset with name ZestoSDKSettings found in resources"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new folder and a new copy, so the damage of one case never carries over
        // to the next.
        TempDir dir;
        fs::path game = CopyGame(dir);
        c.damage(game);
        RunResult r =
            RunGetaway({"--headless", "--game-dir", game.string(), "--data-dir",
                        (dir.path() / "data").string(), "--scene", "sdk-test", "--seconds", "1"});
        // These checks do not stop the test, so one failing run still reports its status, its
        // message and its cohort together.
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find(c.error), std::string::npos) << r.output;
        EXPECT_EQ(SavedInt(dir.path() / "data", "ZestoSDK_CohortIndex"), -1);
    }
}

}  // namespace
}  // namespace flows

namespace flows {
namespace {

// The real sdk-test scene with a data folder, as the consent manager will
// finish start-up: the three flags stored, then OnPrivacySet.
class SdkAnalyticsFlow : public SdkFlow {
protected:
    TempDir data;
    fs::path sdk() const { return data.path() / "sdk"; }

    void Start(bool allowed) {
        // Set before the scene loads, so that the files checked under sdk() are the ones this run
        // would write.
        engine::Application::SetDataDirectory(data.path());
        Load();
        world.Step(10);
        // The analytics SDK is ready after ten frames even though consent is open, which gives
        // weight to the next check: it could write by now, but there is no folder.
        ASSERT_TRUE(publisher_sdk::FirebaseManager::IsInitialized());
        EXPECT_FALSE(fs::exists(sdk()));  // nothing before consent is settled
        for (auto key : {ZestoSavekeep::AnalyticsEnabled, ZestoSavekeep::AdsEnabled,
                         ZestoSavekeep::AgeEnabled})
            ZestoSavekeep::SetBool(key, allowed);
        // Called after the flags are stored, so the back-ends start with the final answer. The ten
        // frames after it let their first events reach the files.
        publisher_sdk::ZestoSDKManager::Instance()->OnPrivacySet();
        world.Step(10);
    }
};

TEST_F(SdkAnalyticsFlow, WithTrackingAllowedTheSessionIsWrittenAndNoIdIsLogged) {
    engine::LogCapture log;
    Start(true);
    auto analytics = JsonLines(sdk() / "analytics.jsonl");
    ASSERT_FALSE(analytics.empty());
    EXPECT_EQ(analytics[0]["event"], "zestosdk_session_start");
    // Event parameters are written as text, so numbers and truth values are compared as strings,
    // while the consent fields are real booleans.
    EXPECT_EQ(analytics[0]["parameters"]["lat_status"], "False");
    EXPECT_EQ(analytics[0]["parameters"]["ab_test_variant_index"], "-1");
    EXPECT_EQ(analytics[0]["parameters"]["session_count"], "1");
    EXPECT_EQ(analytics[0]["parameters"]["app_version"], "1.0");
    EXPECT_EQ(analytics[0]["consent"]["collection"], true);
    // The clock starts at midnight on 2000-01-01 and runs 60 frames a second. Start steps 10
    // frames before the answer, and 10/60 s is 0.1666 s, cut to .166. Changing that number of
    // frames changes this time.
    EXPECT_EQ(analytics[0]["time"], "2000-01-01T00:00:00.166Z");
    auto attribution = JsonLines(sdk() / "attribution.jsonl");
    ASSERT_FALSE(attribution.empty());
    EXPECT_EQ(attribution[0]["event"], "launch");
    EXPECT_EQ(attribution[0]["consent"]["anonymised"], false);
    auto social = JsonLines(sdk() / "social.jsonl");
    ASSERT_EQ(social.size(), 1u);
    EXPECT_EQ(social[0]["event"], "activate_app");

    // Quitting writes the session end, so the file is read again; the list from before the quit
    // would not contain it.
    engine::Application::CarryOutQuit();
    analytics = JsonLines(sdk() / "analytics.jsonl");
    EXPECT_EQ(analytics.back()["event"], "zestosdk_session_end");

    const std::string advertisingId = publisher_sdk::ZestoAndroidPlugin::GetGAID();
    for (const auto& e : log.Entries()) {
        EXPECT_EQ(e.text.find(publisher_sdk::AppsFlyerManager::API_KEY), std::string::npos);
        // The key is looked for in every entry, verbose ones included. The identifiers are looked
        // for only in the other levels, so a verbose line may hold them.
        if (e.level == engine::LogLevel::Verbose)
            continue;
        for (const std::string& id :
             {advertisingId, std::string("placeholder-banner"), std::string("000000000000000")})
            EXPECT_EQ(e.text.find(id), std::string::npos) << e.text;
    }
}

TEST_F(SdkAnalyticsFlow, WithTrackingRefusedOnlyAnonymisedAttributionLeaves) {
    Start(false);
    EXPECT_TRUE(JsonLines(sdk() / "analytics.jsonl").empty());
    EXPECT_TRUE(JsonLines(sdk() / "social.jsonl").empty());
    auto attribution = JsonLines(sdk() / "attribution.jsonl");
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(attribution.empty());
    for (const auto& line : attribution)
        EXPECT_EQ(line["consent"]["anonymised"], true) << line.dump();
    // Quitting is when an allowed session writes its end event; after a refusal the log must stay
    // empty even then.
    engine::Application::CarryOutQuit();
    EXPECT_TRUE(JsonLines(sdk() / "analytics.jsonl").empty());

    // The executable, with the consent pop-up unanswered, completes the
    // analytics SDK's start-up and writes nothing.
    TempDir run;
    RunResult r = RunGetaway(
        {"--headless", "--data-dir", run.path().string(), "--scene", "sdk-test", "--seconds", "2"});
    ASSERT_EQ(r.status, 0) << r.output;
    // This line proves that start-up went all the way through, so the absent folder below means
    // that nothing was written, not that the run stopped early.
    EXPECT_NE(r.output.find("FirebaseManager : Initialization complete : True"), std::string::npos)
        << r.output;
    EXPECT_FALSE(fs::exists(run.path() / "sdk"));
}

}  // namespace
}  // namespace flows
