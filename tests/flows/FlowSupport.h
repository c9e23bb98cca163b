// Running the game executable from a test: a fresh data folder per run,
// the exit status and everything it printed, and reading its saved keys.
#pragma once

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

}  // namespace flows
