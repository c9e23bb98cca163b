// Privacy consent: the player's three stored choices, the permissions every
// SDK part reads, and the manager that asks for them.
//
// The flags ("AnalyticsEnabled", "AdsEnabled", "AgeEnabled", false when
// absent) are written by the consent flow; the permissions are derived from
// them at every read, so they work before (and without) any manager:
//
//   IsAllowedToTrackData       = disable or (analytics and age)
//   IsAllowedToPersonalizedAds = disable or (ads and age)
//   IsAgeAllowed               = disable or age
//
// with disable = the settings' disableGDPRManagement.
//
// The manager (under the SDK root; its first child is the UI root canvas the
// pop-ups go under) holds the SDK back until the first-launch choice is
// made. On its first frame it puts up the input mask and, unless privacy
// management is disabled, creates the settings pop-up hidden and, when the
// player has not been welcomed ("HasBeenWelcomed_1.0"), opens the
// first-launch pop-up and waits for its answer. The answer stores the flags
// and the welcome, tracks "privacy_settings" (dropped on a first launch: no
// analytics back-end exists yet), and the flow ends: the mask goes and the
// SDK root's OnPrivacySet starts ads, then analytics. A later launch ends the
// flow on the first frame. A missing template or UI root is warned about;
// without a first-launch pop-up to ask with, the flow ends at once with the
// stored choices (nothing allowed on a first launch).
//
// A change from the settings pop-up stores the flags, tells the ad adapter
// (once ads are set up) and the analytics hub, tracks "privacy_settings" and
// calls the listeners with (mayTrack, mayPersonaliseAds).
//
// Main thread only; one manager per run (a second one says so and removes
// its own object).
#pragma once

#include <string>

#include "engine/assets/Resources.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Object.h"

namespace publisher_sdk {

class PrivacySettingsPopUp;

class ZestoPrivacyManager : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = -31600;
    // The publisher's privacy contact (a build setting).
    static const char* const PRIVACY_MAIL_ADDRESS;
    static constexpr const char* PRIVACY_MAIL_SUBJECT = "GDPR data management request";

    // Templates (authored): each holds its component on the copy's root.
    engine::Ref<engine::Template> firstOpenPopUpPrefab;
    engine::Ref<engine::Template> settingsPopUpPrefab;
    engine::Ref<engine::Template> preIOSPopUpPrefab;
    engine::Ref<engine::Template> inputMaskPrefab;

    // The live copies.
    engine::Ref<PrivacySettingsPopUp> firstOpenPopUp;
    engine::Ref<PrivacySettingsPopUp> settingsPopUp;
    engine::Ref<engine::SceneObject> inputMask;

    // (mayTrack, mayPersonaliseAds) after each change.
    engine::Event<bool, bool> onPrivacySettingsChange;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("firstOpenPopUpPrefab", firstOpenPopUpPrefab);
        v("settingsPopUpPrefab", settingsPopUpPrefab);
        v("preIOSPopUpPrefab", preIOSPopUpPrefab);
        v("inputMaskPrefab", inputMaskPrefab);
    }

    static ZestoPrivacyManager* Instance();

    static bool AnalyticsEnabled();
    static bool AdsEnabled();
    static bool AgeEnabled();

    static bool IsAllowedToTrackData();
    static bool IsAllowedToPersonalizedAds();
    static bool IsAgeAllowed();

    // True in the editor; otherwise the phone's limit-ad-tracking status.
    static bool GetLATStatus();
    // The all-zero id in the editor; otherwise the phone's advertising id.
    static std::string GetAdIdentifiant();

    // Opens the settings pop-up; nothing when privacy management is
    // disabled or before the manager's first frame (a warning).
    void ShowPrivacySettings();
    void OnWelcomePopUpCompleted(bool ads, bool analytics, bool age);
    void UpdatePrivacySettings(bool ads, bool analytics, bool age);
    void SendForgetMeMail();
    void SendAccessDatasMail();
    // The first-frame steps again; live pop-ups and the mask are kept.
    void Initialize();
    // Ends the consent flow.
    void GDPROver();

    // The text of a data-request mail's body.
    static std::string MailBody(const std::string& request);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    engine::SceneObject* Place(const engine::Template& source, const char* field);
    void InitializationOver();
    void TrackPrivacySettings();
};

}  // namespace publisher_sdk
