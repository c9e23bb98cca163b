// Radio buttons over an activator: ActivatorRadioButton is a menu button
// that selects its radioIndex on the shared activator when clicked (nothing
// when that index is already selected) and then raises onSelect;
// RadioButtonBase is the base of behaviours beside it that react to that
// selection. SetInitialRadioButton makes a radio button the selection at
// once, without transitions and without onSelect.
#pragma once

#include "core/activation/Activator.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Object.h"
#include "input_ui/widgets/MenuButton.h"

namespace UniUI::UniActivation {

class ActivatorRadioButton : public MenuButton {
public:
    engine::Event<> onSelect;
    engine::Ref<::UniActivation::Activator> radioButtonsActivator;
    int radioIndex = 0;

    template <class V>
    void Fields(V& v) {
        MenuButton::Fields(v);
        v("radioButtonsActivator", radioButtonsActivator);
        v("radioIndex", radioIndex);
    }

    void SetInitialRadioButton();
    void OnSelect() { onSelect.Raise(); }

protected:
    void OnClick() override;
};

class RadioButtonBase : public engine::Behaviour {
public:
    ActivatorRadioButton* radioButton() const { return radioButton_.Get(); }
    bool awaken() const { return awaken_; }

    void SetInitialRadioButton();

    void Awake() override;
    void OnDestroy() override;

protected:
    virtual void OnSelect() {}
    virtual void OnAwake() {}
    virtual void OnAwakeEnd() {}

private:
    engine::Ref<ActivatorRadioButton> radioButton_;
    engine::Subscription select_;
    bool awaken_ = false;
};

}  // namespace UniUI::UniActivation
