// The SDL translator on hand-made events: coordinates, key names, what it
// drops, and the synthesis hints.
#include <gtest/gtest.h>

#include <SDL.h>

#include <optional>

#include "engine/input/SdlInput.h"

namespace engine::testing {
namespace {

// A HiDPI window: 270 x 480 in window coordinates, 540 x 960 drawable pixels.
constexpr SdlScreenSize kHiDpi{270, 480, 540, 960};

// Tests fill in the fields they care about and rely on the rest being zero, such as the position
// of a button release or the repeat count of a key.
SDL_Event Event(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

TEST(SdlInput, FingersGoFromNormalisedTopLeftToDrawablePixelsFromBottomLeft) {
    SDL_Event e = Event(SDL_FINGERMOTION);
    e.tfinger.touchId = 9;
    // The id needs more than 32 bits, so narrowing it anywhere on the way would show up in the
    // comparison.
    e.tfinger.fingerId = 123456789012345;
    e.tfinger.x = 0.25f;
    e.tfinger.y = 0.125f;
    // SDL gives fingers as fractions of the window with y growing downwards. x is 0.25 * 540 =
    // 135, and y is flipped: (1 - 0.125) * 960 = 840.
    EXPECT_EQ(TranslateSdlEvent(e, kHiDpi),
              InputEvent(TouchEvent{TouchEvent::Kind::Move, 9, 123456789012345, {135, 840}}));
    e.type = SDL_FINGERDOWN;
    EXPECT_EQ(std::get<TouchEvent>(*TranslateSdlEvent(e, kHiDpi)).kind, TouchEvent::Kind::Down);
    e.type = SDL_FINGERUP;
    EXPECT_EQ(std::get<TouchEvent>(*TranslateSdlEvent(e, kHiDpi)).kind, TouchEvent::Kind::Up);
}

TEST(SdlInput, MouseGoesFromWindowCoordinatesToDrawablePixelsFromBottomLeft) {
    SDL_Event down = Event(SDL_MOUSEBUTTONDOWN);
    down.button.button = SDL_BUTTON_RIGHT;
    down.button.x = 10;
    down.button.y = 20;
    // Mouse positions come in window units, here half a drawable pixel each way: x is 10 * 2 = 20
    // and y is 960 - 20 * 2 = 920. SDL numbers the right button 3 and the middle one 2, while the
    // engine uses 1 and 2, so the numbers need a mapping rather than an offset.
    EXPECT_EQ(TranslateSdlEvent(down, kHiDpi), InputEvent(MouseButtonEvent{1, true, {20, 920}}));

    SDL_Event up = Event(SDL_MOUSEBUTTONUP);
    up.button.button = SDL_BUTTON_MIDDLE;
    // No position was set, so this is the window's top left corner, which is the full height of
    // 960 once y is flipped.
    EXPECT_EQ(TranslateSdlEvent(up, kHiDpi), InputEvent(MouseButtonEvent{2, false, {0, 960}}));

    SDL_Event move = Event(SDL_MOUSEMOTION);
    move.motion.x = 270;
    move.motion.y = 480;
    // The far corner in window units maps to the full width and y = 0, with no off-by-one pixel
    // taken away.
    EXPECT_EQ(TranslateSdlEvent(move, kHiDpi), InputEvent(MouseMoveEvent{{540, 0}}));
}

TEST(SdlInput, KeysUseSdlNamesLowerCasedWithoutSpaces) {
    struct Case {
        SDL_Keycode key;
        const char* name;
    };
    // SDL calls two of these keys "Left Shift" and "Keypad Enter"; dropping the space as well as
    // the capitals makes each name a single word, as the fields of a recording need.
    for (Case c : {Case{SDLK_ESCAPE, "escape"}, Case{SDLK_SPACE, "space"}, Case{SDLK_a, "a"},
                   Case{SDLK_LSHIFT, "leftshift"}, Case{SDLK_RETURN, "return"}, Case{SDLK_UP, "up"},
                   Case{SDLK_KP_ENTER, "keypadenter"}}) {
        SDL_Event e = Event(SDL_KEYUP);
        e.key.keysym.sym = c.key;
        EXPECT_EQ(TranslateSdlEvent(e, kHiDpi), InputEvent(KeyEvent{c.name, false})) << c.name;
    }
}

TEST(SdlInput, DropsRepeatsSynthesisedEventsAndNonInput) {
    SDL_Event repeat = Event(SDL_KEYDOWN);
    repeat.key.keysym.sym = SDLK_a;
    // A held key sends further key-down events with a repeat count; letting them through would
    // look like fresh presses.
    repeat.key.repeat = 1;
    SDL_Event mouseFromTouch = Event(SDL_MOUSEBUTTONDOWN);
    mouseFromTouch.button.button = SDL_BUTTON_LEFT;
    // SDL marks mouse events it made from a touch with this id, and touches made from the mouse
    // with SDL_MOUSE_TOUCHID. Either would report one gesture twice.
    mouseFromTouch.button.which = SDL_TOUCH_MOUSEID;
    SDL_Event motionFromTouch = Event(SDL_MOUSEMOTION);
    motionFromTouch.motion.which = SDL_TOUCH_MOUSEID;
    SDL_Event touchFromMouse = Event(SDL_FINGERDOWN);
    touchFromMouse.tfinger.touchId = SDL_MOUSE_TOUCHID;
    SDL_Event sideButton = Event(SDL_MOUSEBUTTONDOWN);
    sideButton.button.button = SDL_BUTTON_X1;
    SDL_Event focus = Event(SDL_WINDOWEVENT);
    // Losing focus alone is not a pause; minimising the window is.
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    for (const SDL_Event& e : {repeat, mouseFromTouch, motionFromTouch, touchFromMouse, sideButton,
                               focus, Event(SDL_QUIT), Event(SDL_MOUSEWHEEL)}) {
        // An empty optional means the event is not for the engine's input, so the caller gets no
        // placeholder event.
        EXPECT_EQ(TranslateSdlEvent(e, kHiDpi), std::nullopt) << "event type " << e.type;
    }
}

TEST(SdlInput, MinimisingAndBackgroundPauseRestoringResumes) {
    SDL_Event minimised = Event(SDL_WINDOWEVENT);
    minimised.window.event = SDL_WINDOWEVENT_MINIMIZED;
    SDL_Event restored = Event(SDL_WINDOWEVENT);
    restored.window.event = SDL_WINDOWEVENT_RESTORED;
    // AppEvent carries true for paused and false for resumed. Desktop window events and mobile
    // background events end in the same two values.
    EXPECT_EQ(TranslateSdlEvent(minimised, kHiDpi), InputEvent(AppEvent{true}));
    EXPECT_EQ(TranslateSdlEvent(restored, kHiDpi), InputEvent(AppEvent{false}));
    EXPECT_EQ(TranslateSdlEvent(Event(SDL_APP_DIDENTERBACKGROUND), kHiDpi),
              InputEvent(AppEvent{true}));
    EXPECT_EQ(TranslateSdlEvent(Event(SDL_APP_DIDENTERFOREGROUND), kHiDpi),
              InputEvent(AppEvent{false}));
}

// The hints stop SDL from making the duplicate events in the first place; the id checks in the
// translator are a second barrier. Hints belong to the whole process, so they stay off after this
// test.
TEST(SdlInput, SynthesisHintsAreTurnedOff) {
    DisableSdlInputSynthesis();
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_TOUCH_MOUSE_EVENTS), "0");
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_MOUSE_TOUCH_EVENTS), "0");
}

}  // namespace
}  // namespace engine::testing
