// Consent in the real sdk-test scene: the first launch holds the SDK back
// behind the pop-up and the mask, a recorded tap answers it, later launches
// start at once, a change from the real settings pop-up reaches the
// analytics log, and the rate-the-app dialog answers its manager. Then the
// executable on fresh and reused data folders.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "SceneFlowSupport.h"
#include "engine/base/Log.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "platform/network/UrlOpener.h"
#include "platform/popup/PopUp.h"
#include "publisher_sdk/ads/ZestoAdsManager.h"
#include "publisher_sdk/analytics/ZestoAnalyticsManager.h"
#include "publisher_sdk/bootstrap/ZestoSDKManager.h"
#include "publisher_sdk/bootstrap/ZestoSDKSettings.h"
#include "publisher_sdk/bootstrap/ZestoSavekeep.h"
#include "publisher_sdk/facade/ZestoSDK.h"
#include "publisher_sdk/privacy/PrivacySettingsPopUp.h"
#include "publisher_sdk/privacy/ZestoPrivacyManager.h"
#include "publisher_sdk/rating/ZestoRatingManager.h"

namespace flows {
namespace {

namespace fs = std::filesystem;
using publisher_sdk::ZestoPrivacyManager;
using publisher_sdk::ZestoSavekeep;
using publisher_sdk::ZestoSDK;
using publisher_sdk::ZestoSDKManager;

// The recorded taps the first-launch pop-up answers to (fractions of the
// screen); the settings pop-up's Save sits where Accept does.
constexpr const char* kAccept = "0.5 0.25";
// Saves the first-launch pop-up with its switches as they stand. The run that plays this tap ends
// with the welcome flag at 1 and the age flag at 0.
constexpr const char* kSaveChoices = "0.5 0.15";
// The settings pop-up's analytics switch.
constexpr const char* kAnalyticsSwitch = "0.815 0.725";

// Adds each comparison as 0 or 1, so an empty list gives 0. The lines are const, and reading a
// missing key from const JSON is not allowed, so every line needs an "event" field.
std::size_t Count(const std::vector<nlohmann::json>& lines, const std::string& event) {
    std::size_t n = 0;
    for (const auto& line : lines)
        n += line["event"] == event;
    return n;
}

// Every Launch is a relaunch over the same data folder, so an answer stored in one launch is what
// the next one finds.
class ConsentFlow : public DataFolderFlow {
protected:
    int initialised = 0;

    fs::path sdk() const { return data.path() / "sdk"; }

