// Menu and toggle button binding.
#include "input_ui/widgets/MenuButton.h"

#include "engine/scene/SceneObject.h"

ENGINE_REGISTER_COMPONENT(UniUI::MenuButton, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(UniUI::ToggleButton, engine::Behaviour);

namespace UniUI {

void detail::MenuButtonBinding::Awake() {
    if (awaken_)
        return;
    awaken_ = true;
    button_ = GetComponent<engine::Button>();
    if (engine::Button* b = button_.Get())
        click_.Set(b, b->onClick, this, [this] { OnClick(); });
    OnAwake();
}

void detail::MenuButtonBinding::OnDestroy() {
    click_.Reset();
    if (awaken_)
        OnAwakeEnd();
}

// The game has no authoring view, so the toggle is always bound.
void detail::ToggleButtonBinding::Awake() {
    button_ = GetComponent<engine::Toggle>();
    if (engine::Toggle* t = button_.Get())
        change_.Set(t, t->onValueChanged, this, [this](bool v) { OnValueChange(v); });
    OnAwake();
}

void detail::ToggleButtonBinding::OnDestroy() {
    change_.Reset();
}

}  // namespace UniUI
