// The launch log: version lines written into the SDK's resources by the
// build ("ZestoSDKLaunchLog.txt"), printed at information level when the SDK
// starts (not in the editor). Device logs cut long messages, so the text goes
// out in chunks of whole lines of at most 500 characters each (newlines
// counted); a single longer line goes out whole, alone. The file must never
// hold a key, token or id: it is printed on every device.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace publisher_sdk {

class ZestoSDKLaunchLog {
public:
    static constexpr const char* kAssetName = "ZestoSDKLaunchLog";
    static constexpr std::size_t androidCharacterLogLimit = 500;

    // Prints the asset's text; nothing when there is none.
    static void Log();
    // The chunks `text` is printed in.
    static std::vector<std::string> Chunks(std::string_view text);
};

}  // namespace publisher_sdk
