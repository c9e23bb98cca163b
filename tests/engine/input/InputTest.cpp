// The input snapshot: touch phases, ids and order, mouse and key presses
// shorter than a frame, named axes, the pause cancellation, and the
// equivalence of a recorded file with the same input from SDL.
#include <gtest/gtest.h>

#include <SDL.h>

#include <array>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/input/Input.h"
#include "engine/input/RecordedInput.h"
#include "engine/input/SdlInput.h"
#include "engine/scene/TestWorld.h"
#include "engine/time/Clock.h"

namespace engine {

// GoogleTest finds this by argument-dependent look-up when it prints a failed comparison, so it
// has to stay in the namespace of Touch. Moved into the anonymous namespace below, it would no
// longer be found that way and failures would fall back to a generic dump.
void PrintTo(const Touch& t, std::ostream* os) {
    // Indexed by the numeric value of the phase, so the names must keep the order of the
    // TouchPhase enumerators, with one name for each; a new phase without a name would read past
    // the end.
    static const char* const kPhases[] = {"Began", "Moved", "Stationary", "Ended", "Canceled"};
    *os << "{id " << t.fingerId << " " << kPhases[static_cast<int>(t.phase)] << " at ("
        << t.position.x << ", " << t.position.y << ") delta (" << t.deltaPosition.x << ", "
        << t.deltaPosition.y << ")}";
}

namespace testing {
namespace {

using Phase = TouchPhase;

// Builds an expected entry. The phase comes before the position here, unlike in Touch itself, so
// that the delta can be left out and be zero, as it is for a touch that has just begun or has not
// moved.
Touch T(int id, Phase phase, Vector2 position, Vector2 delta = {}) {
    return Touch{id, position, delta, phase};
}

// Copies the span into a vector, which gives the tests an == to compare with and lets Capture keep
// the touches of one frame while later frames replace the snapshot.
std::vector<Touch> Touches() {
    auto span = Input::touches();
    return {span.begin(), span.end()};
}

// Queues one finger event. The source is the device's number for the finger, not the fingerId the
// snapshot shows: source 42 appears as id 0 in the first test. The effect is visible only after
// the next world.Step().
void Finger(TouchEvent::Kind kind, std::int64_t source, Vector2 position) {
    Input::Push(TouchEvent{kind, 0, source, position});
}

class InputTest : public ::testing::Test {
protected:
    // Input keeps its state in statics, so it is reset on both sides of a test; otherwise a finger
    // or button left down by one test would still be down in the next.
    void SetUp() override { Input::ResetForNewRun(); }
    void TearDown() override { Input::ResetForNewRun(); }
    TestWorld world;
};

// All three events arrive before one frame. That frame shows Began at the last position before the
// lift, (12, 20), with no delta. The lift is held back to the second frame, whose delta is (15,
// 25) - (12, 20) = (3, 5), and the third frame has no touch.
TEST_F(InputTest, TapShorterThanAFrameShowsBeganThenEnded) {
    Finger(TouchEvent::Kind::Down, 42, {10, 20});
    Finger(TouchEvent::Kind::Move, 42, {12, 20});
    Finger(TouchEvent::Kind::Up, 42, {15, 25});
    world.Step();
    EXPECT_EQ(Touches(), (std::vector{T(0, Phase::Began, {12, 20})}));
    world.Step();
    EXPECT_EQ(Touches(), (std::vector{T(0, Phase::Ended, {15, 25}, {3, 5})}));
    world.Step();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, PhasesAndDeltasFollowTheChangeSinceThePreviousSnapshot) {
    Finger(TouchEvent::Kind::Down, 5, {100, 100});
    world.Step();
    Finger(TouchEvent::Kind::Move, 5, {110, 100});
    // Two moves within one frame collapse into one entry: the delta runs from the position of the
    // previous snapshot to the latest one, (110, 130) - (100, 100) = (10, 30).
    Finger(TouchEvent::Kind::Move, 5, {110, 130});
    world.Step();
    EXPECT_EQ(Touches(), (std::vector{T(0, Phase::Moved, {110, 130}, {10, 30})}));
    world.Step();
    EXPECT_EQ(Touches(), (std::vector{T(0, Phase::Stationary, {110, 130})}));
    // Moving away and back within one frame is no movement.
    Finger(TouchEvent::Kind::Move, 5, {200, 200});
    Finger(TouchEvent::Kind::Move, 5, {110, 130});
    world.Step();
    EXPECT_EQ(Touches(), (std::vector{T(0, Phase::Stationary, {110, 130})}));
    // A cancel carries a position of its own, so the Canceled entry can still have a delta, here
    // (111, 131) - (110, 130) = (1, 1).
    Finger(TouchEvent::Kind::Cancel, 5, {111, 131});
    world.Step();
    EXPECT_EQ(Touches(), (std::vector{T(0, Phase::Canceled, {111, 131}, {1, 1})}));
}

TEST_F(InputTest, IdsAreSmallAndReusedOnlyAfterTheFrameThatShowedTheEnd) {
    Finger(TouchEvent::Kind::Down, 1000, {1, 1});
    Finger(TouchEvent::Kind::Down, 2000, {2, 2});
    world.Step();
    EXPECT_EQ(Touches(), (std::vector{T(0, Phase::Began, {1, 1}), T(1, Phase::Began, {2, 2})}));

    // The first finger lifts and a third comes down in the same frame: id 0
    // is still taken by the Ended entry.
    Finger(TouchEvent::Kind::Up, 1000, {1, 1});
    Finger(TouchEvent::Kind::Down, 3000, {3, 3});
    world.Step();
    EXPECT_EQ(Touches(), (std::vector{T(0, Phase::Ended, {1, 1}), T(1, Phase::Stationary, {2, 2}),
                                      T(2, Phase::Began, {3, 3})}));

    // Now id 0 is free; the newest touch comes last although its id is lowest.
    Finger(TouchEvent::Kind::Down, 1000, {4, 4});
    world.Step();
    EXPECT_EQ(Touches(),
              (std::vector{T(1, Phase::Stationary, {2, 2}), T(2, Phase::Stationary, {3, 3}),
                           T(0, Phase::Began, {4, 4})}));
    // GetTouch takes an index into the snapshot, not a finger id: index 2 is the newest touch,
    // whose id is 0. With three entries, index 3 is the first one out of range.
    EXPECT_EQ(Input::GetTouch(2).fingerId, 0);
    EXPECT_THROW(Input::GetTouch(3), std::out_of_range);
}

TEST_F(InputTest, ATouchEndedAndBegunAgainBetweenFramesKeepsBothEntries) {
    // The same source lifts and touches again before the frame: two touches.
    Finger(TouchEvent::Kind::Down, 7, {1, 1});
    world.Step();
    Finger(TouchEvent::Kind::Up, 7, {1, 1});
    // The new touch cannot join the old entry, and id 0 is still in use by Ended, so it gets id 1.
    // The move that follows is folded into its Began entry, which shows (6, 6) with a zero delta.
    Finger(TouchEvent::Kind::Down, 7, {5, 5});
    Finger(TouchEvent::Kind::Move, 7, {6, 6});
    world.Step();
    EXPECT_EQ(Touches(), (std::vector{T(0, Phase::Ended, {1, 1}), T(1, Phase::Began, {6, 6})}));
    world.Step();
    // A touch keeps its id for as long as it lives; it is not renumbered to 0 when that id becomes
    // free.
    EXPECT_EQ(Touches(), (std::vector{T(1, Phase::Stationary, {6, 6})}));
}

TEST_F(InputTest, MouseClickShorterThanAFrameShowsDownOnceThenUp) {
    Input::Push(MouseButtonEvent{0, true, {30, 40}});
    Input::Push(MouseButtonEvent{0, false, {31, 41}});
    world.Step();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
    // Only the release is put off to the next frame. The pointer is already at the position of the
    // release, (31, 41), in the frame that shows the press.
    EXPECT_EQ(Input::mousePosition(), (Vector2{31, 41}));
    world.Step();
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    world.Step();
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
    // Nothing of it became a touch, and no finger becomes the mouse.
    EXPECT_EQ(Input::touchCount(), 0);
    Finger(TouchEvent::Kind::Down, 1, {300, 300});
    world.Step();
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::mousePosition(), (Vector2{31, 41}));
}

// Unlike a click from rest, this needs no second frame: the button was held before and is held
// after, so up, down and held can all be true in the same snapshot.
TEST_F(InputTest, HeldButtonReleasedAndPressedAgainShowsUpAndDownInOneFrame) {
    Input::Push(MouseButtonEvent{1, true, {}});
    world.Step();
    Input::Push(MouseButtonEvent{1, false, {}});
    Input::Push(MouseButtonEvent{1, true, {}});
    world.Step();
    EXPECT_TRUE(Input::GetMouseButtonUp(1));
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_TRUE(Input::GetMouseButton(1));
    world.Step();
    EXPECT_FALSE(Input::GetMouseButtonUp(1));
    EXPECT_FALSE(Input::GetMouseButtonDown(1));
    EXPECT_TRUE(Input::GetMouseButton(1));
    EXPECT_FALSE(Input::GetMouseButton(0));
    // A button that was never pressed reads as not held; asking for it is no error.
    EXPECT_FALSE(Input::GetMouseButton(7));
}

TEST_F(InputTest, KeysAndNamedAxes) {
    Input::Push(KeyEvent{"leftshift", true});
    Input::Push(KeyEvent{"a", true});
    Input::Push(KeyEvent{"space", true});
    Input::Push(KeyEvent{"space", false});
    world.Step();
    EXPECT_TRUE(Input::GetKey("leftshift"));
    EXPECT_TRUE(Input::GetKey("Left Shift"));  // normalised before the look-up
    EXPECT_TRUE(Input::GetKeyDown("space"));
    // Named buttons are driven by keys set up by default: space drives Jump and leftshift drives
    // Fire3. Key a alone pulls Horizontal to -1.
    EXPECT_TRUE(Input::GetButtonDown("Jump"));
    EXPECT_TRUE(Input::GetButton("Fire3"));
    EXPECT_EQ(Input::GetAxis("Horizontal"), -1.0f);
    EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f);

