// The fighting-proximity ranking.
#include "driving/police/FightingProximity.h"

#include <algorithm>

#include "driving/cars/PlayerVehicle.h"
#include "driving/police/PoliceAI.h"
#include "engine/scene/TypeRegistry.h"

// Ranks chasers in the order they were added and lets only the first few fight, the number coming
// from the vehicle manager; the rest are told to keep their distance. priorityList_ is the
// ranking, and fightingChasers_ holds the cars it lets fight, which IsFightingChaser answers from.
// Adding a chaser ranks just the newcomer, while removing one ranks the whole list again because
// those behind it move up.
ENGINE_REGISTER_COMPONENT(driving::PlayerVehicle_Chasable, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(driving::PlayerVehicle_Chasable_FightingProximity, engine::Behaviour);

namespace driving {

bool PlayerVehicle_Chasable_FightingProximity::Contains(
    const PlayerVehicle_AI_Chase& chaser) const {
    return std::any_of(priorityList_.begin(), priorityList_.end(),
                       [&](const engine::Ref<PlayerVehicle_AI_Chase>& c) { return c == &chaser; });
}

void PlayerVehicle_Chasable_FightingProximity::AddToFightingProximity(
    PlayerVehicle_AI_Chase& chaser) {
    if (Contains(chaser))
        return;
    priorityList_.emplace_back(&chaser);
    // The newcomer is last, so nobody else's rank changes: as third in the list it gets position
    // 2.
    UpdateChasersFightingState(chaser, static_cast<int>(priorityList_.size()) - 1);
}

void PlayerVehicle_Chasable_FightingProximity::RemoveFromFightingProximity(
    PlayerVehicle_AI_Chase& chaser) {
    if (!Contains(chaser))
        return;
    std::erase_if(priorityList_,
                  [&](const engine::Ref<PlayerVehicle_AI_Chase>& c) { return c == &chaser; });
    // Has to be done here, since the ranking below no longer reaches a chaser that has left the
    // list.
    RemoveFromFightingChaser(chaser);
    UpdateChasersFightingState();
}

bool PlayerVehicle_Chasable_FightingProximity::IsFightingChaser(
    const PlayerVehicle* playerVehicle) const {
    return playerVehicle &&
           std::any_of(fightingChasers_.begin(), fightingChasers_.end(),
                       [&](const engine::Ref<PlayerVehicle>& c) { return c == playerVehicle; });
}

void PlayerVehicle_Chasable_FightingProximity::UpdateChasersFightingState(
    PlayerVehicle_AI_Chase& chaser, int position) {
    const PlayerVehicleManager* manager = PlayerVehicleManager::Instance();
    if (!manager)
        return;
    // Positions count from 0: with a limit of 2, positions 0 and 1 fight and position 2 holds
    // back.
    const bool holdBack = position >= manager->chase_simultaneouslyFightingChaserCount;
    chaser.keepDistance = holdBack;
    if (holdBack) {
        RemoveFromFightingChaser(chaser);
    } else {
        AddToFightingChaser(chaser);
    }
}

void PlayerVehicle_Chasable_FightingProximity::UpdateChasersFightingState() {
    // Dead references go first, so that they take up no fighting place and the loop can
    // dereference every entry.
    std::erase_if(priorityList_, [](const engine::Ref<PlayerVehicle_AI_Chase>& c) { return !c; });
    for (std::size_t i = 0; i < priorityList_.size(); ++i)
        UpdateChasersFightingState(*priorityList_[i], static_cast<int>(i));
}

void PlayerVehicle_Chasable_FightingProximity::AddToFightingChaser(PlayerVehicle_AI_Chase& chaser) {
    PlayerVehicle* car = chaser.playerVehicle.Get();
    // Keeps each car in the list once, however often its chaser is ranked again.
    if (car && !IsFightingChaser(car))
        fightingChasers_.emplace_back(car);
}

void PlayerVehicle_Chasable_FightingProximity::RemoveFromFightingChaser(
    PlayerVehicle_AI_Chase& chaser) {
    const PlayerVehicle* car = chaser.playerVehicle.Get();
    // Also sweeps out cars that no longer exist; for a chaser without a car, that is all it does.
    std::erase_if(fightingChasers_,
                  [&](const engine::Ref<PlayerVehicle>& c) { return !c || c == car; });
}

}  // namespace driving
