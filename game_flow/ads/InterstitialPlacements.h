// Natural breaks of the run that may show an interstitial: each placement
// tells the registered AdsManager from its hook (game over, level end, load,
// load end, interlude); AdsManager and its caller decide the rest. Also the
// component that hides the banner on its first frame.
#pragma once

#include "engine/scene/Component.h"
#include "game_flow/game/GameBehaviour.h"

namespace GameFramework::Ads {

class InterstitialPlacementAtGameOver : public GameBehaviour {
protected:
    void OnGameOver() override;
};

class InterstitialPlacementOnLevelCompleted : public GameBehaviour {
protected:
    void OnLevelCompleted(bool success) override;
};

// By default not on the first load since the application started (a reload
// of the scene loads again, and that one counts).
class InterstitialPlacementOnLoadGame : public GameBehaviour {
public:
    bool notOnFirstLoadGame = true;

    template <class V>
    void Fields(V& v) {
        GameBehaviour::Fields(v);
        v("notOnFirstLoadGame", notOnFirstLoadGame);
    }

protected:
    void OnLoadGame() override;
};

class InterstitialPlacementOnLoadGameEnd : public GameBehaviour {
protected:
    void OnLoadGameEnd(bool reloadSceneAfter) override;
};

class InterstitialPlacementOnInterlude : public GameBehaviour {
protected:
    void OnInterlude() override;
};

class HideBannerAtStart : public engine::Behaviour {
public:
    void Start() override;
};

}  // namespace GameFramework::Ads
