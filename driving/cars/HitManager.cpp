// Hit detection between cars and the one-way hit handling.
#include "driving/cars/HitManager.h"

#include <algorithm>

#include "core/haptics/HapticFeedbackManager.h"
#include "driving/cars/Health.h"
#include "driving/cars/PlayerVehicle.h"
#include "driving/cars/PlayerVehicleSettings.h"
#include "driving/cars/PlayerVehicle_Stun.h"
#include "driving/police/FightingProximity.h"
#include "driving/vehicle/Vehicle.h"
#include "driving/vehicle/Vehicle_Body.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TypeRegistry.h"

// Turns a collision between two cars into a push, damage, a stun and haptics for the car that was
// hit. Each collider treats its own car as the receiver and the other as the giver, and handles
// that direction only; the opposite one belongs to the other car's collider. The tuning values
// come from the giver's settings. The giver's listeners are told through its relay.
ENGINE_REGISTER_COMPONENT(driving::HitManager, UniSingleton::Singleton<driving::HitManager>,
                          driving::HitManager::kExecutionOrder);
ENGINE_REGISTER_COMPONENT(driving::PlayerVehicle_IntercontactCollider, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(driving::PlayerVehicle_HitOtherVehicleListener, engine::Behaviour);

namespace driving {

using engine::Vector3;

// --- HitManager_PlayerVehicleExtension ---

bool HitManager_PlayerVehicleExtension::GetContactsInfos(const engine::Collision& collision,
                                                         Vector3& contactBarycenter,
                                                         Vector3& contactNormal) {
    // Without contacts there is nothing to average and the division by n would be by 0; the
    // outputs are then left untouched.
    if (collision.contacts.empty())
        return false;
    Vector3 point, normal;
    for (const engine::ContactPoint& c : collision.contacts) {
        point += c.point;
        normal += c.normal;
    }
    const float n = static_cast<float>(collision.contacts.size());
    contactBarycenter = point / n;
    // The mean is not normalised again: (1, 0, 0) and (0, 0, 1) give (0.5, 0, 0.5), about 0.71
    // long.
    contactNormal = normal / n;
    return true;
}

bool HitManager_PlayerVehicleExtension::CanApplyDamage(const PlayerVehicle& giver,
                                                       const PlayerVehicle& receiver) {
    const PlayerVehicle_Chasable* chasable = receiver.chasable.Get();
    // The proximity rule counts only for a chasable receiver and a giver that obeys it; otherwise
    // damage passes. Under the rule, the giver must be one of the receiver's fighting chasers.
    if (!chasable || !giver.obeyFightingProximity)
        return true;
    const PlayerVehicle_Chasable_FightingProximity* proximity = chasable->figthingProximity.Get();
    return !proximity || proximity->IsFightingChaser(&giver);
}

void HitManager_PlayerVehicleExtension::HandleHit_OneWay(HitManager* /*hitManager*/,
                                                         PlayerVehicle& giver,
                                                         PlayerVehicle& receiver,
                                                         const engine::Collision& collision) {
    PlayerVehicleSettings* settings = giver.settings.Get();
    if (!settings)
        return;
    PlayerVehicleContact& s = settings->contact;
    Vector3 barycenter, normal;
    if (!GetContactsInfos(collision, barycenter, normal))
        return;
    // The vertical parts of the normal and the velocity are dropped so that the push is level; the
    // barycenter keeps its height.
    normal.y = 0;
    Vector3 v = collision.relativeVelocity;
    v.y = 0;
    const float m = v.magnitude();
    // A slow contact is raised to the minimum speed with its direction kept: with a minimum of 5,
    // (2, 0, 0) is scaled by 2.5 to (5, 0, 0). At zero speed there is no direction to keep and m
    // cannot divide, so the contact normal supplies it.
    if (m < s.bounceContactVelocityMin)
        v = m != 0 ? v * (s.bounceContactVelocityMin / m) : normal * s.bounceContactVelocityMin;

    const Vehicle* vehicle = receiver.vehicle.Get();
    if (Vehicle_Body* body = vehicle ? vehicle->body.Get() : nullptr)
        body->Bounce(v * s.bounceMultiplicator, barycenter);
    // Only the damage depends on this test; the push, the stun and the relay happen either way.
    // Damage is computed from the raised v, not from the raw collision velocity.
    if (CanApplyDamage(giver, receiver)) {
        if (Health* health = receiver.health.Get())
            health->RemoveHealth(s.GetDamage(v));
    }
    if (PlayerVehicle_Stun* stun = receiver.stun.Get())
        stun->Stun(s.stunDuration, s.movementModifier_stunned);
    // Told after the damage has been dealt, so listeners that read the receiver's health see the
    // value after the hit.
    if (PlayerVehicle_HitOtherVehicleListener* relay = giver.hitOtherVehicleListener.Get())
        relay->OnHitOtherPlayerVehicle(&receiver);
    // Haptics play only when the main car is the receiver, not when it is the giver of this hit.
    if (receiver.IsMainVehicle())
        core::HapticFeedbackManager::TriggerHapticFeedback(s.GetHapticFeedbackType(v), false);
}

// --- PlayerVehicle_IntercontactCollider ---

void PlayerVehicle_IntercontactCollider::OnCollisionEnter(const engine::Collision& collision) {
    const engine::Rigidbody* otherBody = collision.rigidbody;
    if (!otherBody)
        return;
    // Looked up on the object that holds the rigidbody, so the other car needs this component
    // there. A body without it is not treated as a car and the hit is ignored.
    const auto* other = otherBody->sceneObject().GetComponent<PlayerVehicle_IntercontactCollider>();
    PlayerVehicle* giver = other ? other->playerVehicle.Get() : nullptr;
    PlayerVehicle* receiver = playerVehicle.Get();
    if (!giver || !receiver)
        return;
    HitManager_PlayerVehicleExtension::HandleHit_OneWay(HitManager::Instance(), *giver, *receiver,
                                                        collision);
}

// --- PlayerVehicle_HitOtherVehicleListener ---

void PlayerVehicle_HitOtherVehicleListener::AddListener(IHitOtherVehicleListener* listener) {
    // Duplicates are kept: a listener added twice is called twice per hit, and each RemoveListener
    // takes out one entry.
    if (listener)
        listeners_.emplace_back(listener);
}

void PlayerVehicle_HitOtherVehicleListener::RemoveListener(IHitOtherVehicleListener* listener) {
    auto at = std::find_if(
        listeners_.begin(), listeners_.end(),
        [&](const engine::Ref<IHitOtherVehicleListener>& r) { return r.Get() == listener; });
    if (at != listeners_.end())
        listeners_.erase(at);
}

void PlayerVehicle_HitOtherVehicleListener::OnHitOtherPlayerVehicle(
    PlayerVehicle* otherPlayerVehicle) {
    // A copy: a listener may change the list.
    const std::vector<engine::Ref<IHitOtherVehicleListener>> listeners = listeners_;
    // A listener added during the loop waits for the next hit, while one removed during it is
    // still called this time if it exists. Entries whose object is gone give null and are skipped.
    for (const engine::Ref<IHitOtherVehicleListener>& r : listeners) {
        if (IHitOtherVehicleListener* l = r.Get())
            l->OnHitOtherPlayerVehicle(otherPlayerVehicle);
    }
}

}  // namespace driving
