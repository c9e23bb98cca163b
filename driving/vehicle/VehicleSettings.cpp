// The records' copies and the drift level look-ups.
#include "driving/vehicle/VehicleSettings.h"

#include <stdexcept>
#include <string>

#include "engine/scene/TypeRegistry.h"

// Builds the movement values in force from base values and an optional state modifier, and maps a
// lateral speed to a drift level. The level numbers are one-based because 0 means no drift, so a
// caller must rule out 0 before asking for a level's haptic period or modifier.
ENGINE_REGISTER_ASSET(driving::VehicleSettings, engine::Asset);

namespace driving {

void VehicleDrag::Set(const VehicleDrag& drag) {
    lateralDrag = drag.lateralDrag;
    angularYDrag = drag.angularYDrag;
    rigidbodyDrag = drag.rigidbodyDrag;
    rigidbodyAngularDrag = drag.rigidbodyAngularDrag;
}

void VehicleMovementProperties::Set(const VehicleMovementProperties& properties,
                                    const VehicleMovementPropertiesModifier* modifier) {
    acceleration = properties.acceleration;
    steeringEnabled = properties.steeringEnabled;
    steeringAngularVelocity = properties.steeringAngularVelocity;
    vehicleDrag.Set(properties.vehicleDrag);
    physicMaterial = properties.physicMaterial;
    // Without a modifier the result is the plain copy made above.
    if (!modifier)
        return;
    acceleration *= modifier->accelerationMultiplicator;
    // Steering is replaced rather than combined: a modifier that allows it turns it on even where
    // the base has it off.
    steeringEnabled = modifier->steeringEnabled;
    steeringAngularVelocity *= modifier->steeringMultiplicator;
    vehicleDrag.lateralDrag *= modifier->lateralDragMultiplicator;
    vehicleDrag.angularYDrag *= modifier->angularYDragMultiplicator;
    vehicleDrag.rigidbodyDrag *= modifier->rigidbodyDragMultiplicator;
    vehicleDrag.rigidbodyAngularDrag *= modifier->rigidbodyAngularDragMultiplicator;
    physicMaterial = modifier->physicMaterial;
}

int VehicleSettings::ComputeDriftLevelIndex(float lateralVelocity_absolute) const {
    int index = 0;
    for (const VehicleDriftLevel& level : driftLevels) {
        // With thresholds 2, 5 and 8, a speed of 1.9 gives 0, 5 gives 2 and 20 gives 3. The early
        // stop relies on ascending order: with 5 before 2, a speed of 3 would give 0.
        if (level.beginDriftVelocity > lateralVelocity_absolute)
            break;
        ++index;
    }
    return index;
}

const VehicleDriftLevel& VehicleSettings::DriftLevel(int driftLevelIndex) const {
    if (driftLevelIndex < 1 || driftLevelIndex > DriftLevelCount()) {
        throw std::out_of_range("VehicleSettings : drift level index " +
                                std::to_string(driftLevelIndex) + " is not between 1 and " +
                                std::to_string(DriftLevelCount()));
    }
    return driftLevels[static_cast<std::size_t>(driftLevelIndex - 1)];
}

float VehicleSettings::GetDriftHapticPeriod(int driftLevelIndex) const {
    return DriftLevel(driftLevelIndex).hapticPeriod;
}

const VehicleMovementPropertiesModifier& VehicleSettings::GetDriftMovementModifier(
    int driftLevelIndex) const {
    return DriftLevel(driftLevelIndex).movementModifier;
}

}  // namespace driving
