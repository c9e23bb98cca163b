// Consent flags, the permissions derived from them, and the consent flow.
#include "publisher_sdk/privacy/ZestoPrivacyManager.h"

#include "engine/scene/AppStatic.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/RectTransform.h"
#include "platform/editor/EditorSwitch.h"
#include "publisher_sdk/ads/ZestoAdsManager.h"
#include "publisher_sdk/analytics/ZestoAnalyticsManager.h"
#include "publisher_sdk/android/RectTransformExtensions.h"
#include "publisher_sdk/android/ZestoAndroidPlugin.h"
#include "publisher_sdk/bootstrap/ZestoSDKLog.h"
#include "publisher_sdk/bootstrap/ZestoSDKManager.h"
#include "publisher_sdk/bootstrap/ZestoSDKSettings.h"
#include "publisher_sdk/bootstrap/ZestoSavekeep.h"
#include "publisher_sdk/privacy/PrivacySettingsPopUp.h"
#include "publisher_sdk/privacy/ZestoMailTo.h"

#ifndef GETAWAY_PRIVACY_MAIL_ADDRESS
// Keeps the consent choices in ZestoSavekeep and derives the permissions from them in static
// methods that need no live manager. Awake claims the single-instance slot, then Start runs
// Initialize, which either ends the consent flow at once or leaves a first-launch pop-up open, to
// be answered through OnWelcomePopUpCompleted. Both endings, and GDPROver, meet in
// InitializationOver, which removes the input mask and calls the SDK root's OnPrivacySet. Later
// changes go through UpdatePrivacySettings, which stores and announces them without touching that
// flow.
#define GETAWAY_PRIVACY_MAIL_ADDRESS "privacy@example.com"
#endif

ENGINE_REGISTER_COMPONENT(publisher_sdk::ZestoPrivacyManager, engine::Behaviour,
                          publisher_sdk::ZestoPrivacyManager::kExecutionOrder);