    // One launch of the scene over the data folder's store; the scene is
    // loaded but has run no frame.
    void Launch(bool managementDisabled = false) {
        // The order matters: the new run drops the previous launch's subscription, the project
        // load brings in the settings, and the settings change and the new subscription must both
        // be in place before the scene loads.
        NewRunOverData();
        ASSERT_TRUE(LoadGameProject());
        if (managementDisabled)
            publisher_sdk::ZestoSDKSettings::Instance().disableGDPRManagement = true;
        // Reset for each launch, so that a test can expect exactly 1 after a relaunch too.
        initialised = 0;
        ZestoSDKManager::OnZestoSDKInitialized().Subscribe([this] { ++initialised; });
        ASSERT_TRUE(engine::SceneManager::LoadSceneNow("sdk-test"));
    }
    // Looks the manager up on each call, so after a second Launch it gives that launch's manager
    // and not the earlier one.
    ZestoPrivacyManager& Privacy() {
        ZestoPrivacyManager* p = ZestoPrivacyManager::Instance();
        EXPECT_NE(p, nullptr);
        return *p;
    }
};

TEST_F(ConsentFlow, TheFirstLaunchWaitsForTheAnswerAndLaterLaunchesStartAtOnce) {
    engine::LogCapture log;
    Launch();
    ZestoSDK::ShowPrivacySettings();  // before the manager's first frame: nothing
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning,
                             "ZestoPrivacyManager : ShowPrivacySettings : the settings pop-up is "
                             "not ready"));
    world.Step(3);
    ZestoPrivacyManager& privacy = Privacy();
    // The handles are asserted before they are followed, since an empty one could not be
    // dereferenced.
    ASSERT_TRUE(privacy.firstOpenPopUp);
    EXPECT_TRUE(privacy.firstOpenPopUp->sceneObject().activeInHierarchy());
    ASSERT_TRUE(privacy.inputMask);
    EXPECT_TRUE(privacy.inputMask->activeInHierarchy());
    ASSERT_TRUE(privacy.settingsPopUp);
    EXPECT_FALSE(privacy.settingsPopUp->sceneObject().activeSelf());
    // From here to the folder check, the same fact is seen from several sides: three frames have
    // run, yet nothing has started and nothing is on disk while the question is open.
    EXPECT_EQ(initialised, 0);
    EXPECT_FALSE(ZestoSDKManager::Instance()->IsInitialized());
    EXPECT_EQ(publisher_sdk::ZestoAnalyticsManager::Instance()->analytics(), nullptr);
    EXPECT_EQ(publisher_sdk::ZestoAdsManager::Instance()->adsManager(), nullptr);
    EXPECT_FALSE(fs::exists(sdk()));
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "Authored data"), 0u);
    // The search passes true to include inactive objects, since the settings pop-up is switched
    // off at this point. A second round of creation would raise both the pop-up count and the
    // number of children under the mask's parent.
    privacy.Initialize();  // the start-up steps again keep one of each
    EXPECT_EQ(engine::FindObjectsOfType<publisher_sdk::PrivacySettingsPopUp>(true).size(), 2u);
    EXPECT_EQ(privacy.inputMask->transform().parent()->childCount(), 3u);

    // Only three frames have run, so the tap at 0.5 s is still ahead, and the one-second step
    // carries the run past it.
    Play(TapAt(0.5, kAccept));
    world.StepSeconds(1);
    for (auto key : {ZestoSavekeep::AdsEnabled, ZestoSavekeep::AnalyticsEnabled,
                     ZestoSavekeep::AgeEnabled, ZestoSavekeep::HasBeenWelcomed})
        EXPECT_TRUE(ZestoSavekeep::GetBool(key)) << key;
    EXPECT_FALSE(privacy.inputMask);
    EXPECT_FALSE(privacy.firstOpenPopUp);
    EXPECT_EQ(initialised, 1);
    // Zero stands for "not found yet", and only the first match is kept. Index 0 cannot be a real
    // match, because the early settings warning was logged before either start-up line.
    std::size_t adsAt = 0, analyticsAt = 0;
    for (std::size_t i = 0; i < log.Entries().size(); ++i) {
        const std::string& text = log.Entries()[i].text;
        if (!adsAt && text.find("MediationManager : InitializeAdsManager") != std::string::npos)
            adsAt = i;
        if (!analyticsAt && text.find("eventName = zestosdk_session_start") != std::string::npos)
            analyticsAt = i;
    }
    EXPECT_GT(adsAt, 0u);
    EXPECT_GT(analyticsAt, adsAt);  // advertisements start before analytics
    auto analytics = JsonLines(sdk() / "analytics.jsonl");
    ASSERT_FALSE(analytics.empty());
    EXPECT_EQ(analytics[0]["event"], "zestosdk_session_start");
    // The answer's own event came before any back-end existed.
    EXPECT_EQ(Count(analytics, "privacy_settings"), 0u);

    // The real settings pop-up: Save as it is, then analytics switched off.
    ZestoSDK::ShowPrivacySettings();
    // Recorded times count from the start of the launch, not from this call. About 1.05 s have
    // passed, so a tap at 2.0 s is still to come, and 1.5 s more ends at about 2.55 s.
    Play(TapAt(2.0, kAccept));
    world.StepSeconds(1.5);
    EXPECT_FALSE(privacy.settingsPopUp->sceneObject().activeSelf());
    analytics = JsonLines(sdk() / "analytics.jsonl");
    // The first answer left no event, so this single one comes from the save just made, even
    // though no switch was changed.
    EXPECT_EQ(Count(analytics, "privacy_settings"), 1u);

    ZestoSDK::ShowPrivacySettings();
    // Play replaces the earlier recording, so both taps go into one: the switch at 3.5 s, then the
    // save at 4.0 s. A second Play call would discard the first tap.
    Play(TapAt(3.5, kAnalyticsSwitch) + TapAt(4.0, kAccept));
    world.StepSeconds(2.0);
    EXPECT_FALSE(ZestoSavekeep::GetBool(ZestoSavekeep::AnalyticsEnabled));
    // The advertisement flag stays on, so the tap changed only the switch it was aimed at.
    EXPECT_TRUE(ZestoSavekeep::GetBool(ZestoSavekeep::AdsEnabled));
    // Taken after the save, so anything that save wrote is already counted. The game start and end
    // that follow must leave the number as it is.
    const std::size_t before = JsonLines(sdk() / "analytics.jsonl").size();
    ZestoSDK::NotifyGameStart(1);
    world.Step();
    ZestoSDK::NotifyGameEnd(5, true);
    EXPECT_EQ(JsonLines(sdk() / "analytics.jsonl").size(), before);

    Launch();
    // Launch runs no frame, so the count is still 0 here and reaches 1 after a single step, where
    // the first launch stayed at 0 for three frames.
    EXPECT_EQ(initialised, 0);
    world.Step();
    EXPECT_EQ(initialised, 1);
    EXPECT_FALSE(Privacy().firstOpenPopUp);
    EXPECT_FALSE(Privacy().inputMask);
    // The count was saved by the first launch and raised by the second, one for each session that
    // started.
    EXPECT_EQ(ZestoSavekeep::GetInt(ZestoSavekeep::TotalSessionCount), 2);
}

