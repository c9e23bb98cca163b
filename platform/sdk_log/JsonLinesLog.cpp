// JSON-lines files of the outside-SDK stand-ins.
#include "platform/sdk_log/JsonLinesLog.h"

#include <filesystem>
#include <system_error>

#include "engine/base/Log.h"
#include "engine/scene/Application.h"
#include "engine/time/Clock.h"

namespace platform {

// Appends each event as a JSON line, opening the file on the first call that has a data folder.
// Any failure stops all later writes by this object.
void JsonLinesLog::Write(const nlohmann::ordered_json& line) {
    const std::filesystem::path& folder = engine::Application::DataDirectory();
    if (folder.empty() || failed_)
        return;
    std::filesystem::path file = folder / "sdk" / fileName_;
    if (!opened_) {
        // Set before the attempt, so the file is opened at most once.
        opened_ = true;
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        out_.open(file, std::ios::app);
    }
    nlohmann::ordered_json full;
    // Insertion order is kept, which puts the time first.
    full["time"] = engine::Clock::UtcNow().ToIso8601();
    for (const auto& [key, value] : line.items())
        full[key] = value;
    if (out_.is_open()) {
        out_ << full.dump() << '\n';
        out_.flush();
    }
    // Checked after the flush, so write errors show up as well as a failed open.
    if (!out_.is_open() || !out_) {
        failed_ = true;
        engine::Log::Warning("SDK stand-in : cannot write " + file.string() +
                             " : its events are only recorded");
    }
}

}  // namespace platform
