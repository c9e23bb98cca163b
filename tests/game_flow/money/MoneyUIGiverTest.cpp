// The flying money giver: the split, the end of overlapping gives, arrival,
// and that every share reaches the wallet exactly once, also when its coin
// is destroyed before it lands.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/TestWorld.h"
#include "engine/scene/Transform.h"
#include "game_flow/money/MoneyManager.h"
#include "game_flow/money/MoneyUIGiver.h"

namespace GameFramework::SimpleGame {
namespace {

using namespace MoneyUIGiverInternal;

// Two records are kept for each test: the journal for callbacks and the end event, and adds for
// the single payments. Together they show both when a give ends and how its amount arrived.
class MoneyUIGiverTest : public ::testing::Test {
protected:
    engine::TestWorld world;
    UniMoney::MoneyManager* wallet = nullptr;
    MoneyUIGiver* giver = nullptr;
    MoneyUIGiver_Spawner* spawner = nullptr;
    engine::Transform* target = nullptr;
    std::vector<std::string> journal;
    std::vector<int> adds;

    // A wallet, a giver and its spawner; coins start in a disc of radius 1
    // around the origin and fly to a target at `targetX` on the x axis.
    void Build(float targetX = 10.0f) {
        world.Load([&] {
            wallet = engine::SceneObject::Create("Money")->AddComponent<UniMoney::MoneyManager>();
            engine::SceneObject* hub = engine::SceneObject::Create("Giver");
            giver = hub->AddComponent<MoneyUIGiver>();
            // Switched off before the spawner is added, so that the spawner first becomes active
            // with its giver, roots, target and template all set.
            hub->SetActive(false);
            spawner = hub->AddComponent<MoneyUIGiver_Spawner>();
            spawner->giver = giver;
            spawner->givenItemsRoot = &engine::SceneObject::Create("Coins")->transform();
            spawner->startSpawnPosition = &engine::SceneObject::Create("Start")->transform();
            target = &engine::SceneObject::Create("Wallet")->transform();
            target->SetPosition({targetX, 0, 0});
            spawner->targetTransform = target;
            spawner->givenItemPrefab = MakeCoinTemplate();
            hub->SetActive(true);
        });
        // The owner passed along ties the subscription to the giver; the wallet plays the same
        // part for the listener below.
        giver->onGiveMoneyEnd.Subscribe(giver, [this] { journal.push_back("end"); });
        UniMoney::MoneyManager::onMoneyAdd().Subscribe(
            wallet, [this](const std::string&, int value) { adds.push_back(value); });
    }

    // The coin template, switched off, with every part wired.
    static GivenItem* MakeCoinTemplate() {
        engine::SceneObject* o = engine::SceneObject::Create("Coin");
        // The template stays off for good. It serves as a pattern for the coins and must not fly
        // or pay by itself.
        o->SetActive(false);
        auto* item = o->AddComponent<GivenItem>();
        // The item is the hub of a coin: parts are registered in it and hold a pointer back, so
        // one part reaches another through the item. A part left out here would be missing in each
        // coin made from the template.
        item->moneyToGive = o->AddComponent<GivenItem_MoneyToGive>();
        auto* giverPart = o->AddComponent<GivenItem_Giver>();
        giverPart->givenItem = item;
        item->giver = giverPart;
        auto* body = o->AddComponent<GivenItem_Body>();
        body->controlledTransform = &o->transform();
        item->body = body;
        item->target = o->AddComponent<GivenItem_Target>();
        item->spawnCenter = o->AddComponent<GivenItem_SpawnCenter>();
        o->AddComponent<GivenItem_ExplodeFromSpawnCenter>()->givenItem = item;
        auto* go = o->AddComponent<GivenItem_GoToTarget>();
        go->givenItem = item;
        item->goToTarget = go;
        // Arrival has two separate listeners, one paying the share and one destroying the coin.
        o->AddComponent<GivenItem_OnTargetReached_Give>()->givenItem = item;
        o->AddComponent<GivenItem_OnTargetReached_Kill>()->givenItem = item;
        return item;
    }

