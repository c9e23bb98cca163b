// The skip offer: a button that skips the current level when a rewarded
// advertisement rewards (a refusal does nothing; without an AdsManager the
// request goes nowhere), and the activator controller that shows it (index
// 1) only while a rewarded advertisement is available. The controller holds
// the "skip_button" rewarded opportunity open while it is enabled.
#pragma once

#include "core/activation/Activator.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Fields.h"
#include "game_flow/screens/FrameworkButtons.h"

namespace GameFramework::SimpleGame {

class SkipButton : public MenuButton {
public:
    static constexpr const char* skipButton_rewardedAdId = "skip_button";

protected:
    void OnClick() override;
};

class SkipButtonActivator : public engine::Behaviour {
public:
    engine::Ref<UniActivation::Activator> activator;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("activator", activator);
    }

    void OnEnable() override;
    void OnDisable() override;

private:
    void OnRewardedAvailable(bool available);
    engine::Subscription subscription_;
};

}  // namespace GameFramework::SimpleGame
