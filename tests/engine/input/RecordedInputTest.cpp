// Recorded input files: what is refused (with the line that is wrong), and
// when and how lines are fed.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>

#include "engine/input/Input.h"
#include "engine/input/RecordedInput.h"
#include "engine/scene/TestWorld.h"

namespace engine::testing {
namespace {

// One case of the refusal table: a recording and the opening of the message it must give. Matching
// just the opening lets a row pin the line number and the offending word without fixing the
// explanation that follows.
struct Malformed {
    const char* text;
    const char* error;  // the whole message starts with this
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Malformed. Without it a failing row would be printed as the raw bytes of two pointers.
void PrintTo(const Malformed& m, std::ostream* os) {
    *os << '"' << m.text << '"';
}

class MalformedRecording : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedRecording, IsRefusedNamingTheLine) {
    std::string error;
    EXPECT_EQ(RecordedInput::Parse(GetParam().text, error), nullptr);
    // Searching backwards from position 0 can match nowhere but at the start, so this is a
    // starts-with test; any other message gives npos.
    EXPECT_EQ(error.rfind(GetParam().error, 0), 0u) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, MalformedRecording,
    ::testing::Values(
        Malformed{"0.1 tuch 1 began 0.5 0.5", "line 1: unknown event \"tuch\""},
        Malformed{"\n# two\n0.2 touch 1 began 0.5", "line 3: missing fields"},
        Malformed{"0.1 touch 1 began 0.5 0.5 9", "line 1: too many fields"},
        Malformed{"abc key down a", "line 1: time \"abc\""},
        Malformed{"-1 key down a", "line 1: time \"-1\""},
        Malformed{"1e3 key down a", "line 1: time \"1e3\""},
        Malformed{"0,5 key down a", "line 1: time \"0,5\""},
        Malformed{"0 key down a\n.5x key up a", "line 2: time \".5x\""},
        Malformed{"0.1", "line 1: missing event"},
        Malformed{"0.5 key down a\r\n\r\n0.4 key up a", "line 3: time \"0.4\" is before"},
        Malformed{"0.1 touch x began 0.5 0.5", "line 1: touch id \"x\""},
        Malformed{"0.1 touch 1 pressed 0.5 0.5", "line 1: unknown touch phase \"pressed\""},
        Malformed{"0.1 touch 1 began 1.5 0.5", "line 1: x \"1.5\""},
        Malformed{"0.1 touch 1 began 0.5 nan", "line 1: y \"nan\""},
        Malformed{"0.1 touch 1 moved 0.5 0.5", "line 1: touch 1 moved but it is not down"},
        Malformed{"0.1 touch 1 began 0.5 0.5\n0.1 touch 1 ended 0.5 0.5\n"
                  "0.2 touch 1 canceled 0.5 0.5",
                  "line 3: touch 1 canceled but it is not down"},
        Malformed{"0.1 touch 1 began 0.5 0.5\n0.2 touch 1 began 0.5 0.5",
                  "line 2: touch 1 began while it is already down"},
        Malformed{"0.1 key press a", "line 1: unknown key action \"press\""},
        Malformed{"0.1 key down # a", "line 1: missing fields"},
        Malformed{"0.1 mouse side down 0.5 0.5", "line 1: unknown mouse button \"side\""},
        Malformed{"0.1 mouse left click 0.5 0.5", "line 1: unknown mouse action \"click\""},
        Malformed{"0.1 mouse left down -0.1 0.5", "line 1: x \"-0.1\""},
        Malformed{"0.1 mousemove 0.5", "line 1: missing fields"},
        Malformed{"0.1 app sleep", "line 1: unknown app action \"sleep\""}));

TEST(RecordedInputParse, SkipsCommentsAndBlankLinesAndKeepsLineNumbers) {
    std::string error;
    auto recording = RecordedInput::Parse(
        "# header\n\n  0 key down Space  # trailing\n0 key up space\r\n"
        "2.5 mousemove 0 1\n\t3. app pause\n3.25 app resume",
        error);
    ASSERT_TRUE(recording) << error;
    const auto& lines = recording->lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].lineNumber, 3);
    // "Space" was written with a capital; key names are stored in lower case, so both spellings
    // name one key.
    EXPECT_EQ(lines[0].event, InputEvent(KeyEvent{"space", true}));
    EXPECT_EQ(lines[1].event, InputEvent(KeyEvent{"space", false}));
    EXPECT_EQ(lines[2].time, 2.5);
    // Parsing keeps positions as fractions of the screen; they become pixels when the line is fed.
    EXPECT_EQ(lines[2].event, InputEvent(MouseMoveEvent{{0, 1}}));
    EXPECT_EQ(lines[3].time, 3.0);
    EXPECT_EQ(lines[4].lineNumber, 7);
    EXPECT_EQ(lines[4].event, InputEvent(AppEvent{false}));
}

