// The partner link tables, loaded from their assets.
#include "publisher_sdk/privacy/ZestoPrivacyDatas.h"

#include "engine/assets/Resources.h"
#include "engine/scene/TypeRegistry.h"
#include "publisher_sdk/bootstrap/ZestoSDKLog.h"

// Registers the link table's asset type and serves both partner lists through one lookup by asset
// name, Links, which runs again at each call and falls back to an empty list.
ENGINE_REGISTER_ASSET(publisher_sdk::ZestoPrivacyLinkTable, engine::Asset);

namespace publisher_sdk {
namespace {

const std::vector<std::string>& Links(const char* assetName) {
    // Static because a reference is returned: a plain local vector would be gone before the caller
    // could read it.
    static const std::vector<std::string> none;
    if (engine::Resources::Exists<ZestoPrivacyLinkTable>(assetName)) {
        if (auto* table = engine::Resources::Load<ZestoPrivacyLinkTable>(assetName))
            return table->links;
    } else {
        ZestoSDKLog::LogWarning(std::string("ZestoPrivacyDatas : no asset ") + assetName +
                                " : no partner links");
    }
    return none;
}

}  // namespace

const std::vector<std::string>& ZestoBasePrivacyDatas::PrivacyPolicyLinks() {
    return Links(kAssetName);
}

const std::vector<std::string>& ZestoMediationPrivacyDatas::PrivacyPolicyLinks() {
    return Links(kAssetName);
}

}  // namespace publisher_sdk
