// The advertisement and privacy managers: caller selection and
// termination, the selectors, the interstitial placements and level filter,
// the no-caller rules, and the lifetime of rewarded answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/TestWorld.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/ui/Selectable.h"
#include "game_flow/ads/AdsManager.h"
#include "game_flow/ads/InterstitialPlacements.h"
#include "game_flow/game/Game.h"
#include "game_flow/game/Game_CustomRestarter.h"
#include "game_flow/levels/LevelManager.h"
#include "game_flow/privacy/PrivacyManager.h"
#include "platform/device/RuntimePlatform.h"

namespace UniAds {
namespace {

// Checks the ads and privacy managers with fake callers that record what reaches them. In the ads
// tests a selector makes the caller on its object the manager's current one, and the manager
// passes game events on to that caller, which writes each operation to this shared journal as
// "label: operation". The journal is static and outlives a single test, so it is cleared in SetUp
// and again wherever setup entries would get in the way. The privacy test needs no journal and
// counts calls on its caller instead.
std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

// Records every operation; answers rewarded requests when told to.
class RecordingCaller : public AdsCaller {
public:
    std::string label = "caller";
    // Requests are kept unanswered, so a test decides when, or whether, an answer comes.
    std::vector<engine::Callback<bool>> requests;

    void NotifyRewardedOpportunityStart(const std::string& id) override { Note("start " + id); }
    void NotifyRewardedOpportunityEnd(const std::string& id) override { Note("end " + id); }
    void NotifyInterstitialOpportunity() override { Note("interstitial"); }
    void ShowBanner(bool visible) override { Note(visible ? "banner on" : "banner off"); }
    void ShowRewardedAd(const std::string& id, engine::Callback<bool> cb) override {
        Note("rewarded " + id);
        requests.push_back(std::move(cb));
    }
    void Initialize(AdsManager* manager) override {
        // The override still runs the base step, which ties the caller to its manager; without it
        // the recorder would not behave like a real caller.
        AdsCaller::Initialize(manager);
        Note("initialize");
    }
    void Terminate() override {
        // The base step has to stay here: a replaced caller is expected to have no manager
        // afterwards, and that is what stops its relaying.
        AdsCaller::Terminate();
        Note("terminate");
    }

private:
    void Note(const std::string& what) { Journal().push_back(label + ": " + what); }
};

// Overrides nothing.
class BaseCaller : public AdsCaller {};

// Asks for a rewarded ad and notes the answer in its own memory.
class Requester : public engine::Behaviour {
public:
    std::vector<bool> answers;
    void Ask() {
        // The callback is bound to this component as its owner, so it turns empty once the
        // component is destroyed.
        AdsManager::Instance()->ShowRewardedAd(
            "continue", engine::Callback<bool>(this, [this](bool r) { answers.push_back(r); }));
    }
};

using Strings = std::vector<std::string>;

class AdsTest : public ::testing::Test {
protected:
    engine::TestWorld world;
    AdsManager* manager = nullptr;

    void SetUp() override { Journal().clear(); }

