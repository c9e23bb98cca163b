// The input snapshot and the update that builds it from queued events. The
// update runs once a frame at the Input stage (registered below at start-up);
// events only change the "pending" state, and the update turns that into the
// snapshot the frame reads.
#include "engine/input/Input.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "engine/base/Log.h"
#include "engine/scene/Frame.h"
#include "engine/scene/TestWorld.h"

namespace engine {
namespace {

// One mouse button or key. Between two updates, Press/Release/Cancel follow
// the events; End() then fixes what the new snapshot shows.
struct ButtonState {
    // What the snapshot shows.
    bool held = false;
    // True only in the snapshot that first shows a press; Begin() clears it for the next one.
    bool down = false;
    bool up = false;
    // A press and release between two frames: its release shows next frame.
    bool releaseNext = false;

    // While applying one frame's events.
    bool current = false;             // the physical state so far
    // Stays set until the next Begin(), so End() can report the press even if the button is
    // already up again.
    bool pressed = false;             // a press the snapshot has not shown yet
    bool releasedAfterPress = false;  // ... and it was released again

    // Starts from what the last snapshot showed. After a tap within one frame, that snapshot said
    // held with releaseNext set, so this one shows up and starts from not held.
    void Begin() {
        down = false;
        up = false;
        bool wasHeld = held;
        if (releaseNext) {
            up = true;
            wasHeld = false;
            releaseNext = false;
        }
        current = wasHeld;
        pressed = false;
        releasedAfterPress = false;
    }

    // Repeated presses of a button that is already down are ignored, so key repeat gives no second
    // down.
    void Press() {
        if (current)
            return;
        current = true;
        if (releasedAfterPress)
            releasedAfterPress = false;  // pressed again: one long press
        else
            pressed = true;
    }

    // A release of a button held since an earlier frame shows at once. One that follows a press in
    // the same frame waits, because the snapshot must show the press first.
    void Release() {
        if (!current)
            return;
        current = false;
        if (pressed)
            releasedAfterPress = true;
        else
            up = true;
    }

    // A pause: a press nobody saw is dropped; a held button is released.
    void Cancel() {
        if (pressed) {
            pressed = false;
            releasedAfterPress = false;
            current = false;
        } else if (current) {
            // The button was held before this frame, so readers have seen it down and must get a
            // matching up.
            current = false;
            up = true;
        }
    }

