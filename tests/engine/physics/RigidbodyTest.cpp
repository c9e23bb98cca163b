// Rigid body integration: gravity, the force modes, drag, velocity writes,
// the angular cap, the centre of mass, sleep, constraints, kinematic bodies
// and the fixed step wiring.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "PhysicsTestSupport.h"
#include "engine/physics/PhysicMaterial.h"
#include "engine/scene/Lifecycle.h"

namespace engine::testing {
namespace {

// Takes the shared fixture as it is. One world.Step() is a frame of 0.02 s, so it runs one fixed
// step unless a test changes the fixed step or the time scale.
class RigidbodyTest : public PhysicsTest {};

// Semi-implicit Euler from rest: v_n = g n dt, y_n = y0 + g dt^2 n (n + 1) / 2.
TEST_F(RigidbodyTest, AFallingBoxFollowsSemiImplicitEuler) {
    struct Case {
        int steps;
        float tolerance;
    };
    // One step falls 9.81 * 0.0004 = 0.003924 m, twice what the continuous formula gives, so this
    // case tells the integrators apart. After 100 steps the drop is 19.82 against 19.62, a
    // difference inside the looser tolerance, so that case checks the long run only.
    for (Case c : {Case{1, 1e-4f}, Case{100, 1e-2f}}) {
        SCOPED_TRACE(c.steps);
        TestWorld::NewApplicationRun();
        Rigidbody* rb = MakeBox({0, 0, 0}, Vector3::one(), 1.0f, /*gravity=*/true);
        world.Step(c.steps);
        float n = static_cast<float>(c.steps);
        float g = -9.81f;
        EXPECT_TRUE(Close(rb->velocity(), {0, g * n * kDt, 0}, c.tolerance));
        float drop = g * kDt * kDt * n * (n + 1) / 2;
        EXPECT_TRUE(Close(rb->position().y, drop, c.tolerance));
        // The object's transform must follow the body after the step, not just the value the body
        // reports.
        EXPECT_TRUE(Close(rb->transform().position(), rb->position(), 1e-6f));
    }
}

// The first body has a mass of 3, yet its velocity after ten steps is simply gravity times 0.2 s,
// (0.2, -0.4, 0): gravity is an acceleration and does not depend on mass. The second is compared
// exactly, since nothing may touch it.
TEST_F(RigidbodyTest, GravityIsAWorldSettingAndBodiesWithoutItNeverFall) {
    Physics::SetGravity({1, -2, 0});
    Rigidbody* with = MakeBox({0, 0, 0}, Vector3::one(), 3.0f, /*gravity=*/true, "With");
    Rigidbody* without = MakeBox({10, 0, 0}, Vector3::one(), 1.0f, /*gravity=*/false, "Without");
    world.Step(10);
    EXPECT_TRUE(Close(with->velocity(), Vector3{1, -2, 0} * (10 * kDt), 1e-4f));
    EXPECT_EQ(without->velocity(), Vector3::zero());
    EXPECT_EQ(without->position(), Vector3(10, 0, 0));

    TestWorld::NewApplicationRun();
    EXPECT_EQ(Physics::gravity(), Physics::kDefaultGravity) << "a setting of one run";
}

// A box of size (1, 2, 3) and mass 2: principal moments m/12 (b^2 + c^2, ...).
constexpr float kMass = 2.0f;
// With sides 1, 2 and 3 the sums of squares are 4 + 9 = 13, 1 + 9 = 10 and 1 + 4 = 5, giving about
// (2.17, 1.67, 0.83). Three different values reveal mixed-up axes.
const Vector3 kInertia{kMass / 12 * 13, kMass / 12 * 10, kMass / 12 * 5};
// Equals 0.999. Angular drag acts after the torques of a step, so the spin expected after one step
// is multiplied by it once.
constexpr float kAngularDragFactor = 1.0f - 0.05f * kDt;  // the default angular drag

// Divides axis by axis, which is right only while the body's own axes lie along the world's. The
// turned cases in the table use VelocityChange, which needs no inertia.
Vector3 InverseInertia(Vector3 t) {
    return {t.x / kInertia.x, t.y / kInertia.y, t.z / kInertia.z};
}

// One call on a resting body and the velocities expected one step later. kind selects the method
// to call; expectedW leaves out angular drag, which the test applies itself.
struct ForceCase {
    const char* name;
    ForceMode mode;
    enum Kind { Central, AtPoint, Relative, Torque, RelativeTorque } kind;
    Vector3 expectedV;
    Vector3 expectedW;
};

std::vector<ForceCase> ForceCases() {
    const Vector3 f{3, 0, 0};
    const Vector3 r{0, 1, 0.5f};  // the point, from the centre of mass
    // Torque of the force about the centre of mass: (0, 1, 0.5) x (3, 0, 0) = (0, 1.5, -3). The
    // vectors f, r and t are repeated as literals in the test that applies them, so both places
    // must change together.
    const Vector3 rf = Vector3::Cross(r, f);
    const Vector3 t{1, 2, 3};
    using K = ForceCase::Kind;
    // Force and Acceleration act over the step and carry kDt; Impulse and VelocityChange act at
    // once. Force and Impulse are divided by mass or inertia, the other two are not. For f = (3,
    // 0, 0) and mass 2 the four modes give 0.03, 0.06, 1.5 and 3 m/s.
    return {
        {"Force", ForceMode::Force, K::Central, f / kMass * kDt, {}},
        {"Acceleration", ForceMode::Acceleration, K::Central, f * kDt, {}},
        {"Impulse", ForceMode::Impulse, K::Central, f / kMass, {}},
        {"VelocityChange", ForceMode::VelocityChange, K::Central, f, {}},
        {"ForceAtPoint", ForceMode::Force, K::AtPoint, f / kMass * kDt, InverseInertia(rf) * kDt},
        {"AccelerationAtPoint", ForceMode::Acceleration, K::AtPoint, f * kDt, rf * kDt},
        {"ImpulseAtPoint", ForceMode::Impulse, K::AtPoint, f / kMass, InverseInertia(rf)},
        {"VelocityChangeAtPoint", ForceMode::VelocityChange, K::AtPoint, f, rf},
        {"TorqueForce", ForceMode::Force, K::Torque, {}, InverseInertia(t) * kDt},
        {"TorqueAcceleration", ForceMode::Acceleration, K::Torque, {}, t * kDt},
        {"TorqueImpulse", ForceMode::Impulse, K::Torque, {}, InverseInertia(t)},
        {"TorqueVelocityChange", ForceMode::VelocityChange, K::Torque, {}, t},
        // The body below is turned 90 degrees about up: local z is world x.
        {"RelativeForce", ForceMode::VelocityChange, K::Relative, f, {}},
        {"RelativeTorque", ForceMode::VelocityChange, K::RelativeTorque, {}, t},
    };
}

TEST_F(RigidbodyTest, EachForceModeChangesTheVelocitiesAsSpecified) {
    const Quaternion turned = Quaternion::AngleAxis(90, Vector3::up());
    for (const ForceCase& c : ForceCases()) {
        SCOPED_TRACE(c.name);
        TestWorld::NewApplicationRun();
        // Size and mass must match those behind kInertia. The expected spins stay below 4 rad/s,
        // under the default cap of 7, so the cap does not disturb the results.
        Rigidbody* rb = MakeBox({0, 0, 0}, {1, 2, 3}, kMass);
        bool relative = c.kind == ForceCase::Relative || c.kind == ForceCase::RelativeTorque;
        if (relative)
            rb->SetRotation(turned);
        switch (c.kind) {
            case ForceCase::Central:
                rb->AddForce({3, 0, 0}, c.mode);
                break;
            case ForceCase::AtPoint:
                rb->AddForceAtPosition({3, 0, 0}, {0, 1, 0.5f}, c.mode);
                break;
            case ForceCase::Relative:
                // The world vector is turned into the body's frame, and the relative call turns it
                // back. The expected result therefore stays in world terms, and a call that forgot
                // the rotation would push along the wrong axis.
                rb->AddRelativeForce(Quaternion::Inverse(turned) * Vector3{3, 0, 0}, c.mode);
                break;
            case ForceCase::Torque:
                rb->AddTorque({1, 2, 3}, c.mode);
                break;
            case ForceCase::RelativeTorque:
                rb->AddRelativeTorque(Quaternion::Inverse(turned) * Vector3{1, 2, 3}, c.mode);
                break;
        }
        EXPECT_EQ(rb->velocity(), Vector3::zero()) << "applied only at the step";
        EXPECT_EQ(rb->angularVelocity(), Vector3::zero());
        world.Step();
        EXPECT_TRUE(Close(rb->velocity(), c.expectedV, 1e-4f));
        EXPECT_TRUE(Close(rb->angularVelocity(), c.expectedW * kAngularDragFactor, 1e-4f));
        Vector3 start = Vector3::zero();
        // The position moves by the new velocity, not the old one of zero, so even the first step
        // shows a displacement.
        EXPECT_TRUE(Close(rb->position(), start + c.expectedV * kDt, 1e-4f));
        Vector3 w = rb->angularVelocity();
        // A body without spin has no axis to build the turn from, so it is skipped. The turn is
        // about a world axis and so multiplies from the left, before the starting rotation. A spin
        // of (1, 2, 3) turns the body about 4.3 degrees in one step.
        if (w.magnitude() > 0) {
            Quaternion turn = Quaternion::AngleAxis(w.magnitude() * kDt * Mathf::Rad2Deg, w);
            EXPECT_TRUE(SameRotation(rb->rotation(), turn * (relative ? turned : Quaternion())));
        }
    }
}

// Forces wait in a sum of their own until the step, and writing a velocity must not clear that
// sum.
TEST_F(RigidbodyTest, ForcesAccumulateUntilTheStepAndSettingVelocityKeepsThemPending) {
    Rigidbody* rb = MakeBox({0, 0, 0}, Vector3::one(), 2.0f);
    rb->SetAngularDrag(0);
    rb->AddForce({10, 0, 0});
    rb->AddForce({0, 4, 0}, ForceMode::Impulse);
    rb->AddTorque({0, 1, 0}, ForceMode::VelocityChange);
    rb->SetVelocity({1, 0, 0});
    rb->SetAngularVelocity({0, 0, 2});
    EXPECT_EQ(rb->velocity(), Vector3(1, 0, 0)) << "setting replaces the current value only";
    EXPECT_EQ(rb->angularVelocity(), Vector3(0, 0, 2));
    world.Step();
    // The pending force adds 10 / 2 * 0.02 = 0.1 on x and the impulse 4 / 2 = 2 on y, on top of
    // the velocity that was set: (1.1, 2, 0). The pending spin of 1 about y joins the 2 about z in
    // the same way.
    EXPECT_TRUE(Close(rb->velocity(), {1 + 10 / 2.0f * kDt, 2, 0}, 1e-4f));
    EXPECT_TRUE(Close(rb->angularVelocity(), {0, 1, 2}, 1e-4f));
    world.Step();  // nothing pending any more
    EXPECT_TRUE(Close(rb->velocity(), {1 + 10 / 2.0f * kDt, 2, 0}, 1e-4f));
}

// Drag scales the velocity after the forces of the step: v1 = (v0 + dv) (1 - k dt).
TEST_F(RigidbodyTest, DragScalesTheVelocityAfterTheForces) {
    struct Case {
        const char* name;
        float drag;
        Vector3 v0;
        Vector3 dv;  // a velocity change added in the first step
        int steps;
        float tolerance;
    };
    // In the first row the factor is 1 - 10 * 0.02 = 0.8, so a change of 1 ends at 0.8; drag
    // applied before the forces would leave it at 1. In the last row drag times dt is 1.2, which
    // must stop the body and not reverse it.
    const Case cases[] = {
        {"after forces", 10, {0, 0, 0}, {1, 0, 0}, 1, 1e-4f},
        {"with start velocity", 2, {5, 0, -1}, {1, 0, 0}, 1, 1e-4f},
        {"many steps", 2, {5, 0, 0}, {0, 0, 0}, 100, 1e-2f},
        {"drag dt above one stops", 60, {5, 0, 0}, {1, 0, 0}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld::NewApplicationRun();
        Rigidbody* rb = MakeBox({0, 0, 0});
        rb->SetDrag(c.drag);
        rb->SetAngularDrag(c.drag);
        rb->SetVelocity(c.v0);
        // The same vector serves as the starting spin. At most 5.1 rad/s long, it stays under the
        // default cap of 7, so drag alone changes it.
        rb->SetAngularVelocity(c.v0);
        rb->AddForce(c.dv, ForceMode::VelocityChange);
        world.Step(c.steps);
        float keep = std::max(0.0f, 1 - c.drag * kDt);
        Vector3 v = (c.v0 + c.dv) * keep;
        Vector3 x = v * kDt;
        // Repeats the steps after the first one, without dv, which was used up in it. The position
        // adds up the velocities after drag, as the simulation does.
        for (int i = 1; i < c.steps; ++i) {
            v = v * keep;
            x += v * kDt;
        }
        EXPECT_TRUE(Close(rb->velocity(), v, c.tolerance));
        EXPECT_TRUE(Close(rb->position(), x, c.tolerance));
        // No torque is added, so the spin shrinks by the same factor each step and a power
        // replaces the loop.
        Vector3 w = c.v0 * std::pow(keep, static_cast<float>(c.steps));
        EXPECT_TRUE(Close(rb->angularVelocity(), w, c.tolerance + 1e-4f));
    }
}

TEST_F(RigidbodyTest, AngularVelocityIsCappedAtTheStep) {
    struct Case {
        const char* name;
        float maximum;  // < 0: the default
        Vector3 w;
        float expected;
    };
    // (3, 4, 12) has length 13 and must shrink to length 7 along the same line, about (1.62, 2.15,
    // 6.46). Capping each component on its own would reduce only the 12 and tilt the axis.
    const Case cases[] = {
        {"default cap", -1, {0, 20, 0}, 7},         {"under the cap", -1, {0, 0, 6}, 6},
        {"keeps the direction", -1, {3, 4, 12}, 7}, {"raised cap", 50, {0, 20, 0}, 20},
        {"lowered cap", 1, {0, 2, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld::NewApplicationRun();
        Rigidbody* rb = MakeBox({0, 0, 0});
        rb->SetAngularDrag(0);
        if (c.maximum >= 0)
            rb->SetMaxAngularVelocity(c.maximum);
        rb->AddTorque(c.w, ForceMode::VelocityChange);
        world.Step();
        EXPECT_TRUE(Close(rb->angularVelocity(), c.w.normalized() * c.expected, 1e-4f));
        // The rotation must use the capped speed as well: at 7 rad/s one step turns 0.14 rad,
        // about 8 degrees. A cap applied after the pose was updated would pass the velocity check
        // and fail here.
        Quaternion turn = Quaternion::AngleAxis(c.expected * kDt * Mathf::Rad2Deg, c.w);
        EXPECT_TRUE(SameRotation(rb->rotation(), turn));
    }
}

// A spinning body with no linear velocity must turn in place about its centre of mass, while the
// object's origin moves round it.
TEST_F(RigidbodyTest, TheCentreOfMassIsThePointOfRotation) {
    for (Vector3 com : {Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{0.5f, 0, -2}}) {
        SCOPED_TRACE(com.x + com.z);
        TestWorld::NewApplicationRun();
        Rigidbody* rb = MakeBox({0, 0, 0});
        rb->SetAngularDrag(0);
        // Set before the spin on purpose. Moving the centre of a spinning body keeps the velocity
        // of its points, so the new centre could take on a velocity and would not stay where it
        // is.
        rb->SetCenterOfMass(com);
        EXPECT_TRUE(Close(rb->centerOfMass(), com, 1e-6f));
        rb->SetAngularVelocity({0, 2, 0});
        world.Step();
        Quaternion turn = Quaternion::AngleAxis(2 * kDt * Mathf::Rad2Deg, Vector3::up());
        // The origin starts at -com from the centre and is turned about it. For com = (1, 0, 0)
        // and 0.04 rad it ends near (0.0008, 0, 0.04).
        EXPECT_TRUE(Close(rb->position(), com + turn * -com, 1e-4f));
        EXPECT_TRUE(SameRotation(rb->rotation(), turn));
        EXPECT_TRUE(Close(rb->worldCenterOfMass(), com, 1e-4f));
    }
}

// Changing the centre only changes the point that the body's velocity describes. The motion itself
// must not change, which is checked at three world points on a body that both moves and spins.
TEST_F(RigidbodyTest, MovingTheCentreOfMassKeepsThePoseAndEveryPointsVelocity) {
    Rigidbody* rb = MakeBox({1, 2, 3}, {1, 2, 3}, kMass);
    rb->SetRotation(Quaternion::Euler(10, 20, 30));
    rb->SetVelocity({1, 2, 0});
    rb->SetAngularVelocity({0.5f, 0, 3});
    const Vector3 points[] = {{0, 0, 0}, {1, 2, 3}, {-4, 1, 2}};
    std::vector<Vector3> before;
    for (Vector3 p : points)
        before.push_back(rb->GetPointVelocity(p));
    Vector3 position = rb->position();
    Quaternion rotation = rb->rotation();

    rb->SetCenterOfMass({0.5f, -0.25f, 1});

    EXPECT_TRUE(Close(rb->position(), position, 1e-6f));
    EXPECT_TRUE(SameRotation(rb->rotation(), rotation, 1e-3f));
    EXPECT_TRUE(Close(rb->transform().position(), position, 1e-6f));
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE(Close(rb->GetPointVelocity(points[i]), before[i], 1e-5f)) << i;
    EXPECT_TRUE(
        Close(rb->worldCenterOfMass(), position + rotation * Vector3{0.5f, -0.25f, 1}, 1e-5f));
    // velocity() is that of the centre of mass, so its value does change with the centre. The
    // first sample was taken at the world origin, so the velocity at a world point p is that
    // sample plus w x p.
    EXPECT_TRUE(Close(rb->velocity(),
                      before[0] + Vector3::Cross(rb->angularVelocity(), rb->worldCenterOfMass()),
                      1e-5f));
}

TEST_F(RigidbodyTest, TheInertiaIsTakenAboutTheNewCentre) {
    Rigidbody* rb = MakeBox({0, 0, 0}, {1, 2, 3}, kMass);
    EXPECT_TRUE(Close(rb->inertiaTensor(), kInertia, 1e-5f));
    rb->SetCenterOfMass({0.5f, 0, 0});
    // Parallel axis rule: mass times the squared offset, 2 * 0.25 = 0.5, is added about the two
    // axes across the offset. The offset runs along x, so the x moment keeps its value.
    float shift = kMass * 0.25f;
    EXPECT_TRUE(Close(rb->inertiaTensor(), kInertia + Vector3{0, shift, shift}, 1e-5f));

    // Within 1e-5 m of the current centre: ignored.
    rb->SetCenterOfMass({0.5f + 5e-6f, 0, 0});
    // The comparison is exact: the centre must be the earlier 0.5, not the value 5e-6 m away that
    // was just passed in.
    EXPECT_EQ(rb->centerOfMass(), Vector3(0.5f, 0, 0));
    // Back at the box's own centre, the inertia must lose the added 0.5 again. A shift piled onto
    // the current tensor instead of taken from the shape would show here.
    rb->ResetCenterOfMass();
    EXPECT_TRUE(Close(rb->centerOfMass(), Vector3::zero(), 1e-6f));
    EXPECT_TRUE(Close(rb->inertiaTensor(), kInertia, 1e-5f));
}

// Gravity is on throughout, so a sleeping body that the step still moved would be seen to fall.
TEST_F(RigidbodyTest, ASleepingBodyStaysUntilAForceWakesIt) {
    Rigidbody* rb = MakeBox({0, 5, 0}, Vector3::one(), 1.0f, /*gravity=*/true);
    rb->SetVelocity({1, 0, 0});
    rb->Sleep();
    EXPECT_TRUE(rb->IsSleeping());
    EXPECT_EQ(rb->velocity(), Vector3::zero());
    world.Step(10);
    EXPECT_TRUE(rb->IsSleeping());
    EXPECT_EQ(rb->position(), Vector3(0, 5, 0));

    // Even a force of zero wakes the body: the call counts, not its size. Gravity then takes hold
    // in the next step.
    rb->AddForce({0, 0, 0});
    EXPECT_FALSE(rb->IsSleeping());
    world.Step();
    EXPECT_LT(rb->position().y, 5.0f);

    rb->Sleep();
    rb->SetAngularVelocity({0, 1, 0});
    EXPECT_FALSE(rb->IsSleeping()) << "velocity writes wake too";
    rb->Sleep();
    rb->WakeUp();
    EXPECT_FALSE(rb->IsSleeping());
}

// Gravity, the starting velocity on y and the torque all push against frozen axes. Only x is free,
// so five steps at 1 m/s give 0.1 m and nothing else.
TEST_F(RigidbodyTest, FrozenAxesKeepNoVelocity) {
    Rigidbody* rb = MakeBox({0, 0, 0}, Vector3::one(), 1.0f, /*gravity=*/true);
    rb->SetConstraints(RigidbodyConstraints::FreezePositionY |
                       RigidbodyConstraints::FreezeRotation);
    rb->SetVelocity({1, 3, 0});
    rb->AddTorque({0, 5, 0}, ForceMode::VelocityChange);
    world.Step(5);
    EXPECT_TRUE(Close(rb->position(), {5 * kDt, 0, 0}, 1e-4f));
    EXPECT_EQ(rb->angularVelocity(), Vector3::zero());
    EXPECT_TRUE(SameRotation(rb->rotation(), Quaternion::identity()));
}

// Neither gravity nor forces may move the body while it is kinematic. Move calls set a target that
// is reached in the next step, and clearing the flag gives the body back to gravity.
TEST_F(RigidbodyTest, KinematicBodiesMoveOnlyWhereCodeSendsThem) {
    Rigidbody* rb = MakeBox({0, 0, 0}, Vector3::one(), 1.0f, /*gravity=*/true);
    rb->SetIsKinematic(true);
    rb->AddForce({100, 0, 0}, ForceMode::VelocityChange);
    world.Step(3);
    EXPECT_EQ(rb->position(), Vector3::zero());

    rb->MovePosition({1, 0, 0});
    rb->MoveRotation(Quaternion::AngleAxis(30, Vector3::up()));
    EXPECT_EQ(rb->position(), Vector3::zero()) << "moved at the step";
    world.Step();
    EXPECT_TRUE(Close(rb->position(), {1, 0, 0}, 1e-6f));
    EXPECT_TRUE(SameRotation(rb->rotation(), Quaternion::AngleAxis(30, Vector3::up())));
    EXPECT_TRUE(Close(rb->transform().position(), {1, 0, 0}, 1e-6f));

    rb->SetIsKinematic(false);
    world.Step();
    EXPECT_LT(rb->position().y, 0.0f) << "dynamic again";
}

// One 0.02 s frame must hold two steps of 0.01. The speed alone could not tell this from a single
// long step, as both give 2gh, but the drop can: 3gh^2 for two steps against 4gh^2 for one.
TEST_F(RigidbodyTest, OneStepPerFixedStepWithTheStepReadEachTime) {
    Rigidbody* rb = MakeBox({0, 0, 0}, Vector3::one(), 1.0f, /*gravity=*/true);
    Time::SetFixedDeltaTime(0.01);
    world.Step();  // 0.02 s of frame: two steps of 0.01
    float h = 0.01f, g = -9.81f;
    EXPECT_TRUE(Close(rb->velocity().y, 2 * g * h, 1e-4f));
    EXPECT_TRUE(Close(rb->position().y, 3 * g * h * h, 1e-4f));

    // With time stopped, frames still pass but no fixed step becomes due, so the falling body must
    // stay exactly where it is.
    Time::SetTimeScale(0);
    Vector3 at = rb->position();
    world.Step(10);
    EXPECT_EQ(rb->position(), at);
}

TEST_F(RigidbodyTest, DestroyingABodyTakesItOutAtOnceAndItsColliderStaysStatic) {
    for (bool immediate : {false, true}) {
        SCOPED_TRACE(immediate ? "DestroyImmediate in FixedUpdate" : "Destroy in Update");
        TestWorld::NewApplicationRun();
        Rigidbody* rb = MakeBox({0, 0, 0}, {4, 1, 4}, 1.0f, /*gravity=*/true, "Platform");
        world.Step(2);
        Vector3 left = rb->position();
        SceneObject* platform = &rb->sceneObject();
        // Turns false once the body is destroyed. The callbacks run on later frames too, and
        // testing it keeps them from destroying the body twice or overwriting seen.
        Ref<Rigidbody> ref(rb);
        Probe* probe = SceneObject::Create("Probe")->AddComponent<Probe>();
        Vector3 seen;
        if (immediate) {
            probe->onFixedUpdate = [&] {
                if (ref) {
                    DestroyImmediate(ref.Get());
                    seen = platform->transform().position();
                }
            };
        } else {
            probe->onUpdate = [&] {
                if (ref) {
                    Destroy(ref.Get());
                    seen = platform->transform().position();
                }
            };
        }
        world.Step();
        EXPECT_FALSE(ref);
        world.Step(5);
        EXPECT_EQ(platform->transform().position(), seen) << "the object stays where it was";
        EXPECT_LE(seen.y, left.y) << "in Update, after that frame's step";

        // The platform's collider is static now: a box dropped on it lands.
        Rigidbody* box = MakeBox({0, seen.y + 2, 0}, Vector3::one(), 1.0f, true, "Falling");
        world.Step(150);
        EXPECT_NEAR(box->position().y, seen.y + 1.0f, 0.02f);
        EXPECT_EQ(platform->transform().position(), seen);
    }
}

TEST_F(RigidbodyTest, TheDepenetrationSpeedIsCappedPerBody) {
    struct Case {
        float cap;  // < 0: unlimited
        bool capped;
    };
    for (Case c : {Case{-1, false}, Case{0.1f, true}}) {
        SCOPED_TRACE(c.cap);
        TestWorld::NewApplicationRun();
        MakeGround({0, -1, 0}, {10, 2, 10});
        // The ground's top is at y 0 and the box's underside at -0.3. There is no gravity, so the
        // solver's push out of the ground is the only cause of movement.
        Rigidbody* rb = MakeBox({0, 0.2f, 0});  // 0.3 m deep in the ground
        if (c.capped)
            rb->SetMaxDepenetrationVelocity(c.cap);
        world.Step();
        float rise = rb->position().y - 0.2f;
        if (c.capped) {
            // A cap of 0.1 m/s allows 0.002 m in one step. The uncapped body must rise more than
            // twice that, which shows that the cap, and not a weak push, holds the other one back.
            EXPECT_LE(rise, c.cap * kDt + 1e-5f);
            EXPECT_LE(rb->velocity().y, c.cap + 1e-5f);
        } else {
            EXPECT_GT(rise, 0.1f * kDt * 2);
        }
    }
}

// A trigger's overlap is no contact: it must not limit a capped body. The
// frictionless box lands while a trigger overlaps it from the side below.
TEST_F(RigidbodyTest, ATriggerNeverLimitsTheDepenetrationSpeed) {
    PhysicMaterial slick("Slick");
    slick.dynamicFriction = 0;
    // Minimum takes the lower friction of the pair, so the ground's own friction cannot slow the
    // box on x and spoil the final check.
    slick.frictionCombine = PhysicMaterialCombine::Minimum;
    MakeGround({0, -0.5f, 0}, {20, 1, 20});
    SceneObject* zone = SceneObject::Create("Zone");
    zone->transform().SetPosition({-1, -0.2f, 0});
    zone->AddComponent<SphereCollider>()->SetRadius(1);
    zone->GetComponent<SphereCollider>()->SetIsTrigger(true);
    // The box starts 0.05 m deep in the ground, a real contact to which its cap does apply. The
    // zone's sphere reaches its lower left side at the same time.
    Rigidbody* rb = MakeBox({0, 0.45f, 0});
    rb->GetComponent<BoxCollider>()->SetMaterial(&slick);
    rb->SetMaxDepenetrationVelocity(0.1f);
    rb->SetVelocity({4, -4, 0});
    world.Step();
    // The box leaves the zone at 4 m/s, far above its cap of 0.1. If the overlap were treated as a
    // contact, the cap would cut this sideways speed.
    EXPECT_NEAR(rb->velocity().x, 4.0f, 1e-3f);
}

TEST_F(RigidbodyTest, AuthoredValuesTheSimulationCannotTakeAreRepaired) {
    // Writes a float field straight through the type information, past SetMass and SetDrag, so a
    // bad value arrives without any check by the setters. A name that matches no field changes
    // nothing.
    struct SetField : FieldVisitor {
        std::string name;
        float value;
        void Visit(std::string_view field, const FieldRef& ref) override {
            if (field == name)
                ref.As<float>() = value;
        }
    };
    SceneObject* o = SceneObject::Create("Authored");
    // The object stays inactive while the bad values go in, so they are all in place when it is
    // activated and the body first enters the simulation.
    o->SetActive(false);
    o->AddComponent<BoxCollider>()->SetSize({std::nanf(""), 1, 1});
    Rigidbody* rb = o->AddComponent<Rigidbody>();
    for (auto [name, value] : {std::pair{"mass", -1.0f}, std::pair{"drag", -3.0f}}) {
        SetField set;
        set.name = name;
        set.value = value;
        rb->typeInfo().VisitFields(*rb, set);
    }
    // The capture has to exist before the object is activated, or warnings given at that moment
    // would be missed.
    LogCapture log;
    o->SetActive(true);
    world.Step(2);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "mass must be positive"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "finite"));
    // The mass may become any positive value, while a negative drag must become exactly 0. The
    // finite position shows that the NaN in the box's size did not spread into the body's pose.
    EXPECT_GT(rb->mass(), 0.0f);
    EXPECT_EQ(rb->drag(), 0.0f);
    Vector3 p = rb->position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

}  // namespace
}  // namespace engine::testing
