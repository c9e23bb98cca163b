// The executable's pictures: a headless screenshot of the start scene, and
// the real window under a virtual X display.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "../support/XvfbDisplay.h"
#include "FlowSupport.h"

namespace flows {
namespace {

TEST(RenderFlow, AHeadlessScreenshotShowsTheStartScene) {
    TempDir dir;
    auto shot = dir.path() / "out.png";
    // The consent pop-up answered first.
    auto accept = dir.Write("accept.rec", kAcceptConsent);
    RunResult r = RunGetaway({"--headless", "--data-dir", dir.path().string(), "--input",
                              accept.string(), "--seconds", "1", "--screenshot", shot.string()});
    if (NoGl(r)) {
        GTEST_SKIP() << "no GL here: " << r.output;
    }
    ASSERT_EQ(r.status, 0) << r.output;
    auto png = ReadPicture(shot);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, 540);
    EXPECT_EQ(png->height, 960);
    const unsigned char* sky = png->at(10, 10);
    EXPECT_GT(sky[2], sky[0]) << "the sky is blue";
    const unsigned char* road = png->at(270, 800);
    EXPECT_LT(std::abs(road[0] - road[2]), 40) << "the road is grey";
    // Below it, the bottom tenth: the banner's white backdrop, once the
    // consent let the SDK's advertisements in.
    const unsigned char* banner = png->at(20, 940);
    EXPECT_GT(std::min({banner[0], banner[1], banner[2]}), 230) << "the banner's backdrop";
    bool car = false;  // the player's blue car, in the middle of the view
    for (int y = 520; y < 660 && !car; y += 4) {
        for (int x = 220; x < 320 && !car; x += 4) {
            const unsigned char* p = png->at(x, y);
            car = p[2] > 120 && p[2] > p[0] + 60;
        }
    }
    EXPECT_TRUE(car);
}

TEST(RenderFlow, AScreenshotTimeAfterTheEndIsRefused) {
    TempDir dir;
    RunResult r = RunGetaway({"--headless", "--data-dir", dir.path().string(), "--seconds", "1",
                              "--screenshot", (dir.path() / "late.png").string() + "@2"});
    EXPECT_EQ(r.status, 2) << r.output;
}

// A screenshot is written whole under its name or not at all, and a failure
// is the run's failure, with the path and the reason.
TEST(RenderFlow, AScreenshotThatCannotBeWrittenFailsTheRunAndLeavesNoFile) {
    TempDir dir;
    auto files = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            names.push_back(entry.path().filename().string());
        return names;
    };
    const std::vector<std::string> before = files();
    struct Case {
        std::string shot;
        std::string shellPrefix;
    };
    const Case cases[] = {
        {"/dev/full", ""},
        {(dir.path() / "missing" / "shot.png").string(), ""},
        // A file-size limit makes the write come up short (with the signal
        // ignored, write() reports it).
        {(dir.path() / "shot.png").string(), "trap '' XFSZ; ulimit -f 8; "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot);
        RunResult r = RunCommand(c.shellPrefix + GetawayCommand({"--headless", "--frames", "2",
                                                                 "--screenshot", c.shot}));
        if (r.output.find("no GL context") != std::string::npos)
            GTEST_SKIP() << "no GL here: " << r.output;
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_EQ(r.output.find("screenshot written"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("screenshot " + c.shot + " : "), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("could not write " + c.shot), std::string::npos) << r.output;
        EXPECT_EQ(files(), before);  // no partial file, under any name
    }
}

TEST(RenderFlow, TheWindowedGameOpensItsWindowAndDrawsFrames) {
    testsupport::XvfbDisplay xvfb;
    std::string why;
    if (!xvfb.Start(why))
        GTEST_SKIP() << "Xvfb cannot start: " << why;
    TempDir dir;
    auto shot = dir.path() / "window.png";
    auto status = dir.path() / "status";
    auto accept = dir.Write("accept.rec", kAcceptConsent);
    // The game runs in the background from a script, so the test can look
    // for its window while it runs; the script records the exit status.
    auto script = dir.Write(
        "run.sh", GetawayCommand({"--data-dir", dir.path().string(), "--input", accept.string(),
                                  "--seconds", "4", "--screenshot", shot.string() + "@1"}) +
                      "\necho $? > '" + status.string() + "'\n");
    xvfb.RunCommand("sh '" + script.string() + "' >/dev/null 2>&1 &");
    std::string windows;
    for (int i = 0; i < 60 && windows.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        windows = xvfb.RunCommand("xdotool search --name '^getaway$'");
    }
    EXPECT_FALSE(windows.empty()) << "no window named getaway appeared";
    for (int i = 0; i < 200 && !std::filesystem::exists(status); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(std::filesystem::exists(status)) << "the game did not end";
    std::ifstream in(status);
    int code = -1;
    in >> code;
    EXPECT_EQ(code, 0);
    auto png = ReadPicture(shot);
    ASSERT_TRUE(png) << "no frame was taken";
    EXPECT_GT(png->width, 0);
}

}  // namespace
}  // namespace flows
