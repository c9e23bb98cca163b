// The reward decision, its arithmetic, and the reward screen's parts.
#include "game_flow/money/MoneyReward.h"

#include <cmath>

#include "core/activation/ActivationSequence.h"
#include "engine/base/Log.h"
#include "engine/scene/AppStatic.h"
#include "engine/scene/Lifecycle.h"
#include "engine/ui/Layout.h"
#include "game_flow/ads/AdsManager.h"
#include "game_flow/money/MoneyManager.h"

namespace GameFramework::SimpleGame {
namespace {

// Decides at the end of a level whether money is owed and how much, then drives the screen that
// pays it. OnLevelCompleted fixes the base amount, and CurrentReward applies the bonuses afresh on
// each call, so a multiplier won from an ad shows in later texts and payments. Buttons pay through
// a MoneyUIGiver or straight into the MoneyManager wallet, and activators switch the panel's parts
// by index. The screen classes find the manager through Instance() and have a fallback for when
// there is none. A restart in place resets the bonuses, so payment has to come before it.
struct Statics {
    engine::Ref<MoneyRewardManager> instance;
    engine::Event<> onRewardBonusAdditionGameplayChange;
};

Statics& S() {
    static engine::AppStatic<Statics> statics;
    return *statics;
}

// Shared by the screen parts for switching groups; an unset or destroyed activator is skipped.
void Select(const engine::Ref<UniActivation::Activator>& activator, int index) {
    if (UniActivation::Activator* a = activator.Get())
        a->SetSelectedIndex(index);
}

// Off and on again, then laid out at once, so a layout group fits its new
// content this frame.
void RebuildLayout(engine::RectTransform& rect) {
    engine::SceneObject& o = rect.sceneObject();
    o.SetActive(false);
    o.SetActive(true);
    engine::LayoutRebuilder::ForceRebuildLayoutImmediate(rect);
}

}  // namespace

// ---- MoneyRewardManager ----

MoneyRewardManager* MoneyRewardManager::Instance() {
    return S().instance.Get();
}

engine::Event<>& MoneyRewardManager::onRewardBonusAdditionGameplayChange() {
    return S().onRewardBonusAdditionGameplayChange;
}

bool MoneyRewardManager::HasReward() {
    const MoneyRewardManager* m = Instance();
    // Both flags are needed: hasReward_ is the outcome of the last completed level, while
    // rewardActive can turn rewards off as a whole.
    return m && m->hasReward_ && m->rewardActive;
}

bool MoneyRewardManager::HasFreeReward() {
    // Instance() can be used without a test here, because HasReward() is true only when a manager
    // is registered.
    return HasReward() && Instance()->freeReward;
}

void MoneyRewardManager::SetRewardBonusAdditionGameplay(int value) {
    // An unchanged value raises nothing, so listeners refresh only on a real change.
    if (value == rewardBonusAdditionGameplay_)
        return;
    rewardBonusAdditionGameplay_ = value;
    onRewardBonusAdditionGameplayChange().Raise();
}

int MoneyRewardManager::CurrentReward() const {
    // The two gameplay-side multipliers scale the base only; the added bonus comes on top
    // unscaled. With base 25, gameplay 1.5, level end 1 and a bonus of 7 this is 37.5 + 7 = 44.5.
    const float levelReward = rewardBonusMultiplicateurGameplay *
                                  static_cast<float>(currentReward_) *
                                  rewardBonusMultiplicateurLevelEnd +
                              static_cast<float>(rewardBonusAdditionGameplay_);
    // Rounded down before the ad multiplier, so an ad gives an exact multiple of the amount shown
    // without it: 44.5 becomes 44, and x3 gives 132. Rounding only at the end would give 133.
    const float withAds = rewardBonusMultiplicateurAds * std::floor(levelReward);
    return static_cast<int>(std::floor(withAds));
}

void MoneyRewardManager::OverrideBaseReward(int baseRewardOverride) {
    // The mark makes OnLevelCompleted keep this amount instead of the success or fail base. It
    // does not grant a reward by itself, since hasReward_ is left alone.
    baseRewardOverrided_ = true;
    currentReward_ = baseRewardOverride;
}

void MoneyRewardManager::GiveReward() {
    UniMoney::MoneyManager* wallet = UniMoney::MoneyManager::Instance();
    if (!wallet) {
        engine::Log::Warning("MoneyRewardManager : GiveReward : no MoneyManager | value = " +
                             std::to_string(CurrentReward()));
        return;
    }
    // Computed at the moment of the call and not marked as paid, so a second call adds the reward
    // again. Callers must see to it that they pay once.
    wallet->AddMoney(money, CurrentReward());
}

void MoneyRewardManager::OnLevelCompleted(bool success) {
    GameBehaviour::OnLevelCompleted(success);
    // A failed level without giveRewardOnFail falls to the else branch and ends with 0, even when
    // the base was overridden.
    if (giveRewardOnFail || success) {
        hasReward_ = true;
        if (!baseRewardOverrided_)
            currentReward_ = success ? baseReward_onSuccess : baseReward_onFail;
    } else {
        hasReward_ = false;
        currentReward_ = 0;
    }
}

void MoneyRewardManager::OnLoadGame() {
    GameBehaviour::OnLoadGame();
    // Only a restart in place loads twice with one manager; the next
    // level's reward starts from the plain base.
    if (loadedOnce_) {
        // On the first load these values are left alone, so bonuses set before it still count.
        // hasReward_ and currentReward_ are not reset here; the next OnLevelCompleted replaces
        // them.
        rewardBonusMultiplicateurGameplay = 1.0f;
        rewardBonusMultiplicateurLevelEnd = 1.0f;
        rewardBonusMultiplicateurAds = 1.0f;
        baseRewardOverrided_ = false;
        // Goes through the setter so that the bonus counter hears of the reset; the multipliers
        // have no event.
        SetRewardBonusAdditionGameplay(0);
    }
    loadedOnce_ = true;
}

void MoneyRewardManager::OnAwake() {
    GameBehaviour::OnAwake();
    if (S().instance) {
        engine::Log::Warning("A singleton can only be instantiated once!");
        engine::Destroy(&sceneObject());
        return;
    }
    S().instance = this;
}

void MoneyRewardManager::OnAwakeEnd() {
    GameBehaviour::OnAwakeEnd();
    // A duplicate destroyed by OnAwake also ends here and must leave the registered manager in
    // place.
    if (S().instance.Get() == this)
        S().instance = nullptr;
}

// ---- Screen ----

int ActivatorController_LevelCompletedWithMoneyReward::SelectedIndex() {
    const Game* game = Game::Instance();
    // The state test matters because hasReward_ survives into the next level; without it the
    // reward variant would stay selected during play.
    return MoneyRewardManager::HasReward() && game && game->State() == EGameState::LevelCompleted
               ? 1
               : 0;
}

void ActivatorController_LevelCompletedWithMoneyReward::Awake() {
    stateChange_.Set(nullptr, Game::onGameStateChange(), this,
                     [this] { Select(activator, SelectedIndex()); });
    // The event reports only later changes, so the state at creation is applied here, as a first
    // state rather than a switch.
    if (UniActivation::Activator* a = activator.Get())
        a->SetFirstActiveState(SelectedIndex());
}

void ActivatorController_LevelCompletedWithMoneyReward::OnDestroy() {
    stateChange_.Reset();
}

void MoneyRewardUI_Deactivator::Deactivate() {
    if (UniActivation::ActivationStep* step = activationStep.Get())
        step->Exit();
}

void ClaimMoneyRewardActivator::Awake() {
    // The three indices follow the claim: 0 before anything is earned, 1 once the ad was watched,
    // 2 after the money was claimed. The activator's groups must be in this order.
    Select(activator, 0);
}

void ClaimMoneyRewardActivator::NotifyRewardObtained() {
    Select(activator, 1);
}

void ClaimMoneyRewardActivator::NotifyRewardClaimed() {
    Select(activator, 2);
}

void MultiplyMoneyRewardButton::OnEnable() {
    const MoneyRewardManager* manager = MoneyRewardManager::Instance();
    if (engine::Text* t = label.Get()) {
        // A multiplier of 3 reads "GET X3"; without a manager it reads "GET X0".
        t->text = "GET X" + std::to_string(manager ? manager->CurrentAvailableMultiply() : 0);
    }
    if (UniAds::AdsManager* ads = UniAds::AdsManager::Instance()) {
        ads->NotifyRewardedOpportunityStart(rewardedAdId_multiplyMoney);
    } else {
        engine::Log::Warning(
            "MultiplyMoneyRewardButton : no AdsManager, the rewarded opportunity is skipped | "
            "rewardedId = multiply_money");
    }
}

void MultiplyMoneyRewardButton::OnDisable() {
    // Closes the opportunity that OnEnable opened, so the two calls must keep using the same ad
    // id.
    if (UniAds::AdsManager* ads = UniAds::AdsManager::Instance())
        ads->NotifyRewardedOpportunityEnd(rewardedAdId_multiplyMoney);
}

void MultiplyMoneyRewardButton::OnClick() {
    UniAds::AdsManager* ads = UniAds::AdsManager::Instance();
    if (!ads) {
        engine::Log::Warning("MultiplyMoneyRewardButton : OnClick : no AdsManager");
        return;
    }
    ads->ShowRewardedAd(
        rewardedAdId_multiplyMoney,
        engine::Callback<bool>(this, [this](bool success) { OnRewardedEnd(success); }));
}

void MultiplyMoneyRewardButton::OnRewardedEnd(bool success) {
    // An ad that failed or was not completed leaves the multiplier and the panel as they were, and
    // the button can be clicked again.
    if (!success)
        return;
    // The factor replaces the old one instead of multiplying it, so two successful ads at x3 still
    // give x3. It is set before the claim group appears, so that texts there can read the raised
    // amount.
    if (MoneyRewardManager* manager = MoneyRewardManager::Instance())
        manager->rewardBonusMultiplicateurAds =
            static_cast<float>(manager->CurrentAvailableMultiply());
    if (ClaimMoneyRewardActivator* claim = claimRewardActivator.Get())
        claim->NotifyRewardObtained();
}

void MoneyRewardPayButton::OnClick() {
    if (acted_)
        return;
    // Set before Act runs, so a second click, even one that arrives during Act, cannot pay again.
    acted_ = true;
    Act();
}

namespace {

// Flies the current reward to the wallet and closes the panel.
void GiveAndClose(MoneyRewardUI* ui) {
    MoneyRewardManager* manager = MoneyRewardManager::Instance();
    // Without a panel or manager nothing is paid and the panel stays open.
    if (!ui || !manager) {
        engine::Log::Warning("MoneyReward : no reward panel or MoneyRewardManager");
        return;
    }
    if (MoneyUIGiver* giver = ui->moneyUIGiver.Get()) {
        // The amount is worked out now and handed over as a plain number, so later changes to the
        // bonuses do not affect money already on its way.
        giver->GiveMoney(manager->CurrentReward(), manager->CurrentMoney(), {});
    } else {
        engine::Log::Warning("MoneyReward : no MoneyUIGiver, the reward is added at once");
        // The fallback keeps the player from losing the reward when no giver is assigned.
        manager->GiveReward();
    }
    if (MoneyRewardUI_Deactivator* deactivator = ui->deactivator.Get())
        deactivator->Deactivate();
}

}  // namespace

void GetMoneyRewardButton::Act() {
    GiveAndClose(moneyRewardUI.Get());
}

void ClaimMoneyRewardButton::Act() {
    GiveAndClose(moneyRewardUI.Get());
    if (ClaimMoneyRewardActivator* claim = claimRewardActivator.Get())
        claim->NotifyRewardClaimed();
}

void RefuseMoneyRewardButton::Act() {
    // Refusing turns down only the extra offer: the current reward is still paid, directly and
    // without the giver. It comes before the restart request, because a restart in place resets
    // the bonuses CurrentReward uses.
    if (MoneyRewardManager* manager = MoneyRewardManager::Instance())
        manager->GiveReward();
    if (Game* game = Game::Instance())
        game->AskForRestart();
}

void RefuseMoneyRewardButtonActivator::Awake() {
    Select(activator, 0);
}

void RefuseMoneyRewardButtonActivator::Start() {
    const MoneyRewardManager* manager = MoneyRewardManager::Instance();
    // The delay is read once; a later change of canRefuseRewardDelay does not affect a wait
    // already running. Without a manager it is 2 seconds.
    StartRoutine(&RefuseMoneyRewardButtonActivator::Reveal, this,
                 manager ? manager->canRefuseRewardDelay : 2.0f);
}

engine::Routine RefuseMoneyRewardButtonActivator::Reveal(float delay) {
    // Counted in real time, so the refuse button also appears while game time is slowed or paused.
    co_await engine::WaitForSecondsRealtime{delay};
    Select(activator, 1);
}

void FreeMoneyRewardActivator::Awake() {
    // Read once at creation; a reward decided afterwards does not change the selection.
    Select(activator, MoneyRewardManager::HasFreeReward() ? 1 : 0);
}

void MoneyRewardValueText::UpdateText() {
    engine::Text* t = label.Get();
    if (!t)
        return;
    const MoneyRewardManager* manager = MoneyRewardManager::Instance();
    std::string text = prefix + std::to_string(manager ? manager->CurrentReward() : 0);
    // Makes repeated calls cheap: the costly layout rebuild below runs only when the displayed
    // string differs.
    if (t->text == text)
        return;
    t->text = std::move(text);
    engine::RectTransform* rect = priceTaglayoutRectTransform.Get();
    if (!rect || rebuildInProgress_)
        return;
    // The rebuild toggles the rectangle's object, which can run enable code that calls back into
    // this method. The flag keeps such a call from starting a second rebuild inside the first.
    rebuildInProgress_ = true;
    RebuildLayout(*rect);
    rebuildInProgress_ = false;
}

void MoneyRewardCounter_RewardBonusAddition_ValueText::Awake() {
    // The event is static and does not belong to one manager, so the subscription has no owner
    // object and stays valid when the manager is replaced.
    change_.Set(nullptr, MoneyRewardManager::onRewardBonusAdditionGameplayChange(), this,
                [this] { Refresh(); });
}

void MoneyRewardCounter_RewardBonusAddition_ValueText::OnDestroy() {
    change_.Reset();
}

void MoneyRewardCounter_RewardBonusAddition_ValueText::Refresh() {
    const MoneyRewardManager* manager = MoneyRewardManager::Instance();
    const int value = manager ? manager->RewardBonusAdditionGameplay() : 0;
    SetText(std::to_string(value));
    // With hideWhenNoValue, a bonus of 0 or less hides the root; otherwise it stays active
    // whatever the value.
    if (engine::SceneObject* root = activationRoot.Get())
        root->SetActive(value > 0 || !hideWhenNoValue);
}

void MoneyRewardCounter_RewardBonusAddition_ValueText::SetText(const std::string& text) {
    engine::Text* t = textComponent.Get();
    // onTextChange is raised only for a new string, so the layout is not rebuilt for an unchanged
    // bonus.
    if (!t || t->text == text)
        return;
    t->text = text;
    onTextChange.Raise();
}

void MoneyRewardCounter_LayoutRebuilderOnTextChange::OnEnable() {
    if (auto* text = valueText.Get())
        change_.Set(text, text->onTextChange, this, [this] { Rebuild(); });
}

void MoneyRewardCounter_LayoutRebuilderOnTextChange::OnDisable() {
    change_.Reset();
}

void MoneyRewardCounter_LayoutRebuilderOnTextChange::Rebuild() {
    engine::RectTransform* rect = rectTransformToRebuild.Get();
    // Guards against the toggle in RebuildLayout re-enabling the followed text and starting
    // another rebuild from within.
    if (!rect || rebuildInProgress_)
        return;
    rebuildInProgress_ = true;
    RebuildLayout(*rect);
    rebuildInProgress_ = false;
}

}  // namespace GameFramework::SimpleGame

