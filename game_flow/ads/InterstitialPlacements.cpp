// The interstitial placements and the banner hider.
#include "game_flow/ads/InterstitialPlacements.h"

#include "engine/scene/TypeRegistry.h"
#include "game_flow/ads/AdsManager.h"
#include "game_flow/game/Game.h"

// Turns moments of the game's flow into interstitial opportunities and hides the banner at the
// start. The placements differ only in the game hook they override and share one helper that
// reports to the registered AdsManager. Reporting does not mean showing: the manager's level
// filter and the caller's pacing decide that.
ENGINE_REGISTER_COMPONENT(GameFramework::Ads::InterstitialPlacementAtGameOver,
                          GameFramework::GameBehaviour);
ENGINE_REGISTER_COMPONENT(GameFramework::Ads::InterstitialPlacementOnLevelCompleted,
                          GameFramework::GameBehaviour);
ENGINE_REGISTER_COMPONENT(GameFramework::Ads::InterstitialPlacementOnLoadGame,
                          GameFramework::GameBehaviour);
ENGINE_REGISTER_COMPONENT(GameFramework::Ads::InterstitialPlacementOnLoadGameEnd,
                          GameFramework::GameBehaviour);
ENGINE_REGISTER_COMPONENT(GameFramework::Ads::InterstitialPlacementOnInterlude,
                          GameFramework::GameBehaviour);
ENGINE_REGISTER_COMPONENT(GameFramework::Ads::HideBannerAtStart, engine::Behaviour);

namespace GameFramework::Ads {
namespace {

// Looks the manager up at the time of the event, so a placement holds no reference to it and does
// nothing when none is registered.
void Opportunity() {
    if (UniAds::AdsManager* manager = UniAds::AdsManager::Instance())
        manager->NotifyInterstitialPlacementOpportunity();
}

}  // namespace

void InterstitialPlacementAtGameOver::OnGameOver() {
    Opportunity();
}

void InterstitialPlacementOnLevelCompleted::OnLevelCompleted(bool) {
    Opportunity();
}

void InterstitialPlacementOnLoadGame::OnLoadGame() {
    // With the flag off, the first load reports an opportunity too.
    if (notOnFirstLoadGame && Game::IsFirstGameLoadStatic())
        return;
    Opportunity();
}

void InterstitialPlacementOnLoadGameEnd::OnLoadGameEnd(bool) {
    Opportunity();
}

void InterstitialPlacementOnInterlude::OnInterlude() {
    Opportunity();
}

// Done in Start because selectors choose the caller in Awake; any earlier, the request might find
// no caller and be lost.
void HideBannerAtStart::Start() {
    if (UniAds::AdsManager* manager = UniAds::AdsManager::Instance())
        manager->ShowBanner(false);
}

}  // namespace GameFramework::Ads
