// The wallet: spending rules, event order, start amounts and their keys,
// the counters, and a balance that survives the process being killed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "core/activation/Activator.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/assets/Resources.h"
#include "engine/base/Log.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/TestWorld.h"
#include "engine/scene/Transform.h"
#include "engine/storage/KeyValueStore.h"
#include "game_flow/money/MoneyCounters.h"
#include "game_flow/money/MoneyManager.h"

namespace UniMoney {
namespace {

// The same store the manager saves to. Tests use it to read or plant raw values without going
// through the manager.
engine::KeyValueStore& Store() {
    return engine::KeyValueStore::Main();
}

class MoneyTest : public ::testing::Test {
protected:
    engine::TestWorld world;
    std::vector<std::string> journal;

    // Creates the manager on a switched-off object, because start amounts are applied when it
    // comes alive and must be in place by then. When a manager already exists, the result is the
    // rejected second one and is valid only until the next step.
    MoneyManager* NewManager(std::vector<StartMoneyValue> starts = {}) {
        MoneyManager* manager = nullptr;
        world.Load([&] {
            engine::SceneObject* o = engine::SceneObject::Create("Money");
            o->SetActive(false);
            manager = o->AddComponent<MoneyManager>();
            manager->startMoneyValues = std::move(starts);
            o->SetActive(true);
        });
        return manager;
    }
    // Call it after creating the manager, or the start amounts may be journaled too. Both events
    // go into one list, so their relative order can be compared as well as their content.
    void Listen() {
        MoneyManager::onMoneyChange().Subscribe(
            [this](const std::string& name) { journal.push_back("change " + name); });
        MoneyManager::onMoneyAdd().Subscribe([this](const std::string& name, int value) {
            journal.push_back("add " + name + " " + std::to_string(value));
        });
    }
};

// Spending succeeds when both the balance and the value are above zero and the balance covers the
// value, or when useAll accepts less. On failure the balance, the journal and the last operation
// stay as they were. A refused negative value is still reported as used: -5 comes back while the
// 20 remain.
TEST_F(MoneyTest, TryUseMoneySpendsOnlyWhatIsThereAndRaisesOnlyOnSuccess) {
    struct Case {
        int balance;
        int value;
        bool useAll;
        bool ok;
        int used;
        int after;
    };
    const Case cases[] = {
        {20, 20, false, true, 20, 0},    // exact
        {20, 30, false, false, 0, 20},   // not enough
        {20, 30, true, true, 20, 0},     // not enough, take it all
        {20, 0, false, false, 0, 20},    // nothing
        {20, -5, false, false, -5, 20},  // negative
        {0, 10, false, false, 0, 0},     // empty
        {0, 10, true, false, 0, 0},      // empty, take it all
    };
    MoneyManager* m = NewManager();
    Listen();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.balance) + " - " + std::to_string(c.value) +
                     (c.useAll ? " all" : ""));
        // Setting the row's balance raises a change of its own, so the journal is cleared after
        // this and before the spend.
        m->SetMoney("Coin", c.balance);
        journal.clear();
        // A value no row expects, so a path that forgot to write the result would be noticed.
        int used = 1234;
        EXPECT_EQ(m->TryUseMoney("Coin", c.value, c.useAll, used), c.ok);
        EXPECT_EQ(used, c.used);
        EXPECT_EQ(m->GetMoney("Coin"), c.after);
        EXPECT_EQ(journal,
                  c.ok ? std::vector<std::string>{"change Coin"} : std::vector<std::string>{});
        // After a refusal the last operation is still the Set that prepared the row, which shows
        // that failed attempts are not recorded.
        const MoneyOperation expected =
            c.ok ? MoneyOperation{"Coin", MoneyOperationType::Use, c.used}
                 : MoneyOperation{"Coin", MoneyOperationType::Set, c.balance};
        EXPECT_EQ(m->LastMoneyOperation(), expected);
    }
}

