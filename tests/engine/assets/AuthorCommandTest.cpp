// The `author` command: listing and running registered builders, and its
// command-line errors.
#include <sstream>

#include "AssetTestSupport.h"
#include "engine/assets/AuthoringBuilder.h"

namespace engine::testing::assets {
namespace {

// Registers two small builders around each test and runs the author command in process, with its
// output and error text caught in string streams. Each builder notes its run in a shared list,
// which shows what ran and in what order. The builders capture this, so the destructor has to
// unregister them before the fixture is gone. Run clears both streams first, so a check sees the
// text of the latest command alone.
class AuthorCommandTest : public AuthoredDataTest {
protected:
    AuthorCommandTest() {
        // Registered ahead of test-a, so the a-then-b order expected of the list and of a full run
        // comes from the names, not from registration.
        AuthoringBuilders::Register({"test-b", "writes b.txt", [this](const auto& gameDir) {
                                         runs.push_back("b");
                                         std::ofstream(gameDir / "b.txt") << "built";
                                         return true;
                                     }});
        AuthoringBuilders::Register({"test-a", "", [this](const auto&) {
                                         runs.push_back("a");
                                         return !failA;
                                     }});
    }
    ~AuthorCommandTest() override {
        AuthoringBuilders::Unregister("test-a");
        AuthoringBuilders::Unregister("test-b");
    }

    int Run(std::vector<std::string> args) {
        out.str("");
        err.str("");
        return RunAuthorCommand(args, dir.path().string(), out, err);
    }

    std::vector<std::string> runs;
    bool failA = false;
    std::ostringstream out, err;
};

TEST_F(AuthorCommandTest, ListsAndRunsBuildersByName) {
    EXPECT_EQ(Run({"--list"}), 0);
    EXPECT_NE(out.str().find("test-a\ntest-b  writes b.txt\n"), std::string::npos) << out.str();

    EXPECT_EQ(Run({"test-b"}), 0);
    EXPECT_EQ(runs, (std::vector<std::string>{"b"}));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "b.txt"));

    runs.clear();
    TempGameDir other;
    EXPECT_EQ(Run({"--game-dir", other.path().string()}), 0);  // all, by name
    EXPECT_EQ(runs, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(std::filesystem::exists(other.path() / "b.txt"));
    EXPECT_EQ(Resources::GameDirectory(), other.path());

    failA = true;
    // A builder that returns false gives exit code 1. Code 2 is for a command line that cannot be
    // understood.
    EXPECT_EQ(Run({"test-a", "test-b"}), 1);
    EXPECT_NE(out.str().find("FAILED test-a"), std::string::npos);
}

TEST_F(AuthorCommandTest, RejectsBadCommandLines) {
    EXPECT_EQ(Run({"--game-dir"}), 2);
    EXPECT_EQ(Run({"--frobnicate"}), 2);
    EXPECT_EQ(Run({"no-such-builder"}), 2);
    EXPECT_NE(err.str().find("no builder named no-such-builder"), std::string::npos);
    EXPECT_EQ(Run({"--list", "test-a"}), 2);
    EXPECT_EQ(Run({"--game-dir", (dir.path() / "missing").string(), "test-a"}), 1);
    EXPECT_NE(err.str().find("game directory not found"), std::string::npos);
    // Several of the refused lines name test-a, which exists; none of them got as far as running
    // it.
    EXPECT_TRUE(runs.empty());
    LogCapture log;
    EXPECT_FALSE(AuthoringBuilders::Register({"test-a", "", [](const auto&) { return true; }}));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "registered already"));
}

}  // namespace
}  // namespace engine::testing::assets
