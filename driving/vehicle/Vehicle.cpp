// The car hub's state queries and death, and the main-car manager.
#include "driving/vehicle/Vehicle.h"

#include "driving/vehicle/VehicleFlags.h"
#include "driving/vehicle/Vehicle_Body.h"
#include "driving/vehicle/Vehicle_Movement.h"
#include "driving/wheels/Vehicle_GroundContact.h"
#include "driving/wheels/Vehicle_Wheel.h"
#include "engine/scene/TypeRegistry.h"

// Answers whether a car is barred from driving or is the main one, and announces its death and any
// change of main car.
ENGINE_REGISTER_COMPONENT(driving::Vehicle, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(driving::Vehicle_Input, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(driving::VehicleManager, UniSingleton::Singleton<driving::VehicleManager>,
                          driving::VehicleManager::kExecutionOrder);

namespace driving {

bool Vehicle::DrivingDisabled() const {
    const Vehicle_DrivingEnabled* flag = drivingEnabled.Get();
    return flag && !flag->DrivingEnabled();
}

bool Vehicle::IsMainVehicle() const {
    return VehicleManager::IsMainVehicle(this);
}

void Vehicle::Kill() {
    if (dead_)
        return;
    // Set before raising, so a listener that calls Kill again returns at the check above.
    dead_ = true;
    onDeath.Raise(this);
}

void VehicleManager::SetMainVehicle(Vehicle* vehicle) {
    if (mainVehicle == vehicle)
        return;
    // Stored before the event, because listeners call IsMainVehicle to learn the new state.
    mainVehicle = vehicle;
    onMainVehicleChange.Raise();
}

bool VehicleManager::IsMainVehicle(const Vehicle* vehicle) {
    const VehicleManager* manager = Instance();
    // Without the null check, a null car would match an unset mainVehicle and count as the main
    // one.
    if (!manager || !vehicle)
        return false;
    return manager->mainVehicle.Get() == vehicle;
}

}  // namespace driving
