// The consent pop-ups: pages, toggles, partner links and answers.
#include "publisher_sdk/privacy/PrivacySettingsPopUp.h"

#include <algorithm>

#include "engine/scene/Application.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/TypeRegistry.h"
#include "platform/network/UrlOpener.h"
#include "publisher_sdk/bootstrap/ZestoSDKLog.h"
#include "publisher_sdk/privacy/PrivacyButtonBase.h"
#include "publisher_sdk/privacy/ZestoPrivacyDatas.h"
#include "publisher_sdk/privacy/ZestoPrivacyManager.h"

// Runs the consent pop-ups: it fills their pages with partner links, binds their buttons and
// passes the toggle values to the privacy manager. Awake does the one-time wiring. The welcome
// pop-ups report through OnWelcomePopUpCompleted and then destroy themselves, whereas the settings
// pop-ups report through UpdatePrivacySettings, are only hidden, and reload the stored flags at
// each Open. Answers are sent before closing, and a missing manager drops the answer but still
// lets the pop-up close.
ENGINE_REGISTER_COMPONENT(publisher_sdk::PrivacySettingsPopUp_ScreenController, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(publisher_sdk::PrivacySettingsPopUp, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(publisher_sdk::WelcomePrivacySettingsPopUpV1,
                          publisher_sdk::PrivacySettingsPopUp);
ENGINE_REGISTER_COMPONENT(publisher_sdk::WelcomePrivacySettingsPopUpV2,
                          publisher_sdk::PrivacySettingsPopUp);
ENGINE_REGISTER_COMPONENT(publisher_sdk::UpdatePrivacySettingsPopUpV1,
                          publisher_sdk::PrivacySettingsPopUp);
ENGINE_REGISTER_COMPONENT(publisher_sdk::UpdatePrivacySettingsPopUpV2,
                          publisher_sdk::PrivacySettingsPopUp);
ENGINE_REGISTER_COMPONENT(publisher_sdk::PreIOSIDFATrackingPopUp, engine::Behaviour);

namespace publisher_sdk {
namespace {

// The caller's name goes into the warning, so the log tells which answer or request was lost.
// Callers must test the result for null.
ZestoPrivacyManager* Manager(const char* caller) {
    ZestoPrivacyManager* manager = ZestoPrivacyManager::Instance();
    if (!manager)
        ZestoSDKLog::LogWarning(std::string(caller) + " : no privacy manager");
    return manager;
}

// A missing toggle reads as off, so an unassigned reference is reported as a refusal, not as
// consent.
bool IsOn(const engine::Ref<engine::Toggle>& toggle) {
    const engine::Toggle* t = toggle.Get();
    return t && t->isOn();
}

void SetOn(const engine::Ref<engine::Toggle>& toggle, bool on) {
    if (engine::Toggle* t = toggle.Get())
        t->SetIsOn(on);
}

// The manage-data button only while the id may be shown, and the id.
void ShowDataControls(const engine::Ref<engine::Button>& manageDatasButton,
                      const engine::Ref<engine::Text>& idfaGaidText) {
    // Hiding this button also removes the way to page 1, since both settings pop-ups bind
    // ShowPage1 to it alone. The identifier text is filled in either case.
    if (engine::Button* b = manageDatasButton.Get())
        b->sceneObject().SetActive(!ZestoPrivacyManager::GetLATStatus());
    if (engine::Text* t = idfaGaidText.Get())
        t->text = ZestoPrivacyManager::GetAdIdentifiant();
}

}  // namespace

// --- screen controller and base ---

void PrivacySettingsPopUp_ScreenController::SelectScreen(int index) {
    const int count = static_cast<int>(screens.size());
    // With three pages, index 5 selects page 2 and -1 selects page 0. The empty case is handled
    // apart because std::clamp is undefined when its upper bound, here -1, is below its lower
    // bound.
    selectedScreen = count == 0 ? 0 : std::clamp(index, 0, count - 1);
    // Visits all pages rather than just the previous one, so whatever was active in the scene
    // beforehand is switched off too.
    for (int i = 0; i < count; ++i) {
        if (engine::SceneObject* page = screens[static_cast<std::size_t>(i)].Get())
            page->SetActive(i == selectedScreen);
    }
}

void PrivacySettingsPopUp::Open() {
    // Chosen before the object is activated, so a pop-up closed on page 1 does not reappear there.
    OpenPage(0);
    SetActive(true);
}

void PrivacySettingsPopUp::Close() {
    SetActive(false);
}

void PrivacySettingsPopUp::OpenPage(int index) {
    if (PrivacySettingsPopUp_ScreenController* c = screenController.Get())
        c->SelectScreen(index);
}

void PrivacySettingsPopUp::SetActive(bool active) {
    sceneObject().SetActive(active);
}

// The token is not kept: the subscription is tied to this pop-up as its owner. Bind once per
// button, from Awake, because a second call would add another action instead of replacing the
// first.
void PrivacySettingsPopUp::Bind(const engine::Ref<engine::Button>& button,
                                std::function<void()> action) {
    if (engine::Button* b = button.Get())
        b->onClick.Subscribe(this, std::move(action));
}

// Adds to the holder without clearing it, so repeated calls accumulate links in call order. A
// missing holder or prefab leaves the list as it is.
void PrivacySettingsPopUp::AddPartnerLinks(const engine::Ref<engine::SceneObject>& holder,
                                           const engine::Ref<engine::Template>& prefab,
                                           const std::vector<std::string>& links) {
    engine::SceneObject* parent = holder.Get();
    const engine::Template* source = prefab.Get();
    if (!parent || !source)
        return;
    for (const std::string& link : links) {
        engine::SceneObject* copy = engine::InstantiateTemplate(*source, &parent->transform());
        // A failed copy ends the whole loop, leaving out the remaining links.
        if (!copy)
            return;
        // Setting url now is early enough for the button's text, which reads it in Start.
        if (auto* button = copy->GetComponent<Button_PartnerPrivacyPolicyLink>())
            button->url = link;
    }
}

// --- welcome V1 ---

void WelcomePrivacySettingsPopUpV1::Awake() {
    // All consents begin off, so the settings page grants only what the player switches on.
    for (auto* t : {&AdsToggle, &AnalyticsToggle, &AgeToggle})
        SetOn(*t, false);
    AddPartnerLinks(linkHolder, partnerLinkPrefab, ZestoBasePrivacyDatas::PrivacyPolicyLinks());
    if (engine::Text* label = Label.Get())
        label->text = engine::Application::productName() + " GDPR";
    Bind(acceptButton, [this] { Accept(); });
    Bind(acceptSettingsButton, [this] { AcceptSettings(); });
    Bind(settingsButton, [this] { ShowPage1(); });
    Bind(backButton, [this] { ShowPage0(); });
}

// Destroying the object makes this pop-up single-use; showing it again takes a new instance.
void WelcomePrivacySettingsPopUpV1::Close() {
    PrivacySettingsPopUp::Close();
    engine::Destroy(&sceneObject());
}

// Grants all three consents whatever the toggles show. The individual choices count only through
// AcceptSettings.
void WelcomePrivacySettingsPopUpV1::Accept() {
    if (ZestoPrivacyManager* m = Manager("WelcomePrivacySettingsPopUpV1 : Accept"))
        m->OnWelcomePopUpCompleted(true, true, true);
    Close();
}

void WelcomePrivacySettingsPopUpV1::AcceptSettings() {
    if (ZestoPrivacyManager* m = Manager("WelcomePrivacySettingsPopUpV1 : AcceptSettings"))
        m->OnWelcomePopUpCompleted(IsOn(AdsToggle), IsOn(AnalyticsToggle), IsOn(AgeToggle));
    Close();
}

// --- welcome V2 ---

void WelcomePrivacySettingsPopUpV2::Awake() {
    // Each toggle is reset before its listener is added, so the reset itself cannot trigger
    // OnToggleChanged.
    for (auto* t : {&AdsToggle, &AnalyticsToggle, &AgeToggle}) {
        SetOn(*t, false);
        if (engine::Toggle* toggle = t->Get())
            toggle->onValueChanged.Subscribe(this, [this](bool) { OnToggleChanged(); });
    }
    // Matches the age toggle that was just switched off. No change event follows to do it, so the
    // button would otherwise start enabled.
    if (engine::Button* accept = AcceptButton.Get())
        accept->interactable = false;
    Bind(AcceptButton, [this] { Accept(); });

    AddPartnerLinks(linkHolder, partnerLinkPrefab, ZestoBasePrivacyDatas::PrivacyPolicyLinks());
    // This block must stay between the two AddPartnerLinks calls, so that the copied heading
    // follows the partner links and precedes the ad network links. An empty holder has no heading
    // to copy and is skipped.
    if (engine::SceneObject* holder = linkHolder.Get();
        holder && holder->transform().childCount()) {
        // The first child is the partners' heading; a copy heads the ad networks.
        engine::SceneObject& heading = holder->transform().GetChild(0).sceneObject();
        if (engine::SceneObject* copy = engine::Instantiate(heading, &holder->transform())) {
            if (auto* text = copy->GetComponentInChildren<engine::Text>(true))
                text->text = "\n\nAdvertisement";
        }
    }
    AddPartnerLinks(linkHolder, partnerLinkPrefab,
                    ZestoMediationPrivacyDatas::PrivacyPolicyLinks());
    if (engine::Text* label = Label.Get())
        label->text = "Thanks for downloading\n" + engine::Application::productName();
    Bind(privacyButton, [this] { OpenPrivacyPolicy(); });
    Bind(partnerButton, [this] { ShowPage1(); });
    Bind(backButton, [this] { ShowPage0(); });
}

// Recomputes from the age toggle whichever toggle changed. Ads and analytics both on with age off
// keeps the button disabled, while age alone enables it.
void WelcomePrivacySettingsPopUpV2::OnToggleChanged() {
    if (engine::Button* accept = AcceptButton.Get())
        accept->interactable = IsOn(AgeToggle);
}

void WelcomePrivacySettingsPopUpV2::Close() {
    PrivacySettingsPopUp::Close();
    engine::Destroy(&sceneObject());
}

// Ads and analytics may both be off here, since refusing them does not block acceptance.
void WelcomePrivacySettingsPopUpV2::Accept() {
    if (ZestoPrivacyManager* m = Manager("WelcomePrivacySettingsPopUpV2 : Accept"))
        m->OnWelcomePopUpCompleted(IsOn(AdsToggle), IsOn(AnalyticsToggle), IsOn(AgeToggle));
    Close();
}

void WelcomePrivacySettingsPopUpV2::OpenPrivacyPolicy() {
    platform::UrlOpener::OpenURL(Button_PrivacyPolicyLink::Url());
}

// --- settings V1 ---

void UpdatePrivacySettingsPopUpV1::Awake() {
    AddPartnerLinks(linkHolder, partnerLinkPrefab, ZestoBasePrivacyDatas::PrivacyPolicyLinks());
    Bind(acceptButton, [this] { Accept(); });
    // Back closes without calling the manager, so toggle changes made since opening are discarded;
    // Accept is the path that saves.
    Bind(backButton, [this] { Close(); });
    Bind(manageDatasButton, [this] { ShowPage1(); });
    Bind(manageDatasBackButton, [this] { ShowPage0(); });
    Bind(accessDatasButton, [this] { AccessDatas(); });
    Bind(deleteDatasButton, [this] { DeleteDatas(); });
}

// The pop-up object is reused, so the toggles are overwritten with the stored flags each time.
// This clears whatever an earlier, unsaved visit left in them.
void UpdatePrivacySettingsPopUpV1::Open() {
    PrivacySettingsPopUp::Open();
    SetOn(AdsToggle, ZestoPrivacyManager::AdsEnabled());
    SetOn(AnalyticsToggle, ZestoPrivacyManager::AnalyticsEnabled());
    SetOn(AgeToggle, ZestoPrivacyManager::AgeEnabled());
    ShowDataControls(manageDatasButton, idfaGaidText);
}

void UpdatePrivacySettingsPopUpV1::Accept() {
    if (ZestoPrivacyManager* m = Manager("UpdatePrivacySettingsPopUpV1 : Accept"))
        m->UpdatePrivacySettings(IsOn(AdsToggle), IsOn(AnalyticsToggle), IsOn(AgeToggle));
    Close();
}

// Only requests the mail and leaves the pop-up open, as DeleteDatas does.
void UpdatePrivacySettingsPopUpV1::AccessDatas() {
    if (ZestoPrivacyManager* m = Manager("UpdatePrivacySettingsPopUpV1 : AccessDatas"))
        m->SendAccessDatasMail();
}

void UpdatePrivacySettingsPopUpV1::DeleteDatas() {
    if (ZestoPrivacyManager* m = Manager("UpdatePrivacySettingsPopUpV1 : DeleteDatas"))
        m->SendForgetMeMail();
}

// --- settings V2 ---

void UpdatePrivacySettingsPopUpV2::Awake() {
    // Unlike the welcome V2 list, partners and ad networks have separate holders, so no heading
    // has to be copied between them.
    AddPartnerLinks(analyticsLinkHolder, partnerLinkPrefab,
                    ZestoBasePrivacyDatas::PrivacyPolicyLinks());
    AddPartnerLinks(adsLinkHolder, partnerLinkPrefab,
                    ZestoMediationPrivacyDatas::PrivacyPolicyLinks());
    Bind(closeAndSaveButton, [this] { CloseAndSave(); });
    Bind(manageDatasButton, [this] { ShowPage1(); });
    Bind(manageDatasBackButton, [this] { ShowPage0(); });
    Bind(accessDatasButton, [this] { AccessDatas(); });
    Bind(deleteDatasButton, [this] { DeleteDatas(); });
}

// Covers activation that does not pass through Open, so the toggles never appear with values from
// an earlier visit.
void UpdatePrivacySettingsPopUpV2::OnEnable() {
    ShowStoredFlags();
}

void UpdatePrivacySettingsPopUpV2::ShowStoredFlags() {
    SetOn(AdsToggle, ZestoPrivacyManager::AdsEnabled());
    SetOn(AnalyticsToggle, ZestoPrivacyManager::AnalyticsEnabled());
}

void UpdatePrivacySettingsPopUpV2::Open() {
    PrivacySettingsPopUp::Open();
    // Repeated here because OnEnable does not run when the pop-up was already active at the time
    // of the call.
    ShowStoredFlags();
    ShowDataControls(manageDatasButton, idfaGaidText);
}

// Closing by this button always saves, and no cancel button is bound. Age is passed as a constant
// true because this pop-up reads no age toggle.
void UpdatePrivacySettingsPopUpV2::CloseAndSave() {
    if (ZestoPrivacyManager* m = Manager("UpdatePrivacySettingsPopUpV2 : CloseAndSave"))
        m->UpdatePrivacySettings(IsOn(AdsToggle), IsOn(AnalyticsToggle), true);
    Close();
}

void UpdatePrivacySettingsPopUpV2::AccessDatas() {
    if (ZestoPrivacyManager* m = Manager("UpdatePrivacySettingsPopUpV2 : AccessDatas"))
        m->SendAccessDatasMail();
}

void UpdatePrivacySettingsPopUpV2::DeleteDatas() {
    if (ZestoPrivacyManager* m = Manager("UpdatePrivacySettingsPopUpV2 : DeleteDatas"))
        m->SendForgetMeMail();
}

// --- iOS notice ---

void PreIOSIDFATrackingPopUp::Awake() {
    // Confirming only removes the notice; no answer is stored or sent to the privacy manager.
    if (engine::Button* ok = okButton.Get())
        ok->onClick.Subscribe(this, [this] { engine::Destroy(&sceneObject()); });
}

}  // namespace publisher_sdk
