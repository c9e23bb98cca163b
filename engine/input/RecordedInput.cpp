// Parsing and playback of recorded input. Numbers go through the engine's
// locale-free parser; times are kept as doubles (read as whole and fraction
// digits) so that late lines of a long recording still land on their frame.
#include "engine/input/RecordedInput.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

#include "engine/base/QuoteInput.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/math/NumberFormat.h"
#include "engine/scene/Frame.h"
#include "engine/time/Clock.h"

namespace engine {
namespace {

// Lines are due when the clock is within this much of their time.
constexpr double kTimeTolerance = 1e-6;
// Input-stage priority: before the input update (0) of the same frame.
constexpr int kPumpPriority = -100;

// Splits on spaces, tabs and carriage returns, so files with CRLF endings parse the same. The
// views point into the caller's text and are good only while it lives. A '#' starts a comment only
// where a token would begin: "key down a #x" drops "#x", but "a#x" stays one token.
std::vector<std::string_view> Tokens(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        if (i == line.size() || line[i] == '#')
            break;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        out.push_back(line.substr(start, i - start));
    }
    return out;
}

// True for an empty string, which is what lets ParseSeconds take ".5" and "3." with one side
// missing.
bool AllDigits(std::string_view s) {
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// "12", "0.25", ".5", "3.": decimal seconds, no sign, no exponent.
bool ParseSeconds(std::string_view text, double& out) {
    std::size_t dot = text.find('.');
    std::string_view whole = text.substr(0, dot);
    std::string_view fraction = dot == std::string_view::npos ? "" : text.substr(dot + 1);
    constexpr std::size_t kMaxDigits = 18;  // fits int64
    // A lone "." has both sides empty and is refused here. The digit check also keeps out signs
    // and exponents before ParseInt sees the text.
    if ((whole.empty() && fraction.empty()) || !AllDigits(whole) || !AllDigits(fraction) ||
        whole.size() > kMaxDigits || fraction.size() > kMaxDigits) {
        return false;
    }
    int64_t w = 0, f = 0;
    if (!whole.empty() && !ParseInt(whole, w))
        return false;
    if (!fraction.empty() && !ParseInt(fraction, f))
        return false;
    // The fraction's digits are read as an integer and scaled by their count, so leading zeros
    // matter: "1.05" gives 1 + 5/100, "1.5" gives 1 + 5/10.
    out = static_cast<double>(w) +
          static_cast<double>(f) / std::pow(10.0, static_cast<double>(fraction.size()));
    return true;
}

// Both ends of the range are accepted, and `out` is written only on success.
bool ParseFraction(std::string_view text, float& out) {
    float v = 0;
    if (!ParseFloat(text, v) || v < 0.0f || v > 1.0f)
        return false;
    out = v;
    return true;
}

// Parses one line's tokens after the time. Returns an error message, or an
// empty string with `event` set.
class LineParser {
public:
    // Keeps a reference, so the set must outlive the parser. It carries which touch ids are down
    // from one line to the next.
    explicit LineParser(std::set<int64_t>& touchesDown) : down_(touchesDown) {}

    // Needs at least two tokens, as t[0] is the time and t[1] picks the form; RecordedInput::Parse
    // checks that first. `event` is assigned only once a line has passed its checks.
    std::string Parse(const std::vector<std::string_view>& t, InputEvent& event) {
        std::string_view kind = t[1];
        if (kind == "touch")
            return Touch(t, event);
        if (kind == "key")
            return Key(t, event);
        if (kind == "mouse")
            return Mouse(t, event);
        if (kind == "mousemove")
            return MouseMove(t, event);
        if (kind == "app")
            return App(t, event);
        return "unknown event " + QuoteInput(kind) + " (touch, key, mouse, mousemove or app)";
    }

private:
    // `n` includes the time and the event word, so a touch line counts 6. Each form calls this
    // before it indexes past t[1]; an empty result means the count is right.
    static std::string Count(const std::vector<std::string_view>& t, std::size_t n,
                             const char* form) {
        if (t.size() == n)
            return "";
        return std::string(t.size() < n ? "missing" : "too many") + " fields, expected \"<t> " +
               form + "\"";
    }

    static std::string Position(std::string_view x, std::string_view y, Vector2& out) {
        if (!ParseFraction(x, out.x))
            return "x " + QuoteInput(x) + " is not a fraction of the screen from 0 to 1";
        if (!ParseFraction(y, out.y))
            return "y " + QuoteInput(y) + " is not a fraction of the screen from 0 to 1";
        return "";
    }

    std::string Touch(const std::vector<std::string_view>& t, InputEvent& event) {
        if (auto e = Count(t, 6, "touch <id> <began|moved|ended|canceled> <x> <y>"); !e.empty())
            return e;
        TouchEvent touch;
        if (!ParseInt(t[2], touch.source))
            return "touch id " + QuoteInput(t[2]) + " is not an integer";
        std::string_view phase = t[3];
        if (phase == "began")
            touch.kind = TouchEvent::Kind::Down;
        else if (phase == "moved")
            touch.kind = TouchEvent::Kind::Move;
        else if (phase == "ended")
            touch.kind = TouchEvent::Kind::Up;
        else if (phase == "canceled")
            touch.kind = TouchEvent::Kind::Cancel;
        else
            return "unknown touch phase " + QuoteInput(phase) +
                   " (began, moved, ended or canceled)";
        // Checked before the set of held touches is changed, so a line with a bad position leaves
        // that set as it was.
        if (auto e = Position(t[4], t[5], touch.position); !e.empty())
            return e;
        std::string id(t[2]);
        // A touch id must begin before it can move or end, in file order. "began 5, ended 5, began
        // 5" is fine because the end frees the id; a second "began 5" without an end between is an
        // error. A touch still down at the end of the file is accepted.
        if (touch.kind == TouchEvent::Kind::Down) {
            if (!down_.insert(touch.source).second)
                return "touch " + id + " began while it is already down";
        } else if (!down_.contains(touch.source)) {
            return "touch " + id + " " + std::string(phase) + " but it is not down";
        } else if (touch.kind != TouchEvent::Kind::Move) {
            down_.erase(touch.source);
        }
        event = touch;
        return "";
    }

    static std::string Key(const std::vector<std::string_view>& t, InputEvent& event) {
        if (auto e = Count(t, 4, "key <down|up> <name>"); !e.empty())
            return e;
        KeyEvent key;
        if (t[2] == "down")
            key.down = true;
        else if (t[2] == "up")
            key.down = false;
        else
            return "unknown key action " + QuoteInput(t[2]) + " (down or up)";
        // Brings the name to the form the key look-up uses, so "Escape" in a recording matches
        // "escape".
        key.name = Input::NormalizeKeyName(t[3]);
        event = std::move(key);
        return "";
    }

    // Unlike touches, button presses and releases are not checked for pairing.
    static std::string Mouse(const std::vector<std::string_view>& t, InputEvent& event) {
        if (auto e = Count(t, 6, "mouse <left|right|middle> <down|up> <x> <y>"); !e.empty())
            return e;
        MouseButtonEvent m;
        if (t[2] == "left")
            m.button = 0;
        else if (t[2] == "right")
            m.button = 1;
        else if (t[2] == "middle")
            m.button = 2;
        else
            return "unknown mouse button " + QuoteInput(t[2]) + " (left, right or middle)";
        if (t[3] == "down")
            m.down = true;
        else if (t[3] == "up")
            m.down = false;
        else
            return "unknown mouse action " + QuoteInput(t[3]) + " (down or up)";
        if (auto e = Position(t[4], t[5], m.position); !e.empty())
            return e;
        event = m;
        return "";
    }

    static std::string MouseMove(const std::vector<std::string_view>& t, InputEvent& event) {
        if (auto e = Count(t, 4, "mousemove <x> <y>"); !e.empty())
            return e;
        MouseMoveEvent m;
        if (auto e = Position(t[2], t[3], m.position); !e.empty())
            return e;
        event = m;
        return "";
    }

    static std::string App(const std::vector<std::string_view>& t, InputEvent& event) {
        if (auto e = Count(t, 3, "app <pause|resume>"); !e.empty())
            return e;
        if (t[2] == "pause")
            event = AppEvent{true};
        else if (t[2] == "resume")
            event = AppEvent{false};
        else
            return "unknown app action " + QuoteInput(t[2]) + " (pause or resume)";
        return "";
    }

    std::set<int64_t>& down_;
};

// Uses the screen size at the moment of the call: x 0.5 on a 1080 wide screen gives 540.
Vector2 ToPixels(Vector2 fraction) {
    return {fraction.x * static_cast<float>(Screen::width()),
            fraction.y * static_cast<float>(Screen::height())};
}

}  // namespace

// Stops at the first bad line and returns null with its number in `error`; no partial recording is
// made. Text with no events gives an empty recording.
std::unique_ptr<RecordedInput> RecordedInput::Parse(std::string_view text, std::string& error) {
    std::vector<Line> lines;
    std::set<int64_t> touchesDown;
    LineParser parser(touchesDown);
    double lastTime = 0;
    int number = 0;
    // Editors on some systems start a text file with a byte-order mark.
    std::size_t start = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    // The last line needs no newline: `end` becomes the text's size and `start` then passes it,
    // which ends the loop. Text that does end in a newline gives one more empty line, which is
    // skipped.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view raw = text.substr(start, end - start);
        start = end + 1;
        // Counted before blank and comment lines are skipped, so error messages match the line
        // numbers in an editor.
        ++number;
        std::vector<std::string_view> tokens = Tokens(raw);
        if (tokens.empty())
            continue;
        auto fail = [&](const std::string& message) {
            error = "line " + std::to_string(number) + ": " + message;
            return nullptr;
        };
        Line line;
        line.lineNumber = number;
        if (!ParseSeconds(tokens[0], line.time))
            return fail("time " + QuoteInput(tokens[0]) + " is not a number of seconds");
        // Equal times are allowed and keep their file order. Pump relies on this sorting, since it
        // stops at the first line not yet due.
        if (line.time < lastTime) {
            return fail("time " + QuoteInput(tokens[0]) + " is before the previous line's");
        }
        if (tokens.size() < 2)
            return fail("missing event after the time");
        if (std::string message = parser.Parse(tokens, line.event); !message.empty())
            return fail(message);
        lastTime = line.time;
        lines.push_back(std::move(line));
    }
    // Clears a message left from an earlier call, so success always leaves `error` empty.
    error.clear();
    return std::make_unique<RecordedInput>(std::move(lines));
}

