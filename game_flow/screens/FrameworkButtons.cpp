// Framework button binding.
#include "game_flow/screens/FrameworkButtons.h"

#include "engine/scene/SceneObject.h"
#include "game_flow/game/Game.h"

ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::MenuButton, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::ToggleButton, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(game_flow::RestartButton, GameFramework::SimpleGame::MenuButton);

namespace GameFramework::SimpleGame {

void MenuButton::Awake() {
    if (awaken_)
        return;
    awaken_ = true;
    button_ = GetComponent<engine::Button>();
    if (engine::Button* b = button_.Get()) {
        click_.Set(b, b->onClick, this, [this] { OnClick(); });
    }
    OnAwake();
}

void MenuButton::OnDestroy() {
    click_.Reset();
    if (awaken_)
        OnAwakeEnd();
}

void ToggleButton::Awake() {
    button_ = GetComponent<engine::Toggle>();
    if (engine::Toggle* t = button_.Get()) {
        change_.Set(t, t->onValueChanged, this, [this](bool v) { OnValueChange(v); });
    }
    OnAwake();
}

void ToggleButton::OnDestroy() {
    change_.Reset();
}

}  // namespace GameFramework::SimpleGame

namespace game_flow {

void RestartButton::OnClick() {
    if (GameFramework::Game* g = GameFramework::Game::Instance())
        g->DoRestart();
}

}  // namespace game_flow