    void BuildManager() {
        world.Load(
            [&] { manager = engine::SceneObject::Create("Ads")->AddComponent<AdsManager>(); });
    }
    // A caller and its selector on one object, made live as one load.
    template <class Selector = AdsCallerSelector_Always>
    RecordingCaller* AddCaller(const std::string& label,
                               std::function<void(Selector&)> setUp = nullptr) {
        RecordingCaller* caller = nullptr;
        world.Load([&] {
            engine::SceneObject* o = engine::SceneObject::Create(label);
            // Inactive until the label and the selector's settings are in place. Selection happens
            // as the object goes live and Initialize writes the label at once, so a label set
            // later would leave "caller: initialize" in the journal instead of "first:
            // initialize".
            o->SetActive(false);
            caller = o->AddComponent<RecordingCaller>();
            caller->label = label;
            auto* selector = o->AddComponent<Selector>();
            // An empty function means the selector keeps its default settings.
            if (setUp)
                setUp(*selector);
            o->SetActive(true);
        });
        return caller;
    }
};

TEST_F(AdsTest, TheLastSelectedCallerWinsAndTheOneItReplacedStopsRelaying) {
    BuildManager();
    std::vector<bool> relayed;
    AdsManager::onRewardedAvailable().Subscribe([&](bool a) { relayed.push_back(a); });
    RecordingCaller* first = AddCaller("first");
    RecordingCaller* second = AddCaller("second");
    // The order matters: the old caller is terminated before the new one is initialized, so two
    // callers are never active together.
    EXPECT_EQ(Journal(), (Strings{"first: initialize", "first: terminate", "second: initialize"}));
    EXPECT_EQ(manager->Caller(), second);
    EXPECT_EQ(first->adsManager(), nullptr);
    // Sent by the replaced caller and expected to go nowhere. The two calls use different values,
    // so the single false in the list can only have come from the second caller.
    first->NotifyRewardedAvailable(true);
    second->NotifyRewardedAvailable(false);
    EXPECT_EQ(relayed, (std::vector<bool>{false}));

    Journal().clear();
    manager->NotifyRewardedOpportunityStart("get_skin");
    manager->NotifyRewardedOpportunityEnd("get_skin");
    manager->ShowBanner(true);
    manager->NotifyInterstitialPlacementOpportunity();
    EXPECT_EQ(Journal(), (Strings{"second: start get_skin", "second: end get_skin",
                                  "second: banner on", "second: interstitial"}));
}

TEST_F(AdsTest, TheRuntimePlatformSelectorComparesTheListWithTheRunningPlatform) {
    using P = platform::RuntimePlatform;
    struct Case {
        std::vector<P> list;
        P running;
        bool invert;
        bool selects;
    };
    // A caller is selected when "the platform is listed" differs from "inverted". With Android and
    // IPhonePlayer listed and IPhonePlayer running, listed is true and inverted is true, so the
    // caller is not selected; with only Android listed, LinuxPlayer running and inverted set,
    // listed is false and the caller is selected.
    const Case cases[] = {
        {{}, P::LinuxPlayer, false, false},
        {{}, P::Android, true, true},  // empty and inverted: always
        {{P::Android, P::IPhonePlayer}, P::Android, false, true},
        {{P::Android, P::IPhonePlayer}, P::LinuxPlayer, false, false},
        {{P::Android, P::IPhonePlayer}, P::IPhonePlayer, true, false},
        {{P::Android}, P::LinuxPlayer, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.list.size()) + " listed, running " +
                     std::to_string(static_cast<int>(c.running)) + (c.invert ? ", inverted" : ""));
        // Ends the previous case's run, so the manager and caller are built anew below. It must
        // come before the platform is set, because a new run puts the platform back to its
        // default.
        engine::TestWorld::NewApplicationRun();
        platform::SetRuntimePlatformForTests(c.running);
        BuildManager();
        RecordingCaller* caller = AddCaller<AdsCallerSelector_ByRuntimePlatform>(
            "caller", [&](AdsCallerSelector_ByRuntimePlatform& s) {
                s.runtimePlatforms = c.list;
                s.invert = c.invert;
            });
        // The caller exists in every case; only whether the manager took it differs.
        EXPECT_EQ(manager->Caller() == caller, c.selects);
    }
    // Clears the platform set by the last case, so it does not leak into later tests.
    engine::TestWorld::NewApplicationRun();
    EXPECT_EQ(platform::CurrentRuntimePlatform(), P::LinuxPlayer);  // what the game reports
}

TEST_F(AdsTest, WithoutACallerEveryOperationDoesNothingAndARewardedRequestNeverAnswers) {
    BuildManager();
    Requester* requester = nullptr;
    world.Load([&] {
        requester = engine::SceneObject::Create("Offer")->AddComponent<Requester>();
        // A selector without a caller on its object selects nothing.
        engine::SceneObject::Create("Selector")->AddComponent<AdsCallerSelector_Always>();
    });
    EXPECT_EQ(manager->Caller(), nullptr);
    EXPECT_FALSE(manager->RewardedAdAvailable());
    requester->Ask();
    manager->NotifyRewardedOpportunityStart("continue");
    manager->NotifyInterstitialPlacementOpportunity();
    manager->ShowBanner(true);
    // Several frames, because a caller's refusal may come a frame after the request; here not even
    // a late answer is expected.
    world.Step(5);
    EXPECT_TRUE(requester->answers.empty());
}

TEST_F(AdsTest, TheBaseCallerAnswersNotRewardedOnceOnTheNextFrame) {
    BuildManager();
    Requester* requester = nullptr;
    world.Load([&] {
        engine::SceneObject* o = engine::SceneObject::Create("Base");
        o->SetActive(false);
        o->AddComponent<BaseCaller>();
        o->AddComponent<AdsCallerSelector_Always>();
        o->SetActive(true);
        requester = engine::SceneObject::Create("Offer")->AddComponent<Requester>();
    });
    world.Step();
    requester->Ask();
    EXPECT_TRUE(requester->answers.empty());  // never inside the request
    // One frame would be enough for the answer; the extra ones would show a second answer if it
    // came.
    world.Step(3);
    EXPECT_EQ(requester->answers, (std::vector<bool>{false}));
}

TEST_F(AdsTest, ALateAnswerToADestroyedRequesterCallsNothing) {
    BuildManager();
    RecordingCaller* caller = AddCaller("caller");
    Requester* requester = nullptr;
    world.Load(
        [&] { requester = engine::SceneObject::Create("Offer")->AddComponent<Requester>(); });
    requester->Ask();
    // Fatal, because the code below indexes the first request.
    ASSERT_EQ(caller->requests.size(), 1u);
    engine::Destroy(&requester->sceneObject());
    world.Step(2);  // its storage is released by now
    // An empty callback converts to false, so a caller can find out that its requester is gone.
    EXPECT_FALSE(caller->requests[0]);
    caller->requests[0](true);  // would write into freed memory if it called
}

// The manager's -32000 puts it before the placements; the Game comes first.
class PlacementTest : public AdsTest {
public:
    GameFramework::Game* game = nullptr;