    Input::Push(KeyEvent{"right", true});
    world.Step();
    // The release of space pushed before the first frame shows only now, because that frame
    // already showed the press. The named button Jump follows its key.
    EXPECT_TRUE(Input::GetKeyUp("space"));
    EXPECT_TRUE(Input::GetButtonUp("Jump"));
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);  // both directions held

    // The first list holds the negative keys and the second the positive ones, so q gives -1. The
    // capital Q matches the key event "q", which shows that names given here are normalised too.
    Input::SetAxis("Steer", {{"Q"}, {"e"}});
    Input::Push(KeyEvent{"q", true});
    world.Step();
    EXPECT_EQ(Input::GetAxis("Steer"), -1.0f);

    LogCapture log;
    EXPECT_EQ(Input::GetAxis("Throttle"), 0.0f);
    EXPECT_FALSE(Input::GetButton("Throttle"));
    // The axis and the button look-up of the unknown name both give a neutral value, and together
    // they leave exactly one matching warning.
    EXPECT_EQ(log.Count(LogLevel::Warning, "\"Throttle\" is not set up"), 1u);
}

TEST_F(InputTest, PauseCancelsLiveTouchesAndReleasesMouseButtons) {
    std::vector<bool> appEvents;
    Input::SetApplicationEventHandler([&](bool pause) { appEvents.push_back(pause); });
    Finger(TouchEvent::Kind::Down, 1, {10, 10});
    Input::Push(MouseButtonEvent{0, true, {5, 5}});
    Input::Push(KeyEvent{"w", true});
    world.Step();

    Input::Push(AppEvent{true});
    // No frame has run since the push, so the handler is called from within Push itself. Loop
    // below depends on this.
    EXPECT_EQ(appEvents, std::vector<bool>{true});
    // Input that came before the pause and that no frame showed is dropped.
    Finger(TouchEvent::Kind::Down, 2, {20, 20});
    Input::Push(MouseButtonEvent{2, true, {5, 5}});
    // The pause event only calls the handler; ending the touches and buttons takes this separate
    // call, which the owner of the loop makes when the pause takes effect.
    Input::CancelForPause();
    // The device's late events for the cancelled finger change nothing.
    Finger(TouchEvent::Kind::Move, 1, {11, 11});
    Finger(TouchEvent::Kind::Up, 1, {11, 11});
    world.Step();
    // Canceled is reported where the finger was last shown, (10, 10), not at (11, 11) from the
    // late events. Finger 2 has no entry, since no frame had shown it.
    EXPECT_EQ(Touches(), (std::vector{T(0, Phase::Canceled, {10, 10})}));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    // Button 2 went down before the pause but in no frame, so its press is dropped whole and never
    // shows as down or held.
    EXPECT_FALSE(Input::GetMouseButtonDown(2));
    EXPECT_FALSE(Input::GetMouseButton(2));
    EXPECT_TRUE(Input::GetKey("w"));  // keys are not touched by a pause
    world.Step();
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
}

