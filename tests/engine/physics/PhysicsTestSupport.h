// Shared set-up of the physics tests: a fresh application run (which brings
// a fresh physics world), frames of exactly one fixed step, and tolerant comparisons
// (relative to the expected value, with a small absolute floor).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"

namespace engine::testing {

constexpr double kStep = 0.02;  // the default fixed step
constexpr float kDt = 0.02f;

inline ::testing::AssertionResult Close(Vector3 actual, Vector3 expected, float relative,
                                        float absolute = 1e-6f) {
    float tolerance = relative * expected.magnitude() + absolute;
    if ((actual - expected).magnitude() <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") != (" << expected.x
           << ", " << expected.y << ", " << expected.z << ") within " << tolerance;
}

inline ::testing::AssertionResult Close(float actual, float expected, float relative,
                                        float absolute = 1e-6f) {
    float tolerance = relative * std::fabs(expected) + absolute;
    if (std::fabs(actual - expected) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " != " << expected << " within " << tolerance;
}

inline ::testing::AssertionResult SameRotation(Quaternion actual, Quaternion expected,
                                               float toleranceDegrees = 1e-2f) {
    float angle = Quaternion::Angle(actual, expected);
    if (angle <= toleranceDegrees)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rotations differ by " << angle << " degrees";
}

// Runs a callback in every FixedUpdate or Update of its object.
class Probe : public Behaviour {
public:
    std::function<void()> onFixedUpdate;
    std::function<void()> onUpdate;
    void FixedUpdate() override {
        if (onFixedUpdate)
            onFixedUpdate();
    }
    void Update() override {
        if (onUpdate)
            onUpdate();
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    TestWorld world;

    PhysicsTest() { world.SetFrameDelta(kStep); }

    // A body with one box collider, without gravity unless asked.
    Rigidbody* MakeBox(Vector3 position, Vector3 size = Vector3::one(), float mass = 1.0f,
                       bool gravity = false, const char* name = "Box") {
        SceneObject* o = SceneObject::Create(name);
        o->transform().SetPosition(position);
        o->AddComponent<BoxCollider>()->SetSize(size);
        Rigidbody* rb = o->AddComponent<Rigidbody>();
        rb->SetMass(mass);
        rb->SetUseGravity(gravity);
        return rb;
    }

    // A static box collider (no body).
    BoxCollider* MakeGround(Vector3 position, Vector3 size) {
        SceneObject* o = SceneObject::Create("Ground");
        o->transform().SetPosition(position);
        BoxCollider* box = o->AddComponent<BoxCollider>();
        box->SetSize(size);
        return box;
    }
};

}  // namespace engine::testing
