// The SDK root's start-up.
#include "publisher_sdk/bootstrap/ZestoSDKManager.h"

#include <string>

#include "engine/scene/AppStatic.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "publisher_sdk/ads/ZestoAdsManager.h"
#include "publisher_sdk/analytics/ZestoAnalyticsManager.h"
#include "publisher_sdk/bootstrap/VorelThread.h"
#include "publisher_sdk/bootstrap/ZestoSDKLaunchLog.h"
#include "publisher_sdk/bootstrap/ZestoSDKLog.h"
#include "publisher_sdk/bootstrap/ZestoSDKSettings.h"
#include "publisher_sdk/bootstrap/ZestoUtility.h"

ENGINE_REGISTER_COMPONENT(publisher_sdk::ZestoSDKManager, engine::Behaviour,
                          publisher_sdk::ZestoSDKManager::kExecutionOrder);

namespace publisher_sdk {
namespace {

struct Statics {
    engine::Ref<ZestoSDKManager> instance;
    engine::Event<> onInitialized;
};

Statics& S() {
    static engine::AppStatic<Statics> statics;
    return *statics;
}

struct SubManager {
    engine::Ref<engine::Template> ZestoSDKManager::*field;
    const char* fieldName;
    const char* typeName;  // the bare name of the component the template holds
};

// The creation order.
constexpr SubManager kSubManagers[] = {
    {&ZestoSDKManager::abTestManager, "abTestManager", "ZestoABTestManager"},
    {&ZestoSDKManager::privacyManager, "privacyManager", "ZestoPrivacyManager"},
    {&ZestoSDKManager::analyticsManager, "analyticsManager", "ZestoAnalyticsManager"},
    {&ZestoSDKManager::adsManager, "adsManager", "ZestoAdsManager"},
    {&ZestoSDKManager::ratingManager, "ratingManager", "ZestoRatingManager"},
    {&ZestoSDKManager::firebaseManager, "firebaseManager", "FirebaseManager"},
};

}  // namespace

ZestoSDKManager* ZestoSDKManager::Instance() {
    return S().instance.Get();
}

engine::Event<>& ZestoSDKManager::OnZestoSDKInitialized() {
    return S().onInitialized;
}

void ZestoSDKManager::Awake() {
    if (ZestoSDKManager* live = Instance()) {
        if (live != this)
            engine::Destroy(&sceneObject());
        return;
    }
    S().instance = this;
    ZestoSDKSettings::Instance().LoadAppConfig();

    transform().SetParent(nullptr);
    engine::DontDestroyOnLoad(&sceneObject());

    for (const SubManager& sub : kSubManagers) {
        const engine::Template* source = (this->*sub.field).Get();
        if (!source) {
            ZestoSDKLog::LogWarning(std::string("ZestoSDKManager : Awake : no template in ") +
                                    sub.fieldName + " : " + sub.typeName + " not created");
            continue;
        }
        ZestoUtility::CreateSubManager(transform(), *source, sub.typeName);
    }

    VorelThread::initVorelThread(false);
    ZestoSDKLaunchLog::Log();
}

void ZestoSDKManager::OnDestroy() {
    if (S().instance == this)
        S().instance.Reset();
}

void ZestoSDKManager::OnPrivacySet() {
    if (initialized_)
        return;
    initialized_ = true;
    // The advertisement manager, then the analytics hub; an absent one is
    // skipped.
    if (ZestoAdsManager* ads = ZestoAdsManager::Instance())
        ads->Initialize();
    if (ZestoAnalyticsManager* hub = ZestoAnalyticsManager::Instance())
        hub->Initialize();
    S().onInitialized.Raise();
}

void ZestoSDKManager::CreateAdsEmulator() {
    if (const engine::Template* source = adsEmulation.Get())
        engine::InstantiateTemplate(*source, &transform());
}

}  // namespace publisher_sdk
