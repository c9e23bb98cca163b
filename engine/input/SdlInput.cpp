// SDL event translation.
#include "engine/input/SdlInput.h"

#include <SDL.h>

#include "engine/input/Input.h"

namespace engine {
namespace {

// SDL reports these ids for the events it synthesises (fingers as the mouse,
// the mouse as a finger); we take neither.
constexpr Uint32 kTouchMouseId = SDL_TOUCH_MOUSEID;
constexpr SDL_TouchID kMouseTouchId = SDL_MOUSE_TOUCHID;

// SDL's y grows downwards from 0 at the top, so it is subtracted from 1 before scaling. On a 1080
// x 1920 drawable, a finger at (0.5, 0.25) lands at (540, 1440).
Vector2 FingerPosition(const SDL_TouchFingerEvent& e, const SdlScreenSize& screen) {
    auto w = static_cast<float>(screen.drawableWidth);
    auto h = static_cast<float>(screen.drawableHeight);
    return {e.x * w, (1.0f - e.y) * h};
}

// Scales window coordinates to drawable pixels first and flips y afterwards, because the flip uses
// the drawable height. With a 400 x 800 window and an 800 x 1600 drawable, the mouse at (100, 200)
// becomes (200, 1200).
Vector2 MousePosition(int x, int y, const SdlScreenSize& screen) {
    auto dw = static_cast<float>(screen.drawableWidth);
    auto dh = static_cast<float>(screen.drawableHeight);
    // A window size of 0 would divide by zero; a scale of 1 keeps the result finite.
    float sx = screen.windowWidth > 0 ? dw / static_cast<float>(screen.windowWidth) : 1.0f;
    float sy = screen.windowHeight > 0 ? dh / static_cast<float>(screen.windowHeight) : 1.0f;
    return {static_cast<float>(x) * sx, dh - static_cast<float>(y) * sy};
}

// The engine's order is left 0, right 1, middle 2, which differs from SDL's numbering, where
// middle comes before right. An empty result makes the caller drop the event.
std::optional<int> MouseButtonIndex(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            return std::nullopt;
    }
}

}  // namespace

std::optional<InputEvent> TranslateSdlEvent(const SDL_Event& event, const SdlScreenSize& screen) {
    switch (event.type) {
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const SDL_TouchFingerEvent& f = event.tfinger;
            if (f.touchId == kMouseTouchId)
                return std::nullopt;
            TouchEvent t;
            // The case labels let in just these three types, so whatever is neither down nor
            // motion is a finger up.
            t.kind = event.type == SDL_FINGERDOWN     ? TouchEvent::Kind::Down
                     : event.type == SDL_FINGERMOTION ? TouchEvent::Kind::Move
                                                      : TouchEvent::Kind::Up;
            t.device = static_cast<std::uint64_t>(f.touchId);
            t.source = static_cast<std::int64_t>(f.fingerId);
            t.position = FingerPosition(f, screen);
            return t;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const SDL_MouseButtonEvent& b = event.button;
            if (b.which == kTouchMouseId)
                return std::nullopt;
            std::optional<int> button = MouseButtonIndex(b.button);
            if (!button)
                return std::nullopt;
            return MouseButtonEvent{*button, event.type == SDL_MOUSEBUTTONDOWN,
                                    MousePosition(b.x, b.y, screen)};
        }
        case SDL_MOUSEMOTION: {
            const SDL_MouseMotionEvent& m = event.motion;
            if (m.which == kTouchMouseId)
                return std::nullopt;
            return MouseMoveEvent{MousePosition(m.x, m.y, screen)};
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const SDL_KeyboardEvent& k = event.key;
            // SDL sends further key-down events while a key is held. Dropping them leaves one down
            // and one up for each press.
            if (k.repeat)
                return std::nullopt;
            // The name comes from the keycode, which follows the keyboard layout, not from the
            // physical scancode.
            std::string name = SdlKeyName(k.keysym.sym);
            if (name.empty())
                return std::nullopt;
            return KeyEvent{std::move(name), event.type == SDL_KEYDOWN};
        }
        case SDL_WINDOWEVENT:
            // Other window events, such as a resize or a focus change, end in the empty result
            // below.
            if (event.window.event == SDL_WINDOWEVENT_MINIMIZED)
                return AppEvent{true};
            if (event.window.event == SDL_WINDOWEVENT_RESTORED)
                return AppEvent{false};
            return std::nullopt;
        // Gives the same event as minimising. Nothing here merges the two, so a platform that
        // reports both yields two pause events in a row, and a handler must accept repeats.
        case SDL_APP_DIDENTERBACKGROUND:
            return AppEvent{true};
        case SDL_APP_DIDENTERFOREGROUND:
            return AppEvent{false};
        default:
            return std::nullopt;
    }
}

std::string SdlKeyName(std::int32_t keycode) {
    // For a key without a name SDL returns an empty string, not null, and TranslateSdlEvent drops
    // a key whose name comes out empty.
    return Input::NormalizeKeyName(SDL_GetKeyName(static_cast<SDL_Keycode>(keycode)));
}

void DisableSdlInputSynthesis() {
    // An environment variable of the same name takes precedence over a hint set this way, so the
    // id checks in TranslateSdlEvent are still needed.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
}

}  // namespace engine
