// The level index: its mapping to the level to play, its advance at the end
// of a level, and its reads and writes without a manager.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "engine/base/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "engine/storage/KeyValueStore.h"
#include "game_flow/game/Game.h"
#include "game_flow/game/GameBehaviour.h"
#include "game_flow/game/Game_CustomRestarter.h"
#include "game_flow/levels/LevelManager.h"

namespace GameFramework::SimpleGame {
namespace {

using Ints = std::vector<int>;

// Checks how a raw level index becomes the level to play, first on bare mappings and then through
// a LevelManager beside a Game. A mapping is filled with settings, Initialize builds its lists
// from them, and GetMappedIndex reads those lists, so every change of settings needs another
// Initialize. The manager tests save an index, end levels through the Game and read the stored key
// back. MapRaw maps a whole range of raw indices, both ends included.
Ints MapRaw(const LevelIndicesMapping& m, int from, int to) {
    Ints out;
    // Counts in a wider type because a range may end at the largest int, where an int counter
    // would overflow before the loop could stop.
    for (long long raw = from; raw <= to; ++raw)
        out.push_back(m.GetMappedIndex(static_cast<int>(raw)));
    return out;
}

TEST(LevelIndicesMappingTest, MapsRawIndicesThroughTheBuiltLists) {
    engine::TestWorld world;
    struct Case {
        const char* name;
        LevelIndicesMapping settings;
        Ints initialSequence;
        int from, to;
        Ints mapped;
    };
    auto skip = [](Ints levels) {
        LevelIndicesMapping m;
        m.levelsToSkip = std::move(levels);
        return m;
    };
    // The built sequence stops before the last skipped level, and later indices are shifted by a
    // fixed amount. Skipping 2 and 4 gives {1, 3}; raw 3 is the first index past it and maps to 5,
    // raw 4 to 6. In the last case the shift by one would leave the int range, so the result stays
    // at the maximum.
    const Case cases[] = {
        {"defaults", {}, {}, 1, 5, {1, 2, 3, 4, 5}},
        {"skip 3", skip({3}), {1, 2}, 1, 4, {1, 2, 4, 5}},
        {"a duplicated skip skips one level", skip({3, 3}), {1, 2}, 1, 4, {1, 2, 4, 5}},
        {"entries below 1 skip nothing", skip({0, -2, 3}), {1, 2}, 1, 4, {1, 2, 4, 5}},
        {"two skips", skip({2, 4}), {1, 3}, 1, 5, {1, 3, 5, 6, 7}},
        {"the top of the range",
         skip({1}),
         {},
         std::numeric_limits<int>::max(),
         std::numeric_limits<int>::max(),
         {std::numeric_limits<int>::max()}},
    };
    for (const Case& c : cases) {
        // A copy, since Initialize writes into the mapping and the cases are const.
        LevelIndicesMapping m = c.settings;
        m.Initialize();
        EXPECT_EQ(m.initialSequence, c.initialSequence) << c.name;
        EXPECT_TRUE(m.endLoops.shuffledInts.empty()) << c.name;
        EXPECT_EQ(MapRaw(m, c.from, c.to), c.mapped) << c.name;
        // Raw indices start at 1, and anything below maps to 0 whatever the settings are.
        EXPECT_EQ(m.GetMappedIndex(0), 0) << c.name;
        EXPECT_EQ(m.GetMappedIndex(-4), 0) << c.name;
    }
}

TEST(LevelIndicesMappingTest, EndLoopsReplayTheReplayableLevelsWithoutRepeats) {
    engine::TestWorld world;
    LevelIndicesMapping m;
    m.useEndLoops = true;
    // Levels 1 to 4 are played once in order, without the skipped 2. The loops then draw from what
    // is left after also removing the non-replayable 1, which is 3 and 4.
    m.lastUnloopedLevel = 4;
    m.levelsToSkip = {2};
    m.notReplayableLevels = {1};
    m.shuffledIndexSeed = 3;
    m.Initialize();
    EXPECT_EQ(m.initialSequence, (Ints{1, 3, 4}));
    EXPECT_EQ(MapRaw(m, 1, 3), (Ints{1, 3, 4}));
    // Ten loops over [3, 4]: the first holds both, each later one leaves out
    // the level that ended the loop before, so they alternate.
    const Ints& loops = m.endLoops.shuffledInts;
    // The first loop gives two entries and each of the nine later ones gives one: 2 + 9 = 11.
    ASSERT_EQ(loops.size(), 11u);
    for (std::size_t i = 1; i < loops.size(); ++i)
        EXPECT_NE(loops[i], loops[i - 1]) << i;
    // The initial sequence uses raw indices 1 to 3, so raw 4 reads loops[0], raw 14 reads
    // loops[10] and raw 15 starts over.
    EXPECT_EQ(MapRaw(m, 4, 14), loops);
    EXPECT_EQ(m.GetMappedIndex(15), loops[0]) << "the loops wrap";

    LevelIndicesMapping again;
    again.CopyFrom(m);
    EXPECT_TRUE(again.initialSequence.empty()) << "CopyFrom takes the settings only";
    again.Initialize();
    EXPECT_EQ(again.endLoops.shuffledInts, loops) << "the same seed gives the same mapping";

    m.useEndLoops = false;
    m.Initialize();
    EXPECT_TRUE(m.endLoops.shuffledInts.empty()) << "turning the loops off empties them";
}

TEST(LevelIndicesMappingTest, WarnsAboutDuplicatesAndEntriesBelowOne) {
    LevelIndicesMapping m;
    EXPECT_TRUE(m.SettingWarnings().empty());
    // Five entries give two warnings: first the one for 0, then a single one for 3 although it
    // occurs three times. The 5 is fine.
    m.levelsToSkip = {3, 0, 3, 5, 3};
    auto warnings = m.SettingWarnings();
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("0"), std::string::npos);
    EXPECT_NE(warnings[1].find("3 more than once"), std::string::npos);
}

// Records what a level-completion listener reads.
class IndexReader : public GameBehaviour {
public:
    std::vector<int> read;

protected:
    void OnLevelCompleted(bool) override {
        read.push_back(LevelManager::LevelIndex_RawAndContinuous());
    }
};

class LevelManagerTest : public ::testing::Test {
protected:
    engine::TestWorld world;
    Game* game = nullptr;
    LevelManager* manager = nullptr;
    IndexReader* reader = nullptr;
    int levelChanges = 0;

