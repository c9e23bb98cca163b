// The executable's options: accepted forms and the errors that exit with 2.
#include <gtest/gtest.h>

#include "engine/app/CommandLine.h"

namespace engine {
namespace {

// Parses argument lists as the shell would split them and checks the options or the error that
// comes back. Parse returns a value that tests false on failure, with the reason in error. The
// first test gives the accepted forms, the second the refused ones, and the third the exact
// message when an option stands where a value belongs.
TEST(CommandLine, AcceptsEveryOption) {
    std::string error;
    auto c = CommandLine::Parse({"--headless",
                                 "--data-dir",
                                 "/tmp/d",
                                 "--game-dir",
                                 "g",
                                 "--scene",
                                 "drive-test",
                                 "--seed",
                                 "-4",
                                 "--epoch",
                                 "2024-05-01T10:00:00+02:00",
                                 "--width",
                                 "1080",
                                 "--height",
                                 "1920",
                                 "--dpi",
                                 "326",
                                 "--seconds",
                                 "2.5",
                                 "--input",
                                 "tap.rec",
                                 "--screenshot",
                                 "out.png@1.5"},
                                error);
    // Has to be fatal, because the checks below read through c.
    ASSERT_TRUE(c) << error;
    EXPECT_TRUE(c->headless);
    EXPECT_EQ(*c->dataDir, "/tmp/d");
    EXPECT_EQ(*c->scene, "drive-test");
    EXPECT_EQ(*c->seed, -4);
    EXPECT_EQ(*c->width, 1080);
    EXPECT_FLOAT_EQ(*c->dpi, 326);
    EXPECT_DOUBLE_EQ(*c->seconds, 2.5);
    EXPECT_EQ(*c->screenshot, "out.png");
    EXPECT_DOUBLE_EQ(*c->screenshotSeconds, 1.5);
    // Stays empty because --seconds was given. The two can't be used together, as the next test
    // shows.
    EXPECT_FALSE(c->frames);
}

TEST(CommandLine, RejectsMalformedOptions) {
    // Some of these are wrong just in combination: --width needs --height beside it, and --seconds
    // excludes --frames.
    const std::vector<std::vector<std::string>> bad = {
        {"--bogus"},
        {"--seconds", "2", "--frames", "10"},
        {"--seconds"},
        {"--seconds", "abc"},
        {"--frames", "-1"},
        {"--seed", "1.5"},
        {"--width", "100"},
        {"--width", "0", "--height", "10"},
        {"--epoch", "yesterday"},
        {"--dpi", "0"},
        {"--screenshot", "out.png@soon"},
        {"--data-dir"},
    };
    for (const auto& args : bad) {
        std::string error;
        SCOPED_TRACE(args[0]);
        EXPECT_FALSE(CommandLine::Parse(args, error));
        // A refusal has to come with a reason, though its wording is left open here.
        EXPECT_FALSE(error.empty());
    }
}

// The next option is never taken for a value: each option refuses it with
// its own message.
TEST(CommandLine, AValueThatIsAnOptionIsRefused) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--data-dir", "--headless"}, "--data-dir needs a value"},
        {{"--input", "--frames", "2"}, "--input needs a value"},
        {{"--screenshot", "--headless"}, "--screenshot needs a file name"},
        {{"--seed", "--headless"}, "--seed needs a whole number"},
    };
    for (const auto& [args, message] : cases) {
        std::string error;
        SCOPED_TRACE(message);
        EXPECT_FALSE(CommandLine::Parse(args, error));
        EXPECT_EQ(error, message);
    }
    std::string error;
    // A leading dash alone doesn't make an option: "-5" is a valid seed, while "--headless" in the
    // same place is refused.
    auto negative = CommandLine::Parse({"--seed", "-5"}, error);
    ASSERT_TRUE(negative) << error;
    EXPECT_EQ(negative->seed, -5);
}

}  // namespace
}  // namespace engine
