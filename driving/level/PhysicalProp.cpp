// The prop contact chain and the kinematic velocity probe.
#include "driving/level/PhysicalProp.h"

#include "core/physics/IgnoreCollisionForDuration.h"
#include "engine/physics/Collider.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/time/Time.h"

// Carries a collision from the physics callback to a change of the prop's motion. The contact
// handler raises an event, each enabled reaction filters it by first-contact flag and layer, and
// ApplyContact then works on the rigidbody, partly through PhysicalProp_Body. RigidbodyVelocity
// stands apart from that chain: it sits on a kinematic hitter and measures in each physics step,
// so that ComputeVelocity has a value to read when a contact comes.
ENGINE_REGISTER_ASSET(driving::PhysicalPropContactSettings, engine::Asset);
ENGINE_REGISTER_COMPONENT(driving::PhysicalProp_Body, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(driving::PhysicalProp_ContactHandler, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(driving::PhysicalProp, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(driving::PhysicalProp_OnContact_Base, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(driving::PhysicalProp_OnContact_ApplyContact,
                          driving::PhysicalProp_OnContact_Base);
ENGINE_REGISTER_COMPONENT(driving::PhysicalProp_StartAsleep, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(driving::RigidbodyVelocity, engine::Behaviour);

namespace driving {

void PhysicalProp_Body::Sleep() {
    if (rigidbodyComponent)
        rigidbodyComponent->Sleep();
}

void PhysicalProp_Body::AddVelocityChange(engine::Vector3 velocityChange) {
    if (rigidbodyComponent)
        rigidbodyComponent->AddForce(velocityChange, engine::ForceMode::VelocityChange);
}

void PhysicalProp_Body::AddVelocityChange(engine::Vector3 velocityChange,
                                          engine::Vector3 applyPosition) {
    if (rigidbodyComponent)
        rigidbodyComponent->AddForceAtPosition(velocityChange, applyPosition,
                                               engine::ForceMode::VelocityChange);
}

void PhysicalProp_ContactHandler::Contact(const engine::Collision& collision, bool first) {
    onContact.Raise(collision, first);
}

void PhysicalProp_ContactHandler::OnCollisionEnter(const engine::Collision& collision) {
    Contact(collision, firstContact);
}

void PhysicalProp_OnContact_Base::OnEnable() {
    PhysicalProp_ContactHandler* handler =
        physicalProp ? physicalProp->contactHandler.Get() : nullptr;
    // There is no later retry: a handler assigned after this point is picked up only at the next
    // enable.
    if (!handler)
        return;
    // The token belongs to this handler's event. Keeping the handler itself lets OnDisable
    // unsubscribe from the right one even if physicalProp or its contactHandler has been
    // reassigned since.
    subscribedTo_ = handler;
    subscription_ = handler->onContact.Subscribe(
        this, [this](const engine::Collision& c, bool first) { Report(c, first); });
}

void PhysicalProp_OnContact_Base::OnDisable() {
    if (subscribedTo_)
        subscribedTo_->onContact.Unsubscribe(subscription_);
    subscribedTo_ = nullptr;
}

void PhysicalProp_OnContact_Base::Report(const engine::Collision& collision, bool firstContact) {
    if (onlyFirstContact && !firstContact)
        return;
    // The layer tested is that of the object that was hit, not the prop's own.
    if (!collision.sceneObject || !layer.Contains(collision.sceneObject->layer()))
        return;
    OnContact(collision, false);
}

engine::Vector3 PhysicalProp_OnContact_ApplyContact::ComputeVelocity(
    const engine::Rigidbody* rigidbody) {
    if (!rigidbody)
        return engine::Vector3::zero();
    if (!rigidbody->isKinematic())
        return rigidbody->velocity();
    // The probe is looked for on the rigidbody's own object, so one placed on a child or parent is
    // not found and the hitter counts as standing still.
    const auto* measured = rigidbody->sceneObject().GetComponent<RigidbodyVelocity>();
    return measured ? measured->Velocity() : engine::Vector3::zero();
}

engine::Vector3 PhysicalProp_OnContact_ApplyContact::ComputeRelativeVelocity(
    const engine::Rigidbody* rigidbodyA, const engine::Rigidbody* rigidbodyB) {
    return ComputeVelocity(rigidbodyA) - ComputeVelocity(rigidbodyB);
}

engine::Vector3 PhysicalProp_OnContact_ApplyContact::GetContactsBarycenter(
    const engine::Collision& collision) {
    engine::Vector3 sum;
    for (const engine::ContactPoint& p : collision.contacts)
        sum += p.point;
    // The empty case skips the division by zero. Points at x = 1 and x = 3 give x = 2.
    return collision.contacts.empty() ? sum : sum / static_cast<float>(collision.contacts.size());
}

engine::Collider* PhysicalProp_OnContact_ApplyContact::GetContactCollider(
    const engine::Collision& collision) {
    return collision.contacts.empty() ? nullptr : collision.contacts.front().thisCollider;
}

void PhysicalProp_OnContact_ApplyContact::OnContact(const engine::Collision& collision, bool) {
    PhysicalProp_Body* body = physicalProp ? physicalProp->body.Get() : nullptr;
    const PhysicalPropContactSettings* s = settings.Get();
    if (!body || !body->rigidbodyComponent || !s)
        return;
    engine::Rigidbody& prop = *body->rigidbodyComponent;
    bool hasPoints = !collision.contacts.empty();
    if (s->contactVelocityMultiplier != 0.0f && hasPoints) {
        // Hitter minus prop, so the push goes the way the hitter moves past the prop: 10 m/s
        // against 4 m/s along one line gives 6, or 3 with a multiplier of 0.5. A hitter without a
        // rigidbody counts as zero, so a prop moving at 4 m/s gets -4 at a multiplier of 1.
        engine::Vector3 r = ComputeRelativeVelocity(collision.rigidbody, &prop);
        body->AddVelocityChange(r * s->contactVelocityMultiplier, GetContactsBarycenter(collision));
    }
    body->AddVelocityChange(engine::Vector3::up() * s->upwardVelocity);
    // The pair is made of the prop collider at the first contact point and the hitter's collider;
    // other colliders on either object are not passed on. Without points there is no prop collider
    // to name.
    if (s->ignoreCollisionDuration > 0.0f && hasPoints) {
        core::IgnoreCollisionForDuration::StartIgnoreCollisionForDuration(
            GetContactCollider(collision), collision.collider, s->ignoreCollisionDuration);
    }
    // Set, not added, so repeated contacts do not build up drag. Nothing here puts the earlier
    // values back.
    prop.SetDrag(s->drag);
    prop.SetAngularDrag(s->angularDrag);
}

void PhysicalProp_StartAsleep::OnEnable() {
    if (physicalProp && physicalProp->body)
        physicalProp->body->Sleep();
}

engine::Vector3 RigidbodyVelocity::Position() const {
    return rigidbodyComponent ? rigidbodyComponent->position() : transform().position();
}

void RigidbodyVelocity::Start() {
    // Gives the first physics step a real starting point. Measured from zero, a body placed at x =
    // 50 would seem to move at 2500 m/s in a 0.02 s step.
    lastFramePosition = Position();
}

void RigidbodyVelocity::FixedUpdate() {
    double dt = engine::Time::deltaTime();
    // Written as a negation so that a NaN step is refused too; the last measured velocity stays in
    // force.
    if (!(dt > 0.0))
        return;
    engine::Vector3 position = Position();
    // A move of 0.2 m in 0.02 s gives 10 m/s. A teleport counts as movement and shows up as one
    // step of very high velocity.
    velocity_ = (position - lastFramePosition) / static_cast<float>(dt);
    lastFramePosition = position;
}

}  // namespace driving