    // Press and release in one frame give down and held now, then up without held in the next
    // snapshot. Press, release, press gives a single down and stays held, since the second press
    // cleared releasedAfterPress.
    void End() {
        down = pressed;
        if (releasedAfterPress) {
            held = true;
            releaseNext = true;
        } else {
            held = current;
        }
    }
};

// One touch from its down event until a snapshot has shown its end. The record outlives the
// physical touch so that readers get a Began entry and, in a later snapshot, an Ended or Canceled
// one, even when both events arrive within one frame.
struct TouchRecord {
    int fingerId = 0;
    std::uint64_t device = 0;
    std::int64_t source = 0;
    bool live = true;       // no up or cancel received yet
    bool shown = false;     // a snapshot has shown its Began entry
    bool endShown = false;  // ... and its Ended or Canceled entry
    TouchPhase endPhase = TouchPhase::Ended;
    Vector2 position;  // the latest position while live
    // Kept apart from position, so a touch that begins and ends in one frame is shown beginning
    // where it last was while live and ending where it was lifted.
    Vector2 endPosition;
    // The position in the last snapshot; the next deltaPosition is measured from it.
    Vector2 shownPosition;
    // The number of the snapshot that first shows the touch, used to order older touches first.
    std::uint64_t beganUpdate = 0;
    bool captured = false;  // hidden from game readers until it ends
};

// A mouse button as game readers see it under the pointer capture.
struct GameButton {
    bool held = false;
    bool down = false;
    bool up = false;
    bool captured = false;  // hidden until physically released
};

// CancelForPause() takes its place in the queue, so that events queued
// before it are cancelled with the rest and those after it are not.
struct PauseCancel {};
using QueuedItem = std::variant<InputEvent, PauseCancel>;

constexpr int kMouseButtons = 3;

// The one-sided entries serve as buttons, as ButtonTest() looks at both key lists. The transparent
// comparator std::less<> allows lookups by string_view without building a string.
std::map<std::string, InputAxis, std::less<>> DefaultAxes() {
    return {
        {"Horizontal", {{"left", "a"}, {"right", "d"}}},
        {"Vertical", {{"down", "s"}, {"up", "w"}}},
        {"Fire1", {{}, {"leftctrl"}}},
        {"Fire2", {{}, {"leftalt"}}},
        {"Fire3", {{}, {"leftshift"}}},
        {"Jump", {{}, {"space"}}},
        {"Submit", {{}, {"return"}}},
        {"Cancel", {{}, {"escape"}}},
    };
}

// All input state of one application run, kept in a single object so that a reset is one
// assignment.
struct InputState {
    std::vector<QueuedItem> queue;
    std::vector<TouchRecord> records;
    std::vector<Touch> touches;      // the raw snapshot
    std::vector<Touch> gameTouches;  // what game readers see
    std::uint64_t updates = 0;
    std::array<ButtonState, kMouseButtons> mouse;
    std::array<GameButton, kMouseButtons> gameMouse;
    bool pointerCapture = false;
    // Follows the mouse events; the update copies it to mousePosition, so the value readers see
    // changes once per frame.
    Vector2 pendingMousePosition;
    Vector2 mousePosition;
    std::map<std::string, ButtonState, std::less<>> keys;
    std::map<std::string, InputAxis, std::less<>> axes = DefaultAxes();
    // Names already reported by FindAxis(), so a query repeated every frame warns once per run.
    std::set<std::string, std::less<>> warnedNames;
    std::function<void(bool)> appHandler;
    bool multiTouch = true;
};

// A function-local static is constructed on first use, so input calls made during static
// initialization find it ready.
InputState& S() {
    static InputState state;
    return state;
}

// Ended records are skipped, so a new down from the same device and source starts a fresh touch
// while the earlier one still waits to show its end.
TouchRecord* FindLive(std::uint64_t device, std::int64_t source) {
    for (TouchRecord& r : S().records) {
        if (r.live && r.device == device && r.source == source)
            return &r;
    }
    return nullptr;
}

// Records whose end has not been shown still hold their id, so two entries of one snapshot never
// share one. With ids 0 and 2 taken, the next touch gets 1.
int LowestFreeFingerId() {
    for (int id = 0;; ++id) {
        bool used = std::any_of(S().records.begin(), S().records.end(),
                                [&](const TouchRecord& r) { return r.fingerId == id; });
        if (!used)
            return id;
    }
}

void ApplyTouch(const TouchEvent& e) {
    TouchRecord* r = FindLive(e.device, e.source);
    switch (e.kind) {
        case TouchEvent::Kind::Down: {
            if (r) {  // a repeated down of a live touch: just a move
                r->position = e.position;
                return;
            }
            TouchRecord fresh;
            fresh.fingerId = LowestFreeFingerId();
            fresh.device = e.device;
            fresh.source = e.source;
            fresh.position = e.position;
            S().records.push_back(fresh);
            return;
        }
        case TouchEvent::Kind::Move:
            if (r)
                r->position = e.position;
            return;
        case TouchEvent::Kind::Up:
        case TouchEvent::Kind::Cancel:
            // No live touch matches when, for example, a pause has already cancelled it; the late
            // event is then ignored.
            if (!r)
                return;
            r->live = false;
            r->endPhase = e.kind == TouchEvent::Kind::Up ? TouchPhase::Ended : TouchPhase::Canceled;
            r->endPosition = e.position;
            return;
    }
}

// Adds the key on its first event. References into a std::map stay valid when other keys are
// added.
ButtonState& Key(std::string_view name) {
    auto& keys = S().keys;
    auto it = keys.find(name);
    if (it == keys.end())
        it = keys.emplace(std::string(name), ButtonState{}).first;
    return it->second;
}

// Touches no snapshot has shown are dropped; the others end as Canceled.
void CancelAll() {
    InputState& s = S();
    std::erase_if(s.records, [](const TouchRecord& r) { return r.live && !r.shown; });
    for (TouchRecord& r : s.records) {
        if (!r.live)
            continue;
        r.live = false;
        r.endPhase = TouchPhase::Canceled;
        r.endPosition = r.position;
    }
    // Only the mouse buttons are cancelled along with the touches; keys keep their state until
    // their own events change it.
    for (ButtonState& b : s.mouse)
        b.Cancel();
}

void Apply(const InputEvent& event) {
    InputState& s = S();
    // An AppEvent has no branch here because Push() hands it to the handler without queueing it.
    std::visit(
        [&](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, TouchEvent>) {
                ApplyTouch(e);
            } else if constexpr (std::is_same_v<E, MouseButtonEvent>) {
                // The position counts even when the button number is out of range and the press
                // itself is ignored.
                s.pendingMousePosition = e.position;
                if (e.button < 0 || e.button >= kMouseButtons)
                    return;
                if (e.down)
                    s.mouse[e.button].Press();
                else
                    s.mouse[e.button].Release();
            } else if constexpr (std::is_same_v<E, MouseMoveEvent>) {
                s.pendingMousePosition = e.position;
            } else if constexpr (std::is_same_v<E, KeyEvent>) {
                // Events and queries both normalize names, so an event for "Left Ctrl" and a query
                // for "leftctrl" meet at the same entry.
                ButtonState& key = Key(Input::NormalizeKeyName(e.name));
                if (e.down)
                    key.Press();
                else
                    key.Release();
            }
        },
        event);
}

// Writes one entry per record into the raw list, and a filtered one for game readers. A record
// moves from Began through Moved or Stationary to its end entry, one step per snapshot, and is
// erased once the end is shown.
void BuildTouches() {
    InputState& s = S();
    ++s.updates;
    for (TouchRecord& r : s.records) {
        if (!r.shown)
            r.beganUpdate = s.updates;
    }
    // Ids are reused, so they alone don't give the age. A touch with id 1 from update 5 comes
    // before one with id 0 from update 6; ids only break ties within one update.
    std::stable_sort(s.records.begin(), s.records.end(),
                     [](const TouchRecord& a, const TouchRecord& b) {
                         if (a.beganUpdate != b.beganUpdate)
                             return a.beganUpdate < b.beganUpdate;
                         return a.fingerId < b.fingerId;
                     });
    s.touches.clear();
    s.gameTouches.clear();
    for (TouchRecord& r : s.records) {
        Touch t;
        t.fingerId = r.fingerId;
        // Tested before live, so a touch that has already ended still gets its Began entry now and
        // its end in the next snapshot.
        if (!r.shown) {
            t.phase = TouchPhase::Began;
            t.position = r.position;
            r.shown = true;
            r.shownPosition = r.position;
        } else if (!r.live) {
            t.phase = r.endPhase;
            t.position = r.endPosition;
            t.deltaPosition = r.endPosition - r.shownPosition;
            r.endShown = true;
        } else {
            t.position = r.position;
            // The net movement since the last snapshot: several moves in one frame add up, and a
            // finger that returns to its shown position counts as Stationary.
            t.deltaPosition = r.position - r.shownPosition;
            t.phase =
                t.deltaPosition == Vector2::zero() ? TouchPhase::Stationary : TouchPhase::Moved;
            r.shownPosition = r.position;
        }
        s.touches.push_back(t);
        if (r.captured)
            continue;
        if (s.pointerCapture) {
            // Set on the record and not undone when the capture is switched off, so the rest of
            // this touch stays hidden from game readers.
            r.captured = true;
            // A touch game readers never saw begin stays unseen; one they
            // saw ends for them now.
            if (t.phase == TouchPhase::Began)
                continue;
            Touch canceled = t;
            canceled.phase = TouchPhase::Canceled;
            s.gameTouches.push_back(canceled);
            continue;
        }
        s.gameTouches.push_back(t);
    }
    // Their ids are free for the touches of the next frame.
    std::erase_if(s.records, [](const TouchRecord& r) { return r.endShown; });
}

// The order matters: Begin() carries over the last snapshot, the events change the working state,
// End() fixes the result, and the game view comes last because it reads the finished raw buttons.
void Update() {
    InputState& s = S();
    for (ButtonState& b : s.mouse)
        b.Begin();
    for (auto& [name, key] : s.keys)
        key.Begin();
    std::vector<QueuedItem> queue = std::move(s.queue);
    s.queue.clear();
    for (const QueuedItem& item : queue) {
        if (const InputEvent* event = std::get_if<InputEvent>(&item))
            Apply(*event);
        else
            CancelAll();
    }
    for (ButtonState& b : s.mouse)
        b.End();
    for (auto& [name, key] : s.keys)
        key.End();
    s.mousePosition = s.pendingMousePosition;
    BuildTouches();
    for (int b = 0; b < kMouseButtons; ++b) {
        const ButtonState& raw = s.mouse[b];
        GameButton& game = s.gameMouse[b];
        // The button's own flag keeps it hidden after the capture ends. If a held button is
        // captured, game readers get one up. If the capture ends while it is still down they see
        // nothing, and its physical release only clears the flag. The next press is visible again.
        if (s.pointerCapture || game.captured) {
            const bool wasHeld = game.held;
            game.held = game.down = false;
            game.up = wasHeld;
            game.captured = raw.held;
        } else {
            game.held = raw.held;
            game.down = raw.down;
            game.up = raw.up;
        }
    }
}

// Registered at start-up (the engine library is linked whole), so every frame
// updates the snapshot whether or not anything reads it.
[[maybe_unused]] const int kUpdateHook = Frame::AddHook(FrameStage::Input, &Update, 0);
// Every new application run starts with an empty snapshot and the default
// screen.
[[maybe_unused]] const bool kRunResetHook = [] {
    TestWorld::AddRunResetHook([] {
        Input::ResetForNewRun();
        Screen::Reset();
    });
    return true;
}();

// Null for a key that has had no event in this run; unlike Key(), a query adds no entry.
const ButtonState* FindKey(std::string_view name) {
    const auto& keys = S().keys;
    auto it = keys.find(Input::NormalizeKeyName(name));
    return it == keys.end() ? nullptr : &it->second;
}

// Null outside 0 to 2, which the public getters turn into false.
const ButtonState* MouseButton(int button) {
    if (button < 0 || button >= kMouseButtons)
        return nullptr;
    return &S().mouse[button];
}

const GameButton* GameMouseButton(int button) {
    if (button < 0 || button >= kMouseButtons)
        return nullptr;
    return &S().gameMouse[button];
}

// Axis names are matched exactly, unlike key names: "jump" does not find "Jump".
const InputAxis* FindAxis(std::string_view name) {
    InputState& s = S();
    auto it = s.axes.find(name);
    if (it != s.axes.end())
        return &it->second;
    if (!s.warnedNames.contains(name)) {
        s.warnedNames.emplace(name);
        Log::Warning("Input : the button or axis \"" + std::string(name) + "\" is not set up");
    }
    return nullptr;
}

template <class Test>
bool AnyKey(const std::vector<std::string>& names, Test test) {
    for (const std::string& name : names) {
        const ButtonState* key = FindKey(name);
        if (key && test(*key))
            return true;
    }
    return false;
}

// Tests each key separately, so a button bound to two keys reports down again when the second is
// pressed while the first is held, and up when either is released.
template <class Test>
bool ButtonTest(std::string_view name, Test test) {
    const InputAxis* axis = FindAxis(name);
    return axis && (AnyKey(axis->negative, test) || AnyKey(axis->positive, test));
}

}  // namespace

