// The consent pop-ups. Each pop-up has pages (0: main, 1: partners or data
// management) chosen by its screen controller, and is placed by the privacy
// manager under the SDK's UI root.
//
// Welcome pop-ups ask on the first launch and destroy their own object when
// closed; settings pop-ups are created once, hidden, and reopened on demand
// (closing hides them). Their answers go to the live privacy manager. Which
// variant is used is the authored templates' choice. Authors: settings V2
// always saves age as allowed, so it pairs with welcome V2 (whose accept
// needs the age toggle on), never with V1, where age can be refused.
//
// The engine's buttons carry no authored targets, so each action is a
// button field that the pop-up binds to when it is created; an empty one is
// simply not offered.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/assets/Resources.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace publisher_sdk {

// Shows one page of a pop-up at a time; an index is clamped to the pages.
class PrivacySettingsPopUp_ScreenController : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::SceneObject>> screens;
    int selectedScreen = 0;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("screens", screens);
    }

    int SelectedScreen() const { return selectedScreen; }
    void SetSelectedScreen(int index) { SelectScreen(index); }
    void SelectScreen(int index);
};

class PrivacySettingsPopUp : public engine::Behaviour {
public:
    engine::Ref<PrivacySettingsPopUp_ScreenController> screenController;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("screenController", screenController);
    }

    // Page 0, then the pop-up's object is activated.
    virtual void Open();
    // Deactivates the pop-up's object.
    virtual void Close();
    void OpenPage(int index);
    void SetActive(bool active);

protected:
    // Calls `action` on each click of `button` (when set) while this lives.
    void Bind(const engine::Ref<engine::Button>& button, std::function<void()> action);
    // A copy of `prefab` under `holder` for each link, its url set.
    void AddPartnerLinks(const engine::Ref<engine::SceneObject>& holder,
                         const engine::Ref<engine::Template>& prefab,
                         const std::vector<std::string>& links);
    void ShowPage0() { OpenPage(0); }
    void ShowPage1() { OpenPage(1); }
};

class WelcomePrivacySettingsPopUpV1 : public PrivacySettingsPopUp {
public:
    engine::Ref<engine::Text> Label;
    engine::Ref<engine::Toggle> AdsToggle, AnalyticsToggle, AgeToggle;
    engine::Ref<engine::SceneObject> linkHolder;
    engine::Ref<engine::Template> partnerLinkPrefab;
    engine::Ref<engine::Button> acceptButton, acceptSettingsButton, settingsButton, backButton;

    template <class V>
    void Fields(V& v) {
        PrivacySettingsPopUp::Fields(v);
        v("Label", Label);
        v("AdsToggle", AdsToggle);
        v("AnalyticsToggle", AnalyticsToggle);
        v("AgeToggle", AgeToggle);
        v("linkHolder", linkHolder);
        v("partnerLinkPrefab", partnerLinkPrefab);
        v("acceptButton", acceptButton);
        v("acceptSettingsButton", acceptSettingsButton);
        v("settingsButton", settingsButton);
        v("backButton", backButton);
    }

    void Awake() override;
    void Close() override;
    // Everything allowed.
    void Accept();
    // The toggles as they are.
    void AcceptSettings();
};

class WelcomePrivacySettingsPopUpV2 : public PrivacySettingsPopUp {
public:
    engine::Ref<engine::Text> Label, ExplanationText;
    engine::Ref<engine::Toggle> AdsToggle, AnalyticsToggle, AgeToggle;
    engine::Ref<engine::Button> AcceptButton;
    engine::Ref<engine::SceneObject> linkHolder;
    engine::Ref<engine::Template> partnerLinkPrefab;
    engine::Ref<engine::SceneObject> noLATList, LATList;
    engine::Ref<engine::Button> privacyButton, partnerButton, backButton;

