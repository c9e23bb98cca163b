// The Android bridge over the platform's advertising-id and pop-up stand-ins.
#include "publisher_sdk/android/ZestoAndroidPlugin.h"

#include <cstdint>

#include "engine/math/NumberFormat.h"
#include "platform/advertising_id/AdvertisingIdService.h"
#include "platform/popup/PopUp.h"
#include "publisher_sdk/bootstrap/ZestoSDKLog.h"

namespace publisher_sdk {

// Wraps the platform's advertising-id service and dialog, turning a missing answer into a definite
// one. GetGAID goes through GetLATStatus first, so the id is requested only after the service has
// said that tracking is not limited. The pop-up works in two halves: ShowPopUp returns no result,
// and GetPopUpResponse decodes the message that arrives later.
bool ZestoAndroidPlugin::GetLATStatus() {
    std::optional<bool> limited =
        platform::AdvertisingIdService::Instance().LimitAdTrackingEnabled();
    if (!limited) {
        ZestoSDKLog::LogError("ZestoAndroidPlugin : GetLATStatus : Can't access lat status");
        // An unknown status counts as limited, so GetGAID stops before asking for the id.
        return true;
    }
    return *limited;
}

std::string ZestoAndroidPlugin::GetGAID() {
    if (GetLATStatus())
        return kZeroId;
    std::optional<std::string> id = platform::AdvertisingIdService::Instance().AdvertisingId();
    if (!id) {
        ZestoSDKLog::LogError("ZestoANdroidPlugin : GetLATStatus : Can't access GAID");
        return kZeroId;
    }
    return *id;
}

void ZestoAndroidPlugin::ShowPopUp(const std::string& title, const std::string& message,
                                   const std::string& yes, const std::string& no,
                                   const std::string& goName, const std::string& goMethod) {
    platform::PopUp::ShowDialogPopup(title, message, yes, no, goName, goMethod);
}

PopUpResponse ZestoAndroidPlugin::GetPopUpResponse(std::string_view message) {
    int32_t value = -1;
    // Text that does not parse ends here; a number outside 0 to 2, such as 7, reaches the default
    // case with the same result.
    if (!engine::ParseInt(message, value))
        return PopUpResponse::Undefined;
    switch (value) {
        case 0:
            return PopUpResponse::Dismiss;
        case 1:
            return PopUpResponse::Positive;
        case 2:
            return PopUpResponse::Negative;
        default:
            return PopUpResponse::Undefined;
    }
}

}  // namespace publisher_sdk