// The second argument repeats the direct base class and the third, where present, the class's
// kExecutionOrder. Keep both in step with the class declaration when it changes.
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::MoneyRewardManager,
                          GameFramework::GameBehaviour,
                          GameFramework::SimpleGame::MoneyRewardManager::kExecutionOrder);
ENGINE_REGISTER_COMPONENT(
    GameFramework::SimpleGame::ActivatorController_LevelCompletedWithMoneyReward,
    engine::Behaviour);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::MoneyRewardUI, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::MoneyRewardUI_Deactivator, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::ClaimMoneyRewardActivator, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::MultiplyMoneyRewardButton,
                          GameFramework::SimpleGame::MenuButton);
// Registered as the base of the three buttons that follow, which differ only in what their Act
// does.
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::MoneyRewardPayButton,
                          GameFramework::SimpleGame::MenuButton);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::GetMoneyRewardButton,
                          GameFramework::SimpleGame::MoneyRewardPayButton);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::ClaimMoneyRewardButton,
                          GameFramework::SimpleGame::MoneyRewardPayButton);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::RefuseMoneyRewardButton,
                          GameFramework::SimpleGame::MoneyRewardPayButton);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::RefuseMoneyRewardButtonActivator,
                          engine::Behaviour);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::FreeMoneyRewardActivator, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::MoneyRewardValueText, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::MoneyRewardValueText_Update,
                          GameFramework::SimpleGame::MoneyRewardValueText);
ENGINE_REGISTER_COMPONENT(
    GameFramework::SimpleGame::MoneyRewardCounter_RewardBonusAddition_ValueText, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(
    GameFramework::SimpleGame::MoneyRewardCounter_LayoutRebuilderOnTextChange, engine::Behaviour,
    GameFramework::SimpleGame::MoneyRewardCounter_LayoutRebuilderOnTextChange::kExecutionOrder);
