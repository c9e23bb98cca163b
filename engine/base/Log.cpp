// Log output and the capture stack. Everything runs on the main thread except
// the rare line an outside SDK's worker writes, so one mutex keeps the
// printing and the capture stack consistent.
#include "engine/base/Log.h"

#include <cstdio>
#include <mutex>

namespace engine {
namespace {

// Sends each line either to the innermost capture or, if its level passes the print setting, to
// standard error. The mutex, capture pointer and level are function-local statics, so they exist
// on first use even when another file logs during its static initialization. Captures form a stack
// linked through previous_.
std::mutex& LogMutex() {
    static std::mutex mutex;
    return mutex;
}

LogCapture*& CurrentCapture() {
    static LogCapture* capture = nullptr;
    return capture;
}

LogLevel& PrintLevelSetting() {
    static LogLevel level = LogLevel::Info;
    return level;
}

}  // namespace

std::string_view ToString(LogLevel level) {
    switch (level) {
        case LogLevel::Verbose:
            return "verbose";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}

void Log::Write(LogLevel level, std::string_view text) {
    std::lock_guard lock(LogMutex());
    if (LogCapture* capture = CurrentCapture()) {
        // The text is copied because the caller's view may end with the call.
        capture->entries_.push_back({level, std::string(text)});
        return;
    }
    if (level < PrintLevelSetting())
        return;
    std::string_view name = ToString(level);
    // The lengths are passed explicitly because a string_view need not end in a NUL.
    std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(name.size()), name.data(),
                 static_cast<int>(text.size()), text.data());
}

void Log::SetPrintLevel(LogLevel level) {
    std::lock_guard lock(LogMutex());
    PrintLevelSetting() = level;
}

LogLevel Log::PrintLevel() {
    std::lock_guard lock(LogMutex());
    return PrintLevelSetting();
}

LogCapture::LogCapture() {
    std::lock_guard lock(LogMutex());
    previous_ = CurrentCapture();
    CurrentCapture() = this;
}

LogCapture::~LogCapture() {
    std::lock_guard lock(LogMutex());
    // Destroying an outer capture before an inner one would make this restore a pointer to a dead
    // object.
    CurrentCapture() = previous_;
}

std::size_t LogCapture::Count(LogLevel level, std::string_view fragment) const {
    std::size_t n = 0;
    for (const LogEntry& e : entries_) {
        // An empty fragment is found in any text, so the default argument counts every line at the
        // level.
        if (e.level == level && e.text.find(fragment) != std::string::npos)
            ++n;
    }
    return n;
}

}  // namespace engine
