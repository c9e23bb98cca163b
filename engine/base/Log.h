// The engine's log: every line the system writes goes through here, at one of
// four levels. Lines are fixed texts chosen by their callers; the log only adds
// a level prefix when it prints them to standard error.
//
// Tests install a LogCapture to read what was logged; while one is alive the
// lines go to it instead of standard error. Captures nest (the innermost one
// receives the lines).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Verbose = 0, Info = 1, Warning = 2, Error = 3 };

std::string_view ToString(LogLevel level);

struct LogEntry {
    LogLevel level;
    std::string text;
};

class Log {
public:
    static void Verbose(std::string_view text) { Write(LogLevel::Verbose, text); }
    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }
    static void Write(LogLevel level, std::string_view text);

    // Lines below this level are not printed (they still reach a capture).
    // Verbose lines are hidden by default.
    static void SetPrintLevel(LogLevel level);
    static LogLevel PrintLevel();
};

// Records every line logged while it is alive. Not copyable; destroy in
// reverse order of creation.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogEntry>& Entries() const { return entries_; }
    void Clear() { entries_.clear(); }

    // Lines at exactly `level` whose text contains `fragment`.
    std::size_t Count(LogLevel level, std::string_view fragment = {}) const;
    bool Contains(LogLevel level, std::string_view fragment) const {
        return Count(level, fragment) > 0;
    }

private:
    friend class Log;
    std::vector<LogEntry> entries_;
    LogCapture* previous_;
};

}  // namespace engine