    // Makes a completion callback that writes a chosen word, so a test can see which give's
    // callback was called and when.
    engine::Callback<> Note(const std::string& what) {
        return engine::Callback<>(giver, [this, what] { journal.push_back(what); });
    }
    int Gems() const { return wallet->GetMoney("Gem"); }
    std::size_t Flying() const { return spawner->GivenItemsInProgress().size(); }
    // Lists the coins by the children of their root, in child order, independently of the
    // spawner's own list. The destruction test relies on that order matching the shares.
    std::vector<GivenItem*> Coins() const {
        std::vector<GivenItem*> coins;
        const engine::Transform& root = *spawner->givenItemsRoot;
        for (std::size_t i = 0; i < root.childCount(); ++i)
            coins.push_back(root.GetChild(i).sceneObject().GetComponent<GivenItem>());
        return coins;
    }
};

// The expected counts follow the amount divided by 10, rounded up and limited to 10. The
// division's remainder goes to the last coin: 95 makes 10 coins, nine of 9 are 81, and the last
// carries 14. Zero and negative amounts make no coin.
TEST_F(MoneyUIGiverTest, SplitCarriesExactlyTheAmount) {
    Build();
    struct Case {
        int amount, count, each, last;
    };
    for (const Case& c : std::vector<Case>{{7, 1, 7, 7},
                                           {9, 1, 9, 9},
                                           {10, 1, 10, 10},
                                           {11, 2, 5, 6},
                                           {95, 10, 9, 14},
                                           {120, 10, 12, 12},
                                           {250, 10, 25, 25},
                                           {0, 0, 0, 0},
                                           {-5, 0, 0, 0}}) {
        auto p = spawner->ComputeSpawnParameters(c.amount, "Gem");
        EXPECT_EQ(p.spawnCount, c.count) << c.amount;
        EXPECT_EQ(p.valueBySpawn, c.each) << c.amount;
        EXPECT_EQ(p.lastSpawnValue, c.last) << c.amount;
        // Left out for amounts of zero or less, where there is no last coin and -5 could not match
        // a sum of 0.
        if (c.amount > 0) {
            EXPECT_EQ((p.spawnCount - 1) * p.valueBySpawn + p.lastSpawnValue, c.amount);
        }
    }
}

TEST_F(MoneyUIGiverTest, SettingsBelowOneAreRaisedWithAWarning) {
    Build();
    engine::LogCapture log;
    auto* other = engine::SceneObject::Create("Other");
    // Off while the bad values are written, as the settings are checked when the spawner becomes
    // active.
    other->SetActive(false);
    auto* s = other->AddComponent<MoneyUIGiver_Spawner>();
    s->minValueBySpawn = 0;
    s->maxSpawnCount = -2;
    other->SetActive(true);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "MoneyUIGiver_Spawner"), 2u);
    // The limit of -2 has become 1, so a single coin carries all 37. With a limit left below 1, no
    // coin could carry the amount.
    auto p = s->ComputeSpawnParameters(37, "Gem");
    EXPECT_EQ(p.spawnCount, 1);
    EXPECT_EQ(p.lastSpawnValue, 37);
}

// A second give joins the one in flight and does not start a separate ending. 25 splits into 8, 8
// and 9, then 7 adds a fourth coin, and the end waits for all four. The first callback is replaced
// and never called.
TEST_F(MoneyUIGiverTest, EveryShareLandsOnceAndOverlappingGivesEndOnceWithTheLatestCallback) {
    Build();
    giver->GiveMoney(25, "Gem", Note("first"));
    EXPECT_EQ(Flying(), 3u);
    world.Step(5);
    EXPECT_EQ(Gems(), 0) << "nothing is paid before a coin lands";
    giver->GiveMoney(7, "Gem", Note("second"));
    EXPECT_EQ(Flying(), 4u);
    world.StepSeconds(5);
    EXPECT_EQ(Gems(), 32);
    // Coins start at different places in the disc, so the landing order is not fixed. Sorting
    // compares the shares without relying on it.
    std::sort(adds.begin(), adds.end());
    EXPECT_EQ(adds, (std::vector<int>{7, 8, 8, 9}));
    EXPECT_EQ(journal, (std::vector<std::string>{"second", "end"}))
        << "one end, the latest callback first";
    EXPECT_TRUE(Coins().empty()) << "landed coins destroy themselves";
}