// An add raises the change event before the add event. A listener to the add can therefore read a
// counter's text and find the new balance. There is no floor at zero: 15 - 20 leaves -5.
TEST_F(MoneyTest, AddRaisesTheChangeFirstSoCountersAreUpToDateWhenTheAddArrives) {
    MoneyManager* m = NewManager();
    engine::Text* label = nullptr;
    world.Load([&] {
        engine::SceneObject* o = engine::SceneObject::Create("Counter");
        label = o->AddComponent<engine::Text>();
        auto* counter = o->AddComponent<MoneyCounter_ValueText_UIText>();
        counter->moneyName = "Coin";
        counter->text = label;
    });
    Listen();
    // Subscribed after Listen, so the text entry follows the add entry. It records what the label
    // shows at the moment the add is announced.
    MoneyManager::onMoneyAdd().Subscribe(
        [&](const std::string&, int) { journal.push_back("text " + label->text); });
    m->AddMoney("Coin", 15);
    m->AddMoney("Gem", 3);  // another currency: the Coin text stays
    m->AddMoney("Coin", -20);
    EXPECT_EQ(journal, (std::vector<std::string>{"change Coin", "add Coin 15", "text 15",
                                                 "change Gem", "add Gem 3", "text 15",
                                                 "change Coin", "add Coin -20", "text -5"}));
    EXPECT_EQ(m->LastMoneyOperation(), (MoneyOperation{"Coin", MoneyOperationType::Add, -20}));
}

// An add that would leave the int range stops at its end instead of wrapping: with 10 left below
// the maximum, adding 40 gives the maximum. Sums that fit are exact, even across the whole range,
// as the minimum plus the maximum gives -1.
TEST_F(MoneyTest, ABalanceSavedAtAnEndOfTheIntRangeStaysThereOnAnAddTowardsIt) {
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    struct Case {
        int saved, add, balance;
    };
    const Case cases[] = {
        {kMax, 40, kMax},    {kMax - 10, 40, kMax},
        {kMax, kMax, kMax},  {kMax, -1, kMax - 1},  // moving away from the end is exact
        {kMin, -5, kMin},    {kMin + 2, -40, kMin},
        {kMin, 1, kMin + 1}, {kMin, kMax, -1},
    };
    MoneyManager* m = NewManager();
    Listen();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.saved) + " + " + std::to_string(c.add));
        // The balance is planted in the store behind the existing manager. The add must therefore
        // start from the stored value, and a copy kept in the manager would fail here.
        Store().SetInt("MoneyManager_Money_Coin", c.saved);
        journal.clear();
        m->AddMoney("Coin", c.add);
        EXPECT_EQ(Store().GetInt("MoneyManager_Money_Coin"), c.balance);
        // The add is reported as asked, whatever the balance could take.
        EXPECT_EQ(journal,
                  (std::vector<std::string>{"change Coin", "add Coin " + std::to_string(c.add)}));
    }
}

// The flag in a start amount decides what a later creation does. Coin, without it, is given once
// and then keeps its spent balance; Gem, with it, returns to 5 each time a manager is created.
TEST_F(MoneyTest, StartAmountsApplyOncePerInstallUnlessReinitializedAtEachCreation) {
    const std::vector<StartMoneyValue> starts = {{"Coin", 100, false}, {"Gem", 5, true}};
    MoneyManager* m = NewManager(starts);
    EXPECT_EQ(m->GetMoney("Coin"), 100);
    // Start amounts are applied in list order through the normal Set, so the last entry is the
    // last operation.
    EXPECT_EQ(m->LastMoneyOperation(), (MoneyOperation{"Gem", MoneyOperationType::Set, 5}));
    // Leaves 100 - 30 = 70 Coin and 5 - 2 = 3 Gem, both different from their start amounts, so
    // keeping and resetting can be told apart below.
    EXPECT_TRUE(m->TryUseMoney("Coin", 30));
    EXPECT_TRUE(m->TryUseMoney("Gem", 2));
    // The first manager must be gone before the next is made, or the new one would be rejected as
    // a duplicate and apply no start amounts. The store stays, as it would between two runs.
    engine::DestroyImmediate(&m->sceneObject());
    ASSERT_EQ(MoneyManager::Instance(), nullptr);

    m = NewManager(starts);
    EXPECT_EQ(m->GetMoney("Coin"), 70);  // spent balance kept
    EXPECT_EQ(m->GetMoney("Gem"), 5);    // reset
    EXPECT_EQ(Store().GetInt("MoneyManager_Money_Coin"), 70);
    // This mark, and not the balance, tells that the start amount was given. A player who spends
    // down to 0 is therefore not paid again.
    EXPECT_EQ(Store().GetInt("MoneyManager_Money_Initialized_Coin"), 1);
}

