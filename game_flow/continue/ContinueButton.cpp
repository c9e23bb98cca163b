// The continue screen's controller, countdown text and button.
#include "game_flow/continue/ContinueButton.h"

#include <cmath>
#include <string>

#include "game_flow/continue/ContinueManager.h"

// Connects the continue screen to ContinueManager. The manager's toggle event switches the
// activator, the counter polls the remaining time, and the button passes its click back to the
// manager.
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::ActivatorController_Continue,
                          engine::Behaviour);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::CountdownCounter, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::ContinueButton,
                          GameFramework::SimpleGame::MenuButton);

namespace GameFramework::SimpleGame {

void ActivatorController_Continue::Awake() {
    subscription_.Set(nullptr, ContinueManager::onContinueCountdownToggle(), this,
                      [this](bool inProgress) { Apply(inProgress); });
    // The event reports only later changes, so the initial index has to be set here.
    Apply(false);
}

void ActivatorController_Continue::OnDestroy() {
    subscription_.Reset();
}

void ActivatorController_Continue::Apply(bool countdownInProgress) {
    if (UniActivation::Activator* target = activator.Get())
        target->SetSelectedIndex(countdownInProgress ? 1 : 0);
}

void CountdownCounter::Update() {
    const ContinueManager* manager = ContinueManager::Instance();
    engine::Text* text = textComponent.Get();
    if (!manager || !text)
        return;
    // Rounding up shows 5 for 4.2 and 1 for 0.3, so 0 appears only once the time has run out.
    const float remaining = std::ceil(manager->CountdownRemainingTime());
    text->text = std::to_string(static_cast<long long>(remaining));
}

void ContinueButton::OnClick() {
    // The manager ignores the click unless its countdown is running, so a late or repeated click
    // has no effect.
    if (ContinueManager* manager = ContinueManager::Instance())
        manager->AskForContinue();
}

}  // namespace GameFramework::SimpleGame
