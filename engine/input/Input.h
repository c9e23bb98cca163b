// The per-frame input snapshot: touches, mouse buttons and position, keys,
// and named buttons and axes, as game code reads them during a frame.
//
// Sources (the SDL translator, recorded input) Push() events at any time; the
// frame's Input stage applies everything queued since the previous frame and
// freezes the result, so every reader in the frame sees the same state (the
// UI event system reads it right after, in the UIEvents stage).
//
// Touches:
// - each touch gets the smallest finger id not held by another touch; an id
//   is held until the frame that showed its Ended or Canceled entry is over,
//   so no snapshot holds one id twice;
// - entries are ordered by the frame whose snapshot first showed the touch,
//   then by finger id;
// - a touch shows Began (delta 0) in the first snapshot after it went down,
//   even if it was lifted again before that frame; its Ended or Canceled entry
//   then comes in the next snapshot. In between it is Moved when its position
//   changed since the previous snapshot, else Stationary; the delta is the
//   change since the previous snapshot.
// Mouse buttons and keys: a press shows "down this frame" once, even when it
// was released again before the frame; its release then shows in the next
// frame. Mouse and touch stay apart: a finger never shows as a mouse button,
// the mouse never as a finger.
//
// Pointer capture: a layer drawn over the whole game (a full-screen
// advertisement) takes every pointer while it holds the capture. From the
// next snapshot on, game readers (and the UI event system) see a touch that
// was live when the capture began end as Canceled, and every held mouse
// button released; touches and presses that begin during the capture never
// show, and each stays hidden until it physically ends, even after the
// capture is released. The capturer reads the whole snapshot through the
// raw readers, which ignore the capture.
//
// Pausing is the application's job: AppEvents pushed here go to the handler
// it set; when it pauses it calls CancelForPause(), and the next snapshot
// reports every live touch Canceled and every held mouse button released.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/InputEvent.h"
#include "engine/input/Screen.h"
#include "engine/math/Vector.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    // Screen pixels from the bottom left.
    Vector2 position;
    // The change since the previous snapshot (zero for Began).
    Vector2 deltaPosition;
    TouchPhase phase = TouchPhase::Began;

    bool operator==(const Touch&) const = default;
};

// The keys of a named button or axis. The axis reads -1 while a negative key
// is held, +1 while a positive one is, 0 for both or none; the button is held
// while any of its keys is.
struct InputAxis {
    std::vector<std::string> negative;
    std::vector<std::string> positive;
};

class Input {
public:
    // Touches of this frame, in order; references stay valid until the next
    // input update.
    static int touchCount();
    // Throws std::out_of_range for an index outside [0, touchCount()).
    static const Touch& GetTouch(int index);
    static std::span<const Touch> touches();

    // True unless a test turned it off; the snapshot itself does not change
    // with it, touch consumers read it.
    static bool multiTouchEnabled();
    static void SetMultiTouchEnabled(bool enabled);

    // Buttons 0 left, 1 right, 2 middle; other numbers are never pressed.
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    // Screen pixels from the bottom left.
    static Vector2 mousePosition();

    // Keys by name, lower-cased without spaces ("escape", "space", "a",
    // "leftshift"); names are normalised that way before the look-up.
    static bool GetKey(std::string_view name);
    static bool GetKeyDown(std::string_view name);
    static bool GetKeyUp(std::string_view name);
    static std::string NormalizeKeyName(std::string_view name);

    // Named buttons and axes. Defaults: "Horizontal" (left/a, right/d),
    // "Vertical" (down/s, up/w), "Fire1" (leftctrl), "Fire2" (leftalt),
    // "Fire3" (leftshift), "Jump" (space), "Submit" (return), "Cancel"
    // (escape). An unknown name reads as released / 0 with one warning.
    static bool GetButton(std::string_view name);
    static bool GetButtonDown(std::string_view name);
    static bool GetButtonUp(std::string_view name);
    static float GetAxis(std::string_view name);
    // Adds or replaces a named button or axis (key names are normalised).
    static void SetAxis(std::string name, InputAxis axis);
    // Back to the defaults above.
    static void ResetAxes();

    // See the file comment. Raw readers see what the snapshot holds whether
    // or not a capture is set.
    static void SetPointerCapture(bool captured);
    static bool pointerCaptured();
    static std::span<const Touch> rawTouches();
    static bool GetRawMouseButton(int button);
    static bool GetRawMouseButtonDown(int button);
    static bool GetRawMouseButtonUp(int button);

    // Queues an event for the next input update; AppEvents go to the
    // application's handler at once instead.
    static void Push(InputEvent event);
    // The application calls this when it pauses: the next snapshot reports
    // the live touches Canceled and the held mouse buttons released (presses
    // and touches that no snapshot has shown yet are dropped).
    static void CancelForPause();
    // Receives AppEvents (true: pause, false: resume). It may be called during
    // a frame's input update (recorded lines are fed then); the application
    // carries the pause out between frames. A resume while not paused is the
    // application's to ignore.
    static void SetApplicationEventHandler(std::function<void(bool pause)> handler);

    // A new application run: empty snapshot and queue, no handler, default
    // axes, multitouch on, the default screen.
    static void ResetForNewRun();
};

}  // namespace engine