TEST_F(InputTest, ScreenDefaultsAndOverrides) {
    EXPECT_EQ(Screen::width(), 540);
    EXPECT_EQ(Screen::height(), 960);
    EXPECT_EQ(Screen::dpi(), 0.0f);
    Screen::SetSize(1080, 1920);
    Screen::SetSize(0, 0);  // a minimised window keeps the last size
    Screen::SetDpi(401);
    EXPECT_EQ(Screen::width(), 1080);
    EXPECT_EQ(Screen::height(), 1920);
    EXPECT_EQ(Screen::dpi(), 401.0f);
    Screen::SetDpi(-3);
    // A negative density is stored as 0, the same value as when none has been set.
    EXPECT_EQ(Screen::dpi(), 0.0f);
    EXPECT_TRUE(Input::multiTouchEnabled());
    // Resetting Input also puts Screen back to its defaults, so the fixture covers both classes.
    Input::ResetForNewRun();
    EXPECT_EQ(Screen::width(), 540);
}

TEST_F(InputTest, TheSafeAreaIsTheWholeScreenUntilSetAndOrientationFollowsTheSize) {
    EXPECT_EQ(Screen::safeArea(), Rect(0, 0, 540, 960));
    EXPECT_EQ(Screen::orientation(), ScreenOrientation::Portrait);
    Screen::SetSize(1920, 1080);
    EXPECT_EQ(Screen::safeArea(), Rect(0, 0, 1920, 1080));  // follows the size
    EXPECT_EQ(Screen::orientation(), ScreenOrientation::Landscape);
    Screen::SetSize(800, 800);
    EXPECT_EQ(Screen::orientation(), ScreenOrientation::Portrait);  // square counts as portrait
    Screen::SetSafeArea(Rect(0, 60, 800, 700));
    Screen::SetSize(900, 900);
    // Once set, the safe area no longer follows the size: it stays as given although the screen
    // went from 800 to 900. Only the reset returns it to the whole screen.
    EXPECT_EQ(Screen::safeArea(), Rect(0, 60, 800, 700));
    Input::ResetForNewRun();
    EXPECT_EQ(Screen::safeArea(), Rect(0, 0, 540, 960));
}

