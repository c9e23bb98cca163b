// Who may fight a chased car. A car that can be chased carries a
// PlayerVehicle_Chasable and its fighting-proximity registry; chasers that
// come within the registry's distance enter it in order. With F = the car
// registry's chase_simultaneouslyFightingChaserCount (3 by default), the
// first F chasers in the list fight (their cars may damage the chased car);
// the others hold back (keepDistance) until an earlier one leaves, when
// every remaining chaser is ranked again by its new place. Without a car
// registry the ranking does nothing.
#pragma once

#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace driving {

class PlayerVehicle;
class PlayerVehicle_AI_Chase;
class PlayerVehicle_Chasable_FightingProximity;

class PlayerVehicle_Chasable : public engine::Behaviour {
public:
    engine::Ref<PlayerVehicle_Chasable_FightingProximity> figthingProximity;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("figthingProximity", figthingProximity);
    }
};

class PlayerVehicle_Chasable_FightingProximity : public engine::Behaviour {
public:
    void AddToFightingProximity(PlayerVehicle_AI_Chase& chaser);
    void RemoveFromFightingProximity(PlayerVehicle_AI_Chase& chaser);
    bool IsFightingChaser(const PlayerVehicle* playerVehicle) const;
    // Ranks one chaser at `position` of the list.
    void UpdateChasersFightingState(PlayerVehicle_AI_Chase& chaser, int position);
    // Ranks every chaser by its place in the list.
    void UpdateChasersFightingState();
    void AddToFightingChaser(PlayerVehicle_AI_Chase& chaser);
    void RemoveFromFightingChaser(PlayerVehicle_AI_Chase& chaser);

    // In order of entry.
    const std::vector<engine::Ref<PlayerVehicle_AI_Chase>>& FightingProximityPriorityList() const {
        return priorityList_;
    }
    const std::vector<engine::Ref<PlayerVehicle>>& FightingChasers() const {
        return fightingChasers_;
    }

private:
    bool Contains(const PlayerVehicle_AI_Chase& chaser) const;

    std::vector<engine::Ref<PlayerVehicle_AI_Chase>> priorityList_;
    std::vector<engine::Ref<PlayerVehicle>> fightingChasers_;
};

}  // namespace driving
