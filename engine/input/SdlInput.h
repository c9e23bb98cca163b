// From SDL's events to input events. The translation is a pure function of
// the event and the window's size, so it is tested with hand-made events and
// needs no window.
//
// SDL reports fingers in coordinates normalised to the window with the origin
// at the top left, and the mouse in window coordinates from the top left; the
// engine wants drawable pixels from the bottom left, so both are scaled to the
// drawable size (HiDPI) and flipped. SDL's own touch-to-mouse and
// mouse-to-touch synthesis is to be switched off before SDL_Init (see
// DisableSdlInputSynthesis); events it would synthesise anyway are dropped
// here, so a finger never arrives as the mouse or the other way round.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/input/InputEvent.h"

union SDL_Event;

namespace engine {

// The window in SDL's window coordinates and in drawable pixels (they differ
// on HiDPI displays).
struct SdlScreenSize {
    int windowWidth = 0;
    int windowHeight = 0;
    int drawableWidth = 0;
    int drawableHeight = 0;
};

// The input event for one SDL event, or nothing for events that carry no
// input (and for key repeats, buttons other than left/right/middle and
// synthesised events). Minimising the window or the app going to the
// background gives AppEvent{pause = true}; restoring it or coming back,
// AppEvent{pause = false}.
std::optional<InputEvent> TranslateSdlEvent(const SDL_Event& event, const SdlScreenSize& screen);

// SDL's name of a key, lower-cased with spaces removed ("Left Shift" gives
// "leftshift"); empty for keys SDL has no name for.
std::string SdlKeyName(std::int32_t keycode);

// Turns off SDL's touch-to-mouse and mouse-to-touch synthesis
// (SDL_HINT_TOUCH_MOUSE_EVENTS and SDL_HINT_MOUSE_TOUCH_EVENTS = "0"). The
// window code calls it before SDL_Init.
void DisableSdlInputSynthesis();

}  // namespace engine