    template <class V>
    void Fields(V& v) {
        PrivacySettingsPopUp::Fields(v);
        v("Label", Label);
        v("ExplanationText", ExplanationText);
        v("AdsToggle", AdsToggle);
        v("AnalyticsToggle", AnalyticsToggle);
        v("AgeToggle", AgeToggle);
        v("AcceptButton", AcceptButton);
        v("linkHolder", linkHolder);
        v("partnerLinkPrefab", partnerLinkPrefab);
        v("noLATList", noLATList);
        v("LATList", LATList);
        v("privacyButton", privacyButton);
        v("partnerButton", partnerButton);
        v("backButton", backButton);
    }

    void Awake() override;
    void Close() override;
    void Accept();
    void OpenPrivacyPolicy();

private:
    void OnToggleChanged();
};

class UpdatePrivacySettingsPopUpV1 : public PrivacySettingsPopUp {
public:
    engine::Ref<engine::Toggle> AdsToggle, AnalyticsToggle, AgeToggle;
    engine::Ref<engine::SceneObject> linkHolder;
    engine::Ref<engine::Template> partnerLinkPrefab;
    engine::Ref<engine::Button> manageDatasButton;
    engine::Ref<engine::Text> idfaGaidText;
    engine::Ref<engine::Button> acceptButton, backButton, manageDatasBackButton, accessDatasButton,
        deleteDatasButton;

    template <class V>
    void Fields(V& v) {
        PrivacySettingsPopUp::Fields(v);
        v("AdsToggle", AdsToggle);
        v("AnalyticsToggle", AnalyticsToggle);
        v("AgeToggle", AgeToggle);
        v("linkHolder", linkHolder);
        v("partnerLinkPrefab", partnerLinkPrefab);
        v("manageDatasButton", manageDatasButton);
        v("idfaGaidText", idfaGaidText);
        v("acceptButton", acceptButton);
        v("backButton", backButton);
        v("manageDatasBackButton", manageDatasBackButton);
        v("accessDatasButton", accessDatasButton);
        v("deleteDatasButton", deleteDatasButton);
    }

    void Awake() override;
    void Open() override;
    void Accept();
    void AccessDatas();
    void DeleteDatas();
};

class UpdatePrivacySettingsPopUpV2 : public PrivacySettingsPopUp {
public:
    engine::Ref<engine::Text> subTitle;
    engine::Ref<engine::Toggle> AdsToggle, AnalyticsToggle;
    engine::Ref<engine::SceneObject> adsLinkHolder, analyticsLinkHolder;
    engine::Ref<engine::Template> partnerLinkPrefab;
    engine::Ref<engine::Button> manageDatasButton;
    engine::Ref<engine::Text> idfaGaidText;
    engine::Ref<engine::Button> closeAndSaveButton, manageDatasBackButton, accessDatasButton,
        deleteDatasButton;

    template <class V>
    void Fields(V& v) {
        PrivacySettingsPopUp::Fields(v);
        v("subTitle", subTitle);
        v("AdsToggle", AdsToggle);
        v("AnalyticsToggle", AnalyticsToggle);
        v("adsLinkHolder", adsLinkHolder);
        v("analyticsLinkHolder", analyticsLinkHolder);
        v("partnerLinkPrefab", partnerLinkPrefab);
        v("manageDatasButton", manageDatasButton);
        v("idfaGaidText", idfaGaidText);
        v("closeAndSaveButton", closeAndSaveButton);
        v("manageDatasBackButton", manageDatasBackButton);
        v("accessDatasButton", accessDatasButton);
        v("deleteDatasButton", deleteDatasButton);
    }

    void Awake() override;
    void OnEnable() override;
    void Open() override;
    // Saves the two toggles, with age allowed, and closes.
    void CloseAndSave();
    void AccessDatas();
    void DeleteDatas();

private:
    void ShowStoredFlags();
};

// An iOS tracking notice (not shown on Android): its OK button removes it.
class PreIOSIDFATrackingPopUp : public engine::Behaviour {
public:
    engine::Ref<engine::Button> okButton;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("okButton", okButton);
    }

    void Awake() override;
};

}  // namespace publisher_sdk
