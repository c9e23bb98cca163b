// Score texts and the best-score gate.
#include "game_flow/levels/ScoreDisplays.h"

#include "game_flow/levels/ScoreManager.h"

// Shows the values ScoreManager holds: two text counters and a root object switched by the saved
// best score. An event or an enable leads to a fresh read of the manager; only event tokens and
// started_ are kept here. Subscriptions last until OnDestroy, so a counter disabled after
// subscribing still follows changes.
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::ScoreCounter, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::BestScoreCounter, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::ActivateOnlyWhenHaveABestScore,
                          engine::Behaviour);

namespace GameFramework::SimpleGame {

void ScoreCounter::Awake() {
    scoreChange_ = ScoreManager::onScoreChange().Subscribe(this, [this] {
        if (updateOnScoreChange)
            UpdateText();
    });
}

void ScoreCounter::OnEnable() {
    UpdateText();
}

void ScoreCounter::OnDestroy() {
    ScoreManager::onScoreChange().Unsubscribe(scoreChange_);
}

void ScoreCounter::UpdateText() {
    ScoreManager* manager = ScoreManager::Instance();
    engine::Text* text = textComponent.Get();
    if (!manager || !text)
        return;
    int score = manager->Score();
    // With hideZeroScore, 0 and -3 both hide the text; the old string stays in it unseen.
    if (score <= 0 && hideZeroScore) {
        text->SetEnabled(false);
        return;
    }
    // Undoes an earlier hide, so the text returns when the score goes from 0 to 1.
    text->SetEnabled(true);
    text->text = manager->GetScoreDisplayString(score);
}

void BestScoreCounter::Start() {
    started_ = true;
    bestScoreChange_ = ScoreManager::onBestScoreChange().Subscribe(this, [this] { UpdateText(); });
    UpdateText();
}

void BestScoreCounter::OnEnable() {
    // An enable before Start is skipped, because Start does the first update itself.
    if (started_)
        UpdateText();
}

void BestScoreCounter::OnDestroy() {
    ScoreManager::onBestScoreChange().Unsubscribe(bestScoreChange_);
}

void BestScoreCounter::UpdateText() {
    ScoreManager* manager = ScoreManager::Instance();
    if (engine::Text* text = textComponent.Get(); manager && text)
        text->text = manager->BestScoreDisplayString();
}

void ActivateOnlyWhenHaveABestScore::Start() {
    started_ = true;
    Apply();
}

void ActivateOnlyWhenHaveABestScore::OnEnable() {
    if (started_)
        Apply();
}

void ActivateOnlyWhenHaveABestScore::Apply() {
    ScoreManager* manager = ScoreManager::Instance();
    // A saved best of 0 counts as none, the same as a missing key.
    if (engine::SceneObject* root = activationRoot.Get(); manager && root)
        root->SetActive(manager->BestScore() > 0);
}

}  // namespace GameFramework::SimpleGame
