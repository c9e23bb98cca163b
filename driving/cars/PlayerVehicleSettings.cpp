// The contact curves of the hit settings.
#include "driving/cars/PlayerVehicleSettings.h"

#include "engine/math/Mathf.h"
#include "engine/scene/TypeRegistry.h"

// Turns a contact's relative velocity into a percent, from which both the damage and the haptic
// strength are derived.
ENGINE_REGISTER_ASSET(driving::PlayerVehicleSettings, engine::Asset);

namespace driving {

float PlayerVehicleContact::GetContactPercent(engine::Vector3 contactRelativeVelocity) {
    const float speed = contactRelativeVelocity.magnitude();
    // With the default range of 5 to 15, a speed of 10 gives 0.5 and a speed of 20 is clamped to
    // 1.
    const float percent = engine::Mathf::InverseLerp(contactVelocityMin, contactVelocityMax, speed);
    debug_lastContactVelocity = speed;
    debug_lastContactPercent = percent;
    return percent;
}

float PlayerVehicleContact::GetDamage(engine::Vector3 contactRelativeVelocity) {
    // A percent of 0 still costs damageMin. With the defaults, a speed of 10 gives halfway between
    // 6 and 18, so 12.
    return engine::Mathf::Lerp(damageMin, damageMax, GetContactPercent(contactRelativeVelocity)) *
           damageScale;
}

core::EHapticFeedbackType PlayerVehicleContact::GetHapticFeedbackType(
    engine::Vector3 contactRelativeVelocity) {
    const float percent = GetContactPercent(contactRelativeVelocity);
    // Limits belong to the lighter level. By default, speed 8 (0.3) is Light, 10 (0.5) Medium and
    // 12 (0.7) Heavy.
    if (percent <= haptic_lightContactPercent)
        return core::EHapticFeedbackType::Light;
    if (percent <= haptic_mediumContactPercent)
        return core::EHapticFeedbackType::Medium;
    return core::EHapticFeedbackType::Heavy;
}

}  // namespace driving