// --- The same input from a recorded file and from SDL ---------------------

struct FrameState {
    std::vector<Touch> touches;
    std::array<bool, 9> mouse{};  // held, down, up for buttons 0..2
    Vector2 mousePosition;
    std::array<bool, 3> space{};  // held, down, up
    // Compares all members, so a difference in any touch, button, position or key makes the two
    // frames unequal.
    bool operator==(const FrameState&) const = default;
};

// Has to run after world.Step() and before the next one, since the down and up flags and the touch
// entries belong to a single frame.
FrameState Capture() {
    FrameState s;
    s.touches = Touches();
    for (int b = 0; b < 3; ++b) {
        // Each button takes three places in a row: held, down, up. Button 1, the right one, is
        // therefore at 3, 4 and 5, which the checks at the end of the equivalence test rely on.
        s.mouse[b * 3] = Input::GetMouseButton(b);
        s.mouse[b * 3 + 1] = Input::GetMouseButtonDown(b);
        s.mouse[b * 3 + 2] = Input::GetMouseButtonUp(b);
    }
    s.mousePosition = Input::mousePosition();
    s.space = {Input::GetKey("space"), Input::GetKeyDown("space"), Input::GetKeyUp("space")};
    return s;
}

// Plays the part of the application's loop: one iteration per 1/60 s of the
// run's clock; a frame when running, only the clock and the input sources
// while paused. Pausing takes effect between frames.
class Loop {
public:
    explicit Loop(TestWorld& world) : world_(world) {
        // The handler keeps a pointer to this Loop, so pause and resume events may be pushed only
        // while it is alive. In the test below they come only from the feed inside Run.
        Input::SetApplicationEventHandler([this](bool pause) {
            // Called during feed. A pause is merely noted, and ignored if already paused, while a
            // resume clears the flag at once, so the following iteration runs a frame again.
            if (pause && !paused_)
                pauseRequested_ = true;
            else if (!pause)
                paused_ = false;
        });
    }