TEST_F(ConsentFlow, WithPrivacyManagementDisabledNothingIsAskedAndEverythingIsAllowed) {
    // The flag is set between the project load and the scene load, so the managers meet it from
    // their first frame.
    Launch(true);
    world.Step(3);
    EXPECT_FALSE(Privacy().firstOpenPopUp);
    EXPECT_FALSE(Privacy().settingsPopUp);
    EXPECT_FALSE(Privacy().inputMask);
    EXPECT_EQ(initialised, 1);
    EXPECT_TRUE(ZestoPrivacyManager::IsAllowedToTrackData());
    EXPECT_TRUE(ZestoPrivacyManager::IsAllowedToPersonalizedAds());
    EXPECT_TRUE(ZestoPrivacyManager::IsAgeAllowed());
    // No answer has been stored, so the permissions checked above come from the setting and not
    // from a saved choice.
    EXPECT_FALSE(ZestoSavekeep::HasKey(ZestoSavekeep::HasBeenWelcomed));
}

TEST_F(ConsentFlow, ATapOnTheRealDialogsRateOpensTheStorePage) {
    Launch();
    world.Step();
    publisher_sdk::ZestoRatingManager* rating = publisher_sdk::ZestoRatingManager::Instance();
    ASSERT_NE(rating, nullptr);
    EXPECT_EQ(rating->sceneObject().name(), "ZestoRatingManager");
    rating->ShowRateBox();
    // Half the width and half the height are added to the button's corner to aim at its centre, so
    // the tap follows the button if its place changes.
    const float x = platform::PopUp::kYesButton.x + platform::PopUp::kYesButton.width / 2;
    const float y = platform::PopUp::kYesButton.y + platform::PopUp::kYesButton.height / 2;
    // The joined string is a temporary that lives until the end of this statement, which is long
    // enough for TapAt to read its characters.
    Play(TapAt(0.5, (std::to_string(x) + " " + std::to_string(y)).c_str()));
    world.StepSeconds(1);
    EXPECT_TRUE(ZestoSavekeep::GetBool(ZestoSavekeep::HasBeenRated));
    // Comparing the whole list also rules out a page opened twice.
    EXPECT_EQ(platform::UrlOpener::Opened(),
              (std::vector<std::string>{publisher_sdk::ZestoRatingManager::StoreURL()}));
    // The consent pop-up beneath the dialog was not answered.
    EXPECT_FALSE(ZestoSavekeep::HasKey(ZestoSavekeep::HasBeenWelcomed));
}

// --- the executable ---

std::vector<std::string> SdkRun(const fs::path& data, const std::string& input = {}) {
    // Five seconds leave room for the answer and what follows it: a tap at 1.0 s plus a banner
    // load of about 3.1 s ends near 4.1 s, before the run stops.
    std::vector<std::string> args = {
        "--headless", "--data-dir", data.string(), "--scene", "sdk-test", "--seconds", "5"};
    // Without a recording the option is left out altogether, which gives a run in which nobody
    // taps.
    if (!input.empty()) {
        args.push_back("--input");
        args.push_back(input);
    }
    return args;
}

TEST(ConsentExecutable, AFreshRunWithoutAnAnswerSendsAndStoresNothing) {
    TempDir data;
    RunResult r = RunGetaway(SdkRun(data.path()));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_FALSE(fs::exists(data.path() / "sdk"));
    EXPECT_FALSE(SavedInt(data.path(), "ZestoSDK_HasBeenWelcomed_1.0"));
    EXPECT_EQ(r.output.find("[error]"), std::string::npos) << r.output;
}

