// The framework's button bases: they bind the UI button or toggle on their
// own object once, when created, to a virtual hook. Screen buttons of the
// reward, continue, skip, shop and option screens derive from MenuButton.
// They are distinct from the widget bases of the touch/UI library that
// carry the same names.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/ui/Selectable.h"

namespace GameFramework::SimpleGame {

class MenuButton : public engine::Behaviour {
public:
    engine::Button* button() const { return button_.Get(); }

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
    engine::Toggle* button() const { return button_.Get(); }

    void Awake() override;
    void OnDestroy() override;

protected:
    virtual void OnValueChange(bool /*value*/) {}
    virtual void OnAwake() {}

private:
    engine::Ref<engine::Toggle> button_;
    engine::Subscription change_;
};

}  // namespace GameFramework::SimpleGame

namespace game_flow {

// Restarts at once: no restart delay and no custom restarter.
class RestartButton : public GameFramework::SimpleGame::MenuButton {
protected:
    void OnClick() override;
};

}  // namespace game_flow
