// The engine's own analytics switches, as a stand-in: plain flags the game
// sets (initialise on start-up, enabled, device statistics, performance
// reporting) and the resumed initialisation, all recorded. Everything is on
// until switched off, as in a fresh engine. Per-run static; main thread only.
#pragma once

namespace platform {

struct EngineAnalytics {
    bool initializeOnStartup = true;
    bool enabled = true;
    bool deviceStatsEnabled = true;
    bool performanceReportingEnabled = true;
    int resumeInitializationCalls = 0;

    static EngineAnalytics& Instance();
    void ResumeInitialization() { ++resumeInitializationCalls; }
};

}  // namespace platform