    // Public, because the lambdas in the case table call it through a PlacementTest reference, and
    // the test class derived from this one could not reach a protected member that way.
    template <class Placement>
    Placement* BuildRun(std::function<void(Placement&)> setUp = nullptr) {
        Placement* placement = nullptr;
        // Game, manager and placement are made in one load, so their execution order, not the
        // order of these lines, decides which goes live first.
        world.Load([&] {
            game = engine::SceneObject::Create("Game")->AddComponent<GameFramework::Game>();
            game->restartMode = GameFramework::EGameRestartMode::ManagedRestart;
            manager = engine::SceneObject::Create("Ads")->AddComponent<AdsManager>();
            engine::SceneObject* o = engine::SceneObject::Create("Placement");
            o->SetActive(false);
            placement = o->AddComponent<Placement>();
            if (setUp)
                setUp(*placement);
            o->SetActive(true);
        });
        AddCaller("caller");
        // Drops the entry written when the caller was initialized, so the tests start from an
        // empty journal.
        Journal().clear();
        return placement;
    }
    // Matches whole entries, so only the interstitial calls of the caller labelled "caller" are
    // counted.
    int Opportunities() const {
        return static_cast<int>(
            std::count(Journal().begin(), Journal().end(), std::string("caller: interstitial")));
    }
};

TEST_F(PlacementTest, EachPlacementTellsTheManagerAtItsBreak) {
    namespace A = GameFramework::Ads;
    struct Case {
        const char* name;
        std::function<void(PlacementTest&)> build;
        std::function<void(GameFramework::Game&)> play;
    };
    // A failed and a won level use the same placement, which has to report both outcomes.
    const Case cases[] = {
        {"game over", [](PlacementTest& t) { t.BuildRun<A::InterstitialPlacementAtGameOver>(); },
         [](GameFramework::Game& g) { g.GameOver(); }},
        {"level failed",
         [](PlacementTest& t) { t.BuildRun<A::InterstitialPlacementOnLevelCompleted>(); },
         [](GameFramework::Game& g) { g.LevelCompleted(false); }},
        {"level won",
         [](PlacementTest& t) { t.BuildRun<A::InterstitialPlacementOnLevelCompleted>(); },
         [](GameFramework::Game& g) { g.LevelCompleted(true); }},
        {"load end", [](PlacementTest& t) { t.BuildRun<A::InterstitialPlacementOnLoadGameEnd>(); },
         [](GameFramework::Game& g) { g.LoadGameEnd(false); }},
        {"interlude", [](PlacementTest& t) { t.BuildRun<A::InterstitialPlacementOnInterlude>(); },
         [](GameFramework::Game& g) { g.Interlude(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::TestWorld::NewApplicationRun();
        c.build(*this);
        game->LoadGame();
        game->GameStart();
        // Loading and starting the game must not trigger any of these placements, so the one
        // opportunity counted next comes from the played event alone.
        EXPECT_EQ(Opportunities(), 0);
        c.play(*game);
        EXPECT_EQ(Opportunities(), 1);
    }
}

TEST_F(PlacementTest, TheLoadPlacementSkipsOnlyTheFirstLoadSinceTheApplicationStarted) {
    BuildRun<GameFramework::Ads::InterstitialPlacementOnLoadGame>();
    // The switch is on by default, so this first load is skipped, while the second load in the
    // same run is reported.
    game->CallFirstLoadGame();
    EXPECT_EQ(Opportunities(), 0);
    game->LoadGame();
    EXPECT_EQ(Opportunities(), 1);

    // With the switch off the first load counts too.
    engine::TestWorld::NewApplicationRun();
    // The new run makes the next load a first one again; without it the count of 1 would prove
    // nothing about the switch.
    BuildRun<GameFramework::Ads::InterstitialPlacementOnLoadGame>(
        [](auto& p) { p.notOnFirstLoadGame = false; });
    game->CallFirstLoadGame();
    EXPECT_EQ(Opportunities(), 1);
}

TEST_F(AdsTest, TheLevelFilterDropsOpportunitiesBelowTheMinimumRawLevel) {
    struct Case {
        int rawLevel;  // 0: no level manager
        bool useMin;
        bool forwarded;
    };
    // The minimum is inclusive: with 3 set, raw level 2 is dropped and 3 passes. Without a level
    // manager there is no level to compare, so the opportunity is dropped while the minimum is in
    // use. With the minimum off, level 1 passes.
    const Case cases[] = {
        {0, true, false}, {1, true, false}, {2, true, false},
        {3, true, true},  {4, true, true},  {1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("raw " + std::to_string(c.rawLevel) + (c.useMin ? ", min 3" : ", no min"));
        engine::TestWorld::NewApplicationRun();
        // For raw level 0 neither a game nor a level manager is created.
        if (c.rawLevel > 0) {
            world.Load([] {
                engine::SceneObject::Create("Game")->AddComponent<GameFramework::Game>();
                engine::SceneObject::Create("Levels")
                    ->AddComponent<GameFramework::SimpleGame::LevelManager>();
            });
            GameFramework::SimpleGame::LevelManager::SetLevelIndex_RawAndContinuous(c.rawLevel);
        }
        BuildManager();
        AddCaller("caller");
        Journal().clear();
        // Set on a manager that is already live; the filter has to go by the values it finds when
        // the opportunity comes.
        manager->useLevelMinForInterstitial = c.useMin;
        manager->interstitialLevelMin = 3;
        manager->NotifyInterstitialPlacementOpportunity();
        EXPECT_EQ(Journal(), c.forwarded ? Strings{"caller: interstitial"} : Strings{});
    }
}

TEST_F(AdsTest, ASecondManagerWarnsAndRemovesItself) {
    BuildManager();
    engine::LogCapture log;
    AdsManager* second = nullptr;
    world.Load([&] { second = engine::SceneObject::Create("Ads2")->AddComponent<AdsManager>(); });
    EXPECT_TRUE(
        log.Contains(engine::LogLevel::Warning, "A singleton can only be instantiated once!"));
    EXPECT_EQ(AdsManager::Instance(), manager);
    // The raw pointer must not be used after the next step, while a Ref can still be asked whether
    // its object is gone. The removal is checked after a frame, not right after the load.
    engine::Ref<AdsManager> ref = second;
    world.Step();
    EXPECT_TRUE(ref.IsNull());
}

}  // namespace
}  // namespace UniAds

namespace UniPrivacy {
namespace {

class RecordingPrivacyCaller : public PrivacyCaller {
public:
    int shown = 0;
    void ShowPrivacySettings() override { ++shown; }
};
ENGINE_REGISTER_COMPONENT(RecordingPrivacyCaller, PrivacyCaller);

TEST(PrivacyTest, TheCallerRegistersWhenCreatedAndTheManagerForwardsToIt) {
    engine::TestWorld world;
    RecordingPrivacyCaller* caller = nullptr;
    PrivacyManager* manager = nullptr;
    world.Load([&] {
        // Listed first, yet created after the manager thanks to its order.
        caller = engine::SceneObject::Create("Caller")->AddComponent<RecordingPrivacyCaller>();
        manager = engine::SceneObject::Create("Privacy")->AddComponent<PrivacyManager>();
    });
    // Nothing here hands the caller to the manager; it registers itself as it is created, which
    // needs the manager to exist by then.
    EXPECT_EQ(manager->Caller(), caller);
    manager->ShowPrivacySettings();
    EXPECT_EQ(caller->shown, 1);

    // The settings button on a screen asks the registered manager.
    engine::Button* button = nullptr;
    // Loaded separately and given no reference to the manager, so the button has to find it by
    // itself when clicked.
    world.Load([&] {
        engine::SceneObject* o = engine::SceneObject::Create("Settings");
        button = o->AddComponent<engine::Button>();
        o->AddComponent<ShowPrivacySettingsButton>();
    });
    button->onClick.Raise();
    EXPECT_EQ(caller->shown, 2);

    // Destroyed at once rather than at a later frame, because the next call needs the caller to be
    // gone already.
    engine::DestroyImmediate(&caller->sceneObject());
    manager->ShowPrivacySettings();  // no caller: nothing
    engine::DestroyImmediate(&manager->sceneObject());
    // With the manager gone too, the click must simply return; the test passes when neither of
    // these last two calls faults.
    button->onClick.Raise();  // no manager: nothing
}

}  // namespace
}  // namespace UniPrivacy
