// The SDK root's start-up over stub sub-manager templates: the creation
// order and names, the cohort before ordinary components wake, once per run
// across reloads, empty templates, and the end of start-up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SdkTestSupport.h"
#include "engine/assets/Resources.h"
#include "engine/base/Log.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "engine/scene/Transform.h"
#include "publisher_sdk/bootstrap/VorelThread.h"
#include "publisher_sdk/bootstrap/ZestoABTestManager.h"
#include "publisher_sdk/bootstrap/ZestoSDKManager.h"
#include "publisher_sdk/bootstrap/ZestoSDKSettings.h"
#include "publisher_sdk/bootstrap/ZestoSavekeep.h"

namespace sdk_stubs {

// The list is static and outlives a test, so SetUp has to clear it. Being local to the function,
// it is built on first use.
std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

// Stand-ins for the sub-managers other folders build: each notes its
// creation step.
template <int N>
class Stub : public engine::Behaviour {
public:
    // typeid(*this) yields the derived class at run time, so this one body records names such as
    // "sdk_stubs::ZestoAdsManager". The registry result is used directly, so each stub has to be
    // registered below.
    void Awake() override {
        Journal().push_back(engine::TypeRegistry::Find(typeid(*this))->name());
    }
};
class ZestoPrivacyManager : public Stub<1> {};
class ZestoAnalyticsManager : public Stub<2> {};
class ZestoAdsManager : public Stub<3> {};
class ZestoRatingManager : public Stub<4> {};
class FirebaseManager : public Stub<5> {};

// An ordinary early component: notes the cohort it sees when it wakes.
class CohortProbe : public engine::Behaviour {
public:
    // Writes the cohort into the journal as text, which puts it in the same sequence as the
    // creation steps.
    void Awake() override {
        Journal().push_back(
            publisher_sdk::ZestoABTestManager::Instance()
                ? "probe sees cohort " +
                      std::to_string(publisher_sdk::ZestoABTestManager::CurrentCohortIndex())
                : std::string("probe sees no cohort manager"));
    }
};

}  // namespace sdk_stubs

// The last arguments do not follow the creation order the tests expect. FirebaseManager has the
// lowest number but must come last among the stubs, so the root's own sequence decides.
ENGINE_REGISTER_COMPONENT(sdk_stubs::ZestoPrivacyManager, engine::Behaviour, -31600);
ENGINE_REGISTER_COMPONENT(sdk_stubs::ZestoAnalyticsManager, engine::Behaviour, -31999);
ENGINE_REGISTER_COMPONENT(sdk_stubs::ZestoAdsManager, engine::Behaviour, -31900);
ENGINE_REGISTER_COMPONENT(sdk_stubs::ZestoRatingManager, engine::Behaviour, -31600);
ENGINE_REGISTER_COMPONENT(sdk_stubs::FirebaseManager, engine::Behaviour, -32000);
// The same number as the analytics stub has, yet the probe is expected to wake after all the
// sub-managers.
ENGINE_REGISTER_COMPONENT(sdk_stubs::CohortProbe, engine::Behaviour, -31999);

namespace publisher_sdk {
namespace {

using sdk_stubs::Journal;

// Fixture that gives the root a complete set of resources, so a test can leave out one piece and
// see the effect of that alone.
class SdkRootTest : public ::testing::Test {
protected:
    engine::TestWorld world;
    testing::TempGame game;

    void SetUp() override {
        Journal().clear();
        // With the A/B test switched off, the cohort the tests expect is -1.
        game.Write("ZestoSDKSettings.asset.json",
                   testing::SettingsAsset(R"("enableAbTest": false)"));
        // An empty Settings element is enough for a load without errors; the values just stay
        // empty.
        game.Write("ZestoSDKSampleAppConfig.xml", "<Settings/>");
        game.Write("ZestoSDKLaunchLog.txt", "ZestoSDK 4.0\n");
        // Writes sdk/<name>.template.json with a single component; BuildScene later loads it as
        // "sdk/<name>". The object name in it is "Copy", so the child names checked in the tests
        // must come from the root.
        auto templ = [&](const char* name, const char* type) {
            game.Write(
                std::string("sdk/") + name + ".template.json",
                std::string(R"({"name": "Copy", "components": [{"type": ")") + type + "\"}]}");
        };
        // This is the real manager, not a stub, so its creation leaves no journal entry. It shows
        // up only among the children and through the cohort the probe reads.
        templ("ab", "publisher_sdk::ZestoABTestManager");
        templ("privacy", "sdk_stubs::ZestoPrivacyManager");
        templ("analytics", "sdk_stubs::ZestoAnalyticsManager");
        templ("ads", "sdk_stubs::ZestoAdsManager");
        templ("rating", "sdk_stubs::ZestoRatingManager");
        templ("firebase", "sdk_stubs::FirebaseManager");
    }