// Input is reached through static calls, so its state outlives a test. Resetting on both sides
// keeps held keys and touches from leaking in or out. The tests hold the parsed recording in a
// local and just step the world; its lines then show up in Input.
class RecordedInputPlayback : public ::testing::Test {
protected:
    void SetUp() override { Input::ResetForNewRun(); }
    void TearDown() override { Input::ResetForNewRun(); }
    TestWorld world;
};

TEST_F(RecordedInputPlayback, LinesApplyAtTheFirstFrameWhoseClockReachesThem) {
    // Frame 3 runs at 0.05 s; a line up to 1e-6 s later still belongs to it.
    std::string error;
    auto recording = RecordedInput::Parse(
        "0.05 key down a\n0.0500009 key down b\n0.0500011 key down c\n", error);
    ASSERT_TRUE(recording) << error;
    // Frame n runs at n/60 s, so two steps reach about 0.033 s and even the first line is still
    // waiting.
    world.Step(2);
    EXPECT_FALSE(Input::GetKey("a"));
    world.Step();
    EXPECT_TRUE(Input::GetKeyDown("a"));
    // 0.0500009 is 0.9 microseconds after the frame, inside the tolerance, so b goes down together
    // with a. At 1.1 microseconds c is outside it and waits for frame 4.
    EXPECT_TRUE(Input::GetKeyDown("b"));
    EXPECT_FALSE(Input::GetKey("c"));
    world.Step();
    EXPECT_TRUE(Input::GetKeyDown("c"));
    // The recording counts as finished as soon as its last line has been fed.
    EXPECT_TRUE(recording->finished());
}

TEST_F(RecordedInputPlayback, LongRecordingsKeepTheirFramesAndUseTheCurrentScreen) {
    // At about 100 s a float time would be off by several microseconds.
    Screen::SetSize(1000, 2000);
    std::string error;
    // Frame 6001 runs at 6001/60 = 100.01666666... s, so this time is about 0.03 microseconds
    // later and still belongs to it. Neighbouring floats near 100 are about 7.6 microseconds
    // apart, far more than the 1 microsecond tolerance, so the comparison needs doubles.
    auto recording = RecordedInput::Parse("100.0166667 touch 3 began 0.5 0.25\n", error);
    ASSERT_TRUE(recording) << error;
    // Frame 6000 is at 100 s exactly, one frame too early for the touch.
    world.Step(6000);
    EXPECT_EQ(Input::touchCount(), 0);
    world.Step();
    ASSERT_EQ(Input::touchCount(), 1);
    // The fractions are scaled by the screen size: 0.5 * 1000 and 0.25 * 2000 both give 500.
    EXPECT_EQ(Input::GetTouch(0).position, (Vector2{500, 500}));
    // The id 3 in the file just ties the lines of one touch together; the first finger down is
    // reported as finger 0.
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
}

TEST(RecordedInputParse, SkipsAByteOrderMarkAtTheStartOnly) {
    std::string error;
    // The literal is split after the mark because a hex escape takes every hex digit that follows:
    // "\xBF0" would be read as one escape.
    auto recording = RecordedInput::Parse(
        "\xEF\xBB\xBF"
        "0.5 key down a\n",
        error);
    ASSERT_TRUE(recording) << error;
    ASSERT_EQ(recording->lines().size(), 1u);
    EXPECT_EQ(recording->lines()[0].time, 0.5);

    // On a later line the mark is ordinary text, so it becomes part of the time field, and the
    // message spells its bytes as escapes to make them visible.
    EXPECT_FALSE(
        RecordedInput::Parse("0 key down a\n\xEF\xBB\xBF"
                             "0.5 key up a\n",
                             error));
    EXPECT_EQ(error,
              "line 2: time \"\\xef\\xbb\\xbf"
              "0.5\" is not a number of seconds");
}

TEST(RecordedInputLoad, ErrorsNameTheFile) {
    std::string error;
    const std::string missing = "/nonexistent/recording.txt";
    EXPECT_EQ(RecordedInput::Load(missing, error), nullptr);
    EXPECT_EQ(error, missing + ": cannot be read");
    // The temporary directory serves as a path that exists but is a folder, which has its own
    // message.
    const std::string folder = std::filesystem::temp_directory_path().string();
    EXPECT_EQ(RecordedInput::Load(folder, error), nullptr);
    EXPECT_EQ(error, folder + ": is a folder, not a recording");

    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("getaway-recording-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         ".txt");
    {
        // The inner scope closes the stream, so the text is on disk before Load opens the file.
        std::ofstream file(path);
        file << "0 key down a\n0.5 key hold a\n";
    }
    EXPECT_EQ(RecordedInput::Load(path.string(), error), nullptr);
    // Load puts the path in front of the message from parsing, which keeps its own line number.
    // The checks here are EXPECT, not ASSERT, so a failure still reaches the removal below.
    EXPECT_EQ(error, path.string() + ": line 2: unknown key action \"hold\" (down or up)");
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace engine::testing
