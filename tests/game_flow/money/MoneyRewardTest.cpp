// The level-end money reward: the decision, the amount's arithmetic, the
// multiply button with its advertisement, the pay buttons acting once, the
// refuse reveal on real time and the price tag rebuilt only on a change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/activation/ActivationSequence.h"
#include "engine/base/Log.h"
#include "engine/scene/TestWorld.h"
#include "engine/time/Time.h"
#include "engine/ui/Selectable.h"
#include "game_flow/ads/AdsManager.h"
#include "game_flow/game/Game.h"
#include "game_flow/money/MoneyManager.h"
#include "game_flow/money/MoneyReward.h"

namespace GameFramework::SimpleGame {
namespace {

using UniActivation::Activator;

// One call log shared by every scripted caller. It is static and so outlives a single test, which
// is why Build clears it before the scene is loaded.
std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

// Notes opportunities and keeps rewarded requests to answer by hand.
class ScriptedCaller : public UniAds::AdsCaller {
public:
    // Unanswered requests in the order they were shown. A test plays the advertisement's outcome
    // by calling an entry with true or false, so two requests can be open together and be answered
    // separately.
    std::vector<engine::Callback<bool>> requests;
    void NotifyRewardedOpportunityStart(const std::string& id) override {
        Journal().push_back("start " + id);
    }
    void NotifyRewardedOpportunityEnd(const std::string& id) override {
        Journal().push_back("end " + id);
    }
    // Stores the callback instead of calling it. An immediate answer would hide what the button
    // does while an advertisement is still pending.
    void ShowRewardedAd(const std::string& id, engine::Callback<bool> cb) override {
        Journal().push_back("show " + id);
        requests.push_back(std::move(cb));
    }
};

// Stands in for a layout rebuild that can be counted: a rebuild switches the object off and on,
// and each switch-on arrives here as one more OnEnable.
class EnableCounter : public engine::Behaviour {
public:
    int enables = 0;
    void OnEnable() override { ++enables; }
};

// The pointers refer to objects living in the world and are filled by Build, so a test must call
// Build before it touches any of them.
class MoneyRewardTest : public ::testing::Test {
protected:
    engine::TestWorld world;
    Game* game = nullptr;
    MoneyRewardManager* manager = nullptr;
    UniMoney::MoneyManager* wallet = nullptr;
    Activator* screen = nullptr;

