// The run's starts and ends, as facade calls.
#include "publisher_sdk/gamekit/ZestoSDKTrackEvents.h"

#include "engine/scene/TypeRegistry.h"
#include "game_flow/continue/ContinueManager.h"
#include "game_flow/game/Game.h"
#include "game_flow/levels/LevelManager.h"
#include "game_flow/levels/ScoreManager.h"
#include "game_flow/screens/GameScreenButton.h"
#include "publisher_sdk/facade/ZestoSDK.h"

// Translates the game's lifecycle callbacks into paired start and end notifications for the SDK.
// Every path goes through ReportStart or ReportEnd, which look up the ScoreManager at call time
// and stay silent without one. The subscription to the confirmed game over lasts from OnAwake to
// OnAwakeEnd.
ENGINE_REGISTER_COMPONENT(TarvoGameKit::ZestoSDKTrackEvents, GameFramework::GameBehaviour);

namespace TarvoGameKit {
namespace {

using GameFramework::SimpleGame::LevelManager;
using GameFramework::SimpleGame::ScoreManager;
using publisher_sdk::ZestoSDK;

// The argument counts only in endless mode; with leveling on, the raw level index replaces it.
void ReportStart(int endlessLevel) {
    if (!ScoreManager::Instance())
        return;
    ZestoSDK::NotifyGameStart(
        LevelManager::UseLeveling() ? LevelManager::LevelIndex_RawAndContinuous() : endlessLevel);
}

void ReportEnd(bool success) {
    if (const ScoreManager* score = ScoreManager::Instance())
        ZestoSDK::NotifyGameEnd(score->Score(), success);
}

}  // namespace

void ZestoSDKTrackEvents::OnAwake() {
    gameOverConfirmed_.Set(nullptr,
                           GameFramework::SimpleGame::ContinueManager::onGameOverConfirmed(), this,
                           [this] { OnGameOverConfirmed(); });
}

void ZestoSDKTrackEvents::OnAwakeEnd() {
    gameOverConfirmed_.Reset();
}

void ZestoSDKTrackEvents::OnGameStart() {
    ReportStart(GameFramework::Game::GameCount());
}

void ZestoSDKTrackEvents::OnLevelCompleted(bool success) {
    const ScoreManager* score = ScoreManager::Instance();
    if (!score)
        return;
    // An endless run that ends at 80 against a best of 100 reports false, as the high score was
    // not beaten.
    ReportEnd(LevelManager::UseLeveling() ? success : score->HighScoreBeaten());
}

void ZestoSDKTrackEvents::OnGameOverConfirmed() {
    const game_flow::GameScreenButton* button = game_flow::GameScreenButton::Instance();
    // Reporting here as well would end the run before OnLevelCompleted could send its own success
    // value.
    if (button && button->levelCompletedScreenAfterGameOver)
        return;
    ReportEnd(!LevelManager::UseLeveling());
}

void ZestoSDKTrackEvents::OnInterlude() {
    ReportEnd(true);
}

void ZestoSDKTrackEvents::OnInterludeEnd() {
    // The -1 is sent only in endless mode, where a resumed run is not a new game count.
    ReportStart(-1);
}

}  // namespace TarvoGameKit
