// Saved counters and amounts at the top of the int range, as a hand-edited or
// damaged save may hold them, through the real executable on the start
// scene: a launch that plays a run to its end (the level the saved index
// maps to, driven straight: won, its reward collected, or busted, its gems
// paid) and a second launch that starts a run. Both exit cleanly with no
// sanitizer report (the dev build stops at the first undefined behaviour),
// and every key still holds the largest int: each step up stops there
// instead of wrapping to a negative amount.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "FlowSupport.h"
#include "engine/storage/KeyValueStore.h"

namespace flows {
namespace {

constexpr long long kMax = std::numeric_limits<std::int32_t>::max();

// Every int the game and the SDK count up or add to.
const std::vector<std::string> kSeeded = {
    "MoneyManager_Money_Gem",
    "SimpleGame_Level",
    "GameFramework_GameCount",
    "BestScore",
    "ZestoSDK_BestScore",
    "ZestoSDK_TotalGameCount",
    "ZestoSDK_TotalSessionCount",
    "ZestoSDK_TotalBannerCount",
    "ZestoSDK_TotalInterstitialCount",
    "ZestoSDK_TotalRewardedCount",
    "ZestoSDK_EventIndex",
    "ZestoSDK_RatingCounter",
};

void ExpectACleanRun(const RunResult& r) {
    EXPECT_EQ(r.status, 0) << r.output;
    for (const char* report : {"runtime error", "Sanitizer"})
        EXPECT_EQ(r.output.find(report), std::string::npos) << report << "\n" << r.output;
}

// How many times the analytics were sent `event`.
int Sent(const std::filesystem::path& dataDir, const std::string& event) {
    int n = 0;
    for (const auto& line : JsonLines(dataDir / "sdk" / "analytics.jsonl"))
        n += line["event"] == event;
    return n;
}

TEST(SavedLimitsFlow, CountersAndAmountsSavedAtTheLargestIntStayThereThroughTwoLaunches) {
    TempDir data, inputs;
    {
        auto store = engine::KeyValueStore::OpenFolder(data.path());
        for (const std::string& key : kSeeded)
            store->SetInt(key, static_cast<std::int32_t>(kMax));
        // The wallet was set up once already, so the start amount does not
        // replace the saved balance.
        store->SetInt("MoneyManager_Money_Initialized_Gem", 1);
    }
    // Full throttle from 1 s to 17.5 s: the goal is reached (at about 16 s)
    // or the car is busted before 40 s; Collect (0.50 0.25) pays a won
    // level's reward.
    const std::string drive = kAcceptConsent + ThrottleUp(1.0) +
                              TouchLine(17.5, "ended", 0.5, 0.6) + Tap(19.0, 0.5, 0.25);
    const RunResult first =
        RunGetaway({"--headless", "--data-dir", data.path().string(), "--input",
                    inputs.Write("drive.rec", drive).string(), "--seconds", "40"});
    ExpectACleanRun(first);
    EXPECT_EQ(Sent(data.path(), "game_start"), 1);
    EXPECT_EQ(Sent(data.path(), "game_end"), 1) << "the run ended";

    // The consent is stored: the first tap starts the next run.
    const RunResult second =
        RunGetaway({"--headless", "--data-dir", data.path().string(), "--input",
                    inputs.Write("tap.rec", Tap(1.0, 0.5, 0.5)).string(), "--seconds", "3"});
    ExpectACleanRun(second);
    EXPECT_EQ(Sent(data.path(), "game_start"), 2);

    for (const std::string& key : kSeeded)
        EXPECT_EQ(SavedInt(data.path(), key), kMax) << key;
}

}  // namespace
}  // namespace flows
