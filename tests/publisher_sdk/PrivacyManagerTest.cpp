// The consent pop-ups built in code around their components: welcome V2's
// accept, the settings pop-ups' save, the data controls under
// limit-ad-tracking, partner links, the toggle look, a consent change and
// the data-request mails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SdkTestSupport.h"
#include "engine/assets/Resources.h"
#include "engine/base/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "platform/advertising_id/AdvertisingIdService.h"
#include "platform/network/UrlOpener.h"
#include "publisher_sdk/ads/AdsManagerBase.h"
#include "publisher_sdk/ads/ZestoAdsManager.h"
#include "publisher_sdk/analytics/ZestoAnalyticsManager.h"
#include "publisher_sdk/bootstrap/ZestoSDKSettings.h"
#include "publisher_sdk/bootstrap/ZestoSavekeep.h"
#include "publisher_sdk/privacy/PrivacyButtonBase.h"
#include "publisher_sdk/privacy/PrivacySettingsPopUp.h"
#include "publisher_sdk/privacy/ZestoMailTo.h"
#include "publisher_sdk/privacy/ZestoPrivacyManager.h"

namespace publisher_sdk {
namespace {

// Puts consent pop-ups together from bare scene objects, works their toggles and buttons, and
// checks what reaches the saved flags, the opened links and the log. The fixture writes a small
// game folder with links and a row template, loads the configuration and then creates the privacy
// manager. A pop-up test calls Begin(), adds widgets with Part() or Child(), sets the fields and
// only then calls Go(). The remaining tests call the manager directly to check whom a consent
// change reaches, in what order, and what the data-request mails contain.
constexpr const char* kId = "0f8e2a4c-1111-4222-8333-944455556666";

// Filled by position throughout, in the order ads, analytics, age. Since all three are bools, a
// changed order would still compile and swap the meaning of every case.
struct Flags {
    bool ads, analytics, age;
};

// Reads the flags as saved, not the permissions worked out from them.
Flags Stored() {
    return {ZestoPrivacyManager::AdsEnabled(), ZestoPrivacyManager::AnalyticsEnabled(),
            ZestoPrivacyManager::AgeEnabled()};
}

// Writes straight to the key store without going through the manager, so a test can set a starting
// state without announcing a change.
void Store(Flags f) {
    ZestoSavekeep::SetBool(ZestoSavekeep::AdsEnabled, f.ads);
    ZestoSavekeep::SetBool(ZestoSavekeep::AnalyticsEnabled, f.analytics);
    ZestoSavekeep::SetBool(ZestoSavekeep::AgeEnabled, f.age);
}

class PrivacyPopUpTest : public ::testing::Test {
protected:
    engine::TestWorld world;
    testing::TempGame game;
    // Captures for the whole test, so messages from SetUp() can be searched as well.
    engine::LogCapture log;
    ZestoPrivacyManager* manager = nullptr;

    void SetUp() override {
        game.WriteAppConfig("<PrivacyPolicyLink>https://example.com/policy</PrivacyPolicyLink>");
        // Two analytics partners here and one ad network below, each with its own address, so a
        // listed row shows which table it came from.
        game.Write("ZestoBasePrivacyDatas.asset.json",
                   R"({"type": "publisher_sdk::ZestoPrivacyLinkTable",
                       "fields": {"links": ["https://a1.example.com", "https://a2.example.com"]}})");
        game.Write("ZestoMediationPrivacyDatas.asset.json",
                   R"({"type": "publisher_sdk::ZestoPrivacyLinkTable",
                       "fields": {"links": ["https://n1.example.com"]}})");
        // One row of the partner list. Button, link and text sit on the same object, which lets a
        // test read a row's text and click it there.
        game.Write("link.template.json", R"({"name": "Link", "components": [
            {"type": "engine::Button"},
            {"type": "publisher_sdk::Button_PartnerPrivacyPolicyLink",
             "fields": {"textComponent": {"ref": ""}}},
            {"type": "engine::Text"}]})");
        // Reads the configuration written above, so it has to come after it.
        ZestoSDKSettings::Instance().LoadAppConfig();
        platform::AdvertisingIdService::Instance().SetAdvertisingId(kId);
        manager = engine::SceneObject::Create("Privacy")->AddComponent<ZestoPrivacyManager>();
    }

    // An inactive pop-up root: components are added and fields set before
    // Go() makes it live, as an instantiated template would.
    engine::SceneObject* root = nullptr;
    // Starts a new pop-up and makes it the current root, which later Part() and Child() calls
    // build under. The root is switched off before the component is added, so the pop-up does not
    // go live with its fields still null.
    template <class P>
    P* Begin() {
        root = engine::SceneObject::Create("PopUp");
        root->SetActive(false);
        return root->AddComponent<P>();
    }
    // Adds a child object holding one component, under the root unless another parent is given.
    // Children of the inactive root stay inactive with it until Go().
    template <class T>
    T* Part(const char* name, engine::SceneObject* parent = nullptr) {
        return engine::SceneObject::Create(name, &(parent ? parent : root)->transform())
            ->AddComponent<T>();
    }
    engine::SceneObject* Child(const char* name) {
        return engine::SceneObject::Create(name, &root->transform());
    }
    void Go() { root->SetActive(true); }
};

