// Reports the run to the SDK: every game start, and the end of each, with
// the score from ScoreManager and the level and leveling mode from
// LevelManager (without one the game is endless).
//
//  - game start: the raw level index when leveling, else the game count
//    (already counting this start);
//  - level completed: the level's success when leveling, else whether the
//    best score was beaten;
//  - game over confirmed: false when leveling, true otherwise; nothing when
//    the game screen button turns a game over into a level completion (that
//    completion reports the end);
//  - interlude: an end with success; interlude end: a start with the raw
//    level index when leveling, else -1.
//
// The facade ignores an end without a start, so each start ends once
// whichever path comes first. Without a ScoreManager nothing is reported.
#pragma once

#include "engine/scene/Event.h"
#include "game_flow/game/GameBehaviour.h"

namespace TarvoGameKit {

class ZestoSDKTrackEvents : public GameFramework::GameBehaviour {
protected:
    void OnAwake() override;
    void OnAwakeEnd() override;
    void OnGameStart() override;
    void OnLevelCompleted(bool success) override;
    void OnInterlude() override;
    void OnInterludeEnd() override;

private:
    void OnGameOverConfirmed();

    engine::Subscription gameOverConfirmed_;
};

}  // namespace TarvoGameKit
