// Bases of screen buttons: they bind the engine UI button (or toggle) on
// their own scene object to a virtual hook, once, when the component is
// created, and unbind when it is destroyed. The hook is dispatched to the
// most derived class; subclasses extend OnAwake/OnAwakeEnd and never redo the
// binding. A missing button or toggle leaves the hook unbound.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/ui/Selectable.h"

namespace UniUI {

class MenuButton : public engine::Behaviour {
public:
    engine::Button* Button() const { return button_.Get(); }
    bool awaken() const { return awaken_; }

    void Awake() override;
    void OnDestroy() override;

protected:
    virtual void OnClick() {}
    virtual void OnAwake() {}
    virtual void OnAwakeEnd() {}

private:
    engine::Ref<engine::Button> button_;
    engine::Subscription click_;
    bool awaken_ = false;
};

class ToggleButton : public engine::Behaviour {
public:
    engine::Toggle* Button() const { return button_.Get(); }

    void Awake() override;
    void OnDestroy() override;

protected:
    virtual void OnValueChange(bool /*value*/) {}
    virtual void OnAwake() {}

private:
    engine::Ref<engine::Toggle> button_;
    engine::Subscription change_;
};

}  // namespace UniUI