    // With savedLevel 0 the key is not written at all, which lets a test check the reads of a
    // missing key.
    void Build(int savedLevel = 0) {
        if (savedLevel > 0)
            engine::KeyValueStore::Main().SetInt("SimpleGame_Level", savedLevel);
        world.Load([&] {
            game = engine::SceneObject::Create("Game")->AddComponent<Game>();
            game->restartMode = EGameRestartMode::ManagedRestart;
            manager = engine::SceneObject::Create("Levels")->AddComponent<LevelManager>();
            reader = engine::SceneObject::Create("Reader")->AddComponent<IndexReader>();
        });
        // Subscribed between the load and the first frame, so levelChanges also counts the event
        // raised in that frame.
        LevelManager::onLevelChange().Subscribe(manager, [this] { ++levelChanges; });
        world.Step();
        game->LoadGame();
        game->GameStart();
    }
    // Ends the running level and starts the next one, so that calls can follow each other
    // directly.
    void EndLevel(bool success) {
        game->LevelCompleted(success);
        game->LoadGame();
        game->GameStart();
    }
    // Returns -1 for a missing key, so it cannot be confused with the default of 1 that the
    // manager's own read gives.
    static int Saved() { return engine::KeyValueStore::Main().GetInt("SimpleGame_Level", -1); }
};

TEST_F(LevelManagerTest, AdvancesAfterEveryListenerOfTheLevelEnd) {
    Build(7);
    // Drops the event counted during Build, so that the check below sees the level end alone.
    levelChanges = 0;
    EXPECT_EQ(LevelManager::LevelIndex_RawAndContinuous(), 7);
    EndLevel(true);
    EXPECT_EQ(Saved(), 8);
    EXPECT_EQ(reader->read, (Ints{7})) << "listeners read the level just played";
    EXPECT_EQ(levelChanges, 1);

    EndLevel(false);
    EXPECT_EQ(Saved(), 8) << "restartLevelIfFailed keeps a failed level";
    manager->restartLevelIfFailed = false;
    EndLevel(false);
    EXPECT_EQ(Saved(), 9) << "without it a failure advances too";

    manager->FreezeLevelIndexIncrementation = true;
    EndLevel(true);
    EXPECT_EQ(Saved(), 9) << "a frozen index stays";
    // The second 8 is the failure that did advance: the reader ran before the index moved to 9.
    // The frozen level end then adds the 9.
    EXPECT_EQ(reader->read, (Ints{7, 8, 8, 9}));

    manager->FreezeLevelIndexIncrementation = false;
    engine::KeyValueStore::Main().SetInt("SimpleGame_Level", std::numeric_limits<int>::max());
    EndLevel(true);
    EXPECT_EQ(Saved(), std::numeric_limits<int>::max()) << "the top of the range does not wrap";
}

TEST_F(LevelManagerTest, StartRaisesBothEventsAndReadsDefaultToOne) {
    int leveling = 0;
    // Subscribed before Build in order to catch the first frame. The listener captures a local of
    // this test, so the token is used to remove it before the test returns.
    engine::EventToken token =
        LevelManager::onUseLevelingChange().Subscribe(nullptr, [&] { ++leveling; });
    Build();
    EXPECT_EQ(leveling, 1);
    EXPECT_EQ(levelChanges, 1) << "the first frame tells both";
    EXPECT_EQ(LevelManager::LevelIndex_RawAndContinuous(), 1);
    EXPECT_FALSE(engine::KeyValueStore::Main().HasKey("SimpleGame_Level"))
        << "reading writes nothing";
    engine::KeyValueStore::Main().SetString("SimpleGame_Level", "seven");
    EXPECT_EQ(LevelManager::LevelIndex_RawAndContinuous(), 1) << "a key of the wrong type";
    LevelManager::onUseLevelingChange().Unsubscribe(token);
}

TEST_F(LevelManagerTest, WithoutAManagerReadsZeroAndIgnoresWrites) {
    Build(5);
    // Skipping level 2 moves raw index 5 to level 6, while the stored index remains 5.
    manager->levelIndicesMapping.levelsToSkip = {2};
    manager->levelIndicesMapping.Initialize();
    EXPECT_EQ(LevelManager::LevelIndex_LoopedAndSkipped(), 6);
    EXPECT_TRUE(LevelManager::UseLeveling() == manager->leveling);

    // Takes effect at once, so the reads below find no manager without a frame in between.
    engine::DestroyImmediate(&manager->sceneObject());
    EXPECT_EQ(LevelManager::Instance(), nullptr);
    EXPECT_EQ(LevelManager::LevelIndex_RawAndContinuous(), 0);
    LevelManager::SetLevelIndex_RawAndContinuous(12);
    EXPECT_EQ(Saved(), 5);
    // Without a manager the index comes back unmapped; the skip set above would have made it 5.
    EXPECT_EQ(LevelManager::ComputeLevelIndex_LoopedAndSkipped(4), 4);
    EXPECT_FALSE(LevelManager::UseLeveling());
    EndLevel(true);
    EXPECT_EQ(Saved(), 5) << "the destroyed manager no longer listens";
}

TEST_F(LevelManagerTest, ASecondManagerWarnsAndRemovesItsObject) {
    Build(3);
    engine::LogCapture log;
    engine::Ref<engine::SceneObject> second = engine::SceneObject::Create("Second");
    second->AddComponent<LevelManager>();
    EXPECT_TRUE(
        log.Contains(engine::LogLevel::Warning, "A singleton can only be instantiated once!"));
    world.Step();
    EXPECT_EQ(second.Get(), nullptr);
    EXPECT_EQ(LevelManager::Instance(), manager);
    // If the second manager listened as well, this one level end would move the index from 3 to 5.
    EndLevel(true);
    EXPECT_EQ(Saved(), 4) << "advanced once";
}

}  // namespace
}  // namespace GameFramework::SimpleGame