namespace publisher_sdk {
namespace {

bool Disabled() {
    return ZestoSDKSettings::Instance().DisableGDPRManagement();
}

// The one slot that Instance, Awake and OnDestroy share. It is returned by reference so that Awake
// can fill it and OnDestroy can empty it.
engine::Ref<ZestoPrivacyManager>& Registered() {
    static engine::AppStatic<engine::Ref<ZestoPrivacyManager>> instance;
    return *instance;
}

}  // namespace

const char* const ZestoPrivacyManager::PRIVACY_MAIL_ADDRESS = GETAWAY_PRIVACY_MAIL_ADDRESS;

// The raw stored choice, whatever the age answer or the disable setting; code that needs a
// permission has to ask IsAllowedToTrackData instead.
bool ZestoPrivacyManager::AnalyticsEnabled() {
    return ZestoSavekeep::GetBool(ZestoSavekeep::AnalyticsEnabled);
}

bool ZestoPrivacyManager::AdsEnabled() {
    return ZestoSavekeep::GetBool(ZestoSavekeep::AdsEnabled);
}

bool ZestoPrivacyManager::AgeEnabled() {
    return ZestoSavekeep::GetBool(ZestoSavekeep::AgeEnabled);
}

// Age acts as a veto: with analytics on, ads on and age off, both this and
// IsAllowedToPersonalizedAds are false. With privacy management disabled both are true and the
// stored flags are not even read.
bool ZestoPrivacyManager::IsAllowedToTrackData() {
    return Disabled() || (AnalyticsEnabled() && AgeEnabled());
}

bool ZestoPrivacyManager::IsAllowedToPersonalizedAds() {
    return Disabled() || (AdsEnabled() && AgeEnabled());
}

bool ZestoPrivacyManager::IsAgeAllowed() {
    return Disabled() || AgeEnabled();
}

// The editor test comes first so that the Android plugin is not called there.
bool ZestoPrivacyManager::GetLATStatus() {
    if (platform::EditorSwitch::IsEditor())
        return true;
    return ZestoAndroidPlugin::GetLATStatus();
}

std::string ZestoPrivacyManager::GetAdIdentifiant() {
    if (platform::EditorSwitch::IsEditor())
        return ZestoAndroidPlugin::kZeroId;
    return ZestoAndroidPlugin::GetGAID();
}

ZestoPrivacyManager* ZestoPrivacyManager::Instance() {
    return Registered().Get();
}

void ZestoPrivacyManager::Awake() {
    // The first manager to wake keeps the slot. A later one leaves it untouched and destroys its
    // whole scene object, not just this component.
    if (ZestoPrivacyManager* live = Instance()) {
        if (live != this) {
            ZestoSDKLog::LogError("A singleton can only be instantiated once!");
            engine::Destroy(&sceneObject());
        }
        return;
    }
    Registered() = this;
}

void ZestoPrivacyManager::OnDestroy() {
    // A rejected duplicate is destroyed too, so the slot is cleared only by the manager that holds
    // it; otherwise the duplicate's end would unregister the live one.
    if (Registered() == this)
        Registered().Reset();
}

void ZestoPrivacyManager::Start() {
    Initialize();
}

// Copies a template under this object's first child and returns the copy, or null when there is no
// such child or the copy fails. `field` only names the template in the warning.
engine::SceneObject* ZestoPrivacyManager::Place(const engine::Template& source, const char* field) {
    if (transform().childCount() == 0) {
        ZestoSDKLog::LogWarning(std::string("ZestoPrivacyManager : no UI root to put the ") +
                                field + " under");
        return nullptr;
    }
    engine::SceneObject* copy = engine::InstantiateTemplate(source, &transform().GetChild(0));
    if (!copy)
        return nullptr;
    // The copy's scale is set back to one and, if it has a RectTransform, it is stretched over its
    // parent, so the template's own scale and size don't matter.
    copy->transform().SetLocalScale(engine::Vector3::one());
    if (auto* rect = copy->GetComponent<engine::RectTransform>())
        RectTransformExtensions::FillParent(*rect);
    return copy;
}

// Every step first checks what already exists, so a repeated call does not stack a second mask or
// pop-up on a live one. The order matters: the mask goes up before any decision, and the settings
// pop-up is made before the welcome check so that it exists on first and later launches alike.
void ZestoPrivacyManager::Initialize() {
    if (const engine::Template* mask = inputMaskPrefab.Get()) {
        if (!inputMask)
            inputMask = Place(*mask, "inputMaskPrefab");
    } else {
        ZestoSDKLog::LogWarning("ZestoPrivacyManager : no input mask template");
    }
    // Ending here also removes the mask just placed, and no pop-up is created.
    if (Disabled()) {
        InitializationOver();
        return;
    }
    if (!settingsPopUp) {
        if (const engine::Template* source = settingsPopUpPrefab.Get()) {
            if (engine::SceneObject* copy = Place(*source, "settingsPopUpPrefab")) {
                settingsPopUp = copy->GetComponent<PrivacySettingsPopUp>();
                if (settingsPopUp)
                    settingsPopUp->Close();
                else
                    ZestoSDKLog::LogWarning(
                        "ZestoPrivacyManager : the settings pop-up template holds no pop-up");
            }
        } else {
            ZestoSDKLog::LogWarning("ZestoPrivacyManager : no settings pop-up template");
        }
    }
    if (ZestoSavekeep::GetBool(ZestoSavekeep::HasBeenWelcomed)) {
        InitializationOver();
        return;
    }
    // Asked again while the first-launch pop-up is up: it stays the only one.
    if (PrivacySettingsPopUp* open = firstOpenPopUp.Get()) {
        open->Open();
        return;
    }
    if (const engine::Template* source = firstOpenPopUpPrefab.Get()) {
        if (engine::SceneObject* copy = Place(*source, "firstOpenPopUpPrefab")) {
            firstOpenPopUp = copy->GetComponent<PrivacySettingsPopUp>();
            if (firstOpenPopUp) {
                firstOpenPopUp->Open();
                // The flow stays open here: InitializationOver is not called until the pop-up's
                // answer comes back.
                return;
            }
            // A copy without the pop-up component could never answer, so it is removed before
            // start-up goes on.
            engine::Destroy(copy);
        }
    }
    ZestoSDKLog::LogWarning(
        "ZestoPrivacyManager : no first-launch pop-up to ask with : start-up goes on with the "
        "stored choices");
    InitializationOver();
}

// The answers are stored before InitializationOver because OnPrivacySet starts the parts that read
// them. Unlike UpdatePrivacySettings, this does not raise onPrivacySettingsChange.
void ZestoPrivacyManager::OnWelcomePopUpCompleted(bool ads, bool analytics, bool age) {
    ZestoSavekeep::SetBool(ZestoSavekeep::AdsEnabled, ads);
    ZestoSavekeep::SetBool(ZestoSavekeep::AnalyticsEnabled, analytics);
    ZestoSavekeep::SetBool(ZestoSavekeep::AgeEnabled, age);
    ZestoSavekeep::SetBool(ZestoSavekeep::HasBeenWelcomed, true);
    TrackPrivacySettings();
    InitializationOver();
}

void ZestoPrivacyManager::GDPROver() {
    InitializationOver();
}

void ZestoPrivacyManager::InitializationOver() {
    ZestoSDKLog::Log("ZestoPrivacyManager : InitializationOver");
    if (engine::SceneObject* mask = inputMask.Get())
        engine::Destroy(mask);
    // Emptied so that a later Initialize places a new mask.
    inputMask.Reset();
    // Comes after the mask's removal, as the last step of the flow.
    if (ZestoSDKManager* root = ZestoSDKManager::Instance())
        root->OnPrivacySet();
    else
        ZestoSDKLog::LogWarning("ZestoPrivacyManager : InitializationOver : no SDK root");
}

// Stores first, then notifies: the ad adapter, the analytics hub and the listeners take no raw
// choices from here, so the flags must already be new when they are called.
void ZestoPrivacyManager::UpdatePrivacySettings(bool ads, bool analytics, bool age) {
    ZestoSavekeep::SetBool(ZestoSavekeep::AdsEnabled, ads);
    ZestoSavekeep::SetBool(ZestoSavekeep::AnalyticsEnabled, analytics);
    ZestoSavekeep::SetBool(ZestoSavekeep::AgeEnabled, age);
    // The adapter exists only once start-up has ended; before, it reads the
    // stored flags when it is created.
    if (ZestoAdsManager* ads = ZestoAdsManager::Instance())
        ads->UpdatePrivacySettings();
    if (ZestoAnalyticsManager* hub = ZestoAnalyticsManager::Instance())
        hub->UpdatePrivacySettings();
    TrackPrivacySettings();
    // Passes the derived permissions, not the arguments: ads and analytics true with age false
    // gives (false, false), unless privacy management is disabled.
    onPrivacySettingsChange.Raise(IsAllowedToTrackData(), IsAllowedToPersonalizedAds());
}

// Reports the raw flags, so analyticsEnabled can be true while tracking is not allowed because age
// was refused. Without a hub nothing is sent.
void ZestoPrivacyManager::TrackPrivacySettings() {
    if (ZestoAnalyticsManager* hub = ZestoAnalyticsManager::Instance())
        hub->TrackAnalyticsEvent("privacy_settings", {{"analyticsEnabled", AnalyticsEnabled()},
                                                      {"adsEnabled", AdsEnabled()},
                                                      {"ageEnabled", AgeEnabled()},
                                                      {"firstIntention", false}});
}

void ZestoPrivacyManager::ShowPrivacySettings() {
    if (Disabled())
        return;
    // Also empty when the template was missing or could not be placed, not only before the first
    // frame.
    PrivacySettingsPopUp* popUp = settingsPopUp.Get();
    if (!popUp) {
        ZestoSDKLog::LogWarning(
            "ZestoPrivacyManager : ShowPrivacySettings : the settings pop-up is not ready");
        return;
    }
    popUp->Open();
}

// The line breaks stay plain here, since MailLink escapes the whole body later; escaping them here
// would encode them twice. Blank lines set the id apart from the request and the closing.
std::string ZestoPrivacyManager::MailBody(const std::string& request) {
    const std::string nl = "\n";
    return "Hello Zesto!" + nl + request + nl + nl + "My IDFA/GAID: " + GetAdIdentifiant() + nl +
           nl + "Have a nice day!";
}

void ZestoPrivacyManager::SendAccessDatasMail() {
    ZestoMailTo::SendMail(PRIVACY_MAIL_ADDRESS, PRIVACY_MAIL_SUBJECT,
                          MailBody("I want to access the data you have about me."));
}

// Differs from SendAccessDatasMail only in the request sentence; the subject is the same, so the
// body alone tells the two requests apart.
void ZestoPrivacyManager::SendForgetMeMail() {
    ZestoMailTo::SendMail(PRIVACY_MAIL_ADDRESS, PRIVACY_MAIL_SUBJECT,
                          MailBody("I want you to remove my personal data from your database."));
}

}  // namespace publisher_sdk
