// Level-driven activators.
#include "game_flow/levels/LevelActivators.h"

#include "game_flow/levels/LevelManager.h"

// Connects activators to the level manager's state. Each activator component sets an initial group
// in Awake, then reacts to the manager's events through a subscription whose token it keeps for
// unsubscribing. SetLevelingOnEnable works the other way and writes the mode that the others read.
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::LevelActivator, engine::Behaviour,
                          GameFramework::SimpleGame::LevelActivator::kExecutionOrder);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::LevelingActivator, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::SetLevelingOnEnable, engine::Behaviour,
                          GameFramework::SimpleGame::SetLevelingOnEnable::kExecutionOrder);

namespace GameFramework::SimpleGame {

void LevelActivator::Apply() {
    UniActivation::Activator* a = activator.Get();
    if (!a || !LevelManager::Instance())
        return;
    // Levels count from 1 and groups from 0, so level 3 selects group 2. A mapped index of 0
    // passes -1.
    a->SetFirstActiveState(LevelManager::LevelIndex_LoopedAndSkipped() - 1);
}

void LevelActivator::Awake() {
    Apply();
}

void LevelActivator::OnEnable() {
    levelChange_ = LevelManager::onLevelChange().Subscribe(this, [this] {
        if (!onlySetOnStart && isActiveAndEnabled())
            Apply();
    });
}

void LevelActivator::OnDisable() {
    LevelManager::onLevelChange().Unsubscribe(levelChange_);
}

int LevelingActivator::Index() {
    return LevelManager::UseLeveling() ? 0 : 1;
}

void LevelingActivator::Awake() {
    // Held from Awake to OnDestroy, so mode changes are followed even while this component is
    // disabled.
    levelingChange_ = LevelManager::onUseLevelingChange().Subscribe(this, [this] {
        if (UniActivation::Activator* a = activator.Get())
            a->SetSelectedIndex(Index());
    });
    if (UniActivation::Activator* a = activator.Get())
        a->SetFirstActiveState(Index());
}

void LevelingActivator::OnDestroy() {
    LevelManager::onUseLevelingChange().Unsubscribe(levelingChange_);
}

void SetLevelingOnEnable::Apply() const {
    if (LevelManager* m = LevelManager::Instance())
        m->leveling = leveling;
}

void SetLevelingOnEnable::Awake() {
    awaken_ = true;
    Apply();
}

void SetLevelingOnEnable::OnEnable() {
    // An enable that comes before Awake is left out, since Awake applies the mode itself.
    if (awaken_)
        Apply();
}

}  // namespace GameFramework::SimpleGame
