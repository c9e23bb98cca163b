// Consent permissions: the full truth table over the privacy switch and the
// three stored flags, and the limit-ad-tracking status in the editor.
#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "engine/scene/TestWorld.h"
#include "platform/advertising_id/AdvertisingIdService.h"
#include "platform/editor/EditorSwitch.h"
#include "publisher_sdk/bootstrap/ZestoSDKSettings.h"
#include "publisher_sdk/bootstrap/ZestoSavekeep.h"
#include "publisher_sdk/privacy/ZestoPrivacyManager.h"

namespace publisher_sdk {
namespace {

// Checks the consent answers against every mix of the privacy switch and the saved flags, then the
// limit-ad-tracking status. Each row sets the switch, clears the store and writes the flags, after
// which the manager's getters are read straight away with no manager object created.
class PermissionsTest : public ::testing::Test {
protected:
    engine::TestWorld world;
    void SetUp() override {
        engine::LogCapture quiet;
        ZestoSDKSettings::Instance();
    }
};

TEST_F(PermissionsTest, EveryCombinationOfTheSwitchAndTheFlags) {
    for (int row = 0; row < 16; ++row) {
        // Row 5 is analytics and age on with ads off, so tracking is allowed and personalised ads
        // are not. Row 13 is the same with the switch on, and everything is allowed.
        const bool disable = row & 8, analytics = row & 4, ads = row & 2, age = row & 1;
        SCOPED_TRACE(row);
        ZestoSDKSettings::Instance().disableGDPRManagement = disable;
        // Clears the previous row's flags. Rows 0 and 8 then store none, and a missing flag must
        // read as false.
        ZestoSavekeep::DeleteAll();
        // A fresh installation stores nothing; otherwise every flag is stored.
        if (row % 8 != 0) {
            ZestoSavekeep::SetBool(ZestoSavekeep::AnalyticsEnabled, analytics);
            ZestoSavekeep::SetBool(ZestoSavekeep::AdsEnabled, ads);
            ZestoSavekeep::SetBool(ZestoSavekeep::AgeEnabled, age);
        }
        // These three report the flag alone, even with the switch on; only the permissions below
        // take the switch into account.
        EXPECT_EQ(ZestoPrivacyManager::AnalyticsEnabled(), analytics);
        EXPECT_EQ(ZestoPrivacyManager::AdsEnabled(), ads);
        EXPECT_EQ(ZestoPrivacyManager::AgeEnabled(), age);
        EXPECT_EQ(ZestoPrivacyManager::IsAllowedToTrackData(), disable || (analytics && age));
        EXPECT_EQ(ZestoPrivacyManager::IsAllowedToPersonalizedAds(), disable || (ads && age));
        EXPECT_EQ(ZestoPrivacyManager::IsAgeAllowed(), disable || age);
    }
}

TEST_F(PermissionsTest, LimitAdTrackingIsAssumedInTheEditor) {
    EXPECT_FALSE(ZestoPrivacyManager::GetLATStatus());
    platform::AdvertisingIdService::Instance().SetLimitAdTracking(true);
    EXPECT_TRUE(ZestoPrivacyManager::GetLATStatus());
    // Turned off again first, so the true below can come only from the editor.
    platform::AdvertisingIdService::Instance().SetLimitAdTracking(false);
    platform::EditorSwitch::SetEditor(true);
    EXPECT_TRUE(ZestoPrivacyManager::GetLATStatus());
}

}  // namespace
}  // namespace publisher_sdk