    // Game (restart in place), wallet and reward manager, and the screen
    // controller; the game is loaded and started.
    void Build(bool giveRewardOnFail = true) {
        // Entries left by an earlier test would otherwise stand in front of this test's calls and
        // break the exact journal comparison.
        Journal().clear();
        world.Load([&] {
            game = engine::SceneObject::Create("Game")->AddComponent<Game>();
            game->restartMode = EGameRestartMode::ManagedRestart;
            wallet = engine::SceneObject::Create("Money")->AddComponent<UniMoney::MoneyManager>();
            auto* o = engine::SceneObject::Create("Reward");
            // The object is off while its field is written, so the manager becomes active with
            // giveRewardOnFail already holding the wanted value. The screen object below is wired
            // in the same way.
            o->SetActive(false);
            manager = o->AddComponent<MoneyRewardManager>();
            manager->giveRewardOnFail = giveRewardOnFail;
            o->SetActive(true);
            auto* s = engine::SceneObject::Create("Screen");
            s->SetActive(false);
            screen = s->AddComponent<Activator>();
            // Two states are enough for the decision: index 0 for a level end without a reward,
            // index 1 for one with it.
            screen->activationGroups.resize(2);
            s->AddComponent<ActivatorController_LevelCompletedWithMoneyReward>()->activator =
                screen;
            s->SetActive(true);
        });
        // The order is fixed: one frame on the new scene, then the game is loaded, then started.
        // Tests call LevelCompleted only after this.
        world.Step();
        game->LoadGame();
        game->GameStart();
    }
    // Returns the button with its object still switched off. The caller fills in the fields and
    // then calls SetActive(true), so the button's first opening sees complete wiring.
    template <class T>
    T* AddButton(const char* name) {
        auto* o = engine::SceneObject::Create(name);
        o->SetActive(false);
        o->AddComponent<engine::Button>();
        T* b = o->AddComponent<T>();
        return b;
    }
    // Raises the click event directly, without a pointer or a frame. The tests can therefore check
    // the effect on the very next line.
    static void Click(MenuButton* b) { b->button()->onClick.Raise(); }
    // Hands the caller back through the parameter. Manager and caller share one object, so
    // destroying the caller's object also takes the ads manager away, which the multiply test
    // uses.
    UniAds::AdsManager* AddAds(ScriptedCaller*& caller) {
        auto* o = engine::SceneObject::Create("Ads");
        auto* ads = o->AddComponent<UniAds::AdsManager>();
        caller = o->AddComponent<ScriptedCaller>();
        ads->Select(caller);
        return ads;
    }
};

// The decision is success or giveRewardOnFail. An override changes the amount alone: a failed
// level without a reward on fail stays without one, and an overridden level that earns a reward
// still shows the reward screen although its base is 0.
TEST_F(MoneyRewardTest, TheLevelEndDecidesTheRewardAndTheScreen) {
    struct Case {
        bool success, giveRewardOnFail, overridden;
        bool hasReward;
        int base;
    };
    for (const Case& c : std::vector<Case>{{true, true, false, true, 40},
                                           {false, true, false, true, 40},
                                           {true, false, false, true, 40},
                                           {false, false, false, false, 0},
                                           {true, true, true, true, 0},
                                           {false, true, true, true, 0},
                                           {false, false, true, false, 0}}) {
        // HasReward is read through the class and not through an object, so each row begins a new
        // application run and builds its own scene. A row then cannot pass on the result of the
        // one before it.
        engine::TestWorld::NewApplicationRun();
        Build(c.giveRewardOnFail);
        // The failure amount is set to 40 here, while the 40 expected on success comes from the
        // manager's own setting.
        manager->baseReward_onFail = 40;
        // Zero is a real override and does not mean "no override": the base becomes 0 instead of
        // 40.
        if (c.overridden)
            manager->OverrideBaseReward(0);
        // Overridden rows get a bonus of 5, so with a base of 0 the reward is 0 + 5 = 5. The other
        // rows get 0, so their base stands alone.
        manager->SetRewardBonusAdditionGameplay(c.overridden ? 5 : 0);
        // Checked before the level ends, to show that a later index of 1 comes from the level end
        // and was not there from the start.
        EXPECT_EQ(screen->SelectedIndex(), 0);
        game->LevelCompleted(c.success);
        SCOPED_TRACE(testing::Message() << c.success << c.giveRewardOnFail << c.overridden);
        EXPECT_EQ(MoneyRewardManager::HasReward(), c.hasReward);
        EXPECT_EQ(manager->BaseReward(), c.base);
        EXPECT_EQ(screen->SelectedIndex(), c.hasReward ? 1 : 0);
        if (c.overridden && c.hasReward) {
            EXPECT_EQ(manager->CurrentReward(), 5) << "only the bonus is paid";
        }
    }
}

// The manager keeps the parts of the sum, not a finished amount. Changing the bonus, the
// multiplied state or the gameplay factor shows in the next read, even when the factor changes
// after the multiplication.
TEST_F(MoneyRewardTest, CurrentRewardIsComputedWhenRead) {
    Build();
    int changes = 0;
    MoneyRewardManager::onRewardBonusAdditionGameplayChange().Subscribe(manager,
                                                                        [&] { ++changes; });
    EXPECT_EQ(manager->CurrentReward(), 120) << "before the first level end";
    game->LevelCompleted(true);
    // The same value is set twice to show that the event is raised on a change of value and not on
    // each call, so the count stays at 1. The reward is then 40 + 7 = 47.
    manager->SetRewardBonusAdditionGameplay(7);
    manager->SetRewardBonusAdditionGameplay(7);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(manager->CurrentReward(), 47);
    // Uses the manager's factor of 3 on the whole sum, bonus included: 3 x 47 = 141.
    manager->MultiplyCurrentReward();
    EXPECT_EQ(manager->CurrentReward(), 141);
    // Set after the multiplication on purpose. The gameplay factor acts on the base before the
    // bonus is added: 1.5 x 40 + 7 = 67, then 3 x 67 = 201. Had the manager stored 141, this
    // change would be lost.
    manager->rewardBonusMultiplicateurGameplay = 1.5f;
    EXPECT_EQ(manager->CurrentReward(), 201) << "floor(3 x floor(1.5 x 40 + 7))";
    manager->GiveReward();
    EXPECT_EQ(wallet->GetMoney("Gem"), 201);

    // A restart in place starts the next reward from the plain base.
    game->LoadGame();
    game->GameStart();
    // A failed level pays here because Build leaves giveRewardOnFail on.
    game->LevelCompleted(false);
    // The bonus of 7, the factor of 1.5 and the multiplication by 3 are all gone. A leftover of
    // any of them would give more than 40.
    EXPECT_EQ(manager->CurrentReward(), 40);
    // The second change is the restart taking the bonus from 7 back to 0. Listeners are told about
    // that too, so a displayed bonus does not go stale.
    EXPECT_EQ(changes, 2);

    engine::LogCapture log;
    engine::SceneObject::Create("Second")->AddComponent<MoneyRewardManager>();
    EXPECT_TRUE(
        log.Contains(engine::LogLevel::Warning, "A singleton can only be instantiated once!"));
    // The newcomer does not take over: code that asks for the instance still gets the manager
    // holding the current reward.
    EXPECT_EQ(MoneyRewardManager::Instance(), manager);
}

TEST_F(MoneyRewardTest, TheMultiplyButtonOffersTheAdAndAppliesTheAuthoredFactor) {
    Build();
    ScriptedCaller* caller = nullptr;
    AddAds(caller);
    // Set before the button is opened, because both the label and the later multiplication must
    // use the same authored factor: "GET X5" and 5 x 40 = 200.
    manager->rewardAvailableMultiply = 5;
    game->LevelCompleted(true);

    auto* claimObject = engine::SceneObject::Create("Claim");
    claimObject->SetActive(false);
    auto* claimState = claimObject->AddComponent<Activator>();
    // Index 0 is the state before any answer and index 1 follows a multiplied reward. Index 2
    // belongs to a claimed reward and is reached in the pay button test.
    claimState->activationGroups.resize(3);
    auto* claim = claimObject->AddComponent<ClaimMoneyRewardActivator>();
    claim->activator = claimState;
    claimObject->SetActive(true);

    auto* button = AddButton<MultiplyMoneyRewardButton>("Multiply");
    button->label = button->sceneObject().AddComponent<engine::Text>();
    button->claimRewardActivator = claim;
    button->sceneObject().SetActive(true);
    EXPECT_EQ(button->label->text, "GET X5");

    // Both clicks come before any answer. The multiply button does not lock itself while a request
    // is open, unlike the pay buttons, so two requests are expected.
    Click(button);
    Click(button);
    ASSERT_EQ(caller->requests.size(), 2u);
    caller->requests[0](false);
    EXPECT_EQ(manager->CurrentReward(), 40) << "a failed ad changes nothing";
    EXPECT_EQ(claimState->SelectedIndex(), 0);
    // The earlier failure must not use up the offer: the second request still multiplies 40 to 200
    // and moves the claim state on.
    caller->requests[1](true);
    EXPECT_EQ(manager->CurrentReward(), 200);
    EXPECT_EQ(claimState->SelectedIndex(), 1);

    // Closing the button ends the opportunity that opening it had started. The journal thus holds
    // one start and one end around two shows, however often the button was clicked.
    button->sceneObject().SetActive(false);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"start multiply_money", "show multiply_money",
                                                   "show multiply_money", "end multiply_money"}));

    // Without an ads manager the opportunity is skipped with a warning.
    engine::DestroyImmediate(&caller->sceneObject());
    engine::LogCapture log;
    // Opening again would announce a new opportunity. With the manager gone it must log and carry
    // on instead of using a missing object.
    button->sceneObject().SetActive(true);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "no AdsManager"));
}

