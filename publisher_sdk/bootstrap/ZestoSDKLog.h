// The SDK's log front: every SDK line goes through here unchanged, at one of
// four levels. Verbose lines are written at the engine's verbose level, which
// is not printed by default (a device never shows them) but reaches log
// captures, so tests see every line the SDK writes.
#pragma once

#include <string_view>

#include "engine/base/Log.h"

namespace publisher_sdk {

class ZestoSDKLog {
public:
    static void Verbose(std::string_view message) { engine::Log::Verbose(message); }
    static void Log(std::string_view message) { engine::Log::Info(message); }
    static void LogWarning(std::string_view message) { engine::Log::Warning(message); }
    static void LogError(std::string_view message) { engine::Log::Error(message); }
};

}  // namespace publisher_sdk
