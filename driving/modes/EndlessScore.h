// Score by play time: while the run is in play, the run's score is at least
// ten points a second of play (floor(playTime x 10)), so the score and the
// saved best score grow with the time a player lasts. It never lowers a
// score given by something else. Nothing happens without a Game or a
// ScoreManager.
#pragma once

#include "engine/scene/Component.h"

namespace driving {

class EndlessScoreManager_ScoreByPlayTime : public engine::Behaviour {
public:
    // The run's play time in seconds (0 without a Game).
    float ElapsedTime() const;

    void Update() override;
};

}  // namespace driving
