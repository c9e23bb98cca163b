// The partners' privacy-policy links the consent pop-ups list: one per
// analytics partner (ZestoBasePrivacyDatas, 4) and one per ad network of the
// mediation (ZestoMediationPrivacyDatas, 17). The links are values of the
// build, authored as the assets "ZestoBasePrivacyDatas" and
// "ZestoMediationPrivacyDatas"; a missing asset gives no links (a
// warning). Main thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/assets/Asset.h"

namespace publisher_sdk {

class ZestoPrivacyLinkTable : public engine::Asset {
public:
    std::vector<std::string> links;

    template <class V>
    void Fields(V& v) {
        engine::Asset::Fields(v);
        v("links", links);
    }
};

class ZestoBasePrivacyDatas {
public:
    static constexpr const char* kAssetName = "ZestoBasePrivacyDatas";
    static const std::vector<std::string>& PrivacyPolicyLinks();
};

class ZestoMediationPrivacyDatas {
public:
    static constexpr const char* kAssetName = "ZestoMediationPrivacyDatas";
    static const std::vector<std::string>& PrivacyPolicyLinks();
};

}  // namespace publisher_sdk
