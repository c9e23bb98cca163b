// A car's stun: for a while after a hit its on-ground movement uses the
// stun modifier of the car that hit it.
//
// Stun(duration, modifier) keeps the longer of the remaining and the new
// duration and remembers the modifier; when no stun routine is running it
// starts one (on this component) that at once marks the car stunned and
// sets the movement's on-ground modifier, then, in that frame and every
// following one, takes the scaled frame time off the remaining time (inside
// a contact callback that is the physics step); once nothing remains the
// modifier is cleared and the car is no longer stunned. The modifier in
// force stays the one of the first hit. A stun whose routine is stopped
// (the car's object deactivated) ends the same way.
#pragma once

#include "driving/vehicle/VehicleSettings.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Routine.h"

namespace driving {

class PlayerVehicle;

class PlayerVehicle_Stun : public engine::Behaviour {
public:
    engine::Ref<PlayerVehicle> playerVehicle;
    float stunRemainingTime = 0;
    VehicleMovementPropertiesModifier movementModifier;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("playerVehicle", playerVehicle);
        v("stunRemainingTime", stunRemainingTime);
        v("movementModifier", movementModifier);
    }

    bool IsStunned() const { return stunned_; }
    // A duration of 0 or less is ignored.
    void Stun(float stunDuration, const VehicleMovementPropertiesModifier& modifier);

    void OnDisable() override;

private:
    engine::Routine StunRoutine();
    void EndStun();
    void SetModifier(const VehicleMovementPropertiesModifier* modifier) const;

    bool stunned_ = false;
    engine::RoutineHandle routine_;
};

}  // namespace driving
