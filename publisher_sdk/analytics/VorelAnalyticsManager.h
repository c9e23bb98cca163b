// The engine's own analytics and performance reporting, switched by the
// consent: it never initialises on start-up (set once per run before the
// first scene loads); when tracking is allowed its initialisation resumes,
// otherwise it, its device statistics and its performance reporting are
// switched off.
#pragma once

namespace publisher_sdk {

class VorelAnalyticsManager {
public:
    static void OnLoad();
    static void UpdatePrivacySettings();
};

}  // namespace publisher_sdk
