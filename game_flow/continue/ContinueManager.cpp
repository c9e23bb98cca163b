// The continue state machine, its advertisement subclass, the game-over
// opportunity and the reactions to a confirmed game over.
#include "game_flow/continue/ContinueManager.h"

#include "engine/base/Log.h"
#include "engine/scene/AppStatic.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneObject.h"
#include "engine/time/Time.h"
#include "game_flow/ads/AdsManager.h"
#include "game_flow/money/MoneyManager.h"

namespace GS = GameFramework::SimpleGame;
// Decides whether a game over is final or the run may continue. An opportunity asks the
// NotifyContinueOpportunityStart hook whether a continue can be offered; yes starts a countdown,
// no confirms the game over at once. During the countdown AskForContinue leads to Continue,
// directly or after a rewarded ad in ContinueManager_Ads, while running out of time confirms the
// game over. Other components follow through static events, among them the reactions that run on
// confirmation.
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::ContinueManager, GameFramework::GameBehaviour);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::ContinueManager_Ads, GS::ContinueManager);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::ContinueOpportunity_OnGameOver,
                          GameFramework::GameBehaviour);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::GameOverConfirmedReaction, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::AddMoneyOnGameOverConfirmed,
                          GS::GameOverConfirmedReaction);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::InterstitialPlacementOnGameOverConfirmed,
                          GS::GameOverConfirmedReaction);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::HapticFeedbackOnGameOverConfirmed,
                          GS::GameOverConfirmedReaction);

