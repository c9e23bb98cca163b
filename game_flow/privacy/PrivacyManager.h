// The game's single entry for the privacy settings screen: PrivacyManager
// forwards to the PrivacyCaller a provider implements, which registers
// itself with the manager when created (its order +1 puts it after the
// managers). Without a manager or a caller nothing happens.
//
// PrivacyManager registers when created (a second one warns and removes its
// own object) and clears the registration when destroyed. A button on a
// screen opens the settings.
#pragma once

#include "engine/scene/Component.h"
#include "input_ui/widgets/MenuButton.h"

namespace UniPrivacy {

class PrivacyCaller;

class PrivacyManager : public engine::Behaviour {
public:
    static PrivacyManager* Instance();

    PrivacyCaller* Caller() const { return caller_.Get(); }
    void SetCaller(PrivacyCaller* caller) { caller_ = caller; }
    void ShowPrivacySettings();

    void Awake() override;
    void OnDestroy() override;

private:
    engine::Ref<PrivacyCaller> caller_;
};

class PrivacyCaller : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = 1;

    virtual void ShowPrivacySettings() = 0;

    void Awake() override;
};

// Opens the privacy settings screen through the registered manager.
class ShowPrivacySettingsButton : public UniUI::MenuButton {
protected:
    void OnClick() override;
};

}  // namespace UniPrivacy