int Input::touchCount() {
    return static_cast<int>(S().gameTouches.size());
}

// The reference points into a list that the next update rebuilds; copy the Touch to keep it
// longer.
const Touch& Input::GetTouch(int index) {
    const auto& touches = S().gameTouches;
    if (index < 0 || index >= static_cast<int>(touches.size())) {
        throw std::out_of_range("Input::GetTouch : index " + std::to_string(index) +
                                " outside the " + std::to_string(touches.size()) +
                                " touches of this frame");
    }
    return touches[static_cast<std::size_t>(index)];
}

std::span<const Touch> Input::touches() {
    return S().gameTouches;
}

// Takes effect at the next update; the current snapshot stays as it is.
void Input::SetPointerCapture(bool captured) {
    S().pointerCapture = captured;
}

bool Input::pointerCaptured() {
    return S().pointerCapture;
}

std::span<const Touch> Input::rawTouches() {
    return S().touches;
}

bool Input::GetRawMouseButton(int button) {
    const ButtonState* b = MouseButton(button);
    return b && b->held;
}

bool Input::GetRawMouseButtonDown(int button) {
    const ButtonState* b = MouseButton(button);
    return b && b->down;
}

bool Input::GetRawMouseButtonUp(int button) {
    const ButtonState* b = MouseButton(button);
    return b && b->up;
}

