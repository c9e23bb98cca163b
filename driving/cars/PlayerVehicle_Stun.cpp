// The stun routine.
#include "driving/cars/PlayerVehicle_Stun.h"

#include <algorithm>
#include <optional>

#include "driving/cars/PlayerVehicle.h"
#include "driving/vehicle/Vehicle.h"
#include "driving/vehicle/Vehicle_Movement.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/time/Time.h"

// Holds a movement modifier on a car for a limited time. Stun sets the remaining time and starts
// one routine, which applies the modifier, counts down and ends the stun; later hits extend that
// countdown instead of starting another.
ENGINE_REGISTER_COMPONENT(driving::PlayerVehicle_Stun, engine::Behaviour);

namespace driving {

void PlayerVehicle_Stun::SetModifier(const VehicleMovementPropertiesModifier* modifier) const {
    const PlayerVehicle* car = playerVehicle.Get();
    const Vehicle* v = car ? car->vehicle.Get() : nullptr;
    Vehicle_Movement* movement = v ? v->movement.Get() : nullptr;
    if (!movement)
        return;
    movement->SetDrivingOnGroundMovementModifier(
        modifier ? std::optional<VehicleMovementPropertiesModifier>(*modifier) : std::nullopt);
}

void PlayerVehicle_Stun::Stun(float stunDuration,
                              const VehicleMovementPropertiesModifier& modifier) {
    if (stunDuration <= 0)
        return;
    // A hit never shortens a stun: with 0.8 seconds left, a new 0.5 keeps 0.8 and a new 1 raises
    // it to 1.
    stunRemainingTime = std::max(stunDuration, stunRemainingTime);
    movementModifier = modifier;
    if (routine_.IsRunning())
        return;
    if (stunned_)
        EndStun();  // its routine was stopped from outside
    routine_ = StartRoutine(&PlayerVehicle_Stun::StunRoutine, this);
}

engine::Routine PlayerVehicle_Stun::StunRoutine() {
    stunned_ = true;
    SetModifier(&movementModifier);
    while (stunRemainingTime > 0) {
        // Time is taken off before the wait, so a hit during the wait can still raise the
        // remainder before it is tested again.
        stunRemainingTime -= static_cast<float>(engine::Time::deltaTime());
        co_await engine::NextFrame{};
    }
    EndStun();
}

void PlayerVehicle_Stun::EndStun() {
    stunned_ = false;
    // Drops the handle so that the next Stun starts a new routine.
    routine_ = {};
    SetModifier(nullptr);
}

void PlayerVehicle_Stun::OnDisable() {
    // Deactivating the object stops the routine; disabling only the
    // component lets it run to its end.
    if (stunned_ && !sceneObject().activeInHierarchy()) {
        // Clears the leftover, which the next Stun would otherwise compare with its own duration.
        stunRemainingTime = 0;
        EndStun();
    }
}

}  // namespace driving
