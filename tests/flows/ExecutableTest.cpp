// The executable headless: options and their errors, reproducible runs, the
// pause that still ends a run, the game count a started run saves, and the
// data folder one game at a time.
#include <gtest/gtest.h>

#include <memory>

#include "FlowSupport.h"
#include "engine/storage/DataFolderLock.h"

namespace flows {
namespace {

// With no --scene given, the run takes the default scene, and the empty data folder makes it a
// first launch. Success means a clean exit after two seconds.
TEST(Executable, RunsTheStartSceneHeadlessAndExits) {
    TempDir data;
    RunResult r = RunGetaway({"--headless", "--data-dir", data.path().string(), "--seconds", "2"});
    EXPECT_EQ(r.status, 0) << r.output;
}

// Mistakes on the command line or in the recording it names end with status 2, unlike the status 1
// that the tests below expect for a broken or missing game folder and for a data folder in use.
TEST(Executable, RefusesBadOptionsAndInputWithStatusTwo) {
    TempDir dir;
    auto bad = dir.Write("bad.rec", "0.5 touch 1 began 0.5 0.5\n0.6 touch 1 wiggled 0.5 0.5\n");
    auto backwards = dir.Write("back.rec", "1 key down a\n0.5 key up a\n");
    struct Case {
        std::vector<std::string> args;
        std::string mentions;
    };
    // For the long unknown option the expected text keeps 40 raw bytes: two dashes, the escape
    // byte, three plain characters and 0xff make 7, and 33 of the 100000 x's follow. Escaping
    // comes on top of that count, so the printed form is longer.
    const Case cases[] = {
        {{"--headless", "--bogus"}, "usage:"},
        {{"--headless", "--seconds", "1", "--frames", "2"}, "together"},
        {{"--headless", "--input", bad.string()}, "line 2"},
        {{"--headless", "--input", backwards.string()}, "line 2"},
        {{"--headless", "--scene", "no-such-scene"}, "no-such-scene"},
        {{"--headless", "--input", dir.path().string()}, "is a folder"},
        {{"--data-dir", "--headless"}, "--data-dir needs a value"},
        // Raw bytes are escaped and a long token cut short.
        {{"--headless", "--\x1b[2J\xff" + std::string(100000, 'x')},
         "unknown option: \"--\\x1b[2J\\xff" + std::string(33, 'x') + "\"...\n"},
        {{"--headless", "--scene", "\xef\xbb\xbfstart"}, "\"\\xef\\xbb\\xbfstart\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mentions);
        TempDir data;
        std::vector<std::string> args = c.args;
        // The folder "d" does not exist yet, so finding it afterwards would show that the program
        // created its data folder before refusing. The pair goes last so that in the case with a
        // missing value --data-dir is still followed directly by --headless.
        args.insert(args.end(), {"--data-dir", (data.path() / "d").string()});
        RunResult r = RunGetaway(args);
        EXPECT_EQ(r.status, 2) << r.output;
        EXPECT_NE(r.output.find(c.mentions), std::string::npos) << r.output.substr(0, 2000);
        // Echoing the 100000-character option whole would break this bound.
        EXPECT_LT(r.output.size(), 4000u);
        EXPECT_FALSE(std::filesystem::exists(data.path() / "d"));  // nothing written
    }
}

TEST(Executable, HelpSaysWhatTheDataFolderHolds) {
    RunResult r = RunGetaway({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("where progress is saved"), std::string::npos) << r.output;
    // The line break and the indentation are part of the match, so rewrapping this help entry
    // means changing this text too.
    EXPECT_NE(r.output.find("the log goes to\n                         standard error"),
              std::string::npos)
        << r.output;
}

TEST(Executable, AGameFolderWithAnAbsurdlyNestedSceneIsRefusedNotCrashed) {
    TempDir game, data;
    game.Write("project.json", R"({"scenes": ["scenes/deep.scene.json"]})");
    std::filesystem::create_directories(game.path() / "scenes");
    // 200000 arrays inside one another could exhaust the stack of a recursive parser. The run has
    // to stop at a depth limit and report the scene by name with an ordinary exit status.
    game.Write("scenes/deep.scene.json", std::string(200000, '[') + std::string(200000, ']'));
    RunResult r = RunGetaway({"--headless", "--game-dir", game.path().string(), "--data-dir",
                              data.path().string(), "--frames", "1"});
    EXPECT_EQ(r.status, 1) << r.output.substr(0, 2000);
    EXPECT_NE(r.output.find("deep.scene.json"), std::string::npos) << r.output.substr(0, 2000);
    EXPECT_NE(r.output.find("nested deeper than"), std::string::npos) << r.output.substr(0, 2000);
}

TEST(Executable, AMissingGameFolderExitsWithOne) {
    TempDir data;
    RunResult r = RunGetaway({"--headless", "--game-dir", (data.path() / "none").string(),
                              "--data-dir", data.path().string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("game folder"), std::string::npos);
}

TEST(Executable, ASecondGameOnTheSameDataFolderIsRefused) {
    TempDir data;
    std::unique_ptr<engine::DataFolderLock> running;
    std::string error;
    // The test process holds the lock itself and so plays the part of the first game; the lock
    // lasts as long as `running` owns it.
    ASSERT_EQ(engine::DataFolderLock::Acquire(data.path(), running, error),
              engine::DataFolderLock::Result::Locked);
    RunResult r = RunGetaway({"--headless", "--data-dir", data.path().string(), "--scene",
                              "immediate-start", "--frames", "2"});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("another getaway is using " + data.path().string()), std::string::npos)
        << r.output;
    EXPECT_FALSE(SavedKeys(data.path()));  // the running game's store is not touched

    // Releasing the lock lets the same command succeed. The count of 1 also shows that the refused
    // run added nothing.
    running.reset();
    r = RunGetaway({"--headless", "--data-dir", data.path().string(), "--scene", "immediate-start",
                    "--frames", "2"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(SavedInt(data.path(), "GameFramework_GameCount"), 1);
}

TEST(Executable, TwoRunsWithTheSameSeedAndInputSaveTheSameKeys) {
    TempDir dir;
    auto tap = dir.Write("tap.rec", "1.0 touch 1 began 0.5 0.5\n1.1 touch 1 ended 0.5 0.5\n");
    // Two folders, because a second run in the first one would load its saved game count and end
    // with a different value.
    TempDir a, b;
    for (const TempDir* d : {&a, &b}) {
        RunResult r = RunGetaway({"--headless", "--data-dir", d->path().string(), "--scene",
                                  "immediate-start", "--seed", "7", "--input", tap.string(),
                                  "--seconds", "2"});
        ASSERT_EQ(r.status, 0) << r.output;
    }
    auto keysA = SavedKeys(a.path());
    // Without this check and the next, two runs that saved nothing would compare equal and pass.
    ASSERT_TRUE(keysA);
    EXPECT_FALSE(keysA->empty());
    EXPECT_EQ(keysA, SavedKeys(b.path()));
}

TEST(Executable, APausedRunStillEndsOnTheRunsClock) {
    TempDir dir;
    // The pause and the resume both fall inside the three seconds, so the run's end is reached
    // after a second spent paused.
    auto pause = dir.Write("pause.rec", "1 app pause\n2 app resume\n");
    RunResult r = RunGetaway({"--headless", "--data-dir", dir.path().string(), "--input",
                              pause.string(), "--seconds", "3"});
    EXPECT_EQ(r.status, 0) << r.output;
}

TEST(Executable, AStartedRunCountsOnceAndTheCoverSceneCountsNothing) {
    TempDir data;
    std::vector<std::string> immediate = {"--headless", "--data-dir",      data.path().string(),
                                          "--scene",    "immediate-start", "--seconds",
                                          "1"};
    ASSERT_EQ(RunGetaway(immediate).status, 0);
    EXPECT_EQ(SavedInt(data.path(), "GameFramework_GameCount"), 1);
    // The same folder is used again on purpose: the count has to be loaded and raised to 2, not
    // started afresh.
    ASSERT_EQ(RunGetaway(immediate).status, 0);
    EXPECT_EQ(SavedInt(data.path(), "GameFramework_GameCount"), 2);

    TempDir cover;
    ASSERT_EQ(
        RunGetaway({"--headless", "--data-dir", cover.path().string(), "--seconds", "1"}).status,
        0);
    // A missing key counts as zero here, since a run that starts no game need not write it.
    EXPECT_EQ(SavedInt(cover.path(), "GameFramework_GameCount").value_or(0), 0);
}

TEST(Executable, ATapRecordedOnTheCoverStartsOneRun) {
    TempDir dir;
    auto tap = dir.Write("tap.rec",
                         kAcceptConsent + "1.0 touch 1 began 0.5 0.5\n1.1 touch 1 ended 0.5 0.5\n");
    TempDir tapped, idle;
    ASSERT_EQ(RunGetaway({"--headless", "--data-dir", tapped.path().string(), "--input",
                          tap.string(), "--seconds", "3"})
                  .status,
              0);
    EXPECT_EQ(SavedInt(tapped.path(), "GameFramework_GameCount"), 1);
    // The comparison run lasts the same three seconds without input, which ties the count above to
    // the recorded touches and not to time passing.
    ASSERT_EQ(
        RunGetaway({"--headless", "--data-dir", idle.path().string(), "--seconds", "3"}).status, 0);
    EXPECT_EQ(SavedInt(idle.path(), "GameFramework_GameCount").value_or(0), 0);
}

}  // namespace
}  // namespace flows
