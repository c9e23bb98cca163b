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

namespace detail {

// The binding both families of screen buttons share (this library's and the
// game framework's, which are distinct types with their own accessors).
class MenuButtonBinding : public engine::Behaviour {
public:
    void Awake() override;
    void OnDestroy() override;

protected:
    MenuButtonBinding() = default;

    virtual void OnClick() {}
    virtual void OnAwake() {}
    virtual void OnAwakeEnd() {}

    engine::Button* BoundButton() const { return button_.Get(); }
    bool Awaken() const { return awaken_; }

private:
    engine::Ref<engine::Button> button_;
    engine::Subscription click_;
    bool awaken_ = false;
};

class ToggleButtonBinding : public engine::Behaviour {
public:
    void Awake() override;
    void OnDestroy() override;

protected:
    ToggleButtonBinding() = default;

    virtual void OnValueChange(bool /*value*/) {}
    virtual void OnAwake() {}

    engine::Toggle* BoundToggle() const { return button_.Get(); }

private:
    engine::Ref<engine::Toggle> button_;
    engine::Subscription change_;
};

}  // namespace detail

class MenuButton : public detail::MenuButtonBinding {
public:
    engine::Button* Button() const { return BoundButton(); }
    bool awaken() const { return Awaken(); }
};

class ToggleButton : public detail::ToggleButtonBinding {
public:
    engine::Toggle* Button() const { return BoundToggle(); }
};

}  // namespace UniUI
