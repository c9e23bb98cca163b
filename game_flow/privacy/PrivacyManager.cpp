// The privacy manager and the base of its callers.
#include "game_flow/privacy/PrivacyManager.h"

#include "engine/base/Log.h"
#include "engine/scene/AppStatic.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/TypeRegistry.h"

// Passes a settings request from a button click to the one registered PrivacyManager, and from
// there to the caller that last set itself on it.
ENGINE_REGISTER_COMPONENT(UniPrivacy::PrivacyManager, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(UniPrivacy::PrivacyCaller, engine::Behaviour,
                          UniPrivacy::PrivacyCaller::kExecutionOrder);
ENGINE_REGISTER_COMPONENT(UniPrivacy::ShowPrivacySettingsButton, UniUI::MenuButton);

namespace UniPrivacy {
namespace {

// The reference lives in app-wide storage, so Instance() needs no scene lookup.
engine::Ref<PrivacyManager>& Registered() {
    static engine::AppStatic<engine::Ref<PrivacyManager>> instance;
    return *instance;
}

}  // namespace

PrivacyManager* PrivacyManager::Instance() {
    return Registered().Get();
}

void PrivacyManager::ShowPrivacySettings() {
    if (PrivacyCaller* caller = Caller())
        caller->ShowPrivacySettings();
}

void PrivacyManager::Awake() {
    if (Instance()) {
        engine::Log::Warning("A singleton can only be instantiated once!");
        // The refused duplicate returns before the assignment below, so the first manager stays
        // registered.
        engine::Destroy(&sceneObject());
        return;
    }
    Registered() = this;
}

void PrivacyManager::OnDestroy() {
    // A refused duplicate is destroyed too; without this test it would clear the first manager's
    // registration.
    if (Instance() == this)
        Registered() = nullptr;
}

// This runs once, with no retry: the manager must already be registered.
void PrivacyCaller::Awake() {
    if (PrivacyManager* manager = PrivacyManager::Instance())
        manager->SetCaller(this);
}

void ShowPrivacySettingsButton::OnClick() {
    if (PrivacyManager* manager = PrivacyManager::Instance())
        manager->ShowPrivacySettings();
}

}  // namespace UniPrivacy
