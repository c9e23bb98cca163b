// A rigid body: makes its scene object move under forces, gravity and
// contacts. The non-trigger colliders on the body's object and on its
// children (down to children that carry a body of their own) form its shape;
// the body's mass is split over them by volume, and the centre of mass and
// the inertia follow from that split unless the centre of mass is set.
//
// Rules of the step (one per fixed step, see Physics.h for where it runs):
// - Forces, torques, impulses and velocity changes are accumulated and
//   applied at the next step, in this order: pending forces and gravity,
//   then drag v <- v * max(0, 1 - drag * dt) (angular drag likewise), then
//   contacts, then the angular speed cap, then the positions
//   (semi-implicit Euler: v += a dt; x += v dt). Velocities read in between
//   are unchanged; setting a velocity replaces the current value only and
//   what is pending is still added at the step.
// - Force modes: Force dv = F/m dt, Acceleration dv = a dt, Impulse
//   dv = J/m, VelocityChange dv given. A force at a point adds the torque
//   r x F (r from the centre of mass) in the same mode; torques in Force mode
//   give dw = I^-1 t dt, Impulse dw = I^-1 t, Acceleration dw = t dt,
//   VelocityChange dw = t (mass and inertia ignored).
// - Every force or velocity operation wakes the body. Gyroscopic effects are
//   not simulated: a free body keeps its angular velocity.
// - Freeze constraints are per world axis; a frozen axis keeps no velocity
//   at the step, whatever was set.
// - A body without useGravity never gets the world gravity.
// - Kinematic bodies are moved only by code (MovePosition/MoveRotation or
//   their transform); they push dynamic bodies but are not pushed.
//
// Angles: rotations are quaternions; angular velocities and their maximum
// are in radians per second. The centre of mass is a point in the body
// object's frame at unit scale (its position and rotation, not its scale).
//
// A body is in the physics world while its component is live (its object
// active in hierarchy); destroying it or deactivating its object takes it out
// at once, leaving its object where it is. A body that comes back starts at
// rest; velocities set while it is out are the ones it starts with.
#pragma once

#include <limits>
#include <memory>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"
#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"

namespace engine {

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// How the body's object is drawn between fixed steps. Extrapolate behaves as
// Interpolate.
enum class RigidbodyInterpolation { None, Interpolate, Extrapolate };
ENGINE_ENUM_NAMES(RigidbodyInterpolation, {"None", 0}, {"Interpolate", 1}, {"Extrapolate", 2})

// Per-axis freeze flags, combined with |.
enum class RigidbodyConstraints : int {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};
ENGINE_ENUM_NAMES(RigidbodyConstraints, {"None", 0}, {"FreezePositionX", 2}, {"FreezePositionY", 4},
                  {"FreezePositionZ", 8}, {"FreezeRotationX", 16}, {"FreezeRotationY", 32},
                  {"FreezeRotationZ", 64}, {"FreezePosition", 14}, {"FreezeRotation", 112},
                  {"FreezeAll", 126})

constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr bool HasFlag(RigidbodyConstraints set, RigidbodyConstraints flag) {
    return (static_cast<int>(set) & static_cast<int>(flag)) == static_cast<int>(flag);
}

namespace detail {
struct BodyState;
class PhysicsWorld;
}  // namespace detail

class Rigidbody : public Component {
public:
    static constexpr float kDefaultMaxAngularVelocity = 7.0f;

    Rigidbody();
    ~Rigidbody() override;

    // Mass in kg; values <= 0 are raised to a small positive mass with a
    // warning (a body always has mass).
    float mass() const { return mass_; }
    void SetMass(float mass);
    float drag() const { return drag_; }
    void SetDrag(float drag);
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float drag);
    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool use);
    bool isKinematic() const { return isKinematic_; }
    void SetIsKinematic(bool kinematic);
    RigidbodyInterpolation interpolation() const { return interpolation_; }
    void SetInterpolation(RigidbodyInterpolation mode) { interpolation_ = mode; }
    RigidbodyConstraints constraints() const { return constraints_; }
    void SetConstraints(RigidbodyConstraints constraints);
    float maxAngularVelocity() const { return maxAngularVelocity_; }
    void SetMaxAngularVelocity(float radiansPerSecond);
    // The fastest the contact solver may push this body out of an overlap
    // (m/s); unlimited by default.
    float maxDepenetrationVelocity() const { return maxDepenetrationVelocity_; }
    void SetMaxDepenetrationVelocity(float metresPerSecond);

    // Centre of mass in the body object's frame at unit scale. Setting it
    // fixes it (until ResetCenterOfMass) across shape changes; a value within
    // 1e-5 m of the current one is ignored. A change keeps the object's pose
    // and the world velocity of every point, and recomputes the inertia about
    // the new centre.
    Vector3 centerOfMass() const;
    void SetCenterOfMass(Vector3 localPoint);
    void ResetCenterOfMass();
    Vector3 worldCenterOfMass() const;
    // Principal moments of inertia (kg m^2) and the rotation of the
    // principal axes relative to the body object.
    Vector3 inertiaTensor() const;
    Quaternion inertiaTensorRotation() const;

    // World velocity of the centre of mass and angular velocity (rad/s).
    Vector3 velocity() const;
    void SetVelocity(Vector3 v);
    Vector3 angularVelocity() const;
    void SetAngularVelocity(Vector3 w);
    // v + w x (p - worldCenterOfMass).
    Vector3 GetPointVelocity(Vector3 worldPoint) const;

    // The body's pose in the physics world (not the drawn, interpolated
    // pose). Setting it moves the body there at once, resetting its
    // interpolation.
    Vector3 position() const;
    Quaternion rotation() const;
    void SetPosition(Vector3 p);
    void SetRotation(Quaternion q);
    // Moves the body to the pose at the next step; a kinematic body gets the
    // velocity of that move for its contacts and is drawn interpolated.
    void MovePosition(Vector3 p);
    void MoveRotation(Quaternion q);

    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(Vector3 force, Vector3 worldPoint, ForceMode mode = ForceMode::Force);
    void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(Vector3 torque, ForceMode mode = ForceMode::Force);

    // Sleep stops the body (velocities and pending forces dropped) until a
    // force or velocity operation, a teleport or a contact wakes it.
    void Sleep();
    void WakeUp();
    bool IsSleeping() const;

    template <class V>
    void Fields(V& v) {
        Component::Fields(v);
        v("mass", mass_);
        v("drag", drag_);
        v("angularDrag", angularDrag_);
        v("useGravity", useGravity_);
        v("isKinematic", isKinematic_);
        v("interpolation", interpolation_);
        v("constraints", constraints_);
    }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class detail::PhysicsWorld;
    friend struct detail::BodyState;

    // Applies a changed property to the simulated body, if there is one.
    void PropertiesChanged();
    // Repairs authored values the simulation cannot take (warns).
    void Sanitize();

    float mass_ = 1.0f;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    RigidbodyInterpolation interpolation_ = RigidbodyInterpolation::None;
    RigidbodyConstraints constraints_ = RigidbodyConstraints::None;
    float maxAngularVelocity_ = kDefaultMaxAngularVelocity;
    float maxDepenetrationVelocity_ = std::numeric_limits<float>::infinity();
    bool centerOfMassSet_ = false;
    Vector3 centerOfMass_;
    // The velocities the body starts with when it enters the world.
    Vector3 velocity_;
    Vector3 angularVelocity_;

    std::unique_ptr<detail::BodyState> state_;
};

}  // namespace engine