// Each pay button acts on its first click and ignores further ones until its object is switched
// off and on again. The reward is multiplied beforehand, so each payment is 3 x 40 = 120.
TEST_F(MoneyRewardTest, PayButtonsActOncePerOpening) {
    Build();
    game->LevelCompleted(true);
    manager->MultiplyCurrentReward();

    auto* panel = engine::SceneObject::Create("Panel");
    panel->SetActive(false);
    auto* giver = panel->AddComponent<MoneyUIGiver>();
    std::vector<int> gives;
    // A plain listener takes the place of the coin spawner. The giver announces the amount and
    // nothing flies, so these gives do not reach the wallet.
    giver->onGiveMoney.Subscribe(giver, [&](int v, const std::string& name) {
        gives.push_back(v);
        EXPECT_EQ(name, "Gem");
    });
    auto* stepActivator = panel->AddComponent<Activator>();
    stepActivator->activationGroups.resize(3);
    auto* step = panel->AddComponent<UniActivation::ActivationStep>();
    step->activator = stepActivator;
    // With three groups, index 2 is the last valid one and is what the After state selects.
    step->afterStateIndex = 2;
    auto* deactivator = panel->AddComponent<MoneyRewardUI_Deactivator>();
    deactivator->activationStep = step;
    auto* ui = panel->AddComponent<MoneyRewardUI>();
    ui->moneyUIGiver = giver;
    ui->deactivator = deactivator;
    auto* claimState = panel->AddComponent<Activator>();
    claimState->activationGroups.resize(3);
    auto* claim = panel->AddComponent<ClaimMoneyRewardActivator>();
    claim->activator = claimState;
    panel->SetActive(true);
    // The step has to be in During first, so that After can be seen as the work of the claim
    // click.
    step->SetState(UniActivation::ActivationStepState::During);

    auto* claimButton = AddButton<ClaimMoneyRewardButton>("ClaimButton");
    claimButton->moneyRewardUI = ui;
    claimButton->claimRewardActivator = claim;
    claimButton->sceneObject().SetActive(true);
    // The effects of a claim are complete when the click returns: one give of 120, the step in
    // After and the claim state at 2. The second click adds nothing.
    Click(claimButton);
    Click(claimButton);
    EXPECT_EQ(gives, (std::vector<int>{120}));
    EXPECT_EQ(step->State(), UniActivation::ActivationStepState::After);
    EXPECT_EQ(claimState->SelectedIndex(), 2);
    // Off and on makes a new opening, which clears the button's "already acted" state. The reward
    // itself is untouched, so the same 120 is given again.
    claimButton->sceneObject().SetActive(false);
    claimButton->sceneObject().SetActive(true);
    Click(claimButton);
    EXPECT_EQ(gives, (std::vector<int>{120, 120})) << "a new opening acts again";

    auto* get = AddButton<GetMoneyRewardButton>("GetButton");
    get->moneyRewardUI = ui;
    get->sceneObject().SetActive(true);
    Click(get);
    Click(get);
    EXPECT_EQ(gives.size(), 3u);

    int loads = 0;
    Game::onLoadGame().Subscribe(game, [&] { ++loads; });
    // Needs no reward UI or giver: refusing pays the wallet directly and then restarts the game.
    auto* refuse = AddButton<RefuseMoneyRewardButton>("RefuseButton");
    refuse->sceneObject().SetActive(true);
    Click(refuse);
    Click(refuse);
    // The wallet holds 120 and not 480, because the three gives before went to the listener alone.
    // The second click neither pays nor restarts again.
    EXPECT_EQ(wallet->GetMoney("Gem"), 120) << "the reward at once, once";
    EXPECT_EQ(loads, 1) << "one restart";
}

