// The five levels on the real executable (drive-test, the default seed): each
// is won by its recorded drive (full throttle up the road, with the swerves
// the level asks for), which saves the next level and a best score, and each
// is lost when the car stays put, which keeps the level and pays the
// confirmed game over's gems. The runs are separate processes, played side by side.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <utility>
#include <vector>

#include "FlowSupport.h"
#include "engine/storage/KeyValueStore.h"

namespace flows {
namespace {

constexpr const char* kLevelKey = "SimpleGame_Level";
constexpr const char* kGemKey = "MoneyManager_Money_Gem";

struct Swerve {
    double at;     // seconds
    float stickX;  // the stick's sideways offset, in screen widths (+ right)
};

// The stick pressed below the screen centre and slid up (full throttle
// ahead) at 0.2 s, slid sideways at each swerve, held until 30 s.
std::string DriveRecording(const std::vector<Swerve>& swerves) {
    std::string lines = ThrottleUp(0.2);
    float x = 0.5f;
    for (const Swerve& s : swerves) {
        const float to = 0.5f + s.stickX;
        for (int i = 1; i <= 3; ++i)
            lines += TouchLine(s.at + 0.05 * i, "moved",
                               x + (to - x) * static_cast<float>(i) / 3.0f, 0.6);
        x = to;
    }
    return lines + TouchLine(30.0, "ended", x, 0.6);
}

struct LevelRun {
    int level;
    bool drive;
};

struct Saved {
    RunResult run;
    std::optional<long long> level, gems, best;
};

// Plays `level` from a fresh data folder for 40 s, driven or idle.
Saved Play(const LevelRun& r, const std::vector<Swerve>& swerves) {
    TempDir data;
    engine::KeyValueStore::OpenFolder(data.path())->SetInt(kLevelKey, r.level);
    const auto input = data.Write("drive.rec", r.drive ? DriveRecording(swerves) : "");
    Saved s;
    s.run = RunGetaway({"--headless", "--data-dir", data.path().string(), "--scene", "drive-test",
                        "--input", input.string(), "--seconds", "40"});
    s.level = SavedInt(data.path(), kLevelKey);
    s.gems = SavedInt(data.path(), kGemKey);
    s.best = SavedInt(data.path(), "BestScore");
    return s;
}

TEST(LevelsFlow, EachLevelIsWonByItsRecordedDriveAndLostIdle) {
    // Levels 1, 2 and 4 are driven straight up the middle; level 3's block
    // in the middle of the lane at 330 m is passed on the right; on level 5
    // a swerve to the left at about 320 m leaves the police behind.
    const std::vector<std::vector<Swerve>> drives = {
        {}, {}, {{11.2, 0.12f}, {11.8, 0.0f}}, {}, {{11.5, -0.1f}, {12.5, 0.0f}}};
    std::vector<std::pair<LevelRun, std::future<Saved>>> runs;
    for (int level = 1; level <= 5; ++level) {
        for (bool drive : {true, false}) {
            const LevelRun r{level, drive};
            runs.emplace_back(r, std::async(std::launch::async, Play, r, drives[level - 1]));
        }
    }
    for (auto& [r, future] : runs) {
        SCOPED_TRACE("level " + std::to_string(r.level) + (r.drive ? " driven" : " idle"));
        const Saved s = future.get();
        ASSERT_EQ(s.run.status, 0) << s.run.output;
        EXPECT_EQ(s.run.output.find("[warning]"), std::string::npos) << s.run.output;
        EXPECT_EQ(s.run.output.find("[error]"), std::string::npos) << s.run.output;
        if (r.drive) {
            EXPECT_EQ(s.level, r.level + 1) << "the goal saves the next level";
            EXPECT_GT(s.best.value_or(0), 0) << "the drive's score saved as the best";
        } else {
            EXPECT_EQ(s.level, r.level) << "a lost level is played again";
            // 100 to start with and the 5 of a confirmed game over.
            EXPECT_EQ(s.gems, 105) << "busted within 40 s";
        }
    }
}

}  // namespace
}  // namespace flows
