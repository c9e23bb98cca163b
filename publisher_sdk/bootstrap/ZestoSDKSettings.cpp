// The SDK settings asset, its getters and the XML application configuration.
#include "publisher_sdk/bootstrap/ZestoSDKSettings.h"

#include <memory>

#include <pugixml.hpp>

#include "engine/assets/Resources.h"
#include "engine/scene/AppStatic.h"
#include "engine/scene/Application.h"
#include "engine/scene/TypeRegistry.h"
#include "publisher_sdk/bootstrap/XmlUtility.h"
#include "publisher_sdk/bootstrap/ZestoABTestManager.h"
#include "publisher_sdk/bootstrap/ZestoSDKLog.h"

ENGINE_REGISTER_ASSET(publisher_sdk::ZestoSDKSettings, engine::Asset);

namespace publisher_sdk {
namespace {

struct Statics {
    engine::Ref<ZestoSDKSettings> loaded;
    std::unique_ptr<ZestoSDKSettings> defaults;
};

Statics& S() {
    static engine::AppStatic<Statics> statics;
    return *statics;
}

// The leaf at `path` below the document's first "Settings" element.
std::string Leaf(const pugi::xml_document& document, std::initializer_list<const char*> path) {
    pugi::xml_node node = XmlUtility::GetNode(document, "Settings");
    for (const char* step : path) {
        if (!node)
            return "";
        node = XmlUtility::GetNode(node, step);
    }
    return node ? XmlUtility::TextOf(node) : "";
}

void WarnAboutPopulation(const ZestoSDKSettings& s) {
    if (s.overrideDefaultAbTestParameters &&
        (s.abTestVariantPopulation < ZestoSDKSettings::kAbTestMinPopulation ||
         s.abTestVariantPopulation > ZestoSDKSettings::ABTESTMAXPOPULATION)) {
        ZestoSDKLog::LogWarning("ZestoSDKSettings : abTestVariantPopulation " +
                                std::to_string(s.abTestVariantPopulation) +
                                " is outside 5 to 20 percent");
    }
}

}  // namespace

void ZestoSDKConfig::ReadFrom(const pugi::xml_document& d) {
    AppBundleID = Leaf(d, {"Infos", "BundleID"});
    AppStoreId = Leaf(d, {"Infos", "AppStoreID"});
    PrivacyPolicyLink = Leaf(d, {"Infos", "PrivacyPolicyLink"});
    FacebookAppID = Leaf(d, {"Analytics", "Facebook", "AppID"});
    FacebookAppName = Leaf(d, {"Analytics", "Facebook", "AppName"});
    FacebookClientToken = Leaf(d, {"Analytics", "Facebook", "ClientToken"});
}

std::string ZestoSDKConfig::ToString() const {
    return "ZestoSDKConfig\nBundle ID: " + AppBundleID +
           "\nPrivacy Policy Link: " + PrivacyPolicyLink + "\nAppStore ID: " + AppStoreId +
           "\nFacebook App Name: " + FacebookAppName + "\nFacebook App ID: " + FacebookAppID + "\n";
}

void ZestoSDKMediationConfig::ReadFrom(const pugi::xml_document& d) {
    BannerID = Leaf(d, {"Mediation", "Android", "ApplovinBannerID"});
    InterstitialID = Leaf(d, {"Mediation", "Android", "ApplovinInterstitialID"});
    RewardedID = Leaf(d, {"Mediation", "Android", "ApplovinRewardedID"});
    AdmobAppID = Leaf(d, {"Mediation", "Android", "AdMobAppID"});
}

std::string ZestoSDKMediationConfig::ToString() const {
    return "ZestoSDKMediationConfig\nBanner ID: " + BannerID +
           "\nInterstiatial ID: " + InterstitialID + "\nRewarded ID: " + RewardedID +
           "\nAdmob App ID: " + AdmobAppID + "\n";
}

ZestoSDKSettings& ZestoSDKSettings::Instance() {
    Statics& s = S();
    if (ZestoSDKSettings* loaded = s.loaded.Get())
        return *loaded;
    if (s.defaults)
        return *s.defaults;
    if (engine::Resources::Exists<ZestoSDKSettings>(kAssetName)) {
        if (auto* asset = engine::Resources::Load<ZestoSDKSettings>(kAssetName)) {
            s.loaded = asset;
            WarnAboutPopulation(*asset);
            return *asset;
        }
    } else {
        ZestoSDKLog::LogError(
            "ZestoSDKSettings : No settings asset with name ZestoSDKSettings found in "
            "resources : the SDK runs on its defaults");
    }
    s.defaults = std::make_unique<ZestoSDKSettings>();
    return *s.defaults;
}

void ZestoSDKSettings::LoadAppConfig() {
    BaseConfig = ZestoSDKConfig();
    MediationConfig = ZestoSDKMediationConfig();
    std::string error;
    std::unique_ptr<pugi::xml_document> document =
        XmlUtility::LoadXmlFromResources(appConfigFileName, &error);
    if (document) {
        BaseConfig.ReadFrom(*document);
        MediationConfig.ReadFrom(*document);
    } else if (!error.empty()) {
        ZestoSDKLog::LogError("ZestoSDKConfig : Config file with name " + appConfigFileName +
                              " could not be parsed : " + error);
    } else {
        ZestoSDKLog::LogError("ZestoSDKConfig : No config file with name " + appConfigFileName +
                              " found in resources");
        ZestoSDKLog::LogError("ZestoSDKMediationConfig : No config file with name " +
                              appConfigFileName + " found in resources");
    }
}

bool ZestoSDKSettings::NoInterstitialAfterRewarded() const {
    return overrideDefaultMediationParameters ? noInterstitialAfterRewarded : true;
}

int ZestoSDKSettings::DelayBetweenInterstitial() const {
    if (enableAbTest && abTestType == ZestoABTestType::Mediation) {
        int cohort = ZestoABTestManager::CurrentCohortIndex();
        if (cohort == 1)
            return 5;
        if (cohort == 2)
            return 15;
    }
    return overrideDefaultMediationParameters ? delayBetweenInterstitial : 30;
}

int ZestoSDKSettings::AbTestVariantPopulation() const {
    return overrideDefaultAbTestParameters ? abTestVariantPopulation : 5;
}

std::string ZestoSDKSettings::AbTestName() const {
    if (!enableAbTest)
        return "None";
    const char* type = abTestType == ZestoABTestType::Mediation ? "Mediation" : "Custom";
    return std::string(type) + ": " + engine::Application::version();
}

std::string ZestoSDKSettings::SdkVersion() {
    return std::string(version) + "_" + ZestoSDKMediationConfig::version;
}

}  // namespace publisher_sdk
