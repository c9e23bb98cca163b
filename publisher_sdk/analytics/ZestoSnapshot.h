// The persisted SDK counters: static accessors on the key store, and a copy
// of them taken at one moment that turns into event properties (by flag)
// or into the differences against an earlier copy. Callers count up with
// saturating steps, so a counter saved at the top of the int range (edited
// by hand, say) stays there rather than wrap.
#pragma once

#include <cstdint>
#include <string>

#include "publisher_sdk/analytics/EventProperty.h"

namespace publisher_sdk {

// Bits selecting snapshot properties; no property belongs to Device.
struct ZestoSnapshotFlag {
    enum : std::uint32_t {
        None = 0,
        Version = 1,
        Device = 2,
        Game = 4,
        Ads = 8,
        Time = 16,
        Complete = 31,
    };
};

class ZestoSnapshot {
public:
    int levelIndex = 0;
    int gameCount = 0;
    int sessionCount = 0;
    int totalBanner = 0;
    int totalInterstitial = 0;
    int totalRewarded = 0;
    float totalGameTime = 0;

    explicit ZestoSnapshot(bool autoInit = false) {
        if (autoInit)
            TakeSnaphshot();
    }
    void TakeSnaphshot();
    EventProperties GetProperties(std::uint32_t flags) const;
    // "game_banner", "game_interstitial", "game_rewarded": this copy minus
    // `earlier`.
    EventProperties GetDifferentialProperties(const ZestoSnapshot& earlier) const;

    static std::string FirstInstallAppVersion();
    static void SetFirstInstallAppVersion(const std::string& v);
    static std::string FirstInstallZestoVersion();
    static void SetFirstInstallZestoVersion(const std::string& v);
    static int GameCount();
    static void SetGameCount(int v);
    static int SessionCount();
    static void SetSessionCount(int v);
    static int TotalBanner();
    static void SetTotalBanner(int v);
    static int TotalInterstitial();
    static void SetTotalInterstitial(int v);
    static int TotalRewarded();
    static void SetTotalRewarded(int v);
    static float TotalGameTime();
    static void SetTotalGameTime(float v);
    static float CurrentRevenue();
    static void SetCurrentRevenue(float v);
    static std::string CurrentInstallAppVersion();
    static std::string CurrentInstallZestoVersion();
};

}  // namespace publisher_sdk
