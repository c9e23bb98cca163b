// What the flow tests share: running the game executable (a fresh data
// folder per run, the exit status and everything it printed), reading its
// saved keys, SDK logs and screenshots, and recorded taps and drives.
// SceneFlowSupport.h has the game's scenes in the test's own process.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace flows {

// The start scene asks for consent on a first launch (a fresh data folder),
// and its mask takes every touch until the pop-up is answered. Recordings of
// the start scene that are not about consent begin with this: Accept at
// 0.5 s (the place game/README.md lists).
inline const std::string kAcceptConsent =
    "0.5 touch 1 began 0.5 0.25\n0.6 touch 1 ended 0.5 0.25\n";

struct RunResult {
    int status = -1;
    std::string output;  // standard output and error together
};

// A temporary folder removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path Write(const std::string& name, const std::string& text) const;

private:
    std::filesystem::path path_;
};

RunResult RunGetaway(const std::vector<std::string>& args);
// Runs a shell command line (built from GetawayCommand, say) the same way.
RunResult RunCommand(const std::string& shellCommand);
// The shell command that runs the game with `args` (quoted), for tests that
// start it themselves.
std::string GetawayCommand(const std::vector<std::string>& args);

// Every saved key and value of the store in `dataDir`, as "key=value" lines
// in key order; nullopt when there is no store file.
std::optional<std::vector<std::string>> SavedKeys(const std::filesystem::path& dataDir);
std::optional<long long> SavedInt(const std::filesystem::path& dataDir, const std::string& key);

// --- what a run wrote ---

// The lines of a text file; none when there is no file.
std::vector<std::string> TextLines(const std::filesystem::path& file);
// The lines of a JSON-lines log (the SDK stand-ins' files under sdk/).
std::vector<nlohmann::json> JsonLines(const std::filesystem::path& file);
// "SetHasUserConsent true", "InitializeSdk", ...: the mediation stand-in's
// call log in `dataDir`, with each call's flag when it has one.
std::vector<std::string> AdCalls(const std::filesystem::path& dataDir);
// Whether `first` and `then` are both in `calls`, `first` earlier.
bool Before(const std::vector<std::string>& calls, const std::string& first,
            const std::string& then);

// What a run over saved refusals leaves in `dataDir`: no analytics or social
// lines, attribution lines that are all anonymised, and the mediation
// stand-in told of no consent and of do-not-sell before it started.
void ExpectOnlyAnonymisedAttribution(const std::filesystem::path& dataDir);

// Whether a run stopped only because this machine has no GL to draw with.
bool NoGl(const RunResult& run);

// A picture file read as 8-bit RGBA.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    const unsigned char* at(int x, int y) const {  // y from the top
        return &rgba[static_cast<std::size_t>((y * width + x) * 4)];
    }
};
std::optional<Picture> ReadPicture(const std::filesystem::path& file);
// Runs the executable with `args` and a screenshot at the end into `dir`,
// and expects the game-over title "Busted!" on it (skipped without GL).
void ExpectBustedOnTheLastFrame(const TempDir& dir, std::vector<std::string> args);

// --- recorded input (times in seconds, places in fractions of the screen
// from the bottom left) ---

// One line of touch 1: "<t> touch 1 <phase> <x> <y>".
std::string TouchLine(double t, const char* phase, double x, double y);
// A tap of touch 1 at `place` ("x y"), released 0.1 s later.
std::string TapAt(double t, const std::string& place);
std::string Tap(double t, double x, double y);
// The stick pressed below the screen centre at `from` and slid up over
// 0.35 s (full throttle ahead); it stays held until the caller's release.
std::string ThrottleUp(double from);

}  // namespace flows
