// Loose props (cones, crates, barrels) with a hand-tuned reaction to the cars
// that hit them. The prop's contact handler passes every contact enter on to
// the reactions subscribed to it; a reaction acts on contacts with objects of
// its layers. ApplyContact pushes the prop by the hitter's velocity relative
// to it (read after the solver) at the contacts' barycentre, lifts it, stops
// the pair from colliding for a moment so the prop flies clear, and sets the
// prop body's drags. A contact reported without contact points has no
// barycentre and no prop collider: it gets only the lift and the drags.
//
// A kinematic hitter's velocity is what its RigidbodyVelocity measured (the
// physics engine reports none for it), zero without one.
#pragma once

#include "engine/assets/Asset.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/LayerMask.h"

namespace driving {

class PhysicalPropContactSettings : public engine::Asset {
public:
    // Share of the relative velocity given to the prop; 0 switches the push
    // off.
    float contactVelocityMultiplier = 1.0f;
    // Upward velocity change (m/s) on every reacted contact.
    float upwardVelocity = 1.0f;
    // Seconds during which the prop and its hitter do not collide; 0 or less:
    // none.
    float ignoreCollisionDuration = 0.1f;
    float drag = 1.0f;
    float angularDrag = 0.05f;

    template <class V>
    void Fields(V& v) {
        v("contactVelocityMultiplier", contactVelocityMultiplier);
        v("upwardVelocity", upwardVelocity);
        v("ignoreCollisionDuration", ignoreCollisionDuration);
        v("drag", drag);
        v("angularDrag", angularDrag);
    }
};

class PhysicalProp_Body : public engine::Behaviour {
public:
    engine::Ref<engine::Rigidbody> rigidbodyComponent;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("rigidbodyComponent", rigidbodyComponent);
    }

    void Sleep();
    // Instantaneous velocity changes, whatever the mass: at the centre of
    // mass, or at a world point (which spins the prop too).
    void AddVelocityChange(engine::Vector3 velocityChange);
    void AddVelocityChange(engine::Vector3 velocityChange, engine::Vector3 applyPosition);
};

class PhysicalProp_ContactHandler : public engine::Behaviour {
public:
    engine::Event<const engine::Collision&, bool> onContact;
    // Nothing clears it: every contact is reported as a first one.
    bool firstContact = true;

    void Contact(const engine::Collision& collision, bool firstContact);
    void OnCollisionEnter(const engine::Collision& collision) override;
};

class PhysicalProp : public engine::Behaviour {
public:
    engine::Ref<PhysicalProp_Body> body;
    engine::Ref<PhysicalProp_ContactHandler> contactHandler;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("body", body);
        v("contactHandler", contactHandler);
    }
};

class PhysicalProp_OnContact_Base : public engine::Behaviour {
public:
    engine::Ref<PhysicalProp> physicalProp;
    engine::LayerMask layer;
    bool onlyFirstContact = false;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("physicalProp", physicalProp);
        v("layer", layer);
        v("onlyFirstContact", onlyFirstContact);
    }

    virtual void OnContact(const engine::Collision& collision, bool firstContact) = 0;

    void OnEnable() override;
    void OnDisable() override;

private:
    void Report(const engine::Collision& collision, bool firstContact);
    engine::Ref<PhysicalProp_ContactHandler> subscribedTo_;
    engine::EventToken subscription_;
};

class PhysicalProp_OnContact_ApplyContact : public PhysicalProp_OnContact_Base {
public:
    engine::Ref<PhysicalPropContactSettings> settings;

    template <class V>
    void Fields(V& v) {
        PhysicalProp_OnContact_Base::Fields(v);
        v("settings", settings);
    }

    void OnContact(const engine::Collision& collision, bool firstContact) override;

    static engine::Vector3 ComputeVelocity(const engine::Rigidbody* rigidbody);
    // The velocity of `rigidbodyA` minus that of `rigidbodyB`.
    static engine::Vector3 ComputeRelativeVelocity(const engine::Rigidbody* rigidbodyA,
                                                   const engine::Rigidbody* rigidbodyB);
    // The mean of the contact points; the collision must have some.
    static engine::Vector3 GetContactsBarycenter(const engine::Collision& collision);
    // The prop's own collider of the first contact point (null without one).
    static engine::Collider* GetContactCollider(const engine::Collision& collision);
};

// Puts the prop to sleep on every enable, so an authored stack stays still
// until something touches it.
class PhysicalProp_StartAsleep : public engine::Behaviour {
public:
    engine::Ref<PhysicalProp> physicalProp;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("physicalProp", physicalProp);
    }

    void OnEnable() override;
};

// Measures a kinematic body's velocity in every physics step from its
// position change (nothing in a step of no time).
class RigidbodyVelocity : public engine::Behaviour {
public:
    engine::Ref<engine::Rigidbody> rigidbodyComponent;
    engine::Vector3 lastFramePosition;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("rigidbodyComponent", rigidbodyComponent);
    }

    engine::Vector3 Velocity() const { return velocity_; }
    void SetVelocity(engine::Vector3 velocity) { velocity_ = velocity; }
    engine::Vector3 Position() const;

    void Start() override;
    void FixedUpdate() override;

private:
    engine::Vector3 velocity_;
};

}  // namespace driving
