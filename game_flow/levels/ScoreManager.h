// The run's score and the saved best score (key "BestScore", default 0, read
// on every access and written at once). The score is set back to 0 on every
// load of the game.
//
// Unlike the other managers, the registration follows enabling: an enabled
// manager registers when none is registered (or when its
// canSwitchInstanceAtRuntime is set), otherwise it warns and destroys its
// own scene object; disabling clears the registration if it is this one.
#pragma once

#include <string>

#include "engine/scene/Event.h"
#include "game_flow/game/GameBehaviour.h"

namespace GameFramework::SimpleGame {

class ScoreManager : public GameBehaviour {
public:
    static constexpr int kExecutionOrder = -32000;
    static constexpr const char* kBestScoreSaveKey = "BestScore";

    bool canSwitchInstanceAtRuntime = false;
    bool saveBestScore = true;
    std::string scoreDisplayPrefix;
    std::string scoreDisplaySuffix;

    template <class V>
    void Fields(V& v) {
        GameBehaviour::Fields(v);
        v("canSwitchInstanceAtRuntime", canSwitchInstanceAtRuntime);
        v("saveBestScore", saveBestScore);
        v("scoreDisplayPrefix", scoreDisplayPrefix);
        v("scoreDisplaySuffix", scoreDisplaySuffix);
    }

    static ScoreManager* Instance();
    static engine::Event<>& onScoreChange();
    static engine::Event<int>& onAddScore();
    static engine::Event<>& onBestScoreChange();

    int Score() const { return score_; }
    // Raises the best score first when it is beaten (saveBestScore), then
    // onScoreChange, then onAddScore with the gain when there is one.
    void SetScore(int value);
    bool HighScoreBeaten() const { return highScoreBeaten_; }
    int BestScore() const;
    void SetBestScore(int value);
    void AddScore(int value) { SetScore(score_ + value); }
    void SetScoreIfBetterThanCurrent(int newScore);
    std::string ScoreDisplayString() const { return GetScoreDisplayString(score_); }
    std::string BestScoreDisplayString() const { return GetScoreDisplayString(BestScore()); }
    void NotifyBestScoreChange();

    // Game-mode variants add a suffix to the key.
    virtual std::string BestScoreSaveKey() const { return kBestScoreSaveKey; }
    virtual std::string GetScoreDisplayString(int score) const;

    void OnEnable() override;
    void OnDisable() override;

protected:
    void OnLoadGame() override;

private:
    int score_ = 0;
    bool highScoreBeaten_ = false;
};

class EndlessScoreManager : public ScoreManager {};

}  // namespace GameFramework::SimpleGame