TEST_F(PrivacyPopUpTest, WelcomeV2AcceptsExactlyWhenTheAgeToggleIsOnAndStoresTheToggles) {
    // The three bits are ads, analytics and age. Combination 5 is ads and age on with analytics
    // off, so it can be accepted and must store exactly that.
    for (int combo = 0; combo < 8; ++combo) {
        const Flags want{(combo & 1) != 0, (combo & 2) != 0, (combo & 4) != 0};
        SCOPED_TRACE(combo);
        // Undoes what an earlier accepted combination saved, so the checks below see only this
        // round's result.
        Store({false, false, false});
        ZestoSavekeep::DeleteKey(ZestoSavekeep::HasBeenWelcomed);
        auto* popUp = Begin<WelcomePrivacySettingsPopUpV2>();
        popUp->AdsToggle = Part<engine::Toggle>("Ads");
        popUp->AnalyticsToggle = Part<engine::Toggle>("Analytics");
        popUp->AgeToggle = Part<engine::Toggle>("Age");
        popUp->AcceptButton = Part<engine::Button>("Accept");
        Go();
        EXPECT_FALSE(popUp->AdsToggle->isOn());
        EXPECT_FALSE(popUp->AcceptButton->interactable);
        popUp->AdsToggle->SetIsOn(want.ads);
        popUp->AnalyticsToggle->SetIsOn(want.analytics);
        // Ads and analytics make no difference to the button; it waits for the age toggle alone.
        EXPECT_FALSE(popUp->AcceptButton->interactable);
        popUp->AgeToggle->SetIsOn(want.age);
        EXPECT_EQ(popUp->AcceptButton->interactable, want.age);
        // Without the age toggle there is nothing to press, and the next round builds its own
        // pop-up.
        if (!want.age)
            continue;
        // Reads false once the pop-up is gone, whereas the raw pointer must not be used after the
        // step below.
        engine::Ref<WelcomePrivacySettingsPopUpV2> held = popUp;
        popUp->AcceptButton->onClick.Raise();
        const Flags got = Stored();
        EXPECT_EQ(got.ads, want.ads);
        EXPECT_EQ(got.analytics, want.analytics);
        EXPECT_TRUE(got.age);
        EXPECT_TRUE(ZestoSavekeep::GetBool(ZestoSavekeep::HasBeenWelcomed));
        world.Step();
        EXPECT_FALSE(held);  // a welcome pop-up removes itself
    }
}

TEST_F(PrivacyPopUpTest, WelcomeV2ListsTheAnalyticsPartnersThenAHeadingThenTheAdNetworks) {
    auto* popUp = Begin<WelcomePrivacySettingsPopUpV2>();
    engine::SceneObject* holder = Child("Links");
    // Already in the holder before the pop-up goes live, so the rows added later must come after
    // it.
    Part<engine::Text>("Heading", holder)->text = "Analytics";
    popUp->linkHolder = holder;
    popUp->partnerLinkPrefab = engine::Resources::LoadTemplate("link");
    popUp->Label = Part<engine::Text>("Label");
    Go();
    // The rows are read after a step, which gives the new objects time to fill in their text.
    world.Step();
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < holder->transform().childCount(); ++i)
        shown.push_back(
            holder->transform().GetChild(i).sceneObject().GetComponent<engine::Text>()->text);
    EXPECT_EQ(shown, (std::vector<std::string>{"Analytics", "https://a1.example.com",
                                               "https://a2.example.com", "\n\nAdvertisement",
                                               "https://n1.example.com"}));
    EXPECT_EQ(popUp->Label->text, "Thanks for downloading\ngetaway");
    // Child 4 is the ad network's row, after a heading, two analytics partners and the second
    // heading.
    holder->transform().GetChild(4).sceneObject().GetComponent<engine::Button>()->onClick.Raise();
    EXPECT_EQ(platform::UrlOpener::Opened(), (std::vector<std::string>{"https://n1.example.com"}));
}

