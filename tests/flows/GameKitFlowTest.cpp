// The start scene with the SDK, run by the executable on fresh and reused
// data folders: the consent comes first (nothing is written to sdk/ and the
// run cannot start before the answer), an accepted run reports its game
// start and sessions, saved refusals send only anonymised attribution, and
// two runs with the same seed and input write the same keys and SDK lines.
// Then the scene in this process: the game start in the analytics, the
// paced interstitial of a game over, and the skip offer's rewarded answers.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "SceneFlowSupport.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/KeyValueStore.h"
#include "game_flow/ads/AdsManager.h"
#include "game_flow/continue/SkipButton.h"
#include "game_flow/game/Game.h"
#include "platform/ads/MediationSdk.h"

namespace flows {
namespace {

namespace fs = std::filesystem;

// The consent pop-up's answers and the cover's start tap, as fractions of
// the screen (game/README.md).
constexpr const char* kAccept = "0.5 0.25";
constexpr const char* kSaveChoices = "0.5 0.15";
constexpr const char* kCentre = "0.5 0.5";

const nlohmann::json* Find(const std::vector<nlohmann::json>& lines, const std::string& event) {
    for (const auto& line : lines) {
        if (line["event"] == event)
            return &line;
    }
    return nullptr;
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
    const auto analytics = JsonLines(data.path() / "sdk" / "analytics.jsonl");
    for (const char* event : {"zestosdk_session_start", "game_start", "zestosdk_session_end"})
        EXPECT_NE(Find(analytics, event), nullptr) << event;
    const auto attribution = JsonLines(data.path() / "sdk" / "attribution.jsonl");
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
    // Nothing is sent anywhere: no back-end has a file, not even the ads one
    // (the level's own caller, replaced by the SDK's within the load, asks
    // the provider for nothing).
    const fs::path sdk = data.path() / "sdk";
    if (fs::exists(sdk))
        for (const auto& entry : fs::directory_iterator(sdk))
            ADD_FAILURE() << "written before the consent: " << entry.path().filename();
}

TEST(GameKitExecutable, SavedRefusalsSendOnlyAnonymisedAttributionOnEveryRun) {
    TempDir data, inputs;
    for (const std::string& input :
         {TapAt(1.0, kSaveChoices) + TapAt(2.0, kCentre), TapAt(1.0, kCentre)}) {
        SCOPED_TRACE(input);
        RunResult r = RunStart(data, inputs, input);
        ASSERT_EQ(r.status, 0) << r.output;
        ASSERT_NO_FATAL_FAILURE(ExpectOnlyAnonymisedAttribution(data.path()));
        EXPECT_NE(Find(JsonLines(data.path() / "sdk" / "attribution.jsonl"), "game_start"),
                  nullptr);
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

// --- the start scene in this process ---

constexpr const char* kClose = "0.88 0.935";  // a full-screen ad's Close
constexpr const char* kSkip = "0.78 0.73";    // the Play screen's skip button

class GameKitScene : public DataFolderFlow {
protected:
    void SetUp() override {
        NewRunOverData();
        ASSERT_TRUE(LoadGameScene("main"));
    }
    static GameFramework::EGameState State() { return GameFramework::Game::Instance()->State(); }
    static bool AdShowing() { return platform::MediationSdk::Instance().IsFullScreenAdShowing(); }
};

TEST_F(GameKitScene, AfterTheConsentAndTheStartTapTheGameStartReachesTheAnalytics) {
    Play(kAcceptConsent + TapAt(1.0, kCentre));
    StepTo(1.5);
    ASSERT_EQ(State(), GameFramework::EGameState::Play);
    const auto analytics = JsonLines(data.path() / "sdk" / "analytics.jsonl");
    const nlohmann::json* start = Find(analytics, "game_start");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ((*start)["parameters"]["level_index"], "1");
}

TEST_F(GameKitScene, AGameOverAfterThePacingDelayShowsAnInterstitialThatCloseEnds) {
    // On the cover until 31 s, so the run's police cannot end it first.
    Play(kAcceptConsent + TapAt(31.0, kCentre) + TapAt(33.0, kClose));
    StepTo(31.5);
    ASSERT_EQ(State(), GameFramework::EGameState::Play);
    GameFramework::Game::Instance()->GameOver();
    StepTo(32.0);
    EXPECT_TRUE(AdShowing());
    StepTo(33.5);
    EXPECT_FALSE(AdShowing());
}

TEST_F(GameKitScene, TheSkipOffersRewardedAdWatchedToTheEndCompletesTheLevel) {
    Play(kAcceptConsent + TapAt(1.0, kCentre) + TapAt(4.5, kSkip) + TapAt(10.5, kClose));
    StepTo(4.7);
    EXPECT_TRUE(AdShowing());
    StepTo(11.0);
    EXPECT_FALSE(AdShowing());
    EXPECT_EQ(State(), GameFramework::EGameState::LevelCompleted);
}

// The skip offer's own request, with a probe in the scene to hear it.
class SkipProbe : public engine::Behaviour {};

TEST_F(GameKitScene, ARewardedDisplayFailureAnswersTheSkipOfferFalseAndNothingChanges) {
    Play(kAcceptConsent + TapAt(1.0, kCentre));
    StepTo(4.2);
    ASSERT_TRUE(UniAds::AdsManager::Instance()->RewardedAdAvailable());
    platform::MediationSdk::Instance().FailNextDisplays(platform::AdFormat::Rewarded, 1);
    auto* probe = engine::SceneObject::Create("Probe")->AddComponent<SkipProbe>();
    std::vector<bool> answers;
    UniAds::AdsManager::Instance()->ShowRewardedAd(
        GameFramework::SimpleGame::SkipButton::skipButton_rewardedAdId,
        engine::Callback<bool>(probe, [&](bool rewarded) { answers.push_back(rewarded); }));
    StepTo(5.0);
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_FALSE(AdShowing());
    EXPECT_EQ(State(), GameFramework::EGameState::Play);
    EXPECT_EQ(engine::KeyValueStore::Main().GetInt("SimpleGame_Level", 1), 1);
}

}  // namespace
}  // namespace flows

ENGINE_REGISTER_COMPONENT(flows::SkipProbe, engine::Behaviour);
