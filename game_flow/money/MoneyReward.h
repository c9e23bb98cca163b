// The level-end money reward. MoneyRewardManager decides at every level end
// whether there is a reward and its base amount; play may add a bonus or
// replace the base, and a watched "multiply_money" advertisement multiplies
// it. The amount is computed when read (CurrentReward), so what is paid is
// the amount at the moment of the click.
//
// The screen: a controller shows the reward panel (index 1) while a level
// completed with a reward; on the panel the player multiplies (the ad),
// claims or gets it (flying coins through MoneyUIGiver, then the panel's
// activation step exits) or refuses it (the plain amount at once, then a
// restart). Each of the claim, get and refuse buttons acts once per opening
// of the panel, so a second tap while the panel closes pays nothing more.
//
// The manager keeps its state for its whole life; a hard reload makes a new
// one. Under a restart in place (the Game's ManagedRestart), every load after
// the manager's first resets the ads and play multipliers, the base override
// and the bonus, so a watched ad never carries into the next level.
//
// Orders: the manager -31999 (it hears the level end before the ordinary
// listeners), the bonus layout rebuilder -32000, the rest 0.
#pragma once

#include <string>

#include "core/activation/Activator.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Routine.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game_flow/game/GameBehaviour.h"
#include "game_flow/money/MoneyUIGiver.h"
#include "game_flow/screens/FrameworkButtons.h"

namespace UniActivation {
class ActivationStep;
}

namespace GameFramework::SimpleGame {

class MoneyRewardManager : public GameBehaviour {
public:
    static constexpr int kExecutionOrder = -31999;

    bool rewardActive = true;
    bool freeReward = false;
    std::string money = "Gem";
    int rewardAvailableMultiply = 3;
    int baseReward_onSuccess = 40;
    int baseReward_onFail = 40;
    float canRefuseRewardDelay = 2.0f;
    bool giveRewardOnFail = true;
    bool debug_forceRewardValue = false;
    int debug_forcedRewardValue = 40;

    template <class V>
    void Fields(V& v) {
        GameBehaviour::Fields(v);
        v("rewardActive", rewardActive);
        v("freeReward", freeReward);
        v("money", money);
        v("rewardAvailableMultiply", rewardAvailableMultiply);
        v("baseReward_onSuccess", baseReward_onSuccess);
        v("baseReward_onFail", baseReward_onFail);
        v("canRefuseRewardDelay", canRefuseRewardDelay);
        v("giveRewardOnFail", giveRewardOnFail);
        v("debug_forceRewardValue", debug_forceRewardValue);
        v("debug_forcedRewardValue", debug_forcedRewardValue);
    }

    static MoneyRewardManager* Instance();
    static engine::Event<>& onRewardBonusAdditionGameplayChange();
    static bool HasReward();
    static bool HasFreeReward();

    bool BaseRewardOverrided() const { return baseRewardOverrided_; }
    int BaseReward() const { return currentReward_; }
    int RewardBonusAdditionGameplay() const { return rewardBonusAdditionGameplay_; }
    // Raises the change event only when the value changes.
    void SetRewardBonusAdditionGameplay(int value);
    float rewardBonusMultiplicateurGameplay = 1.0f;
    float rewardBonusMultiplicateurLevelEnd = 1.0f;
    float rewardBonusMultiplicateurAds = 1.0f;

    int CurrentReward() const;
    const std::string& CurrentMoney() const { return money; }
    int CurrentAvailableMultiply() const { return rewardAvailableMultiply; }

    void OverrideBaseReward(int baseRewardOverride);
    void MultiplyCurrentReward() {
        rewardBonusMultiplicateurAds = static_cast<float>(rewardAvailableMultiply);
    }
    // Adds CurrentReward to the wallet at once.
    void GiveReward();

protected:
    void OnLevelCompleted(bool success) override;
    void OnLoadGame() override;
    void OnAwake() override;
    void OnAwakeEnd() override;

private:
    bool baseRewardOverrided_ = false;
    int currentReward_ = 120;
    bool hasReward_ = false;
    int rewardBonusAdditionGameplay_ = 0;
    bool loadedOnce_ = false;
};

class ActivatorController_LevelCompletedWithMoneyReward : public engine::Behaviour {
public:
    engine::Ref<UniActivation::Activator> activator;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("activator", activator);
    }

    // 1 while a level completed with a reward, else 0.
    static int SelectedIndex();

    void Awake() override;
    void OnDestroy() override;

private:
    engine::Subscription stateChange_;
};

class MoneyRewardUI_Deactivator : public engine::Behaviour {
public:
    engine::Ref<UniActivation::ActivationStep> activationStep;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("activationStep", activationStep);
    }

    // Exits the panel's step, which closes the panel.
    void Deactivate();
};

class MoneyRewardUI : public engine::Behaviour {
public:
    engine::Ref<MoneyUIGiver> moneyUIGiver;
    engine::Ref<MoneyRewardUI_Deactivator> deactivator;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("moneyUIGiver", moneyUIGiver);
        v("deactivator", deactivator);
    }
};

