// The input events that feed the per-frame input snapshot (engine/input/Input.h).
// Every source produces these: the SDL translator (engine/input/SdlInput.h)
// and recorded input files (engine/input/RecordedInput.h), so a recording and
// the device give the same snapshots.
//
// Positions are already in screen pixels from the bottom left. A touch is
// named by its source (the device and the source's own finger id); the
// snapshot maps sources to small finger ids.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "engine/math/Vector.h"

namespace engine {

struct TouchEvent {
    enum class Kind { Down, Move, Up, Cancel };
    Kind kind = Kind::Down;
    std::uint64_t device = 0;
    std::int64_t source = 0;
    Vector2 position;

    bool operator==(const TouchEvent&) const = default;
};

// Buttons 0 left, 1 right, 2 middle.
struct MouseButtonEvent {
    int button = 0;
    bool down = true;
    Vector2 position;

    bool operator==(const MouseButtonEvent&) const = default;
};

struct MouseMoveEvent {
    Vector2 position;

    bool operator==(const MouseMoveEvent&) const = default;
};

// `name` is the key's name lower-cased without spaces ("escape", "leftshift").
struct KeyEvent {
    std::string name;
    bool down = true;

    bool operator==(const KeyEvent&) const = default;
};

// The application going to the background (pause) or coming back (resume).
struct AppEvent {
    bool pause = true;

    bool operator==(const AppEvent&) const = default;
};

using InputEvent = std::variant<TouchEvent, MouseButtonEvent, MouseMoveEvent, KeyEvent, AppEvent>;

}  // namespace engine
