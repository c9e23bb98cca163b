// The player marker and the stick comeback switch.
#include "driving/controllers/Vehicle_Human.h"

#include "driving/vehicle/Vehicle.h"
#include "driving/vehicle/VehicleSettings.h"
#include "driving/vehicle/Vehicle_Movement.h"
#include "engine/scene/TypeRegistry.h"

// Each physics step this decides from the car's settings and its drifting state whether the touch
// stick may pull back, and writes the answer onto the stick.
ENGINE_REGISTER_COMPONENT(driving::Vehicle_Human, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(driving::Vehicle_Human_SetUseStickComeback, engine::Behaviour);

namespace driving {

bool Vehicle_Human_SetUseStickComeback::UseStickComeback() const {
    const Vehicle_Human* h = human.Get();
    const Vehicle* vehicle = h ? h->vehicle.Get() : nullptr;
    const VehicleSettings* settings = vehicle ? vehicle->settings.Get() : nullptr;
    if (!settings || !settings->useStickComeback)
        return false;
    // Without a movement component the car counts as not drifting, so the pull stays on.
    const Vehicle_Movement* movement = vehicle->movement.Get();
    if (movement && movement->drifting)
        return settings->useStickComebackDuringDrifting;
    return true;
}

void Vehicle_Human_SetUseStickComeback::FixedUpdate() {
    input_ui::TouchButtonController_Stick* stick = touchStick.Get();
    const Vehicle_Human* h = human.Get();
    const Vehicle* vehicle = h ? h->vehicle.Get() : nullptr;
    // UseStickComeback also answers false for a missing car or missing settings; returning first
    // keeps that false from overwriting the stick's switch.
    if (!stick || !vehicle || !vehicle->settings)
        return;
    stick->useStickComeback = UseStickComeback();
}

}  // namespace driving
