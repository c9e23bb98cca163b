// The SDK's settings: a tuning asset loaded once per run from the resources
// under the name "ZestoSDKSettings", its getter rules, and the application
// configuration (ids and links) read from the XML text asset the settings
// name.
//
// Without the asset the SDK logs an error and runs on the code defaults
// below (no ids: no ads; the game runs). The configuration's element paths
// start at the first "Settings" element anywhere in the document, each
// further step a direct child; a missing element leaves its field "". A
// missing file logs one error per record; a file that does not parse logs a
// single error and both records stay "".
//
// The getters that depend on the A/B cohort read the live cohort manager
// (-1 without one); the test name carries the application's version.
#pragma once

#include <string>

#include "engine/assets/Asset.h"
#include "engine/scene/Fields.h"

namespace pugi {
class xml_document;
}

namespace publisher_sdk {

enum class BannerPosition { Top = 0, Bottom = 1 };
ENGINE_ENUM_NAMES(BannerPosition, {"Top", 0}, {"Bottom", 1})

enum class ZestoABTestType { Mediation = 0, Custom = 1 };
ENGINE_ENUM_NAMES(ZestoABTestType, {"Mediation", 0}, {"Custom", 1})

struct ZestoSDKConfig {
    std::string AppBundleID;
    std::string FacebookAppName;
    std::string FacebookAppID;
    std::string FacebookClientToken;
    std::string PrivacyPolicyLink;
    std::string AppStoreId;

    // Fills the record from a parsed configuration.
    void ReadFrom(const pugi::xml_document& document);
    // The values under labels, one a line after the section name; the client
    // token is left out.
    std::string ToString() const;
};

struct ZestoSDKMediationConfig {
    static constexpr const char* version = "Applovin_3.3";

    std::string BannerID;
    std::string InterstitialID;
    std::string RewardedID;
    std::string AdmobAppID;

    ZestoSDKMediationConfig() = default;
    ZestoSDKMediationConfig(std::string banner, std::string interstitial, std::string rewarded,
                            std::string admob)
        : BannerID(std::move(banner)),
          InterstitialID(std::move(interstitial)),
          RewardedID(std::move(rewarded)),
          AdmobAppID(std::move(admob)) {}

    void ReadFrom(const pugi::xml_document& document);
    std::string ToString() const;
};

class ZestoSDKSettings : public engine::Asset {
public:
    static constexpr const char* kAssetName = "ZestoSDKSettings";
    static constexpr const char* version = "4.0";
    static constexpr int ABTESTMAXPOPULATION = 20;
    static constexpr int kAbTestMinPopulation = 5;

    std::string appConfigFileName = "ZestoSDKSampleAppConfig";
    bool overrideDefaultMediationParameters = false;
    BannerPosition bannerPosition = BannerPosition::Bottom;
    bool noInterstitialAfterRewarded = true;
    int delayBetweenInterstitial = 30;
    bool overrideDefaultPrivacyParameters = false;
    bool disableGDPRManagement = false;
    bool displayIosTrackingAuthorization = true;
    bool displayZestoIosTrackingPopUp = false;
    bool skipAdsInEditor = false;
    bool showZestoSDKLogInEditor = true;
    bool enableAbTest = false;
    ZestoABTestType abTestType = ZestoABTestType::Custom;
    bool abTestKeepVariantIndex = false;
    int abTestVariantAmount = 1;
    bool forceAbTestVariantInEditor = false;
    int abTestVariantToForce = 1;
    bool overrideDefaultAbTestParameters = false;
    int abTestVariantPopulation = 5;
    bool verboseLogs = false;
    bool debugRating = false;
    bool forceAbTestVariantInBuild = false;

    // Built by LoadAppConfig, not authored.
    ZestoSDKConfig BaseConfig;
    ZestoSDKMediationConfig MediationConfig;

    template <class V>
    void Fields(V& v) {
        engine::Asset::Fields(v);
        v("appConfigFileName", appConfigFileName);
        v("overrideDefaultMediationParameters", overrideDefaultMediationParameters);
        v("bannerPosition", bannerPosition);
        v("noInterstitialAfterRewarded", noInterstitialAfterRewarded);
        v("delayBetweenInterstitial", delayBetweenInterstitial);
        v("overrideDefaultPrivacyParameters", overrideDefaultPrivacyParameters);
        v("disableGDPRManagement", disableGDPRManagement);
        v("displayIosTrackingAuthorization", displayIosTrackingAuthorization);
        v("displayZestoIosTrackingPopUp", displayZestoIosTrackingPopUp);
        v("skipAdsInEditor", skipAdsInEditor);
        v("showZestoSDKLogInEditor", showZestoSDKLogInEditor);
        v("enableAbTest", enableAbTest);
        v("abTestType", abTestType);
        v("abTestKeepVariantIndex", abTestKeepVariantIndex);
        v("abTestVariantAmount", abTestVariantAmount);
        v("forceAbTestVariantInEditor", forceAbTestVariantInEditor);
        v("abTestVariantToForce", abTestVariantToForce);
        v("overrideDefaultAbTestParameters", overrideDefaultAbTestParameters);
        v("abTestVariantPopulation", abTestVariantPopulation);
        v("verboseLogs", verboseLogs);
        v("debugRating", debugRating);
        v("forceAbTestVariantInBuild", forceAbTestVariantInBuild);
    }

    // The run's settings: the asset, loaded on first use, or the code
    // defaults (after an error) when there is none.
    static ZestoSDKSettings& Instance();

    // Builds BaseConfig and MediationConfig from the file appConfigFileName
    // names.
    void LoadAppConfig();

    const std::string& AppConfigFileName() const { return appConfigFileName; }
    bool OverrideDefaultMediationParameters() const { return overrideDefaultMediationParameters; }
    BannerPosition GetBannerPosition() const { return bannerPosition; }
    bool OverrideDefaultPrivacyParameters() const { return overrideDefaultPrivacyParameters; }
    bool DisableGDPRManagement() const { return disableGDPRManagement; }
    bool DisplayIosTrackingAuthorization() const { return displayIosTrackingAuthorization; }
    bool DisplayZestoIosTrackingPopUp() const { return displayZestoIosTrackingPopUp; }
    bool SkipAdsInEditor() const { return skipAdsInEditor; }
    bool ShowLogInEditor() const { return showZestoSDKLogInEditor; }
    bool EnableAbTest() const { return enableAbTest; }
    ZestoABTestType AbTestType() const { return abTestType; }
    bool AbTestKeepVariantIndex() const { return abTestKeepVariantIndex; }
    int AbTestVariantAmount() const { return abTestVariantAmount; }
    int AbTestVariantToForce() const { return abTestVariantToForce; }
    bool OverrideDefaultAbTestParameters() const { return overrideDefaultAbTestParameters; }

    bool NoInterstitialAfterRewarded() const;
    int DelayBetweenInterstitial() const;
    int AbTestVariantPopulation() const;
    std::string AbTestName() const;

    bool IsDebugMode() const { return false; }
    bool IsEditor() const { return false; }
    bool UseVerboseLogs() const { return false; }
    bool ForceABTestVariantInEditor() const { return false; }
    bool ForceAbTestVariantInBuild() const { return false; }
    bool DebugRating() const { return false; }

    // The SDK's version: the settings version, "_" and the mediation tag.
    static std::string SdkVersion();
};

}  // namespace publisher_sdk