TEST_F(MoneyRewardTest, TheRefuseButtonAppearsAfterItsDelayOfRealTime) {
    Build();
    manager->canRefuseRewardDelay = 2.0f;
    // With game time stopped, a delay counted in scaled time would never pass. The button
    // appearing anyway shows that it waits in real time.
    engine::Time::SetTimeScale(0);
    auto* o = engine::SceneObject::Create("Refuse");
    o->SetActive(false);
    auto* a = o->AddComponent<Activator>();
    a->activationGroups.resize(2);
    o->AddComponent<RefuseMoneyRewardButtonActivator>()->activator = a;
    auto* free = o->AddComponent<FreeMoneyRewardActivator>();
    auto* badge = engine::SceneObject::Create("Badge")->AddComponent<Activator>();
    badge->activationGroups.resize(2);
    // The badge starts at 1 so that reading 0 afterwards proves the activator wrote it. Starting
    // from 0 the check would pass even if nothing happened.
    badge->SetFirstActiveState(1);
    free->activator = badge;
    o->SetActive(true);
    EXPECT_EQ(badge->SelectedIndex(), 0) << "no free reward";
    // The two steps close in on the delay of 2 seconds: at 1.9 the button is still hidden, at 2.1
    // it is shown.
    world.StepSeconds(1.9);
    EXPECT_EQ(a->SelectedIndex(), 0);
    world.StepSeconds(0.2);
    EXPECT_EQ(a->SelectedIndex(), 1);
    // The time scale is global, so it is put back for whatever runs next.
    engine::Time::SetTimeScale(1);
}