TEST_F(PrivacyPopUpTest, SettingsV1ShowsTheStoredFlagsAndTheIdUnlessTrackingIsLimited) {
    struct Case {
        bool limited;
        const char* id;
    };
    // The service holds kId in both cases, so with tracking limited the pop-up must show the
    // placeholder instead of the id it could read.
    for (Case c : {Case{false, kId}, Case{true, "0000-0000-0000-0000"}}) {
        SCOPED_TRACE(c.limited);
        platform::AdvertisingIdService::Instance().SetLimitAdTracking(c.limited);
        Store({true, false, true});
        auto* popUp = Begin<UpdatePrivacySettingsPopUpV1>();
        popUp->AdsToggle = Part<engine::Toggle>("Ads");
        popUp->AnalyticsToggle = Part<engine::Toggle>("Analytics");
        popUp->AgeToggle = Part<engine::Toggle>("Age");
        popUp->manageDatasButton = Part<engine::Button>("Manage");
        popUp->idfaGaidText = Part<engine::Text>("Id");
        popUp->acceptButton = Part<engine::Button>("Save");
        Go();
        // Closing and opening again before the checks shows that a reopened pop-up still presents
        // the stored flags.
        popUp->Close();
        popUp->Open();
        EXPECT_TRUE(popUp->sceneObject().activeSelf());
        EXPECT_TRUE(popUp->AdsToggle->isOn());
        EXPECT_FALSE(popUp->AnalyticsToggle->isOn());
        EXPECT_TRUE(popUp->AgeToggle->isOn());
        EXPECT_EQ(popUp->manageDatasButton->sceneObject().activeSelf(), !c.limited);
        EXPECT_EQ(popUp->idfaGaidText->text, c.id);

        // This version has an age toggle of its own, so saving can take the age consent back.
        popUp->AgeToggle->SetIsOn(false);
        popUp->acceptButton->onClick.Raise();
        EXPECT_FALSE(ZestoPrivacyManager::AgeEnabled());
        EXPECT_FALSE(popUp->sceneObject().activeSelf());  // hidden, kept
        EXPECT_TRUE(popUp->IsAlive());
    }
}

TEST_F(PrivacyPopUpTest, SettingsV2AlwaysSavesAgeAllowedAndPagesAreClamped) {
    // Age starts as false and this pop-up gets no age toggle, which matters for the last check.
    Store({false, true, false});
    auto* popUp = Begin<UpdatePrivacySettingsPopUpV2>();
    auto* screens = Part<PrivacySettingsPopUp_ScreenController>("Screens");
    engine::SceneObject* page0 = Child("Page0");
    engine::SceneObject* page1 = Child("Page1");
    // A page's number is its place in this list.
    screens->screens = {page0, page1};
    popUp->screenController = screens;
    popUp->AdsToggle = Part<engine::Toggle>("Ads");
    popUp->AnalyticsToggle = Part<engine::Toggle>("Analytics");
    popUp->closeAndSaveButton = Part<engine::Button>("Save");
    Go();
    popUp->Open();
    EXPECT_FALSE(popUp->AdsToggle->isOn());
    EXPECT_TRUE(popUp->AnalyticsToggle->isOn());
    EXPECT_TRUE(page0->activeSelf());
    EXPECT_FALSE(page1->activeSelf());
    // With two pages the valid numbers are 0 and 1, so 5 becomes 1 and -1 becomes 0. Each request
    // must leave exactly one page active.
    for (auto [asked, shown] : {std::pair{5, 1}, std::pair{-1, 0}, std::pair{1, 1}}) {
        popUp->OpenPage(asked);
        EXPECT_EQ(screens->SelectedScreen(), shown);
        EXPECT_EQ(page1->activeSelf(), shown == 1);
        EXPECT_EQ(page0->activeSelf(), shown == 0);
    }
    // Only ads is changed; analytics has to keep its stored value through the save.
    popUp->AdsToggle->SetIsOn(true);
    popUp->closeAndSaveButton->onClick.Raise();
    const Flags got = Stored();
    EXPECT_TRUE(got.ads);
    EXPECT_TRUE(got.analytics);
    // Nothing in the test set this flag, so it is the save itself that turned it on.
    EXPECT_TRUE(got.age);
}