TEST(ConsentExecutable, AcceptStartsTheSdkAndTheNextRunStartsWithoutAsking) {
    TempDir data, input;
    RunResult r =
        RunGetaway(SdkRun(data.path(), input.Write("accept.rec", TapAt(1.0, kAccept)).string()));
    ASSERT_EQ(r.status, 0) << r.output;
    for (const char* key : {"ZestoSDK_AdsEnabled", "ZestoSDK_AnalyticsEnabled",
                            "ZestoSDK_AgeEnabled", "ZestoSDK_HasBeenWelcomed_1.0"})
        EXPECT_EQ(SavedInt(data.path(), key), 1) << key;
    auto analytics = JsonLines(data.path() / "sdk" / "analytics.jsonl");
    ASSERT_FALSE(analytics.empty());
    EXPECT_EQ(analytics.front()["event"], "zestosdk_session_start");
    // The last line is the session end, so the executable wrote it as it closed down.
    EXPECT_EQ(analytics.back()["event"], "zestosdk_session_end");
    const auto calls = AdCalls(data.path());
    EXPECT_TRUE(Before(calls, "SetHasUserConsent true", "InitializeSdk"));
    EXPECT_TRUE(Before(calls, "InitializeSdk", "ShowBanner"));

    // The same folder is used with no recording. Nobody can answer a pop-up in this run, so a
    // session count of 2 shows that the stored answer was enough.
    r = RunGetaway(SdkRun(data.path()));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(SavedInt(data.path(), "ZestoSDK_TotalSessionCount"), 2);
    analytics = JsonLines(data.path() / "sdk" / "analytics.jsonl");
    // Both sessions are in one file, so the second run adds to the log and does not replace it.
    ASSERT_EQ(Count(analytics, "zestosdk_session_start"), 2u);
    // The second session started on the first frames (the clock starts at
    // 2000-01-01T00:00:00Z).
    std::string secondStart;
    // Each match overwrites the one before, which leaves the time of the second session.
    for (const auto& line : analytics) {
        if (line["event"] == "zestosdk_session_start")
            secondStart = line["time"];
    }
    // A search backwards from position 0 can only match at the start, so this is a prefix test. It
    // accepts 00.000 to 00.099, the first tenth of a second; a start that waited for a tap at 1.0
    // s would fail.
    EXPECT_EQ(secondStart.rfind("2000-01-01T00:00:00.0", 0), 0u) << secondStart;
}

TEST(ConsentExecutable, SavedRefusalsSendOnlyAnonymisedAttributionOnEveryRun) {
    TempDir data, input;
    const std::string save = input.Write("save.rec", TapAt(1.0, kSaveChoices)).string();
    // The first pass taps Save and the second has no input, so the second passes only if the
    // refusals were read back from the data folder.
    for (const std::string& in : {save, std::string()}) {
        SCOPED_TRACE(in.empty() ? "second run" : "first run");
        RunResult r = RunGetaway(SdkRun(data.path(), in));
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(SavedInt(data.path(), "ZestoSDK_HasBeenWelcomed_1.0"), 1);
        EXPECT_EQ(SavedInt(data.path(), "ZestoSDK_AgeEnabled"), 0);
        ASSERT_NO_FATAL_FAILURE(ExpectOnlyAnonymisedAttribution(data.path()));
    }
}

TEST(ConsentExecutable, AScreenshotAtHalfASecondShowsTheConsentPopUp) {
    TempDir dir;
    const fs::path shot = dir.path() / "consent.png";
    RunResult r =
        RunGetaway({"--headless", "--data-dir", dir.path().string(), "--scene", "sdk-test",
                    "--seconds", "1", "--screenshot", shot.string() + "@0.5"});
    // Checked before the exit status, so that a machine without GL skips the test and does not
    // fail on the status.
    if (NoGl(r))
        GTEST_SKIP() << "no GL here: " << r.output;
    ASSERT_EQ(r.status, 0) << r.output;
    auto png = ReadPicture(shot);
    ASSERT_TRUE(png);
    // The green Accept button at (0.5, 0.25) from the bottom left.
    const unsigned char* accept = png->at(png->width / 2, png->height * 3 / 4);
    // Picture rows count from the top, so 0.25 from the bottom is three quarters down: row 720 of
    // 960. Green must lead red and blue by more than 40, which no grey or white pixel does. The
    // sums are made as int, so 230 + 40 is 270 and does not wrap.
    EXPECT_GT(accept[1], accept[0] + 40);
    EXPECT_GT(accept[1], accept[2] + 40);
}

}  // namespace
}  // namespace flows
