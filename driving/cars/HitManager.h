// Car-to-car hits.
//
// PlayerVehicle_IntercontactCollider sits on the object of a car's rigid
// body. When one of the body's colliders starts touching a collider whose
// body also carries one, the hit is handled with the other car as giver and
// this car as receiver; both cars of a contact receive the callback, so a
// ram is handled once for each of them. Anything else (walls, the ground)
// is ignored here. Contacts are reported per collider pair, so a car is
// authored with a single collider that meets other cars (its hull).
//
// HitManager_PlayerVehicleExtension::HandleHit_OneWay, with S the giver's
// contact settings:
//  1. B and N: the mean contact point and the mean normal (not
//     renormalised), N flattened (y = 0); a collision without contact
//     points gives no hit;
//  2. v: the relative velocity (the giver's minus the receiver's, from
//     before the step) flattened; a weaker one is raised to
//     bounceContactVelocityMin (along N when v is zero);
//  3. the receiver is bounced by v x bounceMultiplicator at B;
//  4. if CanApplyDamage: the receiver's Health loses S.GetDamage(|v|);
//  5. the receiver is stunned for S.stunDuration with S's stun modifier;
//  6. the giver's hit listeners hear about the receiver;
//  7. the player's car as receiver gets the haptic of |v| (never ignored).
// CanApplyDamage: a giver that obeys fighting proximity damages a chasable
// receiver only while it is one of the receiver's fighting chasers; every
// other hit may damage.
#pragma once

#include <vector>

#include "core/singleton/Singleton.h"
#include "engine/math/Vector.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace engine {
struct Collision;
}

namespace driving {

class PlayerVehicle;

class IHitOtherVehicleListener {
public:
    virtual ~IHitOtherVehicleListener() = default;
    virtual void OnHitOtherPlayerVehicle(PlayerVehicle* otherPlayerVehicle) = 0;
};

// The receiver of the hit operation (no fields).
class HitManager : public UniSingleton::Singleton<HitManager> {
public:
    static constexpr int kExecutionOrder = -32000;
};

class HitManager_PlayerVehicleExtension {
public:
    static void HandleHit_OneWay(HitManager* hitManager, PlayerVehicle& giver,
                                 PlayerVehicle& receiver, const engine::Collision& collision);
    // False when the collision has no contact points.
    static bool GetContactsInfos(const engine::Collision& collision,
                                 engine::Vector3& contactBarycenter,
                                 engine::Vector3& contactNormal);
    static bool CanApplyDamage(const PlayerVehicle& giver, const PlayerVehicle& receiver);
};

class PlayerVehicle_IntercontactCollider : public engine::Behaviour {
public:
    engine::Ref<PlayerVehicle> playerVehicle;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("playerVehicle", playerVehicle);
    }

    void OnCollisionEnter(const engine::Collision& collision) override;
};

// The car's relay of "this car hit another" to its listeners (none
// register at run time today).
class PlayerVehicle_HitOtherVehicleListener : public engine::Behaviour {
public:
    void AddListener(IHitOtherVehicleListener* listener);
    // The first occurrence.
    void RemoveListener(IHitOtherVehicleListener* listener);
    void OnHitOtherPlayerVehicle(PlayerVehicle* otherPlayerVehicle);
    std::size_t ListenerCount() const { return listeners_.size(); }

private:
    std::vector<engine::Ref<IHitOtherVehicleListener>> listeners_;
};

}  // namespace driving
