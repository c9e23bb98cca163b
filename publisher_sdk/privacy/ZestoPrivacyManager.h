// The player's privacy choices and the permissions every SDK part reads.
// Three stored flags ("AnalyticsEnabled", "AdsEnabled", "AgeEnabled", false
// when absent) are written by the consent flow; the permissions are derived
// from them at every read, so they work before (and without) any manager:
//
//   IsAllowedToTrackData       = disable or (analytics and age)
//   IsAllowedToPersonalizedAds = disable or (ads and age)
//   IsAgeAllowed               = disable or age
//
// with disable = the settings' disableGDPRManagement. Main thread only.
#pragma once

namespace publisher_sdk {

class ZestoPrivacyManager {
public:
    static bool AnalyticsEnabled();
    static bool AdsEnabled();
    static bool AgeEnabled();

    static bool IsAllowedToTrackData();
    static bool IsAllowedToPersonalizedAds();
    static bool IsAgeAllowed();

    // True in the editor; otherwise the phone's limit-ad-tracking status.
    static bool GetLATStatus();
};

}  // namespace publisher_sdk
