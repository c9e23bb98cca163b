// The score, the best score and the score manager's registration.
#include "game_flow/levels/ScoreManager.h"

#include "engine/base/Log.h"
#include "engine/scene/AppStatic.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/KeyValueStore.h"

// Keeps the run's score in memory and the best score in the key-value store, and tells listeners
// about changes through static events. The score paths end in SetScore, which compares with the
// stored best, saves it and raises the events. The events and the registered instance sit in one
// shared Statics, so listeners can subscribe before a manager exists.
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::ScoreManager, GameFramework::GameBehaviour,
                          GameFramework::SimpleGame::ScoreManager::kExecutionOrder);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::EndlessScoreManager,
                          GameFramework::SimpleGame::ScoreManager);

namespace GameFramework::SimpleGame {
namespace {

struct Statics {
    engine::Ref<ScoreManager> instance;
    engine::Event<> onScoreChange;
    engine::Event<int> onAddScore;
    engine::Event<> onBestScoreChange;
};

Statics& S() {
    static engine::AppStatic<Statics> statics;
    return *statics;
}

}  // namespace

ScoreManager* ScoreManager::Instance() {
    return S().instance.Get();
}
engine::Event<>& ScoreManager::onScoreChange() {
    return S().onScoreChange;
}
engine::Event<int>& ScoreManager::onAddScore() {
    return S().onAddScore;
}
engine::Event<>& ScoreManager::onBestScoreChange() {
    return S().onBestScoreChange;
}

void ScoreManager::SetScore(int value) {
    int old = score_;
    score_ = value;
    // The test is strict: with a best of 50, a score of 50 saves nothing and 51 saves 51.
    // Listeners already read the new score and best, but HighScoreBeaten() turns true only after
    // they have run.
    if (saveBestScore && BestScore() < value) {
        engine::KeyValueStore::Main().SetInt(BestScoreSaveKey(), value);
        onBestScoreChange().Raise();
        highScoreBeaten_ = true;
    }
    onScoreChange().Raise();
    if (value - old > 0)
        onAddScore().Raise(value - old);
}

int ScoreManager::BestScore() const {
    return engine::KeyValueStore::Main().GetInt(BestScoreSaveKey(), 0);
}

void ScoreManager::SetBestScore(int value) {
    // Written without comparison, so this can also lower the best; saveBestScore is not consulted.
    engine::KeyValueStore::Main().SetInt(BestScoreSaveKey(), value);
    onBestScoreChange().Raise();
}

void ScoreManager::SetScoreIfBetterThanCurrent(int newScore) {
    // An equal score passes too and raises onScoreChange, but not onAddScore.
    if (newScore >= score_)
        SetScore(newScore);
}

void ScoreManager::NotifyBestScoreChange() {
    onBestScoreChange().Raise();
}

std::string ScoreManager::GetScoreDisplayString(int score) const {
    return scoreDisplayPrefix + std::to_string(score) + scoreDisplaySuffix;
}

void ScoreManager::OnEnable() {
    GameBehaviour::OnEnable();
    if (!Instance() || canSwitchInstanceAtRuntime) {
        S().instance = this;
        return;
    }
    engine::Log::Warning("A singleton can only be instantiated once!");
    engine::Destroy(&sceneObject());
}

void ScoreManager::OnDisable() {
    GameBehaviour::OnDisable();
    // A rejected duplicate must not clear the registration of the manager that stays.
    if (Instance() == this)
        S().instance = nullptr;
}

void ScoreManager::OnLoadGame() {
    SetScore(0);
    // Cleared last, because SetScore(0) sets it when the stored best is negative.
    highScoreBeaten_ = false;
}

}  // namespace GameFramework::SimpleGame
