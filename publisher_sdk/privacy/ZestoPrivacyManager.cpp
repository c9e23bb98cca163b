// Consent flags and the permissions derived from them.
#include "publisher_sdk/privacy/ZestoPrivacyManager.h"

#include "platform/editor/EditorSwitch.h"
#include "publisher_sdk/android/ZestoAndroidPlugin.h"
#include "publisher_sdk/bootstrap/ZestoSDKSettings.h"
#include "publisher_sdk/bootstrap/ZestoSavekeep.h"

namespace publisher_sdk {
namespace {

bool Disabled() {
    return ZestoSDKSettings::Instance().DisableGDPRManagement();
}

}  // namespace

bool ZestoPrivacyManager::AnalyticsEnabled() {
    return ZestoSavekeep::GetBool(ZestoSavekeep::AnalyticsEnabled);
}

bool ZestoPrivacyManager::AdsEnabled() {
    return ZestoSavekeep::GetBool(ZestoSavekeep::AdsEnabled);
}

bool ZestoPrivacyManager::AgeEnabled() {
    return ZestoSavekeep::GetBool(ZestoSavekeep::AgeEnabled);
}

bool ZestoPrivacyManager::IsAllowedToTrackData() {
    return Disabled() || (AnalyticsEnabled() && AgeEnabled());
}

bool ZestoPrivacyManager::IsAllowedToPersonalizedAds() {
    return Disabled() || (AdsEnabled() && AgeEnabled());
}

bool ZestoPrivacyManager::IsAgeAllowed() {
    return Disabled() || AgeEnabled();
}

bool ZestoPrivacyManager::GetLATStatus() {
    if (platform::EditorSwitch::IsEditor())
        return true;
    return ZestoAndroidPlugin::GetLATStatus();
}

}  // namespace publisher_sdk