namespace GameFramework::SimpleGame {
namespace {

struct Statics {
    engine::Ref<ContinueManager> instance;
    engine::Event<> onContinue;
    engine::Event<bool> onContinueCountdownToggle;
    engine::Event<> onGameOverConfirmed;
};

Statics& S() {
    static engine::AppStatic<Statics> statics;
    return *statics;
}

}  // namespace

// --- ContinueManager ---

ContinueManager* ContinueManager::Instance() {
    return S().instance.Get();
}

engine::Event<>& ContinueManager::onContinue() {
    return S().onContinue;
}

engine::Event<bool>& ContinueManager::onContinueCountdownToggle() {
    return S().onContinueCountdownToggle;
}

engine::Event<>& ContinueManager::onGameOverConfirmed() {
    return S().onGameOverConfirmed;
}

void ContinueManager::OnAwake() {
    if (Instance()) {
        engine::Log::Warning("A singleton can only be instantiated once!");
        engine::Destroy(&sceneObject());
        return;
    }
    // Reached only by the first manager; a later one returns above without replacing it.
    S().instance = this;
}

void ContinueManager::OnAwakeEnd() {
    // A rejected duplicate is not the registered instance, so it leaves the registration in place.
    if (Instance() == this)
        S().instance = nullptr;
}

void ContinueManager::NotifyContinueOpportunity() {
    // The count rises in Continue, not when the offer is made, so offers that were declined do not
    // use up the limit. With a limit of 1, one continue ends the offers until the next load resets
    // the count.
    if (continueUsedThisPlay_ >= maxContinueByPlay)
        return;
    // Both flags are set before the hook runs, because it may answer from inside the call, as
    // ContinueManager_Ads does.
    waitForContinueCanBeCalledConfirmation_ = true;
    continueOpportunityInProgress_ = true;
    NotifyContinueOpportunityStart(
        engine::Callback<bool>(this, [this](bool can) { OnContinueCanBeCalled(can); }));
}

// The base drops the callback unanswered, so a subclass has to answer it for the countdown to
// start.
void ContinueManager::NotifyContinueOpportunityStart(
    engine::Callback<bool> /*onContinueCanBeCalled*/) {}

void ContinueManager::OnContinueCanBeCalled(bool canContinue) {
    // Accepts one answer per opportunity; a second one would restart the countdown or confirm the
    // game over again.
    if (!waitForContinueCanBeCalledConfirmation_)
        return;
    waitForContinueCanBeCalledConfirmation_ = false;
    if (canContinue) {
        continueCountdownInProgress_ = true;
        // Set before the event, so a listener that reads the remaining time already sees the full
        // duration.
        continueCountdownRemainingTime_ = continueCountdownDuration;
        onContinueCountdownToggle().Raise(true);
    } else {
        OnGameOverConfirmed();
    }
}

void ContinueManager::AskForContinue() {
    if (!continueCountdownInProgress_)
        return;
    // Stopping first keeps Update from timing out while an ad plays, and makes a second click fail
    // the check above.
    StopCountdown();
    OnAskForContinue();
}

// Grants the continue at once; a subclass overrides this to ask for something in return.
void ContinueManager::OnAskForContinue() {
    Continue();
}

void ContinueManager::NotifyAskForContinueAnswer(bool canContinue) {
    if (canContinue) {
        Continue();
    } else {
        OnGameOverConfirmed();
    }
}

void ContinueManager::NotifyGameOverConfirmed() {
    OnGameOverConfirmed();
}

void ContinueManager::StopContinueOpportunity() {
    CloseOpportunity();
}

// Cancels the game over before raising onContinue, so listeners run after the cancellation. After
// AskForContinue the toggle event has already been raised with false, so its listeners must accept
// the same value twice.
void ContinueManager::Continue() {
    continueCountdownInProgress_ = false;
    ++continueUsedThisPlay_;
    onContinueCountdownToggle().Raise(false);
    if (GameFramework::Game* game = Game())
        game->CancelGameOver();
    engine::Log::Info("Continue");
    onContinue().Raise();
}

// Raises the event before closing the opportunity. On a timeout StopCountdown has already closed
// it, and the second close does nothing.
void ContinueManager::OnGameOverConfirmed() {
    onGameOverConfirmed().Raise();
    CloseOpportunity();
}

// Does not decide the outcome: callers follow it with a continue request or a confirmation, or
// with neither, as OnLoadGame does.
void ContinueManager::StopCountdown() {
    if (!continueCountdownInProgress_)
        return;
    continueCountdownInProgress_ = false;
    onContinueCountdownToggle().Raise(false);
    CloseOpportunity();
}

void ContinueManager::CloseOpportunity() {
    // Lets the end hook run once per opportunity, although several paths lead here.
    if (!continueOpportunityInProgress_)
        return;
    continueOpportunityInProgress_ = false;
    NotifyContinueOpportunityEnd();
}

void ContinueManager::Update() {
    if (!continueCountdownInProgress_)
        return;
    continueCountdownRemainingTime_ -= static_cast<float>(engine::Time::deltaTime());
    // With 0.010 left, a frame of 0.016 gives -0.006 and ends the offer in that same frame.
    // StopCountdown clears the running flag, so the next Update returns early and does not confirm
    // again.
    if (continueCountdownRemainingTime_ <= 0) {
        StopCountdown();
        OnGameOverConfirmed();
    }
}

// A load begins a new play: a countdown still running is dropped without confirming the game over,
// and the continue count starts again from 0.
void ContinueManager::OnLoadGame() {
    StopCountdown();
    continueUsedThisPlay_ = 0;
    continueCountdownInProgress_ = false;
}

// Unlike OnLoadGame, a countdown still running here counts as declined and confirms the game over.
void ContinueManager::OnLoadGameEnd(bool /*reloadSceneAfter*/) {
    if (!continueCountdownInProgress_)
        return;
    StopCountdown();
    OnGameOverConfirmed();
}

void ContinueManager::OnLevelCompleted(bool /*success*/) {
    continueCountdownInProgress_ = false;
    // Raised even when no countdown was running, so the screen returns to its idle state in either
    // case.
    onContinueCountdownToggle().Raise(false);
}

// --- ContinueManager_Ads ---

void ContinueManager_Ads::NotifyContinueOpportunityStart(
    engine::Callback<bool> onContinueCanBeCalled) {
    UniAds::AdsManager* ads = UniAds::AdsManager::Instance();
    // If the offer is disabled, or no manager or loaded rewarded ad is there, the answer is no and
    // the game over is confirmed within this call.
    if (continueEnabled && ads && ads->RewardedAdAvailable()) {
        // Answering first starts the countdown, so it is already running when the caller hears
        // that the opportunity began.
        onContinueCanBeCalled(true);
        ads->NotifyRewardedOpportunityStart(kRewardedAdId);
    } else {
        onContinueCanBeCalled(false);
    }
}

void ContinueManager_Ads::NotifyContinueOpportunityEnd() {
    if (UniAds::AdsManager* ads = UniAds::AdsManager::Instance())
        ads->NotifyRewardedOpportunityEnd(kRewardedAdId);
}

void ContinueManager_Ads::OnAskForContinue() {
    UniAds::AdsManager* ads = UniAds::AdsManager::Instance();
    // Without an ads manager no ad could ever answer, so the continue is granted for free.
    if (!ads) {
        Continue();
        return;
    }
    // The countdown has already stopped, so the ad's answer alone decides between Continue and a
    // confirmed game over.
    ads->ShowRewardedAd(kRewardedAdId, engine::Callback<bool>(this, [this](bool rewarded) {
                            if (rewarded) {
                                Continue();
                            } else {
                                OnGameOverConfirmed();
                            }
                        }));
}

// --- the opportunity at game over ---

void ContinueOpportunity_OnGameOver::OnGameOver() {
    if (ContinueManager* manager = ContinueManager::Instance())
        manager->NotifyContinueOpportunity();
}

// --- reactions ---

void GameOverConfirmedReaction::Awake() {
    // The lambda calls the virtual method, so a subclass only overrides OnGameOverConfirmed and
    // inherits the subscription. Overriding Awake without calling this one would leave it
    // unsubscribed.
    subscription_.Set(nullptr, ContinueManager::onGameOverConfirmed(), this,
                      [this] { OnGameOverConfirmed(); });
}

void GameOverConfirmedReaction::OnDestroy() {
    subscription_.Reset();
}

void AddMoneyOnGameOverConfirmed::OnGameOverConfirmed() {
    UniMoney::MoneyManager* wallet = UniMoney::MoneyManager::Instance();
    if (!wallet) {
        engine::Log::Warning("AddMoneyOnGameOverConfirmed : no MoneyManager | object = " +
                             DebugName());
        return;
    }
    wallet->AddMoney(moneyName, moneyToGive);
}

// Waits for the confirmation, so no interstitial is requested here while the player can still
// choose to continue.
void InterstitialPlacementOnGameOverConfirmed::OnGameOverConfirmed() {
    if (UniAds::AdsManager* ads = UniAds::AdsManager::Instance())
        ads->NotifyInterstitialPlacementOpportunity();
}

void HapticFeedbackOnGameOverConfirmed::OnGameOverConfirmed() {
    core::HapticFeedbackManager::TriggerHapticFeedback(feedbackType, false);
}

}  // namespace GameFramework::SimpleGame
