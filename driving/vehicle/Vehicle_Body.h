// The physics body of a car: the rigid body on `groundRigibodyGameObject`,
// created when the body is switched on and destroyed when it is switched
// off, and every force and velocity operation the driving code uses.
//
// The rigid body is made with the engine's defaults (mass 1: the tuning
// relies on it), the settings' interpolation and the world gravity off; the
// car's own gravity is a force added by the body step. While no rigid body
// exists every operation does nothing and every getter returns zero.
//
// Angular speeds given to the operations are in degrees per second; the
// rigid body's own angular velocity (AngularVelocity) is in radians per
// second. Local velocities are expressed in `forwardTransform`'s space (as a
// vector, so heading frames are authored at unit scale).
//
// Body step, every physics step at order -10 (after the movement step at -20
// and the ground-collider pruning at -11, before the wheel sensors at 1 and
// the suspension at 2): centre of mass at `gravityCenter` (plus the one-step
// offset), gravity, wind friction in the air, lateral drag, yaw drag.
#pragma once

#include "driving/vehicle/VehicleSettings.h"
#include "engine/math/Vector.h"
#include "engine/physics/PhysicMaterial.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace driving {

class Vehicle;

class Vehicle_Body : public engine::Behaviour {
public:
    static constexpr int kExecutionOrder = -10;

    engine::Ref<Vehicle> vehicle;
    // Carries the rigid body; kept when the body is destroyed.
    engine::Ref<engine::SceneObject> groundRigibodyGameObject;
    // The heading frame: local velocities and Forward.
    engine::Ref<engine::Transform> forwardTransform;
    // Up, and the plane bounces are applied in.
    engine::Ref<engine::Transform> upTransform;
    engine::Ref<engine::Transform> gravityCenter;
    engine::Ref<engine::Transform> applyAccelerationPoint;
    engine::Ref<engine::Transform> windFrictionTransform_Tail;
    engine::Ref<engine::Transform> windFrictionTransform_Front;
    // The drags in force, copied from the movement properties every step.
    VehicleDrag drag;
    engine::Ref<engine::Rigidbody> groundRigidbody;
    bool bodyEnabled = false;

    template <class V>
    void Fields(V& v) {
        engine::Behaviour::Fields(v);
        v("vehicle", vehicle);
        v("groundRigibodyGameObject", groundRigibodyGameObject);
        v("forwardTransform", forwardTransform);
        v("upTransform", upTransform);
        v("gravityCenter", gravityCenter);
        v("applyAccelerationPoint", applyAccelerationPoint);
        v("windFrictionTransform_Tail", windFrictionTransform_Tail);
        v("windFrictionTransform_Front", windFrictionTransform_Front);
        v("drag", drag);
        v("groundRigidbody", groundRigidbody);
        v("bodyEnabled", bodyEnabled);
    }

    // The body switch (the component's own enabled switch is separate).
    bool BodyEnabled() const { return bodyEnabled; }
    void SetBodyEnabled(bool enabled);
    // Creates or destroys the rigid body to match the switch.
    void UpdateBodyEnable();
    // The rigid body, or null while there is none.
    engine::Rigidbody* GetRigidbody() const { return groundRigidbody.Get(); }

    // An extra centre-of-mass offset in the rigid body's local space, used
    // by the next body step only.
    engine::Vector3 LocalGravityCenterOffsetThisFrame() const { return gravityCenterOffset_; }
    void SetLocalGravityCenterOffsetThisFrame(engine::Vector3 offset) {
        gravityCenterOffset_ = offset;
    }

    engine::Transform* LocalSpaceTransform() const { return forwardTransform.Get(); }
    // The transform of groundRigibodyGameObject (null when it is missing).
    engine::Transform* GroundRigidBodyTransform() const;
    engine::Vector3 Position_GravityCenter() const;
    engine::Vector3 Velocity() const;
    void SetVelocity(engine::Vector3 velocity);
    // Radians per second.
    engine::Vector3 AngularVelocity() const;
    void SetAngularVelocity(engine::Vector3 angularVelocity);
    engine::Vector3 LocalVelocity() const;
    float ForwardVelocity() const { return LocalVelocity().z; }
    float LateralVelocity() const { return LocalVelocity().x; }
    engine::Vector2 PlanarVelocity() const;
    float PlanarVelocityMagnitude() const { return PlanarVelocity().magnitude(); }
    engine::Vector3 Up() const;
    engine::Vector3 Forward() const;
    engine::Vector3 UnfilteredForward() const;
    engine::Vector3 GetPointVelocity(engine::Vector3 position) const;
    float GetApplyAccelerationPointForwardVelocity() const;

    // Continuous forces (divided by the mass).
    void AddForceAtPosition(engine::Vector3 force, engine::Vector3 position);
    void AddVerticalForce(float force);
    void AddForwardForce(float force);
    void AddYTorque(float torque);
    void AddYTorque_Relative(float torque);
    void AddRollTorque(float torque);

    // Replace or add to one component of the angular velocity, in world
    // axes (Y) or in the rigid body's own axes (_Relative); X and Z, or the
    // other own axes, stay.
    void SetYAngularVelocity(float degreesPerSecond);
    void AddYVelocity_ThisFrame(float degreesPerSecond);
    void SetYAngularVelocity_Relative(float degreesPerSecond);
    void AddYVelocity_Relative_ThisFrame(float degreesPerSecond);
    void SetZAngularVelocity_Relative(float degreesPerSecond);

    // Velocity changes (the mass ignored): at the centre of mass, or at the
    // contact point brought into upTransform's horizontal plane (so an
    // off-centre hit also spins the car).
    void Bounce(engine::Vector3 bounceVelocity);
    void Bounce(engine::Vector3 bounceVelocity, engine::Vector3 contactPoint);
    // Keeps only the velocity along the heading frame's up.
    void CancelPlanarVelocity();
    void Debug_ApplyFlipOverImpulseAtPosition(engine::Vector3 impulse, engine::Vector3 position);
    // The drags in force, the rigid body's linear and angular drag and the
    // ground collider's material.
    void SetPhysicalProperties(const VehicleDrag& drag,
                               engine::Ref<engine::PhysicMaterial> physicMaterial);

    void FixedUpdate() override;

private:
    const VehicleSettings* Settings() const;
    // Sets (or adds to) one component of the angular velocity expressed in
    // the rigid body's own axes.
    void ChangeRelativeAngularVelocity(int axis, float degreesPerSecond, bool add);
    void ApplyWindFriction(engine::Rigidbody& rb, const engine::Transform* point, float coefficient,
                           bool removeSideway);

    engine::Vector3 gravityCenterOffset_;
};

}  // namespace driving

// The car hub and its parts, which the fields above name.
#include "driving/vehicle/Vehicle.h"
