// The game executable's command line. Parsing is a pure function so every
// malformed case is testable; the caller prints the error with the usage and
// exits with status 2.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct CommandLine {
    bool headless = false;
    bool help = false;
    std::optional<std::string> dataDir;
    std::optional<std::string> gameDir;
    std::optional<std::string> scene;
    std::optional<int32_t> seed;
    std::optional<std::string> epoch;  // validated ISO 8601 text
    std::optional<int> width;
    std::optional<int> height;
    std::optional<float> dpi;
    std::optional<double> seconds;
    std::optional<int64_t> frames;
    std::optional<std::string> input;
    std::optional<std::string> screenshot;    // file
    std::optional<double> screenshotSeconds;  // FILE@SECONDS

    // Parses argv[1..]; on failure returns nullopt and sets `error`.
    static std::optional<CommandLine> Parse(const std::vector<std::string>& args,
                                            std::string& error);
    static std::string Usage();
};

}  // namespace engine
