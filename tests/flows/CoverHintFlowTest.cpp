// The cover's "Tap to start" hint pulses through its animator: two headless
// screenshots of the waiting cover differ only inside the hint's rectangle,
// where the text is brighter at the top of the pulse than at its bottom.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "FlowSupport.h"

namespace flows {
namespace {

std::optional<Picture> ScreenshotAt(double seconds, std::string& output) {
    TempDir dir;
    auto file = dir.path() / "shot.png";
    // The consent pop-up of a first launch answered before either shot.
    auto accept = dir.Write("accept.rec", kAcceptConsent);
    RunResult r = RunGetaway({"--headless", "--data-dir", dir.path().string(), "--input",
                              accept.string(), "--seconds", "2", "--screenshot",
                              file.string() + "@" + std::to_string(seconds)});
    output = r.output;
    if (r.status != 0)
        return std::nullopt;
    return ReadPicture(file);
}

TEST(CoverHintFlow, TheHintPulsesAndNothingElseMoves) {
    // The pulse is 1.2 s long and starts with the scene: bright at 1.2 s,
    // dimmest at 1.8 s.
    std::string output;
    auto bright = ScreenshotAt(1.2, output);
    if (!bright && output.find("no GL context") != std::string::npos)
        GTEST_SKIP() << "no GL here: " << output;
    ASSERT_TRUE(bright) << output;
    auto dim = ScreenshotAt(1.8, output);
    ASSERT_TRUE(dim) << output;
    ASSERT_EQ(bright->width, 540);
    ASSERT_EQ(bright->height, 960);

    // The hint: 480 x 60 centred at 30% of the height from the bottom.
    const int left = 270 - 240, right = 270 + 240, top = 960 - 288 - 30, bottom = 960 - 288 + 30;
    int outside = 0, inside = 0, brightMax = 0, dimMax = 0;
    for (int y = 0; y < bright->height; ++y) {
        for (int x = 0; x < bright->width; ++x) {
            const unsigned char* a = bright->at(x, y);
            const unsigned char* b = dim->at(x, y);
            int diff =
                std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
            bool inHint = x >= left && x < right && y >= top && y < bottom;
            if (diff > 8)
                ++(inHint ? inside : outside);
            if (inHint) {
                brightMax = std::max(brightMax, int(a[0]));
                dimMax = std::max(dimMax, int(b[0]));
            }
        }
    }
    EXPECT_EQ(outside, 0) << "only the hint changes";
    EXPECT_GT(inside, 200) << "the hint's text changed";
    EXPECT_GT(brightMax, dimMax + 40) << "white text at full alpha, greyer at the pulse's bottom";
}

}  // namespace
}  // namespace flows