TEST_F(PrivacyPopUpTest, TheToggleLookFollowsItsToggle) {
    root = engine::SceneObject::Create("Switch");
    root->SetActive(false);
    auto* toggle = root->AddComponent<engine::Toggle>();
    // Gives the starting state without raising a change, so the look must be taken from the toggle
    // when it goes live and not from an event.
    toggle->SetIsOnWithoutNotify(false);
    auto* background = root->AddComponent<engine::Image>();
    auto* visual = root->AddComponent<ZestoToggleVisual>();
    visual->onHandle = Child("On");
    visual->offHandle = Child("Off");
    visual->background = background;
    Go();
    EXPECT_FALSE(visual->onHandle->activeSelf());
    EXPECT_TRUE(visual->offHandle->activeSelf());
    EXPECT_EQ(background->color, visual->offColor);
    // Raises the change this time, which must swap the handles and the colour at once, without a
    // step.
    toggle->SetIsOn(true);
    EXPECT_TRUE(visual->onHandle->activeSelf());
    EXPECT_FALSE(visual->offHandle->activeSelf());
    EXPECT_EQ(background->color, visual->onColor);
}

TEST_F(PrivacyPopUpTest, APolicyLinkShowsAndOpensTheConfigurationsLink) {
    root = engine::SceneObject::Create("Policy");
    root->SetActive(false);
    // The button and the link share one object, and the test connects nothing by hand, so the link
    // component has to find the button itself.
    auto* button = root->AddComponent<engine::Button>();
    auto* link = root->AddComponent<Button_PrivacyPolicyLink>();
    link->textComponent = root->AddComponent<engine::Text>();
    Go();
    // The text is read after a step, as with the partner rows.
    world.Step();
    EXPECT_EQ(link->textComponent->text, "https://example.com/policy");
    button->onClick.Raise();
    EXPECT_EQ(platform::UrlOpener::Opened(),
              (std::vector<std::string>{"https://example.com/policy"}));
}

TEST_F(PrivacyPopUpTest, AChangeStoresTellsTheHubTracksAndCallsTheListener) {
    auto* hub = engine::SceneObject::Create("Hub")->AddComponent<ZestoAnalyticsManager>();
    (void)hub;
    std::vector<std::pair<bool, bool>> heard;
    // The subscription is tied to a scene object, so the listener has an owner in the scene.
    auto* owner = engine::SceneObject::Create("Listener");
    manager->onPrivacySettingsChange.Subscribe(
        owner, [&](bool track, bool personalise) { heard.emplace_back(track, personalise); });
    struct Case {
        Flags choice;
        bool track, personalise;
    };
    // Tracking needs analytics and age, and personalised ads need ads and age. The last case has
    // both consents but no age, so both answers are false.
    const Case cases[] = {
        {{true, true, true}, true, true},
        {{true, false, true}, false, true},
        {{false, true, true}, true, false},
        {{true, true, false}, false, false},
    };
    for (const Case& c : cases) {
        // Emptied for each case, or an event logged for an earlier choice would satisfy the check
        // for this one.
        log.Clear();
        heard.clear();
        manager->UpdatePrivacySettings(c.choice.ads, c.choice.analytics, c.choice.age);
        const Flags got = Stored();
        EXPECT_EQ(got.ads, c.choice.ads);
        EXPECT_EQ(got.analytics, c.choice.analytics);
        EXPECT_EQ(got.age, c.choice.age);
        // The whole list is compared, so the listener must be called exactly once per change.
        EXPECT_EQ(heard, (std::vector<std::pair<bool, bool>>{{c.track, c.personalise}}));
        // Tracked while the new choice allows it, with the flags as stored.
        EXPECT_EQ(log.Contains(engine::LogLevel::Verbose, "eventName = privacy_settings with"),
                  c.track);
    }
}