// Panel state: 0 the offer, 1 the reward multiplied, 2 claimed.
class ClaimMoneyRewardActivator : public engine::Behaviour {
public:
    engine::Ref<UniActivation::Activator> activator;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("activator", activator);
    }

    void NotifyRewardObtained();
    void NotifyRewardClaimed();

    void Awake() override;
};

class MultiplyMoneyRewardButton : public MenuButton {
public:
    static constexpr const char* rewardedAdId_multiplyMoney = "multiply_money";

    engine::Ref<engine::Text> label;
    engine::Ref<ClaimMoneyRewardActivator> claimRewardActivator;

    template <class V>
    void Fields(V& v) {
        MenuButton::Fields(v);
        v("label", label);
        v("claimRewardActivator", claimRewardActivator);
    }

    void OnEnable() override;
    void OnDisable() override;

protected:
    void OnClick() override;

private:
    void OnRewardedEnd(bool success);
};

// The base of the buttons that pay: each acts once per enabling.
class MoneyRewardPayButton : public MenuButton {
public:
    template <class V>
    void Fields(V& v) {
        MenuButton::Fields(v);
    }

    void OnEnable() override { acted_ = false; }

protected:
    void OnClick() override;
    virtual void Act() = 0;

private:
    bool acted_ = false;
};

class GetMoneyRewardButton : public MoneyRewardPayButton {
public:
    engine::Ref<MoneyRewardUI> moneyRewardUI;

    template <class V>
    void Fields(V& v) {
        MoneyRewardPayButton::Fields(v);
        v("moneyRewardUI", moneyRewardUI);
    }

protected:
    void Act() override;
};

class ClaimMoneyRewardButton : public MoneyRewardPayButton {
public:
    engine::Ref<MoneyRewardUI> moneyRewardUI;
    engine::Ref<ClaimMoneyRewardActivator> claimRewardActivator;

    template <class V>
    void Fields(V& v) {
        MoneyRewardPayButton::Fields(v);
        v("moneyRewardUI", moneyRewardUI);
        v("claimRewardActivator", claimRewardActivator);
    }

protected:
    void Act() override;
};

class RefuseMoneyRewardButton : public MoneyRewardPayButton {
protected:
    void Act() override;
};

// Index 0 when created, 1 after canRefuseRewardDelay seconds of real time
// from its first frame (also at a time scale of 0).
class RefuseMoneyRewardButtonActivator : public engine::Behaviour {
public:
    engine::Ref<UniActivation::Activator> activator;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("activator", activator);
    }

    void Awake() override;
    void Start() override;

private:
    engine::Routine Reveal(float delay);
};

// Index 1 when created with a free reward, else 0; later changes are not
// followed.
class FreeMoneyRewardActivator : public engine::Behaviour {
public:
    engine::Ref<UniActivation::Activator> activator;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("activator", activator);
    }

    void Awake() override;
};

// The amount, as prefix + CurrentReward. The price tag's layout is rebuilt
// (its object switched off and on, then laid out) only when the text
// changes: switching it every frame would restart everything under it.
class MoneyRewardValueText : public engine::Behaviour {
public:
    std::string prefix;
    engine::Ref<engine::Text> label;
    engine::Ref<engine::RectTransform> priceTaglayoutRectTransform;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("prefix", prefix);
        v("label", label);
        v("priceTaglayoutRectTransform", priceTaglayoutRectTransform);
    }

    void UpdateText();

    void OnEnable() override { UpdateText(); }

private:
    bool rebuildInProgress_ = false;
};

// The same, refreshed every frame.
class MoneyRewardValueText_Update : public MoneyRewardValueText {
public:
    void Update() override { UpdateText(); }
};

class MoneyRewardCounter_RewardBonusAddition_ValueText : public engine::Behaviour {
public:
    engine::Event<> onTextChange;
    engine::Ref<engine::Text> textComponent;
    bool hideWhenNoValue = true;
    engine::Ref<engine::SceneObject> activationRoot;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("textComponent", textComponent);
        v("hideWhenNoValue", hideWhenNoValue);
        v("activationRoot", activationRoot);
    }

    void Refresh();
    // Raises onTextChange only when the text changes.
    void SetText(const std::string& text);

    void Awake() override;
    void Start() override { Refresh(); }
    void OnDestroy() override;

private:
    engine::Subscription change_;
};

class MoneyRewardCounter_LayoutRebuilderOnTextChange : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = -32000;

    engine::Ref<MoneyRewardCounter_RewardBonusAddition_ValueText> valueText;
    engine::Ref<engine::RectTransform> rectTransformToRebuild;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("valueText", valueText);
        v("rectTransformToRebuild", rectTransformToRebuild);
    }

    void OnEnable() override;
    void OnDisable() override;

private:
    void Rebuild();

    engine::Subscription change_;
    bool rebuildInProgress_ = false;
};

}  // namespace GameFramework::SimpleGame
