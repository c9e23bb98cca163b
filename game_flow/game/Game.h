// The run's state machine: load, cover, play, optional interlude, game over
// or level completed, restart. Registered listeners (IGameBehaviour) hear
// every transition in registration order; static events tell everything
// else. One Game per scene: the first one registers when created and clears
// when destroyed (a disabled Game stays registered); a second one removes its
// own object without a message.
//
// Transitions may be started from inside a listener. The registry is never
// changed while any notification loop walks it: registrations and removals
// made meanwhile are queued and applied, additions first, when the outermost
// loop ends.
//
// Game must go live before every game behaviour of the scene (a listener
// enabled before it is never registered); a load check warns when a
// GameBehaviour of the same execution order comes first.
#pragma once

#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Object.h"
#include "game_flow/game/Game_CustomRestarter.h"

namespace GameFramework {

enum class EGameState { Cover = 0, Play = 1, Interlude = 2, GameOver = 3, LevelCompleted = 4 };
ENGINE_ENUM_NAMES(EGameState, {"Cover", 0}, {"Play", 1}, {"Interlude", 2}, {"GameOver", 3},
                  {"LevelCompleted", 4})

enum class EGameRestartMode { HardSceneReload = 0, ManagedRestart = 1 };
ENGINE_ENUM_NAMES(EGameRestartMode, {"HardSceneReload", 0}, {"ManagedRestart", 1})

class IGameBehaviour {
public:
    virtual ~IGameBehaviour() = default;
    virtual void NotifyLoadGame() = 0;
    virtual void NotifyLoadGameEnd(bool reloadSceneAfter) = 0;
    virtual void NotifyGameStart() = 0;
    virtual void NotifyInterlude() = 0;
    virtual void NotifyInterludeEnd() = 0;
    virtual void NotifyGameOver() = 0;
    virtual void NotifyLevelCompleted(bool success) = 0;
};

class Game : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = -32000;
    static constexpr const char* kGameCountKey = "GameFramework_GameCount";

    // Authored settings.
    bool immediateStart = false;
    float delayBeforeCanRestart = 0.1f;
    float delayBeforeCanLaunchNextLevel = 0.1f;
    float delayBeforeCanEndInterlude = 0.1f;
    EGameRestartMode restartMode = EGameRestartMode::HardSceneReload;
    engine::Ref<Game_CustomRestarter_Base> customRestarter;
    bool debug_usePlayTimeOffset = false;
    float debug_playTimeOffset = 0.0f;
    bool debug_levelCompleteAtStart = false;
    bool debug_logEnabled = false;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("immediateStart", immediateStart);
        v("delayBeforeCanRestart", delayBeforeCanRestart);
        v("delayBeforeCanLaunchNextLevel", delayBeforeCanLaunchNextLevel);
        v("delayBeforeCanEndInterlude", delayBeforeCanEndInterlude);
        v("restartMode", restartMode);
        v("customRestarter", customRestarter);
        v("debug_usePlayTimeOffset", debug_usePlayTimeOffset);
        v("debug_playTimeOffset", debug_playTimeOffset);
        v("debug_levelCompleteAtStart", debug_levelCompleteAtStart);
        v("debug_logEnabled", debug_logEnabled);
    }

    // The registered Game, or null.
    static Game* Instance();

    EGameState State() const;
    bool IsGamePlay() const {
        return !levelCompleted_ && !gameOver_ && !interlude_ && gameStarted_;
    }
    bool IsGamePlayOrCover() const { return !levelCompleted_ && !gameOver_ && !interlude_; }
    bool IsCover() const { return IsGamePlayOrCover() && !gameStarted_; }
    bool IsGamePlayOrLevelCompleted() const { return levelCompleted_ || IsGamePlay(); }
    bool IsGameOverOrLevelCompleted() const { return gameOver_ || levelCompleted_; }
    bool IsGameStarted() const { return gameStarted_; }
    bool IsInterludeInProgress() const { return interlude_; }
    bool IsGameOver() const { return gameOver_; }
    bool IsLevelCompleted() const { return levelCompleted_; }
    bool IsLevelSuccess() const { return levelSuccess_; }
    bool IsFirstGameLoad() const { return firstGameLoad_; }
    bool IsGameLoadedAtLeastOnce() const { return gameLoadedAtLeastOnce_; }
    bool IsGameLoaded() const { return gameLoaded_; }
    static bool IsFirstGameLoadStatic();
    bool CanRestart() const;
    bool CanEndInterlude() const;
    float PlayTime() const { return playTime_; }
    static int GameCount();
    static void SetGameCount(int count);
    static bool Debug_LogEnabled();

    void CallFirstLoadGame();
    void LoadGame();
    void LoadGameEnd(bool reloadSceneAfter);
    void GameStart();
    void Interlude();
    void InterludeEnd();
    void GameOver();
    void CancelGameOver();
    void SkipCurrentLevel();
    void LevelCompleted(bool success);
    void AskForRestart();
    void DoRestart();
    void Register(IGameBehaviour* behaviour);
    void Unregister(IGameBehaviour* behaviour);
    // A diagnostic hook that writes nothing.
    static void Log(const std::string& message);

    // Static events (one set per application run; they survive reloads).
    static engine::Event<>& onLoadGame();
    static engine::Event<bool>& onLoadGameEnd();
    static engine::Event<>& onGameStart();
    static engine::Event<>& onInterlude();
    static engine::Event<>& onInterludeEnd();
    static engine::Event<>& onGameOver();
    static engine::Event<bool>& onLevelCompleted();
    static engine::Event<bool>& onLevelCompletedEnd();
    static engine::Event<>& onGameStateChange();
    static engine::Event<>& onSkipLevel();

    // The registered listeners in notification order (live ones only).
    std::vector<IGameBehaviour*> RegisteredBehaviours() const;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void OnApplicationQuit() override;

private:
    template <class Notify>
    void NotifyAll(Notify notify);

    std::vector<engine::Ref<IGameBehaviour>> gameBehaviours_;
    std::vector<engine::Ref<IGameBehaviour>> toRegister_;
    std::vector<engine::Ref<IGameBehaviour>> toUnregister_;
    int loopDepth_ = 0;

    bool firstGameLoadEnd_ = false;
    bool firstGameLoad_ = true;
    bool gameLoaded_ = false;
    bool gameLoadedAtLeastOnce_ = false;
    bool gameStarted_ = false;
    bool interlude_ = false;
    bool gameOver_ = false;
    bool levelCompleted_ = false;
    bool levelSuccess_ = false;
    float playTime_ = 0;
    float timeSinceInterludeStarted_ = 0;
    float timeSinceGameOver_ = 0;
    float timeSinceLevelCompleted_ = 0;
};

}  // namespace GameFramework
