// Headless runs draw only the frame the screenshot reads: the game runs in
// this process, so the test sees which frames are drawn, and its picture is
// compared with the same run drawing every frame. A separate executable,
// since the GL driver this opens leaks at exit (see CMakeLists.txt).
#include <gtest/gtest.h>
#include <stb_image.h>

#include <string>
#include <vector>

#include "FlowSupport.h"
#include "engine/app/GameMain.h"
#include "engine/render/RenderBackend.h"
#include "engine/scene/Frame.h"
#include "engine/scene/TestWorld.h"

namespace flows {
namespace {

std::vector<unsigned char> ReadRgba(const std::filesystem::path& file, int& width) {
    int height = 0, channels = 0;
    unsigned char* data = stbi_load(file.c_str(), &width, &height, &channels, 4);
    if (!data)
        return {};
    std::vector<unsigned char> rgba(data, data + static_cast<std::size_t>(width * height * 4));
    stbi_image_free(data);
    return rgba;
}

struct InProcessRun {
    int status = -1;
    int drawnFrames = 0;
};

// With `drawEveryFrame` each frame asks to be drawn, as a windowed run
// draws them.
InProcessRun RunHere(const std::vector<std::string>& args, bool drawEveryFrame) {
    engine::TestWorld::NewApplicationRun();
    InProcessRun run;
    int ask = engine::Frame::AddHook(engine::FrameStage::Animators, [&] {
        if (drawEveryFrame)
            engine::RenderBackend::RequestDraw();
    });
    int count = engine::Frame::AddHook(
        engine::FrameStage::Render,
        [&] { run.drawnFrames += engine::RenderBackend::DrewLastFrame() ? 1 : 0; }, 1000);
    run.status = engine::RunGame(args, GETAWAY_GAME_DIR);
    engine::Frame::RemoveHook(ask);
    engine::Frame::RemoveHook(count);
    engine::TestWorld::NewApplicationRun();
    return run;
}

TEST(HeadlessDrawFlow, OnlyTheScreenshotFrameIsDrawnAndItIsTheSamePicture) {
    TempDir dir;
    auto input = dir.Write("drag.txt",
                           "0.2 touch 1 began 0.5 0.4\n0.4 touch 1 moved 0.6 0.6\n"
                           "1.4 touch 1 ended 0.6 0.6\n");
    struct Case {
        const char* what;
        std::vector<std::string> timing;  // "" and "@T" stand for the file
    };
    const Case cases[] = {
        {"a screenshot at a time", {"--seconds", "2", "--screenshot", "@1.25"}},
        {"a screenshot at the end", {"--frames", "80", "--screenshot", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto run = [&](const std::filesystem::path& png, bool everyFrame) {
            TempDir data;
            std::vector<std::string> a = {"--headless",        "--scene",      "drive-test",
                                          "--input",           input.string(), "--data-dir",
                                          data.path().string()};
            for (const std::string& t : c.timing)
                a.push_back(t.empty() || t[0] == '@' ? png.string() + t : t);
            return RunHere(a, everyFrame);
        };
        auto shot = dir.path() / "only.png";
        auto reference = dir.path() / "every.png";
        InProcessRun only = run(shot, false);
        if (only.status == 1 && only.drawnFrames == 0)
            GTEST_SKIP() << "no GL here";
        ASSERT_EQ(only.status, 0);
        EXPECT_EQ(only.drawnFrames, 1);
        InProcessRun every = run(reference, true);
        ASSERT_EQ(every.status, 0);
        EXPECT_GT(every.drawnFrames, 70);
        int gotWidth = 0, wantWidth = 0;
        std::vector<unsigned char> got = ReadRgba(shot, gotWidth);
        std::vector<unsigned char> want = ReadRgba(reference, wantWidth);
        ASSERT_FALSE(want.empty());
        EXPECT_EQ(gotWidth, wantWidth);
        EXPECT_TRUE(got == want) << "the pictures differ";
    }
}

}  // namespace
}  // namespace flows
