// The SDK's bridge to the phone's services: the advertising id and its
// limit-ad-tracking status, and the publisher's native two-button pop-up.
// Failures fall back on the privacy-preserving answers: tracking limited,
// and the all-zero id. The id itself is never logged.
//
// Main thread only.
#pragma once

#include <string>
#include <string_view>

namespace publisher_sdk {

enum class PopUpResponse { Undefined = -1, Dismiss = 0, Positive = 1, Negative = 2 };

class ZestoAndroidPlugin {
public:
    static constexpr const char* kZeroId = "0000-0000-0000-0000";

    // The limit-ad-tracking flag; true (with an error) when the service fails.
    static bool GetLATStatus();
    // The advertising id while tracking is not limited; otherwise, or when
    // the service fails, the all-zero id. A limited status never asks for
    // the id.
    static std::string GetGAID();
    // Shows the native dialog; it answers later by sending "0", "1" or "2"
    // to `goMethod` on the object named `goName`.
    static void ShowPopUp(const std::string& title, const std::string& message,
                          const std::string& yes, const std::string& no, const std::string& goName,
                          const std::string& goMethod);
    // The answer message as a response: "0", "1", "2" give Dismiss,
    // Positive, Negative; anything else is Undefined.
    static PopUpResponse GetPopUpResponse(std::string_view message);
};

}  // namespace publisher_sdk
