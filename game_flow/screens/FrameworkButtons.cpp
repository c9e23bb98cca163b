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
        clickToken_ = b->onClick.Subscribe(this, [this] { OnClick(); });
    }
    OnAwake();
}

void MenuButton::OnDestroy() {
    if (engine::Button* b = button_.Get())
        b->onClick.Unsubscribe(clickToken_);
    if (awaken_)
        OnAwakeEnd();
}

void ToggleButton::Awake() {
    button_ = GetComponent<engine::Toggle>();
    if (engine::Toggle* t = button_.Get()) {
        changeToken_ = t->onValueChanged.Subscribe(this, [this](bool v) { OnValueChange(v); });
    }
    OnAwake();
}

void ToggleButton::OnDestroy() {
    if (engine::Toggle* t = button_.Get())
        t->onValueChanged.Unsubscribe(changeToken_);
}

}  // namespace GameFramework::SimpleGame

namespace game_flow {

void RestartButton::OnClick() {
    if (GameFramework::Game* g = GameFramework::Game::Instance())
        g->DoRestart();
}

}  // namespace game_flow
