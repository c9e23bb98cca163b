// Touch controllers played frame by frame with scripted fingers and mouse:
// taps in and out of zones, multi-taps, swipes, transfers, cancellation of
// other users, the two scheduler passes and the forced start.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "input_ui/touch/TouchUtility.h"
#include "tests/input_ui/TouchTestSupport.h"

namespace input_ui::test {
namespace {

using UniButton::TouchButtonController;
using Mode = TouchButtonController;
using engine::Vector2;

class TouchControllerTest : public TouchSceneTest {};

// The expected lines of one frame, in the order in which events are raised. A successful release
// reports the click before the button goes up. A cancelled touch goes up without a click and
// reports no state line.
const Lines kNothing = {};
const Lines kDownA = {"A.down", "A.state"};
const Lines kClickA = {"A.click", "A.up", "A.state"};
const Lines kCancelA = {"A.up", "A.cancel"};

// The scripted finger has id 1 but appears as touch index 0, because indices count the fingers in
// the order they land. After the release the index must be free again in the usage registry.
TEST_F(TouchControllerTest, ATapLiftedInsideTheZoneClicks) {
    Build();
    FingerDown(1, {100, 100});
    EXPECT_EQ(Frame(), kDownA);
    EXPECT_TRUE(a->IsTouched());
    EXPECT_EQ(a->CurrentTouchIndex(), 0);
    FingerUp(1, {100, 100});
    EXPECT_EQ(Frame(), kClickA);
    EXPECT_FALSE(a->IsTouched());
    EXPECT_FALSE(usage->usedTouches().ContainsKey(0));
}

// By default the zone is tested when the touch begins and when it ends, not in between. B stays
// silent although the finger ends up in its zone, since the tap began elsewhere and belongs to A.
TEST_F(TouchControllerTest, ATapLiftedOutsideTheZoneCancels) {
    Build();
    FingerDown(1, {100, 100});
    Frame();
    FingerMove(1, {400, 100});
    EXPECT_EQ(Frame(), kNothing);  // released out of the zone: tested at the end only
    FingerUp(1, {400, 100});
    EXPECT_EQ(Frame(), kCancelA);
}

TEST_F(TouchControllerTest, ATapOutsideTheZoneIsLeftToTheOtherController) {
    Build();
    FingerDown(1, {400, 100});
    EXPECT_EQ(Frame(), (Lines{"B.down", "B.state"}));
    EXPECT_FALSE(a->IsTouched());
}

// In this mode the zone is tested on every frame, so the cancel comes while the finger is still
// down instead of waiting for the lift.
TEST_F(TouchControllerTest, TheCursorLeavingTheZoneCancelsAtOnce) {
    Build(
        [&] { a->touchCancelationMode = Mode::ETouchCancelationMode::CancelWhenCursorOutOfZone; });
    FingerDown(1, {100, 100});
    Frame();
    FingerMove(1, {400, 100});
    EXPECT_EQ(Frame(), kCancelA);
    EXPECT_TRUE(a->touchHasBeenCanceled());
}

// The distance is counted between the frames in which the two taps begin, not from the first lift
// to the second tap.
struct DoubleTapCase {
    const char* name;
    int framesBetweenBeginnings;
    bool starts;
};

class TouchDoubleTapTest : public TouchSceneTest,
                           public ::testing::WithParamInterface<DoubleTapCase> {};

// The first tap is only counted and raises no event, since two are needed. The second must begin
// before the count expires, otherwise it counts as a new first tap and starts nothing.
TEST_P(TouchDoubleTapTest, TheSecondTapStartsOnlyWithinTheRemanence) {
    Build([&] { a->clickCountRules.numberOfClickNeeded = 2; });
    FingerDown(1, {100, 100});
    EXPECT_EQ(Frame(), kNothing);
    EXPECT_EQ(a->numberOfClick(), 1);
    FingerUp(1, {100, 100});
    // Runs one frame fewer than the distance, because the frame that reads the second finger is
    // the last one. For 4 that is three frames here plus one below. The first of them also handles
    // the lift.
    for (int i = 1; i < GetParam().framesBetweenBeginnings; ++i)
        Frame();
    // A different finger id shows that the count belongs to the controller and not to one finger.
    FingerDown(2, {100, 100});
    EXPECT_EQ(Frame(), GetParam().starts ? kDownA : kNothing);
    EXPECT_EQ(a->IsTouched(), GetParam().starts);
}

// Beginnings 4 frames apart are 0.067 s of frame time, 8 frames 0.133 s;
// the remanence is 0.1 s.
INSTANTIATE_TEST_SUITE_P(Remanence, TouchDoubleTapTest,
                         ::testing::Values(DoubleTapCase{"Within", 4, true},
                                           DoubleTapCase{"Outside", 8, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each DPI has one distance just below 3 cm and one just above, so a change in the conversion or
// the limit makes a case fail.
struct SwipeCase {
    const char* name;
    float dpi;
    float distancePixels;
    bool swiping;
};

class TouchSwipeTest : public TouchSceneTest, public ::testing::WithParamInterface<SwipeCase> {};

// The swipe flag compares the finger's current distance from its start with the limit and does not
// latch. It is reported on each change and not on each frame.
TEST_P(TouchSwipeTest, TheSwipeFlagRisesAtThreeCentimetresAndFallsBack) {
    Build([&] { RecordSwipe(*a, log, "A"); });
    engine::Screen::SetDpi(GetParam().dpi);
    FingerDown(1, {100, 100});
    Frame();
    FingerMove(1, {100, 100 + GetParam().distancePixels});
    Lines moved = Frame();
    EXPECT_EQ(a->IsSwiping(), GetParam().swiping);
    // A distance below the limit has raised no flag, so there is no fall to check.
    if (!GetParam().swiping)
        return;
    EXPECT_EQ(moved, Lines{"A.swipe(on)"});
    // Brings the finger back to 10 pixels from its start, so the flag must fall while the touch
    // goes on. The lift then still clicks like an ordinary tap.
    FingerMove(1, {100, 110});
    EXPECT_EQ(Frame(), Lines{"A.swipe(off)"});
    FingerUp(1, {100, 110});
    EXPECT_EQ(Frame(), kClickA);
}

// At 254 DPI 3 cm are 300 pixels; a screen reporting no DPI counts as 326,
// where 3 cm are 385 pixels.
INSTANTIATE_TEST_SUITE_P(Distances, TouchSwipeTest,
                         ::testing::Values(SwipeCase{"Short", kTestDpi, 299, false},
                                           SwipeCase{"Long", kTestDpi, 301, true},
                                           SwipeCase{"ShortAtDefaultDpi", 0, 384, false},
                                           SwipeCase{"LongAtDefaultDpi", 0, 386, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Here the swipe ends the touch and the lift does not. NeverCancel does not turn an early lift
// into a click: the touch ended without meeting its end condition, so it is cancelled.
TEST_F(TouchControllerTest, EndOnSwipeClicksOneFrameAfterTheSwipeWhileTheFingerStaysDown) {
    Build([&] {
        a->touchEndMode = Mode::ETouchEndMode::EndOnSwipe;
        a->touchCancelationMode = Mode::ETouchCancelationMode::NeverCancel;
        RecordSwipe(*a, log, "A");
    });
    // Lifted before 3 cm: cancelled.
    FingerDown(1, {100, 100});
    Frame();
    FingerUp(1, {100, 100});
    EXPECT_EQ(Frame(), kCancelA);

    FingerDown(2, {100, 100});
    EXPECT_EQ(Frame(), kDownA);
    // 350 pixels are 3.5 cm, past the limit. This frame only raises the flag; the following one
    // sees it and ends the touch, and then lowers the flag after the button events.
    FingerMove(2, {100, 450});
    EXPECT_EQ(Frame(), Lines{"A.swipe(on)"});
    EXPECT_EQ(Frame(), (Lines{"A.click", "A.up", "A.state", "A.swipe(off)"}));
    EXPECT_EQ(a->touchEndType(), Mode::ETouchEndType::Swipe);
    // The finger is still down but is no fresh tap.
    EXPECT_EQ(Frame(), kNothing);
    EXPECT_FALSE(a->IsTouched());
}

// firstLifted holds the lines expected in the frame in which the first of the two fingers goes up.
struct TransferCase {
    const char* name;
    Mode::ETouchTransfertMode mode;
    Lines firstLifted;
};

class TouchTransferTest : public TouchSceneTest,
                          public ::testing::WithParamInterface<TransferCase> {};

// Both fingers lie in A's zone, and the second changes nothing while the first is held. With a
// transfer the touch passes silently to the second finger, whose lift gives the click. Without one
// the first lift clicks, and the second finger, being no fresh tap, raises nothing.
TEST_P(TouchTransferTest, LiftingTheFirstOfTwoFingers) {
    Build([&] { a->touchTransfertMode = GetParam().mode; });
    FingerDown(1, {100, 100});
    Frame();
    FingerDown(2, {150, 100});
    EXPECT_EQ(Frame(), kNothing);
    FingerUp(1, {100, 100});
    EXPECT_EQ(Frame(), GetParam().firstLifted);
    FingerUp(2, {150, 100});
    EXPECT_EQ(Frame(), GetParam().mode == Mode::ETouchTransfertMode::DontTransfertTouch ? kNothing
                                                                                        : kClickA);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, TouchTransferTest,
    ::testing::Values(
        // The click button stays down on the second finger, without a click.
        TransferCase{"Transfer", Mode::ETouchTransfertMode::SelectAnOtherValidTouchOnTouchEnd, {}},
        TransferCase{"NoTransfer", Mode::ETouchTransfertMode::DontTransfertTouch, kClickA}),
    [](const auto& info) { return std::string(info.param.name); });

struct LesserPriorityCase {
    const char* name;
    int orderOfB;
    Lines expectedB;
};

class TouchLesserPriorityTest : public TouchSceneTest,
                                public ::testing::WithParamInterface<LesserPriorityCase> {};

// A has order 10, so the cases put B at 5, 10 and 15. Only a strictly lower order is cancelled. At
// 5, A is stepped first, and its cancel reaches B before B can handle the same lift as a click of
// its own.
TEST_P(TouchLesserPriorityTest, ASuccessfulReleaseCancelsOnlyLowerOrders) {
    // Both share one finger anywhere on the screen.
    Build([&] {
        a->otherTouchCancelMode = Mode::EOtherTouchCancelMode::CancelLesserPriorityTouchOnRelease;
        for (TouchButtonController* c : {a, b}) {
            // Both must be non-exclusive, otherwise the first controller to take the finger would
            // lock the other out and there would be nothing to cancel.
            c->touchUsageMode = Mode::ETouchUsageMode::DontUseTouchExclusively;
            c->touchZones.clear();
        }
        b->SetTouchSortingOrder(GetParam().orderOfB);
    });
    FingerDown(1, {100, 100});
    Frame();
    ASSERT_TRUE(a->IsTouched());
    ASSERT_TRUE(b->IsTouched());
    FingerUp(1, {100, 100});
    Lines lifted = Frame();
    // Only B's lines are compared, so the case of equal orders does not depend on which controller
    // happens to be stepped first. A's click is checked separately.
    Lines ofB;
    for (const std::string& line : lifted) {
        if (line.starts_with("B."))
            ofB.push_back(line);
    }
    EXPECT_EQ(ofB, GetParam().expectedB);
    EXPECT_NE(std::find(lifted.begin(), lifted.end(), "A.click"), lifted.end());
}

INSTANTIATE_TEST_SUITE_P(
    Orders, TouchLesserPriorityTest,
    ::testing::Values(LesserPriorityCase{"Lower", 5, {"B.up", "B.cancel"}},
                      LesserPriorityCase{"Equal", 10, {"B.click", "B.up", "B.state"}},
                      LesserPriorityCase{"Higher", 15, {"B.click", "B.up", "B.state"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The scheduler goes through the controllers twice per frame. The first pass ends A's touch and
// frees the finger, and the second lets B start on it, so the finger is not left without an owner
// for a frame.
TEST_F(TouchControllerTest, AFingerFreedInTheFirstPassIsTakenInTheSecondPassOfTheSameFrame) {
    // A (order 10) holds the finger exclusively until its hold ends the touch
    // with the finger still down; B (order 5) takes any finger already down.
    Build([&] {
        a->touchEndMode = Mode::ETouchEndMode::EndOnHold;
        a->touchCancelationMode = Mode::ETouchCancelationMode::NeverCancel;
        buttonA->hold.holdDelay = 10.0f;  // the button's own hold stays out of the log
        // The finger has been down for a while when A lets go, so a controller that needs a fresh
        // tap would never take it.
        b->touchStartMode = Mode::ETouchStartMode::DontNeedToTap;
        b->touchZones.clear();
    });
    FingerDown(1, {100, 100});
    EXPECT_EQ(Frame(), kDownA);
    Lines frame;
    // Runs until something is logged, at most 60 frames. B must be untouched in every silent frame
    // and touched in the first one with events, which excludes both an early start and a late one.
    for (int i = 0; i < 60 && frame.empty(); ++i) {
        frame = Frame();
        EXPECT_EQ(b->IsTouched(), !frame.empty());
    }
    EXPECT_EQ(frame, (Lines{"A.click", "A.up", "A.state", "B.down", "B.state"}));
    EXPECT_EQ(b->CurrentTouchIndex(), 0);
    // The index is exclusive again, now on behalf of B, as A's claim ended with its touch.
    EXPECT_TRUE(UniButton::TouchUsageManager::IsTouchUsedExclusively(0));
}

// One frame carries both the lift of the first finger and the landing of the second. A has to
// finish the old touch completely before starting the new one, or the second tap would be lost.
// The second finger has index 1.
TEST_F(TouchControllerTest, AFingerLiftedAndATapInTheSameFrameRestartAfterTheFirstPass) {
    Build();
    FingerDown(1, {100, 100});
    Frame();
    FingerUp(1, {100, 100});
    FingerDown(2, {120, 100});
    EXPECT_EQ(Frame(), (Lines{"A.click", "A.up", "A.state", "A.down", "A.state"}));
    EXPECT_EQ(a->CurrentTouchIndex(), 1);
}

// Exclusivity exists only through the usage manager's registry. Without it nobody can see that A
// has claimed the finger, so B takes it too, in the order of priority.
TEST_F(TouchControllerTest, WithoutAUsageManagerExclusiveControllersShareAFinger) {
    Build([&] { b->touchZones.clear(); }, {.scheduler = true, .usageManager = false});
    FingerDown(1, {100, 100});
    EXPECT_EQ(Frame(), (Lines{"A.down", "A.state", "B.down", "B.state"}));
}

// Only the component is disabled, while its object and button stay active. The scheduler already
// knows the controller, so it has to leave it out while it is disabled, and two frames are run to
// show that it stays out.
TEST_F(TouchControllerTest, ADisabledControllerTakesNoTouchWhileItsObjectStaysActive) {
    Build();
    Frame();  // registered with the scheduler
    ASSERT_TRUE(a->manageByScheduler());
    a->SetEnabled(false);
    FingerDown(1, {100, 100});
    Frame();
    Frame();
    EXPECT_FALSE(buttonA->Pressed());
    // The finger is lifted and a frame is run before enabling, so the next finger counts as a
    // fresh tap and not as one that was already down.
    FingerUp(1, {100, 100});
    Frame();
    a->SetEnabled(true);
    FingerDown(2, {100, 100});
    EXPECT_EQ(Frame(), kDownA);
}

// Button 0 is in the default filter and button 1 is not. Mouse buttons and fingers share one range
// of keys, so a claim on button 0 also blocks the finger with key 0. B therefore ignores a finger
// that lands in its own zone.
TEST_F(TouchControllerTest, MouseButtonsInTheFilterTouchAndShareTheFingerKeys) {
    Build();
    MouseButton(1, true, {100, 100});  // not in the filter
    EXPECT_EQ(Frame(), kNothing);
    MouseButton(1, false, {100, 100});
    MouseButton(0, true, {100, 100});
    EXPECT_EQ(Frame(), kDownA);
    EXPECT_EQ(a->currentTouchInfos().touchInstigator, Mode::ETouchInstigator::Mouse);
    // Finger 0 has the key of mouse button 0, held exclusively by A.
    FingerDown(1, {400, 100});
    EXPECT_EQ(Frame(), kNothing);
    // The finger with the same key is still down, yet A must end with the mouse button, since that
    // is what started its touch.
    MouseButton(0, false, {100, 100});
    EXPECT_EQ(Frame(), kClickA);
}

// The switch affects fingers only: the same spot pressed with the mouse starts a touch as usual.
TEST_F(TouchControllerTest, FingersAreIgnoredWhileMultiTouchIsDeactivated) {
    Build();
    UniButton::TouchUtility::SetDeactivateMultiTouch(true);
    FingerDown(1, {100, 100});
    EXPECT_EQ(Frame(), kNothing);
    MouseButton(0, true, {100, 100});
    EXPECT_EQ(Frame(), kDownA);
}

// This start mode also accepts a finger that is already down when the controller is enabled.
// Finger 1 is still down at index 0, so enabling again could pull A back to it in place of the
// forced index 1.
TEST_F(TouchControllerTest, AForcedTouchIsKeptWhenTheControllerEnablesAgain) {
    Build([&] { a->touchStartMode = Mode::ETouchStartMode::MustTapButDontNeedToOnEnable; });
    FingerDown(1, {100, 100});
    FingerDown(2, {150, 100});
    Frame();
    ASSERT_EQ(a->CurrentTouchIndex(), 0);
    // ForceStartTouch raises its events during the call and not in a frame, so the log is emptied
    // first and read directly afterwards. The old touch is cancelled before the new one begins.
    log.clear();
    a->ForceStartTouch(1, false);
    EXPECT_EQ(log, (Lines{"A.up", "A.cancel", "A.down", "A.state"}));
    // Two frames give the controller time to enable again. After them the forced touch must still
    // be held, with index 0 released and index 1 claimed exclusively.
    Frame();
    Frame();
    EXPECT_EQ(a->CurrentTouchIndex(), 1);
    EXPECT_TRUE(a->buttonEnabled());
    EXPECT_FALSE(usage->usedTouches().ContainsKey(0));
    EXPECT_TRUE(usage->usedExclusivelyTouches().ContainsKey(1));
}

// Disabling the button takes effect when the controller is next stepped, where it cancels the
// touch although the finger is still down. Once the button is enabled again, a new tap is accepted
// without any other reset.
TEST_F(TouchControllerTest, ADisabledButtonCancelsTheTouchUntilItIsEnabledAgain) {
    Build();
    FingerDown(1, {100, 100});
    Frame();
    buttonA->SetEnabled(false);
    EXPECT_EQ(Frame(), kCancelA);
    EXPECT_FALSE(a->buttonEnabled());
    FingerUp(1, {100, 100});
    Frame();
    buttonA->SetEnabled(true);
    FingerDown(2, {100, 100});
    EXPECT_EQ(Frame(), kDownA);
}

}  // namespace
}  // namespace input_ui::test
