// The skip button and its availability-driven activator.
#include "game_flow/continue/SkipButton.h"

#include <string>

#include "engine/base/Log.h"
#include "game_flow/ads/AdsManager.h"
#include "game_flow/game/Game.h"

// A click asks for a rewarded advertisement and, once it rewards, has the Game complete the level
// as skipped. Separately, an activator follows the availability event and switches between its two
// states, applying the current availability by hand when enabled and listening from then on until
// disabled.
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::SkipButton,
                          GameFramework::SimpleGame::MenuButton);
ENGINE_REGISTER_COMPONENT(GameFramework::SimpleGame::SkipButtonActivator, engine::Behaviour);

namespace GameFramework::SimpleGame {

void SkipButton::OnClick() {
    UniAds::AdsManager* ads = UniAds::AdsManager::Instance();
    if (!ads)
        return;
    ads->ShowRewardedAd(skipButton_rewardedAdId, engine::Callback<bool>(this, [](bool rewarded) {
                            if (!rewarded)
                                return;
                            // Game is looked up when the answer arrives rather than at the click,
                            // since the registered one may be gone or replaced by then.
                            if (Game* game = Game::Instance())
                                game->SkipCurrentLevel();
                        }));
}

void SkipButtonActivator::OnEnable() {
    if (UniActivation::Activator* target = activator.Get())
        target->SetFirstActiveState(0);
    UniAds::AdsManager* ads = UniAds::AdsManager::Instance();
    // The event only tells of later raises, so the present state is applied here first; with no
    // AdsManager it counts as unavailable and index 0 is selected.
    OnRewardedAvailable(ads && ads->RewardedAdAvailable());
    subscription_.Set(nullptr, UniAds::AdsManager::onRewardedAvailable(), this,
                      [this](bool available) { OnRewardedAvailable(available); });
    if (ads)
        ads->NotifyRewardedOpportunityStart(SkipButton::skipButton_rewardedAdId);
}

void SkipButtonActivator::OnDisable() {
    if (UniAds::AdsManager* ads = UniAds::AdsManager::Instance())
        ads->NotifyRewardedOpportunityEnd(SkipButton::skipButton_rewardedAdId);
    subscription_.Reset();
}

void SkipButtonActivator::OnRewardedAvailable(bool available) {
    engine::Log::Info(std::string("SkipButtonActivator : OnRewardedAvailable : available = ") +
                      (available ? "True" : "False"));
    if (UniActivation::Activator* target = activator.Get())
        target->SetSelectedIndex(available ? 1 : 0);
}

}  // namespace GameFramework::SimpleGame