TEST_F(MoneyRewardTest, ThePriceTagIsRebuiltOnlyWhenItsTextChanges) {
    Build();
    game->LevelCompleted(true);
    auto* tag = engine::SceneObject::Create("Tag");
    auto* rect = tag->AddComponent<engine::RectTransform>();
    // Sits on the same object as the rebuilt rectangle, so it sees each switch of that object.
    auto* counter = tag->AddComponent<EnableCounter>();
    auto* o = engine::SceneObject::Create("Value");
    o->SetActive(false);
    auto* text = o->AddComponent<MoneyRewardValueText_Update>();
    text->label = o->AddComponent<engine::Text>();
    text->prefix = "+";
    text->priceTaglayoutRectTransform = rect;
    o->SetActive(true);
    EXPECT_EQ(text->label->text, "+40");
    // One enable from adding the component to an active object and one from the rebuild when the
    // first text, "+40", is written.
    EXPECT_EQ(counter->enables, 2);
    world.Step(5);
    EXPECT_EQ(counter->enables, 2) << "an unchanged text rebuilds nothing";
    // The text component is not told directly. It picks up the new sum, 40 + 3 = 43, within the
    // next frames and rebuilds once for it.
    manager->SetRewardBonusAdditionGameplay(3);
    world.Step(2);
    EXPECT_EQ(text->label->text, "+43");
    EXPECT_EQ(counter->enables, 3);

    // The bonus badge: shown only above 0, its layout rebuilt on a change.
    auto* badgeRoot = engine::SceneObject::Create("BonusRoot");
    auto* b = engine::SceneObject::Create("Bonus");
    b->SetActive(false);
    auto* bonus = b->AddComponent<MoneyRewardCounter_RewardBonusAddition_ValueText>();
    bonus->textComponent = b->AddComponent<engine::Text>();
    // The root is a separate object from the one carrying the component. Hiding the root therefore
    // leaves the component running, able to hear the next change.
    bonus->activationRoot = badgeRoot;
    auto* rebuilder = b->AddComponent<MoneyRewardCounter_LayoutRebuilderOnTextChange>();
    rebuilder->valueText = bonus;
    rebuilder->rectTransformToRebuild = rect;
    b->SetActive(true);
    world.Step();
    EXPECT_EQ(bonus->textComponent->text, "3");
    EXPECT_TRUE(badgeRoot->activeSelf());
    // Opening the badge may already have rebuilt the layout, so the check below counts from here
    // and does not depend on how often that happened.
    const int before = counter->enables;
    // No frame is stepped after this: the badge hides and the layout is rebuilt once, both inside
    // the call.
    manager->SetRewardBonusAdditionGameplay(0);
    EXPECT_FALSE(badgeRoot->activeSelf());
    EXPECT_EQ(counter->enables, before + 1);
}

}  // namespace
}  // namespace GameFramework::SimpleGame

namespace GameFramework::SimpleGame {
namespace {

// Lower numbers run earlier, so what matters is the relation: the layout rebuilder before the
// manager, both far ahead of the rest, and the spawner and arrival handlers at -1 ahead of the
// coin motion at 0. Changing one number alone can reverse such a pair.
TEST(MoneyRewardOrders, ManagersFirstCoinHandlersBeforeTheirMotion) {
    using engine::TypeRegistry;
    namespace I = MoneyUIGiverInternal;
    EXPECT_EQ(TypeRegistry::Get<MoneyRewardManager>().executionOrder(), -31999);
    EXPECT_EQ(TypeRegistry::Get<MoneyRewardCounter_LayoutRebuilderOnTextChange>().executionOrder(),
              -32000);
    for (const engine::TypeInfo* t : {&TypeRegistry::Get<MoneyUIGiver_Spawner>(),
                                      &TypeRegistry::Get<I::GivenItem_OnTargetReached_Give>(),
                                      &TypeRegistry::Get<I::GivenItem_OnTargetReached_Kill>()})
        EXPECT_EQ(t->executionOrder(), -1) << t->name();
    for (const engine::TypeInfo* t : {&TypeRegistry::Get<I::GivenItem_GoToTarget>(),
                                      &TypeRegistry::Get<MultiplyMoneyRewardButton>(),
                                      &TypeRegistry::Get<ClaimMoneyRewardButton>()})
        EXPECT_EQ(t->executionOrder(), 0) << t->name();
}

}  // namespace
}  // namespace GameFramework::SimpleGame
