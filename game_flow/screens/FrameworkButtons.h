// The framework's button bases: they bind the UI button or toggle on their
// own object once, when created, to a virtual hook. Screen buttons of the
// reward, continue, skip, shop and option screens derive from MenuButton.
// They are distinct from the widget bases of the touch/UI library that
// carry the same names, and share their binding.
#pragma once

#include "engine/ui/Selectable.h"
#include "input_ui/widgets/MenuButton.h"

namespace GameFramework::SimpleGame {

class MenuButton : public UniUI::detail::MenuButtonBinding {
public:
    engine::Button* button() const { return BoundButton(); }
};

class ToggleButton : public UniUI::detail::ToggleButtonBinding {
public:
    engine::Toggle* button() const { return BoundToggle(); }
};

}  // namespace GameFramework::SimpleGame

namespace game_flow {

// Restarts at once: no restart delay and no custom restarter.
class RestartButton : public GameFramework::SimpleGame::MenuButton {
protected:
    void OnClick() override;
};

}  // namespace game_flow
