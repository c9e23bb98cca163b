// The continue offer of a lost run. At a game over, while the player still
// has a continue for this play (continues are counted between two loads),
// the manager asks its subclass whether a continue can be offered; if so a
// countdown runs in scaled time, and asking for the continue within it
// cancels the game over (directly in this base, after a rewarded
// advertisement in ContinueManager_Ads). Refusing, failing or letting the
// countdown run out confirms the game over: onGameOverConfirmed, which the
// reactions below turn into money, an interstitial opportunity and a haptic.
//
// Orders that matter to listeners:
//  - when the countdown runs out, the offer closes before the confirmation;
//    when the offer is refused or cannot be made, the confirmation comes
//    first and the offer closes after it;
//  - with no continue left no offer is made and nothing is confirmed: the
//    run stays in game over until a load (or until the game screen button
//    turns it into a level completion);
//  - a level completion hides the countdown but leaves the offer open;
//  - a load end while the countdown runs (a restart, quitting) confirms.
//
// One manager per scene: the first one created registers, a later one warns
// and removes its own object; the registration is cleared when the
// registered one is destroyed. The static events are per-run statics: they
// survive scene reloads.
#pragma once

#include <string>

#include "core/haptics/HapticFeedbackManager.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Fields.h"
#include "game_flow/game/GameBehaviour.h"

namespace GameFramework::SimpleGame {

class ContinueManager : public GameBehaviour {
public:
    int maxContinueByPlay = 1;
    float continueCountdownDuration = 5.0f;

    template <class V>
    void Fields(V& v) {
        GameBehaviour::Fields(v);
        v("maxContinueByPlay", maxContinueByPlay);
        v("continueCountdownDuration", continueCountdownDuration);
    }

    // The registered manager, or null.
    static ContinueManager* Instance();

    static engine::Event<>& onContinue();
    // True while the countdown runs.
    static engine::Event<bool>& onContinueCountdownToggle();
    static engine::Event<>& onGameOverConfirmed();

    float CountdownRemainingTime() const { return continueCountdownRemainingTime_; }
    bool CountdownInProgress() const { return continueCountdownInProgress_; }
    bool ContinueOpportunityInProgress() const { return continueOpportunityInProgress_; }
    int ContinueUsedThisPlay() const { return continueUsedThisPlay_; }

    void NotifyContinueOpportunity();
    // Only while the countdown runs.
    void AskForContinue();
    void NotifyAskForContinueAnswer(bool canContinue);
    void NotifyGameOverConfirmed();
    void StopContinueOpportunity();

    void Update() override;

protected:
    // Answers `onContinueCanBeCalled` with whether a continue can be offered;
    // the base never answers, so its offers stay pending.
    virtual void NotifyContinueOpportunityStart(engine::Callback<bool> onContinueCanBeCalled);
    virtual void NotifyContinueOpportunityEnd() {}
    // The player asked for the continue (the base grants it at once).
    virtual void OnAskForContinue();

    void Continue();
    void OnGameOverConfirmed();

    void OnAwake() override;
    void OnAwakeEnd() override;
    void OnLoadGame() override;
    void OnLoadGameEnd(bool reloadSceneAfter) override;
    void OnLevelCompleted(bool success) override;

private:
    void OnContinueCanBeCalled(bool canContinue);
    void StopCountdown();
    void CloseOpportunity();

    bool continueCountdownInProgress_ = false;
    float continueCountdownRemainingTime_ = 0;
    int continueUsedThisPlay_ = 0;
    bool waitForContinueCanBeCalledConfirmation_ = false;
    bool continueOpportunityInProgress_ = false;
};

// Offers a continue only when continueEnabled is set and a rewarded
// advertisement is available; the continue is granted when the
// advertisement rewards. Without an AdsManager nothing is offered, and a
// continue asked for anyway is granted without an advertisement.
class ContinueManager_Ads : public ContinueManager {
public:
    static constexpr const char* kRewardedAdId = "continue";

    bool continueEnabled = false;

    template <class V>
    void Fields(V& v) {
        ContinueManager::Fields(v);
        v("continueEnabled", continueEnabled);
    }

protected:
    void NotifyContinueOpportunityStart(engine::Callback<bool> onContinueCanBeCalled) override;
    void NotifyContinueOpportunityEnd() override;
    void OnAskForContinue() override;
};

// At each game over, offers a continue through the registered manager.
class ContinueOpportunity_OnGameOver : public GameBehaviour {
protected:
    void OnGameOver() override;
};

// Reactions to a confirmed game over; each listens from its creation to its
// destruction.
class GameOverConfirmedReaction : public engine::Behaviour {
public:
    void Awake() override;
    void OnDestroy() override;

protected:
    virtual void OnGameOverConfirmed() = 0;

private:
    engine::Subscription subscription_;
};

class AddMoneyOnGameOverConfirmed : public GameOverConfirmedReaction {
public:
    std::string moneyName;
    int moneyToGive = 1;

    template <class V>
    void Fields(V& v) {
        GameOverConfirmedReaction::Fields(v);
        v("moneyName", moneyName);
        v("moneyToGive", moneyToGive);
    }

protected:
    void OnGameOverConfirmed() override;
};

class InterstitialPlacementOnGameOverConfirmed : public GameOverConfirmedReaction {
protected:
    void OnGameOverConfirmed() override;
};

class HapticFeedbackOnGameOverConfirmed : public GameOverConfirmedReaction {
public:
    core::EHapticFeedbackType feedbackType = core::EHapticFeedbackType::Failure;

    template <class V>
    void Fields(V& v) {
        GameOverConfirmedReaction::Fields(v);
        v("feedbackType", feedbackType);
    }

protected:
    void OnGameOverConfirmed() override;
};

}  // namespace GameFramework::SimpleGame