bool Input::multiTouchEnabled() {
    return S().multiTouch;
}

void Input::SetMultiTouchEnabled(bool enabled) {
    S().multiTouch = enabled;
}

bool Input::GetMouseButton(int button) {
    const GameButton* b = GameMouseButton(button);
    return b && b->held;
}

bool Input::GetMouseButtonDown(int button) {
    const GameButton* b = GameMouseButton(button);
    return b && b->down;
}

bool Input::GetMouseButtonUp(int button) {
    const GameButton* b = GameMouseButton(button);
    return b && b->up;
}

Vector2 Input::mousePosition() {
    return S().mousePosition;
}

// Keys have no game view, so the pointer capture does not hide them.
bool Input::GetKey(std::string_view name) {
    const ButtonState* key = FindKey(name);
    return key && key->held;
}

bool Input::GetKeyDown(std::string_view name) {
    const ButtonState* key = FindKey(name);
    return key && key->down;
}

bool Input::GetKeyUp(std::string_view name) {
    const ButtonState* key = FindKey(name);
    return key && key->up;
}

// Drops spaces and lowers ASCII letters without using the locale; other bytes, including those of
// UTF-8 letters, pass unchanged.
std::string Input::NormalizeKeyName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        if (c == ' ')
            continue;
        out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return out;
}

