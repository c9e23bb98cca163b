// The launch log.
#include "publisher_sdk/bootstrap/ZestoSDKLaunchLog.h"

#include "engine/assets/Resources.h"
#include "platform/editor/EditorSwitch.h"
#include "publisher_sdk/bootstrap/ZestoSDKLog.h"

namespace publisher_sdk {

// Writes a bundled text asset to the log in pieces, outside the editor only. Log loads the asset
// and sends each piece from Chunks as one message; a missing asset logs nothing. Pieces break only
// between lines, so a single line longer than the limit stays whole and exceeds it.
std::vector<std::string> ZestoSDKLaunchLog::Chunks(std::string_view text) {
    std::vector<std::string> chunks;
    std::string chunk;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // The extra 1 is the newline added below. If the limit were 10, lines of 4 and 4 would
        // fill a chunk exactly, and a third would start a new one.
        if (!chunk.empty() && chunk.size() + line.size() + 1 > androidCharacterLogLimit) {
            chunks.push_back(std::move(chunk));
            // A moved-from string has an unspecified value, so it is cleared before reuse.
            chunk.clear();
        }
        chunk += line;
        chunk += '\n';
    }
    if (!chunk.empty())
        chunks.push_back(std::move(chunk));
    return chunks;
}

void ZestoSDKLaunchLog::Log() {
    if (platform::EditorSwitch::IsEditor() ||
        !engine::Resources::Exists<engine::TextAsset>(kAssetName))
        return;
    engine::TextAsset* asset = engine::Resources::LoadText(kAssetName);
    if (!asset)
        return;
    for (const std::string& chunk : Chunks(asset->text()))
        ZestoSDKLog::Log(chunk);
}

}  // namespace publisher_sdk
