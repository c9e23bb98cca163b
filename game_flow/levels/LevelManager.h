// The player's level progress: one saved number, the raw level index (1, 2,
// 3 ... counting every level ever advanced), mapped to the level to play by
// an authored initial sequence that skips some levels, optionally followed by
// shuffled loops of the replayable levels.
//
// The saved index is read on every access and written at once (key
// "SimpleGame_Level", default 1). LevelManager advances it on
// Game::onLevelCompletedEnd, which comes after every listener of the level
// completion, the level-completed event and the screens' state change, so
// all of them still read the number of the level just played.
//
// One manager per scene: the first one registers when created and clears
// when destroyed; a second one warns and destroys its own scene object, so
// each manager sits on an object of its own (never on the Game's). Without a
// registered manager the raw index reads 0, writes are ignored and the
// mapped index equals the raw one.
//
// The mapping's initialSequence and endLoops are built by Initialize when
// the settings are authored (`author level-mapping`) and stored with them;
// the game only reads them.
#pragma once

#include <string>
#include <vector>

#include "core/utilities/ShuffledIntMapping.h"
#include "engine/scene/Event.h"
#include "engine/scene/Fields.h"
#include "game_flow/game/GameBehaviour.h"

namespace GameFramework::SimpleGame {

class LevelIndicesMapping {
public:
    int shuffledIndexSeed = 0;
    std::vector<int> levelsToSkip;
    bool useEndLoops = false;
    int endLoopsCount = 10;
    int lastUnloopedLevel = 20;
    std::vector<int> notReplayableLevels;
    // Built by Initialize.
    std::vector<int> initialSequence;
    UniRandom::ShuffledIntMapping endLoops;

    template <class V>
    void Fields(V& v) {
        v("shuffledIndexSeed", shuffledIndexSeed);
        v("levelsToSkip", levelsToSkip);
        v("useEndLoops", useEndLoops);
        v("endLoopsCount", endLoopsCount);
        v("lastUnloopedLevel", lastUnloopedLevel);
        v("notReplayableLevels", notReplayableLevels);
        v("initialSequence", initialSequence);
        v("endLoops", endLoops);
    }

    // Rebuilds initialSequence and endLoops from the settings. The end loops
    // are drawn from the global generator seeded with shuffledIndexSeed,
    // which is re-seeded from the tick count afterwards.
    void Initialize();
    // The level to play for a raw index (1-based; 0 means none). Past the
    // initial sequence without end loops, the raw index is offset by the
    // number of distinct levels skipped (entries below 1 skip nothing).
    int GetMappedIndex(int index) const;
    // The settings, not the built lists.
    void CopyFrom(const LevelIndicesMapping& other);

    // Authoring mistakes Initialize tolerates but that are probably not meant:
    // levels skipped twice and entries below 1. One line each, empty when none.
    std::vector<std::string> SettingWarnings() const;
};

struct Editor_LaunchParameters {
    bool loopLevelStart = false;
    bool forceLevelStart = false;
    int forceLevelStart_Index = 1;

    template <class V>
    void Fields(V& v) {
        v("loopLevelStart", loopLevelStart);
        v("forceLevelStart", forceLevelStart);
        v("forceLevelStart_Index", forceLevelStart_Index);
    }

    void CopyFrom(const Editor_LaunchParameters& other) { *this = other; }
};

class LevelManager : public GameBehaviour {
public:
    static constexpr int kExecutionOrder = -32000;
    static constexpr const char* kLevelSaveKey = "SimpleGame_Level";

    bool leveling = false;
    bool restartLevelIfFailed = true;
    LevelIndicesMapping levelIndicesMapping;
    // Authoring only: no effect while the game runs.
    Editor_LaunchParameters editor_launchParameters;
    // While set, level ends do not advance the index.
    bool FreezeLevelIndexIncrementation = false;

    template <class V>
    void Fields(V& v) {
        GameBehaviour::Fields(v);
        v("leveling", leveling);
        v("restartLevelIfFailed", restartLevelIfFailed);
        v("levelIndicesMapping", levelIndicesMapping);
        v("editor_launchParameters", editor_launchParameters);
    }

    static LevelManager* Instance();
    static bool UseLeveling();
    static int LevelIndex_RawAndContinuous();
    static void SetLevelIndex_RawAndContinuous(int value);
    static int LevelIndex_LoopedAndSkipped();
    static int ComputeLevelIndex_LoopedAndSkipped(int levelRaw);
    static void NotifyLevelIndexChange();
    static void SetRandomSeedToLevelIndex_LoopedAndSkipped(int level1_seed);
    static void ClearRandomSeed();

    static engine::Event<>& onUseLevelingChange();
    static engine::Event<>& onLevelChange();

    // The key the raw index is saved under; game-mode variants add a suffix.
    virtual std::string LevelIndexSaveKey() const { return kLevelSaveKey; }

protected:
    void OnAwake() override;
    void OnAwakeEnd() override;
    void OnStart() override;

private:
    void OnLevelCompletedEnd(bool success);

    engine::EventToken levelCompletedEnd_;
};

// Authoring components: they only expose the registered manager.
class Setup_LevelManager : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = -1;

    bool overrideLeveling = true;
    bool leveling = true;
    LevelIndicesMapping levelIndicesMapping;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("overrideLeveling", overrideLeveling);
        v("leveling", leveling);
        v("levelIndicesMapping", levelIndicesMapping);
    }

    LevelManager* levelManager() const { return LevelManager::Instance(); }
};

class Editor_LevelManager : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = -1;

    Editor_LaunchParameters launchParameters;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("launchParameters", launchParameters);
    }

    LevelManager* levelManager() const { return LevelManager::Instance(); }
};

}  // namespace GameFramework::SimpleGame