bool Input::GetButton(std::string_view name) {
    return ButtonTest(name, [](const ButtonState& b) { return b.held; });
}

bool Input::GetButtonDown(std::string_view name) {
    return ButtonTest(name, [](const ButtonState& b) { return b.down; });
}

bool Input::GetButtonUp(std::string_view name) {
    return ButtonTest(name, [](const ButtonState& b) { return b.up; });
}

// Gives -1, 0 or 1 with no smoothing. Each side counts once however many of its keys are held, and
// opposite sides cancel out: "left" and "a" together give -1, adding "d" gives 0.
float Input::GetAxis(std::string_view name) {
    const InputAxis* axis = FindAxis(name);
    if (!axis)
        return 0.0f;
    auto held = [](const ButtonState& b) { return b.held; };
    float value = 0.0f;
    if (AnyKey(axis->positive, held))
        value += 1.0f;
    if (AnyKey(axis->negative, held))
        value -= 1.0f;
    return value;
}

// Replaces the whole definition of an existing name; its former keys are not merged in.
void Input::SetAxis(std::string name, InputAxis axis) {
    for (auto* keys : {&axis.negative, &axis.positive}) {
        for (std::string& key : *keys)
            key = NormalizeKeyName(key);
    }
    S().axes.insert_or_assign(std::move(name), std::move(axis));
}

void Input::ResetAxes() {
    S().axes = DefaultAxes();
}

// Application events run their handler at once, inside this call, and are dropped when none is
// set. Everything else waits in arrival order for the next update.
void Input::Push(InputEvent event) {
    if (const AppEvent* app = std::get_if<AppEvent>(&event)) {
        if (S().appHandler) {
            auto handler = S().appHandler;  // the handler may replace itself
            handler(app->pause);
        }
        return;
    }
    S().queue.emplace_back(std::move(event));
}

void Input::CancelForPause() {
    S().queue.emplace_back(PauseCancel{});
}

void Input::SetApplicationEventHandler(std::function<void(bool pause)> handler) {
    S().appHandler = std::move(handler);
}

void Input::ResetForNewRun() {
    // Also drops queued events, custom axes, the pointer capture and the application handler, so
    // whoever set those must do so again for the new run.
    S() = InputState{};
    Screen::Reset();
}

}  // namespace engine