    // A scene: the probe first, then the root under a parent object.
    void BuildScene(bool withAnalytics = true) {
        // The probe comes ahead of the root in the scene, so seeing a cohort cannot be owed to its
        // place there.
        engine::SceneObject::Create("Probe")->AddComponent<sdk_stubs::CohortProbe>();
        engine::SceneObject* parent = engine::SceneObject::Create("Parent");
        // The root starts as a child on purpose of the later check that it has no parent once it
        // is awake.
        engine::SceneObject* o = engine::SceneObject::Create("SDK", &parent->transform());
        auto* root = o->AddComponent<ZestoSDKManager>();
        // The templates are assigned after AddComponent, although Awake reads them. That works
        // because the scene is built inside a load, and its components wake only after the builder
        // has finished.
        root->abTestManager = engine::Resources::LoadTemplate("sdk/ab");
        root->privacyManager = engine::Resources::LoadTemplate("sdk/privacy");
        if (withAnalytics)
            root->analyticsManager = engine::Resources::LoadTemplate("sdk/analytics");
        root->adsManager = engine::Resources::LoadTemplate("sdk/ads");
        root->ratingManager = engine::Resources::LoadTemplate("sdk/rating");
        root->firebaseManager = engine::Resources::LoadTemplate("sdk/firebase");
    }
};

TEST_F(SdkRootTest, SubManagersAreCreatedInOrderNamedAfterTheirTypesBeforeOrdinaryComponents) {
    engine::LogCapture log;
    world.Load([&] { BuildScene(); });
    // Five stubs in creation order, then the probe. Its place at the end shows that the cohort was
    // settled before it woke.
    EXPECT_EQ(Journal(), (std::vector<std::string>{
                             "sdk_stubs::ZestoPrivacyManager", "sdk_stubs::ZestoAnalyticsManager",
                             "sdk_stubs::ZestoAdsManager", "sdk_stubs::ZestoRatingManager",
                             "sdk_stubs::FirebaseManager", "probe sees cohort -1"}));
    ZestoSDKManager* root = ZestoSDKManager::Instance();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->sceneObject().parentObject(), nullptr);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < root->sceneObject().childCount(); ++i)
        names.push_back(root->sceneObject().childAt(i).name());
    // Six names against five stubs in the journal: the A/B manager is the extra one, and it comes
    // first. The names are the bare class names, without the namespace.
    EXPECT_EQ(names, (std::vector<std::string>{"ZestoABTestManager", "ZestoPrivacyManager",
                                               "ZestoAnalyticsManager", "ZestoAdsManager",
                                               "ZestoRatingManager", "FirebaseManager"}));
    // The fallback -99 tells a stored -1 apart from a value that was not stored at all.
    EXPECT_EQ(ZestoSavekeep::GetInt(ZestoSavekeep::CohortIndex, -99), -1);
    ASSERT_NE(VorelThread::Instance(), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "ZestoSDK 4.0"));
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u);
}

TEST_F(SdkRootTest, StartUpRunsOncePerRunAcrossSceneReloads) {
    engine::SceneManager::RegisterScene("sdk", [&] { BuildScene(); });
    ASSERT_TRUE(engine::SceneManager::LoadSceneNow("sdk"));
    ZestoSDKManager* root = ZestoSDKManager::Instance();
    // Six entries at this point: five stubs and the probe.
    const std::size_t created = Journal().size();
    engine::SceneManager::LoadScene("sdk");
    world.Step(2);
    // The same pointer means that the first root outlived the scene it was built in.
    EXPECT_EQ(ZestoSDKManager::Instance(), root);
    // Only the new probe woke; the second root removed itself.
    EXPECT_EQ(Journal().size(), created + 1);
    EXPECT_EQ(engine::FindObjectsOfType<ZestoSDKManager>().size(), 1u);
    EXPECT_EQ(engine::FindObjectsOfType<ZestoABTestManager>().size(), 1u);
    EXPECT_EQ(engine::FindObjectsOfType<VorelThread>().size(), 1u);
}

TEST_F(SdkRootTest, AnEmptyTemplateIsSkippedWithAWarning) {
    engine::LogCapture log;
    world.Load([&] { BuildScene(false); });
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning,
                             "ZestoSDKManager : Awake : no template in analyticsManager"));
    // Two different fives: here the A/B manager and four stubs, in the journal below four stubs
    // and the probe. The missing template does not stop those after it.
    EXPECT_EQ(ZestoSDKManager::Instance()->sceneObject().childCount(), 5u);
    EXPECT_EQ(Journal().size(), 5u);
}

TEST_F(SdkRootTest, OnPrivacySetRaisesTheInitialisedEventOnce) {
    world.Load([&] { BuildScene(); });
    int raised = 0;
    // Subscribed after the load, so the count covers only the two calls below. The second call
    // must not raise the event again.
    ZestoSDKManager::OnZestoSDKInitialized().Subscribe([&] { ++raised; });
    ZestoSDKManager::Instance()->OnPrivacySet();
    ZestoSDKManager::Instance()->OnPrivacySet();
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(ZestoSDKManager::Instance()->IsInitialized());
}

TEST_F(SdkRootTest, WithoutSettingsOrConfigurationTheSdkStillStarts) {
    engine::TestWorld::NewApplicationRun();
    // Building this object makes its folder the game directory, so the files from SetUp are out of
    // reach. It holds only the A/B template: no settings asset, XML or launch log.
    testing::TempGame bare;
    bare.Write("sdk/ab.template.json",
               R"({"name": "AB", "components": [{"type": "publisher_sdk::ZestoABTestManager"}]})");
    engine::LogCapture log;
    world.Load([&] {
        auto* root = engine::SceneObject::Create("SDK")->AddComponent<ZestoSDKManager>();
        // The other five template fields stay empty. Those give warnings, which is why the count
        // below looks at errors only.
        root->abTestManager = engine::Resources::LoadTemplate("sdk/ab");
    });
    EXPECT_NE(ZestoABTestManager::Instance(), nullptr);
    // The missing launch log adds no error of its own, so the sum stays at three.
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 3u);  // the asset, then the two records
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "No settings asset"));
}

}  // namespace
}  // namespace publisher_sdk
