// The logical button: the events of each operation in order, hold and repeat
// timing on the frame clock, and disabling.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "input_ui/buttons/Button.h"
#include "tests/input_ui/TouchTestSupport.h"

namespace UniButton {
namespace {

using Lines = std::vector<std::string>;
using Type = Button::EButtonType;

// Operates one button directly, or lets frames of a fixed length pass, and compares the recorded
// events with the expected sequence. Make sets the type and runs configure inside the load, before
// the button goes live, and starts recording afterwards. The log only grows, so a test clears it
// before the part it wants to check, usually right after the press.
class ButtonTest : public ::testing::Test {
protected:
    Button* Make(Type type, const std::function<void(Button&)>& configure = {}) {
        Button* button = nullptr;
        world.Load([&] {
            button = engine::SceneObject::Create("Button")->AddComponent<Button>();
            button->buttonType = type;
            if (configure)
                configure(*button);
        });
        input_ui::test::RecordButton(*button, log, "b");
        return button;
    }

    Lines log;
    engine::TestWorld world;
};

struct OperationCase {
    const char* name;
    Type type;
    // P Press, R Release, C Cancel, T Toggle(), 1 Toggle(true), 0 Toggle(false)
    const char* operations;
    // The whole log from the first operation on, since the parameterised test never clears it.
    Lines expected;
    bool pressedAfter;
};

class ButtonOperationTest : public ButtonTest,
                            public ::testing::WithParamInterface<OperationCase> {};

TEST_P(ButtonOperationTest, RaisesTheEventsInOrder) {
    const OperationCase& c = GetParam();
    Button* b = Make(c.type);
    // Runs the characters from left to right. PC presses and then cancels, which logs down, state,
    // up, cancel.
    for (const char* op = c.operations; *op; ++op) {
        switch (*op) {
            case 'P':
                b->Press();
                break;
            case 'R':
                b->Release();
                break;
            case 'C':
                b->Cancel();
                break;
            case 'T':
                b->Toggle();
                break;
            case '1':
                b->Toggle(true);
                break;
            case '0':
                b->Toggle(false);
                break;
        }
    }
    EXPECT_EQ(log, c.expected);
    EXPECT_EQ(b->Pressed(), c.pressedAfter);
}

// The sequences of a click button. The click comes before the up, and the state change comes last;
// a toggle button puts its toggle event just before the state change.
const Lines kDown = {"b.down", "b.state"};
const Lines kRelease = {"b.click", "b.up", "b.state"};

// Strings sequences together: two kDown parts give down, state, down, state.
Lines Join(std::initializer_list<Lines> parts) {
    Lines out;
    for (const Lines& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Repeats are where the operations differ: a second Press on a click button logs nothing, while a
// second Toggle(true) logs another down with no up between. The name becomes part of the test's
// name, so it must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Operations, ButtonOperationTest,
    ::testing::Values(
        OperationCase{"ClickPress", Type::ClickButton, "P", kDown, true},
        OperationCase{"ClickPressTwice", Type::ClickButton, "PP", kDown, true},
        OperationCase{"ClickRelease", Type::ClickButton, "PR", Join({kDown, kRelease}), false},
        OperationCase{"ClickCancel", Type::ClickButton, "PC", Join({kDown, {"b.up", "b.cancel"}}),
                      false},
        OperationCase{"CancelWhileUp", Type::ClickButton, "C", {}, false},
        OperationCase{"ReleaseWhileUp", Type::ClickButton, "R", {}, false},
        OperationCase{
            "TogglePress", Type::ToggleButton, "P", {"b.down", "b.toggle(on)", "b.state"}, true},
        OperationCase{"TogglePressTwice",
                      Type::ToggleButton,
                      "PP",
                      {"b.down", "b.toggle(on)", "b.state", "b.up", "b.toggle(off)", "b.state"},
                      false},
        OperationCase{"ToggleIgnoresRelease",
                      Type::ToggleButton,
                      "PR",
                      {"b.down", "b.toggle(on)", "b.state"},
                      true},
        OperationCase{"ToggleTrueRestartsThePress", Type::ClickButton, "11", Join({kDown, kDown}),
                      true},
        OperationCase{"ToggleFalseReleases", Type::ClickButton, "10", Join({kDown, kRelease}),
                      false},
        OperationCase{"ToggleFalseWhileUpDoesNothing", Type::ClickButton, "0", {}, false},
        OperationCase{"ToggleFlips", Type::ClickButton, "TT", Join({kDown, kRelease}), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ButtonTest, HoldFiresOnceInTheFrameThePressTimeReachesTheDelay) {
    // An eighth of a second is exact in binary, so four frames add up to exactly 0.5 s and the
    // hold cannot slip by a frame through rounding.
    world.SetFrameDelta(0.125);
    Button* b = Make(Type::ClickButton);
    b->Press();
    log.clear();
    world.Step(3);  // 0.375 s
    EXPECT_TRUE(log.empty());
    world.Step();  // 0.5 s
    EXPECT_EQ(log, Lines{"b.hold"});
    EXPECT_TRUE(b->hold.IsHeld());
    world.Step(10);
    EXPECT_EQ(log, Lines{"b.hold"});
    // The press time runs on after the hold: 3 + 1 + 10 frames of 0.125 s make 1.75 s.
    EXPECT_FLOAT_EQ(b->PressedTime(), 1.75f);
    b->Release();
    EXPECT_FALSE(b->hold.IsHeld());
}

TEST_F(ButtonTest, AHoldThatCancelsLeavesNothingToRelease) {
    world.SetFrameDelta(0.125);
    Button* b = Make(Type::ClickButton, [](Button& b) { b.cancel.onHold = true; });
    b->Press();
    log.clear();
    world.Step(4);
    // The cancel is carried out before the hold event is raised, so a listener to the hold finds
    // the button already up.
    EXPECT_EQ(log, (Lines{"b.up", "b.cancel", "b.hold"}));
    // The log stays as it was, because a release of a button that is up raises nothing.
    b->Release();
    EXPECT_EQ(log, (Lines{"b.up", "b.cancel", "b.hold"}));
}

TEST_F(ButtonTest, AHoldThatCancelsStopsARepeatDueInTheSameFrame) {
    world.SetFrameDelta(0.125);
    Button* b = Make(Type::ClickButton, [](Button& b) {
        b.cancel.onHold = true;
        // Brings the hold to 0.25 s, the same time as the first repeat, so both fall due in the
        // second frame and the order between them matters.
        b.hold.holdDelay = 0.25f;
        b.repeat.repeatButton = true;
    });
    b->Press();
    log.clear();
    // Six frames are 0.75 s, well past the shared moment, so a repeat that survived the cancel
    // would show up in the log.
    world.Step(6);
    EXPECT_EQ(log, (Lines{"b.up", "b.cancel", "b.hold"}));
    EXPECT_FALSE(b->Pressed());
}

TEST_F(ButtonTest, RepeatClicksAfterTheFirstDelayThenEveryPeriodWithoutCarryingOvershoot) {
    // 0.04 s frames: the first repeat is due after 0.25 s (frame 7, 0.03 s
    // late); the 0.05 s period then takes two frames each time, since the
    // lateness is dropped.
    world.SetFrameDelta(0.04);
    Button* b = Make(Type::ClickButton, [](Button& b) {
        b.repeat.repeatButton = true;
        // Far beyond the 0.48 s that the test runs, which keeps the hold event out of the log.
        b.hold.holdDelay = 100.0f;
    });
    b->Press();
    std::vector<int> clickFrames;
    for (int frame = 1; frame <= 12; ++frame) {
        log.clear();
        world.Step();
        if (!log.empty()) {
            clickFrames.push_back(frame);
            // A repeat is a full release followed by a new press within one frame, so the button
            // is down again when the frame ends. The repeating flag is set only in those frames.
            EXPECT_EQ(log, (Lines{"b.click", "b.up", "b.state", "b.down", "b.state"}));
            EXPECT_TRUE(b->repeat.repeating);
        } else {
            EXPECT_FALSE(b->repeat.repeating);
        }
    }
    // Carrying the 0.03 s over would make 0.07 s by frame 8 and click there already. Counting from
    // zero gives 0.04 s in frame 8 and 0.08 s in frame 9.
    EXPECT_EQ(clickFrames, (std::vector<int>{7, 9, 11}));
    EXPECT_TRUE(b->Pressed());
}

TEST_F(ButtonTest, DisablingCancelsOnlyWhenAskedAndStopsTheClock) {
    world.SetFrameDelta(0.125);
    Button* keeps = Make(Type::ClickButton);
    keeps->Press();
    world.Step(2);
    log.clear();
    keeps->SetEnabled(false);
    world.Step(10);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(keeps->Pressed());
    // Two frames before the disabling make 0.25 s; the ten frames after it add nothing.
    EXPECT_FLOAT_EQ(keeps->PressedTime(), 0.25f);

    int enables = 0;
    keeps->onEnable.Subscribe(keeps, [&] { ++enables; });
    keeps->SetEnabled(true);
    EXPECT_EQ(enables, 1);

    Button* cancels = Make(Type::ClickButton, [](Button& b) { b.cancel.onDisable = true; });
    cancels->Press();
    log.clear();
    // No frame is stepped before the check, so the cancel has to be raised by SetEnabled itself.
    cancels->SetEnabled(false);
    EXPECT_EQ(log, (Lines{"b.up", "b.cancel"}));
}

}  // namespace
}  // namespace UniButton