    // `feed(iteration)` brings the input due at this iteration of the loop.
    template <class Feed>
    std::vector<FrameState> Run(int iterations, Feed feed) {
        // Gets one entry per frame run, not per iteration; paused iterations add nothing, so the
        // result can be shorter than the iteration count.
        std::vector<FrameState> frames;
        for (int i = 1; i <= iterations; ++i) {
            if (paused_) {
                // No Step runs while paused, so the clock is moved by hand. The recording is fed
                // by clock time; if the clock stood still, its resume line would never come due
                // and the loop would stay paused.
                Clock::Advance(TestWorld::kFrameDelta);
                feed(i);
                continue;
            }
            feed(i);
            world_.Step();
            frames.push_back(Capture());
            // Applied after the frame is captured, so the frame that received the pause still
            // shows its touches and buttons as live. The cancelled entries wait for the first
            // frame after the resume.
            if (pauseRequested_) {
                pauseRequested_ = false;
                paused_ = true;
                Input::CancelForPause();
            }
        }
        return frames;
    }

private:
    TestWorld& world_;
    bool paused_ = false;
    // Kept apart from paused_ because the event arrives before the frame of the same iteration;
    // setting paused_ directly would skip the CancelForPause call that goes with the change.
    bool pauseRequested_ = false;
};

// Each line's iteration is the first whose clock (i / 60 s) reaches its time.
constexpr const char* kRecording = R"(# a tap shorter than a frame
0.010 touch 7 began 0.25 0.5
0.012 touch 7 ended 0.25 0.5
0.030 touch 8 began 0.5 0.5   # iteration 2: id 0 still shows Ended
0.040 touch 8 moved 0.5 0.625
0.040 mousemove 0.25 0.25
0.041 mouse left down 0.25 0.25
0.042 mouse left up 0.25 0.25

# finger 8 lifted, 9 and 10 put down, all before frame 5
0.070 touch 9 began 0.75 0.25
0.071 touch 8 ended 0.5 0.625
0.072 touch 10 began 0.25 0.75
0.090 key down space
0.095 mouse right down 0.5 0.5
0.110 app pause
0.130 touch 9 moved 0.5 0.5
0.140 key up space
0.160 app resume
0.190 touch 12 began 0.5 0.25
)";

struct TimedSdlEvent {
    // The loop iteration that delivers the event, worked out from the recorded time: 0.030 s x 60
    // = 1.8 gives iteration 2, and 0.070 s x 60 = 4.2 gives iteration 5.
    int iteration;
    SDL_Event event;
};

SDL_Event FingerEvent(Uint32 type, SDL_FingerID finger, float x, float yFromTop) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 3;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    // SDL measures finger positions as fractions of the window from the top, while the recording
    // counts from the bottom: 0.375 here is 0.625 there, which is y = 600 on a height of 960.
    e.tfinger.y = yFromTop;
    return e;
}

SDL_Event MouseEvent(Uint32 type, Uint8 button, int x, int yFromTop) {
    SDL_Event e{};
    e.type = type;
    // SDL_Event is a union, and motion and button events have their own members with their own x
    // and y, so the type decides which is filled. Coordinates are whole pixels from the top: 720
    // becomes 960 - 720 = 240 in the snapshot.
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = yFromTop;
    } else {
        e.button.button = button;
        e.button.x = x;
        e.button.y = yFromTop;
    }
    return e;
}

SDL_Event KeyboardEvent(Uint32 type, SDL_Keycode key) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    return e;
}

SDL_Event WindowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    // SDL gives minimise and restore the same event type and tells them apart only by this field.
    // They stand in for the recording's app pause and app resume.
    e.window.event = what;
    return e;
}

