// The wallet's counters.
#include "game_flow/money/MoneyCounters.h"

#include "engine/scene/TypeRegistry.h"
#include "engine/ui/Layout.h"
#include "game_flow/money/MoneyManager.h"

// Keeps on-screen parts in step with the wallet. A MoneyManager event carries a currency name;
// each listener compares it with its own moneyName and then reads the balance afresh or fires its
// animation. Text counters pass the change on through onTextChange, which the layout rebuilder
// follows to refit the surrounding rectangle. Wallet subscriptions run from Awake to OnDestroy,
// the rebuilder's only while it is enabled.
ENGINE_REGISTER_COMPONENT(UniMoney::MoneyCounter_ValueText_Base, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(UniMoney::MoneyCounter_ValueText_UIText,
                          UniMoney::MoneyCounter_ValueText_Base);
ENGINE_REGISTER_COMPONENT(UniMoney::MoneyCounter_ValueText_GlyphmeshPanelkit,
                          UniMoney::MoneyCounter_ValueText_Base);
ENGINE_REGISTER_COMPONENT(UniMoney::MoneyCounter_Activator, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(UniMoney::MoneyCounter_Animation_OnMoneyAdd, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(
    UniMoney::MoneyCounter_ValueText_LayoutRebuilderOnTextChange, engine::Behaviour,
    UniMoney::MoneyCounter_ValueText_LayoutRebuilderOnTextChange::kExecutionOrder);

namespace UniMoney {

// --- text ---

void MoneyCounter_ValueText_Base::Awake() {
    change_ = MoneyManager::onMoneyChange().Subscribe(this, [this](const std::string& name) {
        if (name == moneyName)
            UpdateText();
    });
}

void MoneyCounter_ValueText_Base::OnEnable() {
    UpdateText();
}

void MoneyCounter_ValueText_Base::OnDestroy() {
    MoneyManager::onMoneyChange().Unsubscribe(change_);
}

void MoneyCounter_ValueText_Base::UpdateText() {
    const MoneyManager* manager = MoneyManager::Instance();
    if (!manager)
        return;
    // The text is written before the event, so a layout rebuilt by a listener measures the new
    // amount. The event is raised even when the string is the same as before.
    SetText(std::to_string(manager->GetMoney(moneyName)));
    onTextChange.Raise();
}

void MoneyCounter_ValueText_UIText::SetText(const std::string& value) {
    if (engine::Text* t = text.Get())
        t->text = value;
}

void MoneyCounter_ValueText_GlyphmeshPanelkit::SetText(const std::string& value) {
    if (engine::Text* t = text.Get())
        t->text = value;
}

// --- activator ---

int MoneyCounter_Activator::Step() const {
    const MoneyManager* manager = MoneyManager::Instance();
    // The zero test also prevents a division by zero.
    if (!manager || moneyValueByStep == 0)
        return 0;
    // With a step of 50, 49 gives 0, 120 gives 2 and -120 gives -2, since integer division
    // truncates toward zero.
    return manager->GetMoney(moneyName) / moneyValueByStep;
}

void MoneyCounter_Activator::Awake() {
    change_ = MoneyManager::onMoneyChange().Subscribe(this, [this](const std::string& name) {
        if (name != moneyName)
            return;
        if (UniActivation::Activator* a = activator.Get())
            a->SetSelectedIndex(Step());
    });
}

void MoneyCounter_Activator::OnEnable() {
    if (UniActivation::Activator* a = activator.Get())
        a->SetFirstActiveState(Step());
}

void MoneyCounter_Activator::OnDestroy() {
    MoneyManager::onMoneyChange().Unsubscribe(change_);
}

// --- animation ---

void MoneyCounter_Animation_OnMoneyAdd::Awake() {
    add_ = MoneyManager::onMoneyAdd().Subscribe(this, [this](const std::string& name, int) {
        if (name != moneyName)
            return;
        if (engine::Animator* a = animator.Get()) {
            // Enabled before the trigger is set, so an animator that was switched off can play it.
            a->SetEnabled(true);
            a->SetTrigger(gainMoneyTriggerName);
        }
    });
}

void MoneyCounter_Animation_OnMoneyAdd::OnDestroy() {
    MoneyManager::onMoneyAdd().Unsubscribe(add_);
}

// --- layout ---

void MoneyCounter_ValueText_LayoutRebuilderOnTextChange::OnEnable() {
    if (MoneyCounter_ValueText_Base* text = valueText.Get())
        textChange_.Set(text, text->onTextChange, this, [this] { Rebuild(); });
}

void MoneyCounter_ValueText_LayoutRebuilderOnTextChange::OnDisable() {
    textChange_.Reset();
}

void MoneyCounter_ValueText_LayoutRebuilderOnTextChange::Rebuild() {
    engine::RectTransform* rect = rectTransformToRebuild.Get();
    // Switching the object back on can re-enable a counter below it, whose OnEnable raises
    // onTextChange and lands here again. Without this test that would recurse.
    if (!rect || rebuildInProgress)
        return;
    rebuildInProgress = true;
    // Toggling runs other components' enable and disable code, which may destroy the rectangle.
    // The reference is therefore tested again before each later use instead of trusting the raw
    // pointer.
    engine::Ref<engine::RectTransform> keep = rect;
    rect->sceneObject().SetActive(false);
    if (keep)
        keep->sceneObject().SetActive(true);
    if (keep)
        engine::LayoutRebuilder::ForceRebuildLayoutImmediate(*keep);
    rebuildInProgress = false;
}

}  // namespace UniMoney
