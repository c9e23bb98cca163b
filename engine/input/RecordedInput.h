// Recorded input: a text file of input events played back on the run's
// clock, so tests and demos drive the game exactly like a device would (the
// lines become the same input events the SDL translator produces).
//
// One event a line; blank lines are skipped and a token starting with '#'
// comments out the rest of its line:
//     <t> touch <id> <began|moved|ended|canceled> <x> <y>
//     <t> key <down|up> <name>
//     <t> mouse <left|right|middle> <down|up> <x> <y>
//     <t> mousemove <x> <y>
//     <t> app <pause|resume>
// t is in seconds on the run's clock (Clock::RealtimeSinceStartup, which goes
// on while the game is paused), written as decimal digits ("2", "0.25"), and
// never decreases from one line to the next. x and y are fractions (0 to 1)
// of the screen's width and height from the bottom left, turned into pixels
// when the line is fed. Touch ids are the recording's own names for fingers;
// the snapshot maps them to small ids as it does for a device. A touch that
// has begun stays down (Stationary when it does not move) until its ended or
// canceled line; a touch line that does not fit that order is an error. Key
// names are lower-cased without spaces, as Input::GetKey takes them.
//
// A line with time t is fed at the first call of Pump(now) with now >=
// t - 1e-6. While the game runs, a recording pumps itself at each frame's
// Input stage with that frame's clock, before the input update, so its lines
// show in that frame's snapshot. While the game is paused no frame runs: the
// loop owner calls Pump(Clock::RealtimeSinceStartup()) each loop iteration
// and the due lines are fed at once ("app resume" among them). App lines go
// through Input::Push to the application's handler; pausing is its job.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/InputEvent.h"

namespace engine {

class RecordedInput {
public:
    struct Line {
        double time = 0;
        int lineNumber = 0;
        // Positions are still fractions of the screen here.
        InputEvent event;
    };

    // The recording in `text`, or null with `error` naming the first bad
    // line ("line 4: unknown event \"tuch\"").
    static std::unique_ptr<RecordedInput> Parse(std::string_view text, std::string& error);
    // Reads and parses a file; errors start with the path.
    static std::unique_ptr<RecordedInput> Load(const std::string& path, std::string& error);

    // Starts pumping at each frame's Input stage until destroyed.
    explicit RecordedInput(std::vector<Line> lines);
    ~RecordedInput();
    RecordedInput(const RecordedInput&) = delete;
    RecordedInput& operator=(const RecordedInput&) = delete;

    // Feeds every line due at `now` (seconds on the run's clock).
    void Pump(double now);
    // True when every line has been fed.
    bool finished() const { return next_ == lines_.size(); }
    const std::vector<Line>& lines() const { return lines_; }

private:
    std::vector<Line> lines_;
    std::size_t next_ = 0;
    int hook_ = 0;
};

}  // namespace engine
