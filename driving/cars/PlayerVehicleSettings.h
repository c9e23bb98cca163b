// The hit settings of one kind of car (a tuning asset). Every amount of a
// hit comes from the settings of the car that gives it.
//
// A contact speed maps to a percent: 0 at or below contactVelocityMin, 1 at
// or above contactVelocityMax, linear between. The percent picks the damage
// (damageMin to damageMax, times damageScale) and the haptic (Light up to
// haptic_lightContactPercent, Medium up to haptic_mediumContactPercent,
// Heavy above). Each computation mirrors the speed and percent into the
// debug fields (diagnostics only, hence the mutable record).
#pragma once

#include "core/haptics/HapticFeedbackManager.h"
#include "driving/vehicle/VehicleSettings.h"
#include "engine/assets/Asset.h"
#include "engine/math/Vector.h"

namespace driving {

struct PlayerVehicleContact {
    // Debug
    float debug_lastContactVelocity = 0;
    float debug_lastContactPercent = 0;
    // Contact
    float contactVelocityMin = 5;
    float contactVelocityMax = 15;
    // Damage
    float damageScale = 1;
    float damageMin = 6;
    float damageMax = 18;
    // Stun
    float stunDuration = 1;
    // Applied to a stunned car on the ground (the authored asset fills it).
    VehicleMovementPropertiesModifier movementModifier_stunned;
    // Bounce
    float bounceMultiplicator = 1;
    float bounceContactVelocityMin = 6;
    // Haptic
    float haptic_lightContactPercent = 0.333f;
    float haptic_mediumContactPercent = 0.666f;

    template <class V>
    void Fields(V& v) {
        v("debug_lastContactVelocity", debug_lastContactVelocity);
        v("debug_lastContactPercent", debug_lastContactPercent);
        v("contactVelocityMin", contactVelocityMin);
        v("contactVelocityMax", contactVelocityMax);
        v("damageScale", damageScale);
        v("damageMin", damageMin);
        v("damageMax", damageMax);
        v("stunDuration", stunDuration);
        v("movementModifier_stunned", movementModifier_stunned);
        v("bounceMultiplicator", bounceMultiplicator);
        v("bounceContactVelocityMin", bounceContactVelocityMin);
        v("haptic_lightContactPercent", haptic_lightContactPercent);
        v("haptic_mediumContactPercent", haptic_mediumContactPercent);
    }

    float GetContactPercent(engine::Vector3 contactRelativeVelocity);
    float GetDamage(engine::Vector3 contactRelativeVelocity);
    core::EHapticFeedbackType GetHapticFeedbackType(engine::Vector3 contactRelativeVelocity);
};

class PlayerVehicleSettings : public engine::Asset {
public:
    float debug_flipOverImpulse = 100;
    PlayerVehicleContact contact;

    template <class V>
    void Fields(V& v) {
        engine::Asset::Fields(v);
        v("debug_flipOverImpulse", debug_flipOverImpulse);
        v("contact", contact);
    }
};

}  // namespace driving