TEST_F(PrivacyPopUpTest, DataMailsEscapeTheirTextAndLogNoId) {
    // In the body a bare & would start another field and a bare # would end the query, cutting the
    // mail short. The line break becomes %0A and the space %20, not a plus sign.
    EXPECT_EQ(ZestoMailTo::MailLink("privacy@example.com", "GDPR data", "a b\nc & d=e?#"),
              "mailto:privacy@example.com?subject=GDPR%20data&body=a%20b%0Ac%20%26%20d%3De%3F%23");
    manager->SendAccessDatasMail();
    manager->SendForgetMeMail();
    const std::vector<std::string>& opened = platform::UrlOpener::Opened();
    // Stops here if a mail is missing, since both entries are indexed below.
    ASSERT_EQ(opened.size(), 2u);
    // The id appears as it is, because its hyphens and hexadecimal digits need no escaping.
    EXPECT_EQ(
        opened[0],
        std::string("mailto:") + ZestoPrivacyManager::PRIVACY_MAIL_ADDRESS +
            "?subject=GDPR%20data%20management%20request&body=Hello%20Zesto%21%0AI%20want%20"
            "to%20access%20the%20data%20you%20have%20about%20me.%0A%0AMy%20IDFA%2FGAID%3A%20" +
            kId + "%0A%0AHave%20a%20nice%20day%21");
    EXPECT_NE(opened[1].find("remove%20my%20personal%20data"), std::string::npos);
    // The address may be logged but the body may not, as the body carries the id.
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info,
                             std::string("mailto:") + ZestoPrivacyManager::PRIVACY_MAIL_ADDRESS));
    for (const engine::LogEntry& e : log.Entries())
        EXPECT_EQ(e.text.find(kId), std::string::npos) << e.text;
}

// Records who was told of a consent change, in order.
std::vector<std::string>& Told() {
    // One list shared by both recorders below, so entries from different objects stay in the order
    // they happened. It outlives a test, which is why the test clears it before and after.
    static std::vector<std::string> told;
    return told;
}

// Records only the consent change. Initialising and showing a banner do nothing, so they leave no
// entry in the list.
class ToldAdapter : public AdsManagerBase {
public:
    void InitializeAdsManager() override {}
    void ShowBanner() override {}
    void UpdatePrivacySettings() override { Told().push_back("adapter"); }
};

// A component, so it can sit on a scene object, and an analytics backend, so the hub can use it.
// Consent changes and events get different entries, which makes their order visible.
class ToldAnalytics : public engine::Behaviour, public IAnalyticsBackend {
public:
    void SendEvent(const std::string& name, const EventProperties&) override {
        Told().push_back("event " + name);
    }
    void SendAdImpressionEvent(const std::string&, const std::string&, const std::string&,
                               const std::string&, double, const std::string&) override {}
    void UpdatePrivacySettings() override { Told().push_back("analytics"); }
};

TEST_F(PrivacyPopUpTest, AChangeTellsTheAdapterThenTheHubThenTracksIt) {
    Told().clear();
    auto* ads = engine::SceneObject::Create("Ads")->AddComponent<ZestoAdsManager>();
    ads->autoShowBannerAtStart = false;
    // Given before Initialize(), so the manager works with the recording adapter from the start.
    ads->UseAdapter(engine::SceneObject::Create("Adapter")->AddComponent<ToldAdapter>());
    ads->Initialize();
    auto* hub = engine::SceneObject::Create("Hub")->AddComponent<ZestoAnalyticsManager>();
    // Only one of the four backend places is filled, so each message from the hub appears once in
    // the list.
    hub->UseBackends(nullptr, engine::SceneObject::Create("A")->AddComponent<ToldAnalytics>(),
                     nullptr, nullptr);
    // Analytics and age are on, so tracking is allowed and the event is sent; without either of
    // them the last entry would be missing.
    manager->UpdatePrivacySettings(false, true, true);
    // The adapter and the analytics backend know the new consent before the event about it goes
    // out.
    EXPECT_EQ(Told(), (std::vector<std::string>{"adapter", "analytics", "event privacy_settings"}));
    Told().clear();
}

}  // namespace
}  // namespace publisher_sdk