// With no coin to wait for, the callback and the end event are raised inside GiveMoney itself.
// Someone waiting for the end is thus never left hanging by an empty reward.
TEST_F(MoneyUIGiverTest, AGiveOfNothingEndsAtOnce) {
    Build();
    giver->GiveMoney(0, "Gem", Note("done"));
    giver->GiveMoney(-3, "Gem", Note("done"));
    EXPECT_EQ(journal, (std::vector<std::string>{"done", "end", "done", "end"}));
    EXPECT_EQ(Flying(), 0u);
}

// Three ways to lose a coin, each paying its share: Kill pays at the next step, DestroyImmediate
// pays inside the call, and destroying the root takes the last coin along. With shares of 8, 8 and
// 9 the wallet goes 8, 16, 25.
TEST_F(MoneyUIGiverTest, ACoinDestroyedInFlightPaysAtOnceAndTheGiveEnds) {
    Build();
    giver->GiveMoney(25, "Gem", Note("done"));
    world.Step(2);
    std::vector<GivenItem*> coins = Coins();
    ASSERT_EQ(coins.size(), 3u);
    // Killing twice destroys once and pays once.
    coins[0]->Kill();
    coins[0]->Kill();
    // The coin counts as dead at once although its object is destroyed later, which is how the
    // second Kill knows to do nothing.
    EXPECT_TRUE(coins[0]->Dead());
    engine::DestroyImmediate(&coins[1]->sceneObject());
    // This 8 is from the coin destroyed immediately. The killed one is still waiting for the step.
    EXPECT_EQ(Gems(), 8);
    world.Step();
    EXPECT_EQ(Gems(), 16);
    engine::Destroy(&spawner->givenItemsRoot->sceneObject());
    world.Step();
    EXPECT_EQ(Gems(), 25);
    EXPECT_EQ(adds.size(), 3u);
    EXPECT_EQ(journal, (std::vector<std::string>{"done", "end"}));
}

TEST_F(MoneyUIGiverTest, ACoinBornWithinReachArrivesOnItsFirstFrame) {
    // With the target at 0.2 and a start radius of 0.1, a coin begins at most 0.3 away. It must be
    // noticed as arrived without having flown first.
    Build(0.2f);
    spawner->startSpawnRadius = 0.1f;
    giver->GiveMoney(5, "Gem", Note("done"));
    world.Step();
    EXPECT_EQ(Gems(), 5);
    EXPECT_EQ(journal, (std::vector<std::string>{"done", "end"}));
}

// The start badge switches inside GiveMoney, the end badge only after both coins of the 12 have
// landed. Checking the end badge in between shows that it does not react to the start.
TEST_F(MoneyUIGiverTest, StartAndEndActivatorsFollowTheGive) {
    Build();
    auto* o = engine::SceneObject::Create("Badges");
    o->SetActive(false);
    auto* startA = o->AddComponent<UniActivation::Activator>();
    startA->activationGroups.resize(2);
    auto* endA = engine::SceneObject::Create("EndBadge")->AddComponent<UniActivation::Activator>();
    endA->activationGroups.resize(2);
    auto* s = o->AddComponent<MoneyUIGiver_GiveStartActivator>();
    s->giver = giver;
    s->activator = startA;
    auto* e = o->AddComponent<MoneyUIGiver_GiveEndActivator>();
    e->giver = giver;
    e->activator = endA;
    o->SetActive(true);
    // No callback is passed here, and the end event must still be raised without one.
    giver->GiveMoney(12, "Gem");
    EXPECT_EQ(startA->SelectedIndex(), 1);
    EXPECT_EQ(endA->SelectedIndex(), 0);
    world.StepSeconds(5);
    EXPECT_EQ(endA->SelectedIndex(), 1);
}

}  // namespace
}  // namespace GameFramework::SimpleGame
