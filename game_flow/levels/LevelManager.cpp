// The level index, its mapping and its advance at the end of a level.
#include "game_flow/levels/LevelManager.h"

#include <algorithm>
#include <limits>
#include <set>

#include "engine/base/Log.h"
#include "engine/math/Random.h"
#include "engine/scene/AppStatic.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/time/Clock.h"

// Keeps the saved raw level index, maps it to a playable level and advances it when a level ends.
// The static accessors go through the one registered manager, which supplies the save key and the
// mapping, while the events exist independently of it. A level end reads the raw index, writes the
// next one and raises onLevelChange, and listeners then read the mapped level again. Initialize
// must have filled the mapping's lists before GetMappedIndex gives meaningful results.
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::LevelManager, GameFramework::GameBehaviour,
                          GameFramework::SimpleGame::LevelManager::kExecutionOrder);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::Setup_LevelManager, engine::Behaviour,
                          GameFramework::SimpleGame::Setup_LevelManager::kExecutionOrder);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::Editor_LevelManager, engine::Behaviour,
                          GameFramework::SimpleGame::Editor_LevelManager::kExecutionOrder);

namespace GameFramework::SimpleGame {
namespace {

struct Statics {
    engine::Ref<LevelManager> instance;
    // The events sit beside the instance, not inside it, so listeners can subscribe while no
    // manager is registered.
    engine::Event<> onUseLevelingChange;
    engine::Event<> onLevelChange;
};

Statics& S() {
    static engine::AppStatic<Statics> statics;
    return *statics;
}

bool Contains(const std::vector<int>& list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The distinct levels that the list really skips.
std::set<int> SkippedLevels(const std::vector<int>& levelsToSkip) {
    std::set<int> out;
    for (int level : levelsToSkip) {
        if (level >= 1)
            out.insert(level);
    }
    return out;
}

}  // namespace

// --- LevelIndicesMapping ---------------------------------------------------

void LevelIndicesMapping::Initialize() {
    int last = 0;
    if (useEndLoops) {
        last = lastUnloopedLevel;
    } else if (!levelsToSkip.empty()) {
        // Past the highest skipped level nothing needs listing, as a constant offset does the
        // rest. Skipping {2, 4} gives the sequence {1, 3}; raw 2 then maps to 3, and raw 3 maps to
        // 3 + 2 = 5.
        last = *std::max_element(levelsToSkip.begin(), levelsToSkip.end());
    }
    initialSequence.clear();
    for (int level = 1; level <= last; ++level) {
        if (!Contains(levelsToSkip, level))
            initialSequence.push_back(level);
    }
    if (useEndLoops) {
        std::vector<int> candidates;
        for (int level : initialSequence) {
            if (!Contains(notReplayableLevels, level))
                candidates.push_back(level);
        }
        // A fixed seed makes the shuffle repeatable for the same settings.
        engine::Random::InitState(shuffledIndexSeed);
        endLoops = UniRandom::ShuffledIntMapping(endLoopsCount, candidates);
        // Without this, later draws from the global generator would continue the authored seed's
        // sequence.
        LevelManager::ClearRandomSeed();
    } else {
        endLoops.Clear();
    }
}

int LevelIndicesMapping::GetMappedIndex(int index) const {
    if (index < 1)
        return 0;
    int n = static_cast<int>(initialSequence.size());
    if (index <= n)
        return initialSequence[static_cast<std::size_t>(index - 1)];
    // The loops take over at raw index n + 1. With lastUnloopedLevel 5 and level 2 skipped, the
    // sequence is {1, 3, 4, 5}, so raw 5 is the first index they map.
    if (useEndLoops)
        return endLoops.GetMappedIndex(index, n + 1);
    // Counting the list's length instead would skip a real level for every
    // duplicate or non-positive entry.
    int skipped = static_cast<int>(SkippedLevels(levelsToSkip).size());
    // The comparison subtracts instead of adding, so it cannot overflow itself; a sum beyond the
    // int range is held at the maximum.
    return index > std::numeric_limits<int>::max() - skipped ? std::numeric_limits<int>::max()
                                                             : index + skipped;
}

void LevelIndicesMapping::CopyFrom(const LevelIndicesMapping& other) {
    // The target keeps its old initialSequence and endLoops, which no longer match the settings
    // until Initialize runs.
    shuffledIndexSeed = other.shuffledIndexSeed;
    levelsToSkip = other.levelsToSkip;
    useEndLoops = other.useEndLoops;
    endLoopsCount = other.endLoopsCount;
    lastUnloopedLevel = other.lastUnloopedLevel;
    notReplayableLevels = other.notReplayableLevels;
}

std::vector<std::string> LevelIndicesMapping::SettingWarnings() const {
    std::vector<std::string> out;
    std::set<int> seen;
    // Limits duplicates to one line per value: for {3, 3, 3} the second 3 is reported and the
    // third is not. Entries below 1 get a line each time they occur.
    std::set<int> reported;
    for (int level : levelsToSkip) {
        if (level < 1) {
            out.push_back("levelsToSkip holds " + std::to_string(level) +
                          ", which is not a level and skips nothing");
        } else if (!seen.insert(level).second && reported.insert(level).second) {
            out.push_back("levelsToSkip holds " + std::to_string(level) + " more than once");
        }
    }
    return out;
}

// --- LevelManager -----------------------------------------------------------

LevelManager* LevelManager::Instance() {
    return S().instance.Get();
}

engine::Event<>& LevelManager::onUseLevelingChange() {
    return S().onUseLevelingChange;
}

engine::Event<>& LevelManager::onLevelChange() {
    return S().onLevelChange;
}

bool LevelManager::UseLeveling() {
    LevelManager* m = Instance();
    return m && m->leveling;
}

int LevelManager::LevelIndex_RawAndContinuous() {
    LevelManager* m = Instance();
    if (!m)
        return 0;
    return engine::KeyValueStore::Main().GetInt(m->LevelIndexSaveKey(), 1);
}

void LevelManager::SetLevelIndex_RawAndContinuous(int value) {
    LevelManager* m = Instance();
    if (!m)
        return;
    engine::KeyValueStore::Main().SetInt(m->LevelIndexSaveKey(), value);
    // Raised on every write, even when the value is the same as before.
    onLevelChange().Raise();
}

int LevelManager::LevelIndex_LoopedAndSkipped() {
    return ComputeLevelIndex_LoopedAndSkipped(LevelIndex_RawAndContinuous());
}

int LevelManager::ComputeLevelIndex_LoopedAndSkipped(int levelRaw) {
    LevelManager* m = Instance();
    if (!m)
        return levelRaw;
    return m->levelIndicesMapping.GetMappedIndex(levelRaw);
}

void LevelManager::NotifyLevelIndexChange() {
    onLevelChange().Raise();
}

// Seeds from the mapped level, so a level replayed in a loop starts from the same seed again: base
// 100 and level 7 give 107 each time.
void LevelManager::SetRandomSeedToLevelIndex_LoopedAndSkipped(int level1_seed) {
    // Wrapping addition: any seed and saved index give a seed.
    engine::Random::InitState(static_cast<int32_t>(
        static_cast<uint32_t>(level1_seed) + static_cast<uint32_t>(LevelIndex_LoopedAndSkipped())));
}

void LevelManager::ClearRandomSeed() {
    engine::Random::InitState(static_cast<int32_t>(engine::Clock::TickCount()));
}

void LevelManager::OnAwake() {
    if (LevelManager* other = Instance(); other && other != this) {
        engine::Log::Warning("A singleton can only be instantiated once!");
        // Returning here leaves the first manager registered and this one unsubscribed. With two
        // subscribers, one completed level would advance the index twice.
        engine::Destroy(&sceneObject());
        return;
    }
    S().instance = this;
    levelCompletedEnd_ =
        Game::onLevelCompletedEnd().Subscribe(this, &LevelManager::OnLevelCompletedEnd);
}

void LevelManager::OnAwakeEnd() {
    // A rejected duplicate can come through here too, because Awake marks it as awoken once
    // OnAwake returns. The check stops it from clearing the first manager's registration.
    if (Instance() == this)
        S().instance = nullptr;
    Game::onLevelCompletedEnd().Unsubscribe(levelCompletedEnd_);
}

void LevelManager::OnStart() {
    // Gives earlier subscribers a refresh, which also covers a leveling value written straight to
    // the field after they had read it.
    onUseLevelingChange().Raise();
    onLevelChange().Raise();
}

void LevelManager::OnLevelCompletedEnd(bool success) {
    // A failed level keeps the index only when restartLevelIfFailed is set; otherwise failure
    // advances it just as success does.
    if (FreezeLevelIndexIncrementation || (!success && restartLevelIfFailed))
        return;
    // A saved index at the top of the range stays there rather than wrap.
    int raw = LevelIndex_RawAndContinuous();
    if (raw < std::numeric_limits<int>::max())
        SetLevelIndex_RawAndContinuous(raw + 1);
}

}  // namespace GameFramework::SimpleGame