// The recording above as a device would deliver it (540 x 960 window).
std::vector<TimedSdlEvent> SdlEvents() {
    // Fingers 501 to 505 play the recorded 7, 8, 9, 10 and 12; the numbers may differ because the
    // snapshot assigns its own ids. The order within an iteration matters: in iteration 5, finger
    // 503 goes down before 502 lifts, as in the recording.
    return {
        {1, FingerEvent(SDL_FINGERDOWN, 501, 0.25f, 0.5f)},
        {1, FingerEvent(SDL_FINGERUP, 501, 0.25f, 0.5f)},
        {2, FingerEvent(SDL_FINGERDOWN, 502, 0.5f, 0.5f)},
        {3, FingerEvent(SDL_FINGERMOTION, 502, 0.5f, 0.375f)},
        {3, MouseEvent(SDL_MOUSEMOTION, 0, 135, 720)},
        {3, MouseEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 135, 720)},
        {3, MouseEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 135, 720)},
        {5, FingerEvent(SDL_FINGERDOWN, 503, 0.75f, 0.75f)},
        {5, FingerEvent(SDL_FINGERUP, 502, 0.5f, 0.375f)},
        {5, FingerEvent(SDL_FINGERDOWN, 504, 0.25f, 0.25f)},
        {6, KeyboardEvent(SDL_KEYDOWN, SDLK_SPACE)},
        {6, MouseEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 270, 480)},
        {7, WindowEvent(SDL_WINDOWEVENT_MINIMIZED)},
        {8, FingerEvent(SDL_FINGERMOTION, 503, 0.5f, 0.5f)},
        {9, KeyboardEvent(SDL_KEYUP, SDLK_SPACE)},
        {10, WindowEvent(SDL_WINDOWEVENT_RESTORED)},
        {12, FingerEvent(SDL_FINGERDOWN, 505, 0.5f, 0.75f)},
    };
}

// The last recorded line, at 0.190 s, falls in iteration 12, so two more iterations show the touch
// at rest. Three of the 14 are paused, which leaves 11 frames.
constexpr int kIterations = 14;

TEST_F(InputTest, RecordedFileGivesTheSameSnapshotsAsTheSameInputFromSdl) {
    std::string error;
    // Returns null when the text cannot be parsed and leaves the reason in error, which the
    // assertion prints.
    std::unique_ptr<RecordedInput> recording = RecordedInput::Parse(kRecording, error);
    ASSERT_TRUE(recording) << error;
    std::vector<FrameState> recorded =
        Loop(world).Run(kIterations, [&](int) { recording->Pump(Clock::RealtimeSinceStartup()); });
    // Proves that the iterations were enough to consume the whole recording; otherwise the
    // comparison would silently cover only part of it.
    EXPECT_TRUE(recording->finished());
    recording.reset();

    // The second run must start from the same clock and input state as the first, which ended with
    // touch 12 still down; without the resets the frames could not match.
    TestWorld::NewApplicationRun();
    Input::ResetForNewRun();
    // The same 540 x 960 that Screen has after a reset, so a recorded 0.25 0.5 and the SDL finger
    // at 0.25, 0.5 both land on (135, 480).
    const SdlScreenSize screen{540, 960, 540, 960};
    std::vector<TimedSdlEvent> events = SdlEvents();
    std::vector<FrameState> fromSdl = Loop(world).Run(kIterations, [&](int iteration) {
        for (const TimedSdlEvent& e : events) {
            if (e.iteration != iteration)
                continue;
            std::optional<InputEvent> event = TranslateSdlEvent(e.event, screen);
            // A fatal assertion returns only from this lambda, so the loop goes on with the next
            // iteration and the test is still marked as failed.
            ASSERT_TRUE(event);
            Input::Push(*event);
        }
    });

    // Frames 1-7 run, iterations 8-10 are paused, frames 8-11 follow.
    ASSERT_EQ(recorded.size(), 11u);
    // The sizes are asserted, not just expected, because the loops below index both vectors with
    // the same number.
    ASSERT_EQ(fromSdl.size(), recorded.size());
    for (std::size_t f = 0; f < recorded.size(); ++f)
        EXPECT_EQ(fromSdl[f], recorded[f]) << "frame " << f + 1;

    // Pixel positions of the recorded fractions, counted from the bottom left: c is 0.75 x 540 =
    // 405 and 0.25 x 960 = 240, and bMoved is 0.625 x 960 = 600 high.
    const Vector2 a{135, 480}, b{270, 480}, bMoved{270, 600}, c{405, 240}, d{135, 720};
    // In frame 5 the entries stand in order of beginning, not of id: finger 8 has id 1, finger 9
    // takes id 0, free since frame 2 showed its end, and finger 10 gets 2 because 1 is still shown
    // as Ended.
    std::vector<std::vector<Touch>> expected = {
        {T(0, Phase::Began, a)},
        {T(0, Phase::Ended, a), T(1, Phase::Began, b)},
        {T(1, Phase::Moved, bMoved, {0, 120})},
        {T(1, Phase::Stationary, bMoved)},
        {T(1, Phase::Ended, bMoved), T(0, Phase::Began, c), T(2, Phase::Began, d)},
        {T(0, Phase::Stationary, c), T(2, Phase::Stationary, d)},
        {T(0, Phase::Stationary, c), T(2, Phase::Stationary, d)},
        {T(0, Phase::Canceled, c), T(2, Phase::Canceled, d)},
        {T(0, Phase::Began, {270, 240})},
        {T(0, Phase::Stationary, {270, 240})},
        {T(0, Phase::Stationary, {270, 240})},
    };
    // Checking the recorded run is enough, since the SDL run was compared with it frame by frame
    // above. This guards against both being wrong in the same way.
    for (std::size_t f = 0; f < expected.size(); ++f)
        EXPECT_EQ(recorded[f].touches, expected[f]) << "frame " << f + 1;

    // The click shorter than a frame: down in frame 3, up in frame 4.
    EXPECT_EQ(recorded[2].mouse[0], true);
    EXPECT_EQ(recorded[2].mouse[1], true);
    EXPECT_EQ(recorded[3].mouse[2], true);
    EXPECT_EQ(recorded[3].mouse[0], false);
    EXPECT_EQ(recorded[2].mousePosition, (Vector2{135, 240}));
    // The right button held from frame 6 is released by the pause (frame 8).
    EXPECT_TRUE(recorded[6].mouse[3]);
    EXPECT_TRUE(recorded[7].mouse[5]);
    EXPECT_FALSE(recorded[7].mouse[3]);
    // The key released during the pause shows up after it.
    EXPECT_EQ(recorded[6].space, (std::array<bool, 3>{true, false, false}));
    // A pause leaves keys alone, so space counts as held until its own release, which came in a
    // paused iteration and waits for frame 8, the first one after it.
    EXPECT_EQ(recorded[7].space, (std::array<bool, 3>{false, false, true}));
}

