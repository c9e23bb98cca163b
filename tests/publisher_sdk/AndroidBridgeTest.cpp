// The Android bridge: pop-up answers, the advertising id under the
// limit-ad-tracking switch and a failing service, and the offset helpers.
#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "engine/ui/RectTransform.h"
#include "platform/advertising_id/AdvertisingIdService.h"
#include "platform/popup/PopUp.h"
#include "publisher_sdk/android/RectTransformExtensions.h"
#include "publisher_sdk/android/ZestoAndroidPlugin.h"

namespace publisher_sdk {
namespace {

using engine::LogLevel;

// Drives the static ZestoAndroidPlugin calls and the RectTransformExtensions helpers directly,
// then compares their answers with what the platform side recorded. A test sets the state of the
// shared AdvertisingIdService first, calls the plugin next, and reads the request count or the log
// last. The exact counts hold only if each test begins with fresh service and pop-up records.
class AndroidBridgeTest : public ::testing::Test {
protected:
    engine::TestWorld world;
    platform::AdvertisingIdService& service() { return platform::AdvertisingIdService::Instance(); }
};

TEST_F(AndroidBridgeTest, PopUpAnswersParseAsIntegers) {
    struct Case {
        const char* message;
        PopUpResponse expected;
    };
    // "3" and "-1" are integers outside 0 to 2, while "1x" starts with a digit, so the parser has
    // to reject leftovers as well as unknown numbers.
    const Case cases[] = {{"0", PopUpResponse::Dismiss},    {"1", PopUpResponse::Positive},
                          {"2", PopUpResponse::Negative},   {"3", PopUpResponse::Undefined},
                          {"-1", PopUpResponse::Undefined}, {"yes", PopUpResponse::Undefined},
                          {"", PopUpResponse::Undefined},   {"1x", PopUpResponse::Undefined}};
    for (const Case& c : cases)
        EXPECT_EQ(ZestoAndroidPlugin::GetPopUpResponse(c.message), c.expected) << c.message;
}

TEST_F(AndroidBridgeTest, TheIdIsGivenOnlyWhileTrackingIsNotLimited) {
    service().SetAdvertisingId("38400000-8cf0-11bd-b23e-10b96e40000d");
    EXPECT_FALSE(ZestoAndroidPlugin::GetLATStatus());
    EXPECT_EQ(ZestoAndroidPlugin::GetGAID(), "38400000-8cf0-11bd-b23e-10b96e40000d");
    // One request after both calls: asking for the tracking status does not itself cost an id
    // request.
    EXPECT_EQ(service().idRequestCount(), 1);

    service().SetLimitAdTracking(true);
    EXPECT_TRUE(ZestoAndroidPlugin::GetLATStatus());
    EXPECT_EQ(ZestoAndroidPlugin::GetGAID(), "0000-0000-0000-0000");
    EXPECT_EQ(service().idRequestCount(), 1);  // not asked
}

TEST_F(AndroidBridgeTest, AFailingServiceLimitsTrackingAndGivesZeros) {
    service().SetFailing(true);
    // The capture starts before the first plugin call, because the count below needs the errors of
    // both calls: one from GetLATStatus here and one from GetGAID, which checks the status itself.
    engine::LogCapture log;
    EXPECT_TRUE(ZestoAndroidPlugin::GetLATStatus());
    EXPECT_EQ(ZestoAndroidPlugin::GetGAID(), "0000-0000-0000-0000");
    EXPECT_EQ(
        log.Count(LogLevel::Error, "ZestoAndroidPlugin : GetLATStatus : Can't access lat status"),
        2u);
}

TEST_F(AndroidBridgeTest, ShowPopUpHandsTheSixStringsToThePlugin) {
    ZestoAndroidPlugin::ShowPopUp("T", "M", "Y", "N", "Target", "OnAnswer");
    // ASSERT leaves the test on a mismatch, so element 0 is read only when it exists.
    ASSERT_EQ(platform::PopUp::Requests().size(), 1u);
    const platform::PopUpRequest& r = platform::PopUp::Requests()[0];
    // The six values all differ, so two swapped arguments would change the joined string.
    EXPECT_EQ(r.title + r.message + r.yes + r.no + r.goName + r.goMethod, "TMYNTargetOnAnswer");
    EXPECT_TRUE(platform::PopUp::IsShowing());
}

TEST_F(AndroidBridgeTest, OffsetHelpersMoveTheCornersAndFillParentZeroesThem) {
    auto* rect = engine::SceneObject::Create("R")->AddComponent<engine::RectTransform>();
    // With the anchors on the parent's corners, the offsets are plain distances from its edges.
    rect->anchorMin = {0, 0};
    rect->anchorMax = {1, 1};
    RectTransformExtensions::SetLeft(*rect, 10);
    RectTransformExtensions::SetRight(*rect, 20);
    RectTransformExtensions::SetTop(*rect, 30);
    RectTransformExtensions::SetBottom(*rect, 40);
    // Left and bottom are stored as given, right and top negated: right 20 becomes x = -20 and top
    // 30 becomes y = -30 in offsetMax.
    EXPECT_EQ(rect->offsetMin(), engine::Vector2(10, 40));
    EXPECT_EQ(rect->offsetMax(), engine::Vector2(-20, -30));
    RectTransformExtensions::FillParent(*rect);
    EXPECT_EQ(rect->offsetMin(), engine::Vector2(0, 0));
    EXPECT_EQ(rect->offsetMax(), engine::Vector2(0, 0));
}

}  // namespace
}  // namespace publisher_sdk