TEST_F(MoneyTest, TheEmptyNameUsesTheBareKeys) {
    EXPECT_EQ(MoneyManager::GetMoneySaveKey(""), "MoneyManager_Money");
    EXPECT_EQ(MoneyManager::GetMoneyInitializedSaveKey(""), "MoneyManager_Money_Initialized");
    MoneyManager* m = NewManager({{"", 40, false}});
    // The amount and the mark that it was given are two separate entries, 40 and 1.
    EXPECT_EQ(Store().GetInt("MoneyManager_Money"), 40);
    EXPECT_EQ(Store().GetInt("MoneyManager_Money_Initialized"), 1);
    EXPECT_FALSE(Store().HasKey("MoneyManager_Money_"));
    EXPECT_TRUE(m->GetMoneyHaveBeenIntialized(""));
}

// The second manager is turned away in two steps: at creation it warns and skips its start
// amounts, and on the next frame it is destroyed.
TEST_F(MoneyTest, ASecondManagerWarnsAndRemovesItself) {
    MoneyManager* first = NewManager();
    engine::LogCapture log;
    MoneyManager* second = NewManager({{"Coin", 999, false}});
    EXPECT_TRUE(
        log.Contains(engine::LogLevel::Warning, "A singleton can only be instantiated once!"));
    EXPECT_EQ(MoneyManager::Instance(), first);
    EXPECT_EQ(first->GetMoney("Coin"), 0);  // its start amounts were not applied
    // A Ref notices when its object is destroyed. The plain pointer would keep its old address and
    // could not be tested after the step.
    engine::Ref<MoneyManager> ref = second;
    world.Step();
    EXPECT_TRUE(ref.IsNull());
}

// The index is the balance divided by 50, rounded down, and limited to the last group. With four
// groups, 650 / 50 = 13 becomes 3, and 60 / 50 gives 1 again, so the index can fall as well as
// rise.
TEST_F(MoneyTest, TheActivatorCounterStepsByAmountAndIgnoresOtherCurrencies) {
    MoneyManager* m = NewManager({{"Coin", 149, false}});
    UniActivation::Activator* activator = nullptr;
    world.Load([&] {
        engine::SceneObject* o = engine::SceneObject::Create("Badge");
        o->SetActive(false);
        activator = o->AddComponent<UniActivation::Activator>();
        activator->activationGroups.resize(4);
        auto* counter = o->AddComponent<MoneyCounter_Activator>();
        counter->activator = activator;
        counter->moneyName = "Coin";
        o->SetActive(true);
    });
    EXPECT_EQ(activator->SelectedIndex(), 2);  // 149 / 50
    m->AddMoney("Coin", 1);
    EXPECT_EQ(activator->SelectedIndex(), 3);  // 150 / 50
    // If the counter did not compare names, this 0 would move the badge to index 0.
    m->SetMoney("Gem", 0);
    EXPECT_EQ(activator->SelectedIndex(), 3);
    m->AddMoney("Coin", 500);
    EXPECT_EQ(activator->SelectedIndex(), 3);  // clamped to the last group
    m->SetMoney("Coin", 60);
    EXPECT_EQ(activator->SelectedIndex(), 1);
}

TEST_F(MoneyTest, AnAddOfItsCurrencyEnablesTheAnimatorAndBumpsIt) {
    // The animator controller is loaded from the real game folder, so the test also depends on the
    // states named in that asset.
    engine::Resources::SetGameDirectory(GETAWAY_GAME_DIR);
    MoneyManager* m = NewManager();
    engine::Animator* animator = nullptr;
    world.Load([&] {
        engine::SceneObject* o = engine::SceneObject::Create("Wallet");
        animator = o->AddComponent<engine::Animator>();
        animator->controller = engine::Resources::Load<engine::AnimatorController>("ui/wallet");
        // Switched off at first, so that an enabled animator later can only be the work of the
        // add.
        animator->SetEnabled(false);
        auto* bump = o->AddComponent<MoneyCounter_Animation_OnMoneyAdd>();
        bump->moneyName = "Gem";
        bump->animator = animator;
    });
    ASSERT_TRUE(animator->controller);
    m->AddMoney("Coin", 5);
    // A Set raises the change event but not the add event, so the right currency alone does not
    // start the bump.
    m->SetMoney("Gem", 5);  // not an add
    EXPECT_FALSE(animator->enabled());
    m->AddMoney("Gem", 5);
    EXPECT_TRUE(animator->enabled());
    // Gives the animator time to enter Bump, which is then over within the next half second.
    world.Step(2);
    EXPECT_EQ(animator->currentStateName(), "Bump");
    world.StepSeconds(0.5);
    EXPECT_EQ(animator->currentStateName(), "Idle");
    // The game directory is global and would otherwise carry over into later tests.
    engine::Resources::SetGameDirectory({});
}

