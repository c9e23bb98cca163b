// What shows a wallet on screen: the amount as text (a UI text or a
// rich-text label), an Activator stepped by the amount, an animator trigger
// pulsed when money is added, and a layout rebuilt when a text changes.
//
// The counters follow the wallet's static events from their creation to
// their destruction (so a disabled counter is still up to date when shown
// again) and ignore every currency but their own. A counter with no
// registered MoneyManager shows nothing.
#pragma once

#include <string>

#include "core/activation/Activator.h"
#include "engine/animation/Animator.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace UniMoney {

class MoneyCounter_ValueText_Base : public engine::Behaviour {
public:
    engine::Event<> onTextChange;
    std::string moneyName;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("moneyName", moneyName);
    }

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

protected:
    virtual void SetText(const std::string& text) = 0;

private:
    void UpdateText();
    engine::EventToken change_;
};

class MoneyCounter_ValueText_UIText : public MoneyCounter_ValueText_Base {
public:
    engine::Ref<engine::Text> text;

    template <class V>
    void Fields(V& v) {
        MoneyCounter_ValueText_Base::Fields(v);
        v("text", text);
    }

protected:
    void SetText(const std::string& value) override;
};

// The same on a rich-text label (the UI text with its rich-text subset).
class MoneyCounter_ValueText_GlyphmeshPanelkit : public MoneyCounter_ValueText_Base {
public:
    engine::Ref<engine::Text> text;

    template <class V>
    void Fields(V& v) {
        MoneyCounter_ValueText_Base::Fields(v);
        v("text", text);
    }

protected:
    void SetText(const std::string& value) override;
};

// Index = amount / moneyValueByStep (truncated; 0 for a step of 0), applied
// instantly when enabled and through SetSelectedIndex on every change (the
// activator clamps it to its groups).
class MoneyCounter_Activator : public engine::Behaviour {
public:
    engine::Ref<UniActivation::Activator> activator;
    std::string moneyName;
    int moneyValueByStep = 50;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("activator", activator);
        v("moneyName", moneyName);
        v("moneyValueByStep", moneyValueByStep);
    }

    int Step() const;

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    engine::EventToken change_;
};

// Enables its animator and sets the trigger (default "Bump") on every add
// of its currency, a loss included.
class MoneyCounter_Animation_OnMoneyAdd : public engine::Behaviour {
public:
    std::string moneyName;
    engine::Ref<engine::Animator> animator;
    std::string gainMoneyTriggerName = "Bump";

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("moneyName", moneyName);
        v("animator", animator);
        v("gainMoneyTriggerName", gainMoneyTriggerName);
    }

    void Awake() override;
    void OnDestroy() override;

private:
    engine::EventToken add_;
};

// Toggles the rectangle's object off and on and rebuilds its layout at once
// whenever the followed text changes; a change raised by that toggle itself
// (a counter below the rectangle re-enabled) is ignored.
class MoneyCounter_ValueText_LayoutRebuilderOnTextChange : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = -32000;

    engine::Ref<MoneyCounter_ValueText_Base> valueText;
    engine::Ref<engine::RectTransform> rectTransformToRebuild;
    bool rebuildInProgress = false;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("valueText", valueText);
        v("rectTransformToRebuild", rectTransformToRebuild);
        v("rebuildInProgress", rebuildInProgress);
    }

    void OnEnable() override;
    void OnDisable() override;

private:
    void Rebuild();
    engine::Subscription textChange_;
};

}  // namespace UniMoney
