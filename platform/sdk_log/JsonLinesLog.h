// The file an outside-SDK stand-in writes what it would send to: one JSON
// object a line, flushed at once, in `sdk/<name>` under the data folder.
// Each line starts with the time it was written (UTC, from the engine's
// clock). Without a data folder nothing is written; a file that cannot be
// opened or written gives one warning and the stand-in goes on recording.
//
// Main thread only.
#pragma once

#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

namespace platform {

class JsonLinesLog {
public:
    explicit JsonLinesLog(std::string fileName) : fileName_(std::move(fileName)) {}

    // Writes {"time": ..., then the fields of `line` in order}.
    void Write(const nlohmann::ordered_json& line);

private:
    std::string fileName_;
    std::ofstream out_;
    bool opened_ = false;
    bool failed_ = false;
};

}  // namespace platform