// Counts the times its object was switched on.
class EnableProbe : public engine::Behaviour {
public:
    int enables = 0;
    void OnEnable() override { ++enables; }
};

// A rebuild switches the panel off and on, which re-enables the counter inside it and raises the
// text change again. Without a guard against that nested event the rebuilder would start another
// toggle from within the first one.
TEST_F(MoneyTest, TheLayoutRebuilderTogglesOnceForAChangeEvenWhenTheToggleRaisesAnother) {
    MoneyManager* m = NewManager();
    EnableProbe* probe = nullptr;
    world.Load([&] {
        engine::SceneObject* panel = engine::SceneObject::Create("Panel");
        auto* rect = panel->AddComponent<engine::RectTransform>();
        probe = panel->AddComponent<EnableProbe>();
        // The counter sits inside the rebuilt panel, so the toggle re-enables
        // it and it raises onTextChange again.
        engine::SceneObject* value = engine::SceneObject::Create("Value", &panel->transform());
        auto* counter = value->AddComponent<MoneyCounter_ValueText_UIText>();
        counter->moneyName = "Coin";
        counter->text = value->AddComponent<engine::Text>();
        auto* rebuilder = panel->AddComponent<MoneyCounter_ValueText_LayoutRebuilderOnTextChange>();
        rebuilder->valueText = counter;
        rebuilder->rectTransformToRebuild = rect;
        // The fields are set after the component was added, so it is switched off and on again to
        // be enabled with valueText in place.
        rebuilder->SetEnabled(false);
        rebuilder->SetEnabled(true);
    });
    // Setting up the panel already counts as enabling, so the check is made against this number
    // and not against a fixed one.
    const int before = probe->enables;
    m->AddMoney("Coin", 7);
    EXPECT_EQ(probe->enables, before + 1);
    // The toggle has to end on the switched-on side, or the whole panel would vanish with the
    // first change.
    EXPECT_TRUE(probe->sceneObject().activeSelf());
}

// AddMoney must have written the balance by the time it returns. A child process adds money and
// kills itself at once, and the parent then opens the same folder and looks for the amount.
TEST(MoneyPersistence, ABalanceSurvivesAKillRightAfterAddMoneyReturns) {
    // The process id keeps test processes that run side by side out of each other's folder. It is
    // taken before the fork, so parent and child use the same path.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("getaway-money-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        engine::TestWorld world;
        // Must come before the manager is created, so that its balance goes to the folder the
        // parent will open.
        engine::KeyValueStore::SetMain(engine::KeyValueStore::OpenFolder(dir));
        MoneyManager* m = nullptr;
        world.Load([&] { m = engine::SceneObject::Create("Money")->AddComponent<MoneyManager>(); });
        m->AddMoney("Coin", 250);
        // SIGKILL cannot be caught: no destructor, exit handler or later save gets a chance to
        // run. A balance held back for a save at shutdown would be lost here.
        kill(getpid(), SIGKILL);
        _exit(3);  // never reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Confirms that the child died from its own kill. A child that crashed or left with an exit
    // code would otherwise make the check below misleading.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    {
        // A new store object has nothing in memory from the child, so the 250 can come only from
        // the files. The inner scope closes it before the folder is removed.
        std::unique_ptr<engine::KeyValueStore> store = engine::KeyValueStore::OpenFolder(dir);
        ASSERT_TRUE(store->IsPersistent());
        EXPECT_EQ(store->GetInt("MoneyManager_Money_Coin"), 250);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace UniMoney