std::unique_ptr<RecordedInput> RecordedInput::Load(const std::string& path, std::string& error) {
    std::error_code ec;
    // On some systems a folder opens as a stream without failing, so it is ruled out first. With
    // the error code overload a missing path does not throw here; the open below reports it.
    if (std::filesystem::is_directory(path, ec)) {
        error = path + ": is a folder, not a recording";
        return nullptr;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": cannot be read";
        return nullptr;
    }
    std::ostringstream text;
    text << file.rdbuf();
    auto recording = Parse(text.str(), error);
    if (!recording)
        error = path + ": " + error;
    return recording;
}

RecordedInput::RecordedInput(std::vector<Line> lines) : lines_(std::move(lines)) {
    // The hook holds `this`, so the object must stay at one address until the destructor removes
    // the hook. The priority makes events pushed here part of the same frame's snapshot.
    hook_ = Frame::AddHook(
        FrameStage::Input, [this] { Pump(Clock::RealtimeSinceStartup()); }, kPumpPriority);
}

RecordedInput::~RecordedInput() {
    Frame::RemoveHook(hook_);
}

// Pushes every line that has come due, in file order, so a long frame may push several at once.
// With the tolerance, a line at 0.5 is due from about 0.499999 on, and clock rounding does not
// delay it by a frame.
void RecordedInput::Pump(double now) {
    while (next_ < lines_.size() && lines_[next_].time - kTimeTolerance <= now) {
        // Works on a copy, so the stored line keeps its position as a fraction.
        InputEvent event = lines_[next_].event;
        // Moves on before Push, because an AppEvent runs the application's handler inside that
        // call.
        ++next_;
        // Touch, mouse button and mouse move events have a position to convert; key and app events
        // pass through unchanged. Converting now rather than while parsing uses the screen size
        // current at playback.
        std::visit(
            [](auto& e) {
                if constexpr (requires { e.position; })
                    e.position = ToPixels(e.position);
            },
            event);
        Input::Push(std::move(event));
    }
}

}  // namespace engine