TEST_F(InputTest, PointerCaptureHidesEveryPointerFromTheGameUntilItEnds) {
    // Reads the touches as the capturer sees them, unaffected by the capture, to set beside what
    // the game gets from Touches().
    auto raw = [] {
        auto span = Input::rawTouches();
        return std::vector<Touch>(span.begin(), span.end());
    };
    Finger(TouchEvent::Kind::Down, 1, {10, 10});
    Input::Push(MouseButtonEvent{0, true, {5, 5}});
    world.Step();
    ASSERT_EQ(Input::touchCount(), 1);
    ASSERT_TRUE(Input::GetMouseButton(0));

    // The held finger and button end for the game; the capturer sees them go on.
    Input::SetPointerCapture(true);
    // The capture shows in the next snapshot. There the game gets one last Canceled entry and a
    // button release, while the raw view carries on with the same finger and button.
    world.Step();
    EXPECT_EQ(Touches(), (std::vector{T(0, Phase::Canceled, {10, 10})}));
    EXPECT_EQ(raw(), (std::vector{T(0, Phase::Stationary, {10, 10})}));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_TRUE(Input::GetRawMouseButton(0));

    // A touch begun under the capture never shows, even after the release.
    Finger(TouchEvent::Kind::Down, 2, {20, 20});
    world.Step();
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_EQ(raw().size(), 2u);
    // Ending the capture is not enough to bring back pointers that were down during it. They stay
    // hidden until they lift, so the game never sees a touch that starts halfway.
    Input::SetPointerCapture(false);
    world.Step();
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_FALSE(Input::GetMouseButton(0));
    Finger(TouchEvent::Kind::Up, 2, {20, 20});
    Finger(TouchEvent::Kind::Up, 1, {10, 10});
    Input::Push(MouseButtonEvent{0, false, {5, 5}});
    // The lifts of hidden pointers pass unseen as well: there is no Ended entry and no button up,
    // since the game was already told of their end or never knew of them.
    world.Step();
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_FALSE(Input::GetMouseButtonUp(0));

    // Once they ended, new pointers reach the game again.
    Finger(TouchEvent::Kind::Down, 3, {30, 30});
    Input::Push(MouseButtonEvent{0, true, {5, 5}});
    world.Step();
    // A second frame, so that the new touch is checked as one that lives on, Stationary after its
    // Began, and the button as still held.
    world.Step();
    EXPECT_EQ(Touches(), (std::vector{T(0, Phase::Stationary, {30, 30})}));
    EXPECT_TRUE(Input::GetMouseButton(0));
}

}  // namespace
}  // namespace testing
}  // namespace engine
