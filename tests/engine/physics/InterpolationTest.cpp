// Interpolated drawing between fixed steps, the physics pose inside fixed
// steps, teleports by code, and bodies and colliders added or removed while
// the game runs.
#include <gtest/gtest.h>

#include <vector>

#include "PhysicsTestSupport.h"
#include "engine/scene/Frame.h"
#include "engine/scene/Lifecycle.h"

namespace engine::testing {
namespace {

class InterpolationTest : public PhysicsTest {
protected:
    // Gives an interpolated body with a known velocity. The tests using it expect y to stay put,
    // so they depend on MakeBox leaving gravity off by default.
    Rigidbody* MakeMover(Vector3 position, Vector3 velocity) {
        Rigidbody* rb = MakeBox(position);
        rb->SetInterpolation(RigidbodyInterpolation::Interpolate);
        rb->SetVelocity(velocity);
        return rb;
    }
};

TEST_F(InterpolationTest, AtAlphaOneHalfABodyIsDrawnHalfWay) {
    Rigidbody* rb = MakeMover({0, 0, 0}, {1, 0, 0});
    // Without drag the spin stays at 2 radians per second, which the rotation check below takes as
    // exact.
    rb->SetAngularDrag(0);
    rb->SetAngularVelocity({0, 2, 0});
    Rigidbody* plain = MakeBox({0, 10, 0});
    plain->SetVelocity({1, 0, 0});
    world.SetFrameDelta(0.03);

    // The drawn pose lies between the last two steps, at alpha. After frame 1 (0.03 s) one step is
    // done and 0.01 s is left over: alpha 0.5, halfway from 0 to 0.02. After frame 2 (0.06 s)
    // three steps are done and nothing is left: alpha 0, which draws the older pose, 0.04, and not
    // 0.06.
    struct Expect {
        double alpha;
        float physicsX;
        float drawnX;
    };
    // 0.03 s frames over 0.02 s steps: 1, 2, 1, 2 steps.
    const Expect frames[] = {{0.5, 0.02f, 0.01f}, {0, 0.06f, 0.04f}, {0.5, 0.08f, 0.07f}};
    for (const Expect& e : frames) {
        world.Step();
        SCOPED_TRACE(Time::frameCount());
        EXPECT_NEAR(Frame::FixedStepAlpha(), e.alpha, 1e-6);
        EXPECT_TRUE(Close(rb->position(), {e.physicsX, 0, 0}, 1e-4f));
        EXPECT_TRUE(Close(rb->transform().position(), {e.drawnX, 0, 0}, 1e-4f));
        // The body moves 1 unit and turns 2 radians per second, so the drawn angle is twice the
        // drawn x: 0.01 gives 0.02 radians.
        Quaternion drawn = Quaternion::AngleAxis(2 * e.drawnX * Mathf::Rad2Deg, Vector3::up());
        EXPECT_TRUE(SameRotation(rb->transform().rotation(), drawn));
        EXPECT_TRUE(Close(plain->transform().position(), plain->position(), 1e-6f))
            << "a body without interpolation is drawn at its physics pose";
    }
}

TEST_F(InterpolationTest, FixedStepCodeSeesThePhysicsPoseOfTheBodyAndItsChildren) {
    Rigidbody* rb = MakeMover({0, 0, 0}, {1, 0, 0});
    Transform& child = SceneObject::Create("Child", &rb->transform())->transform();
    child.SetLocalPosition({0, 1, 0});
    Probe* probe = SceneObject::Create("Probe")->AddComponent<Probe>();
    std::vector<Vector3> fixedOffsets;
    std::vector<float> updateLag;
    // If the transform still held the drawn pose during a fixed step, the child would trail the
    // body in x and the offset would not be exactly {0, 1, 0}.
    probe->onFixedUpdate = [&] { fixedOffsets.push_back(child.position() - rb->position()); };
    // Physics position minus drawn position, that is, how far the picture is behind.
    probe->onUpdate = [&] { updateLag.push_back(rb->position().x - child.position().x); };
    world.SetFrameDelta(0.03);
    world.Step(4);

    // Four frames of 0.03 s make 0.12 s, which is six steps of 0.02 s.
    ASSERT_EQ(fixedOffsets.size(), 6u);
    for (Vector3 offset : fixedOffsets)
        EXPECT_TRUE(Close(offset, {0, 1, 0}, 1e-5f));
    ASSERT_EQ(updateLag.size(), 4u);
    // Frame 1 has physics at 0.02 and the drawing at 0.01. Frame 2 has 0.06 and 0.04, hence the
    // lag of 0.02 below.
    EXPECT_NEAR(updateLag[0], 0.01f, 1e-4f) << "Update sees the drawn pose";
    EXPECT_NEAR(updateLag[1], 0.02f, 1e-4f);
}

TEST_F(InterpolationTest, ATeleportMadeInUpdateIsKeptNotLerped) {
    Rigidbody* rb = MakeMover({0, 0, 0}, {1, 0, 0});
    Transform& t = rb->transform();
    const Quaternion turned = Quaternion::AngleAxis(90, Vector3::up());
    Probe* probe = SceneObject::Create("Probe")->AddComponent<Probe>();
    probe->onUpdate = [&] {
        // Frame 4 has already done its fixed step when Update runs, so the new pose has to survive
        // the whole of frame 5 before a step can pick it up.
        if (Time::frameCount() == 4)
            t.SetPositionAndRotation({10, 0, 0}, turned);
    };
    world.SetFrameDelta(0.01);  // steps in even frames only

    // Frame 6 steps from 10 to 10.02 with alpha 0 and so draws 10. Frame 7 is halfway, 10.01.
    // Frame 8 steps to 10.04 and draws the pose before it, 10.02.
    struct Expect {
        int frame;
        float drawnX;
    };
    // Frame 5 has no step: the teleport waits, and no interpolation moves it
    // back. Frame 6 pushes it and steps from there.
    const Expect frames[] = {{4, 10}, {5, 10}, {6, 10}, {7, 10.01f}, {8, 10.02f}};
    world.Step(3);
    for (const Expect& e : frames) {
        world.Step();
        ASSERT_EQ(Time::frameCount(), e.frame);
        EXPECT_TRUE(Close(t.position(), {e.drawnX, 0, 0}, 1e-5f)) << e.frame;
        EXPECT_TRUE(SameRotation(t.rotation(), turned)) << e.frame;
    }
    // Two steps have run since the teleport, each 0.02 long, and physics is one step ahead of the
    // drawing.
    EXPECT_TRUE(Close(rb->position(), {10.04f, 0, 0}, 1e-5f));
    EXPECT_TRUE(Close(rb->velocity(), {1, 0, 0}, 1e-6f)) << "a teleport keeps the velocity";
}

TEST_F(InterpolationTest, ABodyAddedAtRunTimeIsNeverDrawnAwayFromItsSpawnPose) {
    const Vector3 spawn{10, 5, 3};
    const Quaternion spawnRotation = Quaternion::Euler(0, 45, 10);
    for (bool gravity : {false, true}) {
        SCOPED_TRACE(gravity ? "falling" : "at rest");
        TestWorld::NewApplicationRun();
        world.SetFrameDelta(0.01);
        SceneObject* o = SceneObject::Create("Spawned");
        o->transform().SetPositionAndRotation(spawn, spawnRotation);
        o->AddComponent<BoxCollider>();
        Rigidbody* rb = nullptr;
        Probe* probe = SceneObject::Create("Probe")->AddComponent<Probe>();
        probe->onUpdate = [&] {
            // Frame 3 has no fixed step, so the new body is drawn at least once before it is first
            // simulated. The interpolation has no earlier step to blend from at that point.
            if (Time::frameCount() == 3) {
                rb = o->AddComponent<Rigidbody>();
                rb->SetInterpolation(RigidbodyInterpolation::Interpolate);
                rb->SetUseGravity(gravity);
            }
        };
        world.Step(3);
        for (int frame = 4; frame <= 9; ++frame) {
            world.Step();
            Vector3 drawn = o->transform().position();
            if (gravity) {
                EXPECT_LE(drawn.y, spawn.y + 1e-5f) << frame;
                // Steps fall in frames 4, 6 and 8 and take the body about 0.004, 0.012 and 0.024
                // down. Frame 9 draws the middle of the last two, about 0.018, just inside the
                // limit. Testing more frames would need a wider one.
                EXPECT_GE(drawn.y, spawn.y - 0.02f) << frame;
                EXPECT_TRUE(Close({drawn.x, 0, drawn.z}, {spawn.x, 0, spawn.z}, 1e-6f)) << frame;
            } else {
                EXPECT_TRUE(Close(drawn, spawn, 1e-6f)) << frame;
            }
            EXPECT_TRUE(SameRotation(o->transform().rotation(), spawnRotation)) << frame;
        }
    }
}

TEST_F(InterpolationTest, ABodyAddedAndRemovedAtRunTimeKeepsItsObjectsPose) {
    for (bool immediate : {false, true}) {
        SCOPED_TRACE(immediate ? "DestroyImmediate" : "Destroy");
        TestWorld::NewApplicationRun();
        world.SetFrameDelta(0.01);
        SceneObject* o = SceneObject::Create("Prop");
        o->transform().SetPosition({1, 2, 3});
        o->AddComponent<BoxCollider>();
        Vector3 kept;
        Probe* probe = SceneObject::Create("Probe")->AddComponent<Probe>();
        probe->onUpdate = [&] {
            if (Time::frameCount() == 2) {
                Rigidbody* rb = o->AddComponent<Rigidbody>();
                rb->SetInterpolation(RigidbodyInterpolation::Interpolate);
                rb->SetAngularVelocity({0, 3, 0});
            } else if (Time::frameCount() == 9) {
                // Read just before the removal, so it is the interpolated pose. The object has to
                // stay there and not jump to the physics pose.
                kept = o->transform().position();
                Rigidbody* rb = o->GetComponent<Rigidbody>();
                if (immediate) {
                    DestroyImmediate(rb);
                } else {
                    Destroy(rb);
                }
            }
        };
        world.Step(9);
        // Holds for both ways of removal: by the end of frame 9 a deferred Destroy has been
        // carried out too.
        ASSERT_EQ(o->GetComponent<Rigidbody>(), nullptr);
        EXPECT_LT(kept.y, 2.0f) << "it fell while it had a body";
        Quaternion keptRotation = o->transform().rotation();
        // The body is drawn after about 2.5 steps of spin at 3 radians per second, roughly 8
        // degrees, so an identity rotation here would mean the pose was lost.
        EXPECT_GT(Quaternion::Angle(keptRotation, Quaternion::identity()), 1.0f);
        for (int frame = 10; frame <= 14; ++frame) {
            world.Step();
            // Compared exactly, with no tolerance: once the body is gone, nothing should write to
            // the transform again.
            EXPECT_EQ(o->transform().position(), kept) << frame;
            EXPECT_EQ(o->transform().rotation(), keptRotation) << frame;
        }
    }
}

TEST_F(InterpolationTest, AddingAColliderUnderABodyKeepsItsVelocity) {
    Rigidbody* rb = MakeBox({0, 0, 0});
    rb->SetAngularDrag(0);
    rb->SetVelocity({2, 0, 0});
    world.Step(2);
    Vector3 before = rb->position();

    SceneObject* child = SceneObject::Create("Part", &rb->transform());
    child->transform().SetLocalPosition({0, 0, 3});
    child->AddComponent<BoxCollider>();
    // Checked without a step in between, so the mass properties must be up to date as soon as they
    // are read. Equal boxes at z = 0 and z = 3 balance at 1.5.
    EXPECT_TRUE(Close(rb->centerOfMass(), {0, 0, 1.5f}, 1e-6f)) << "two equal boxes";
    EXPECT_TRUE(Close(rb->velocity(), {2, 0, 0}, 1e-6f));
    EXPECT_TRUE(Close(rb->position(), before, 1e-6f));
    world.Step();
    EXPECT_TRUE(Close(rb->velocity(), {2, 0, 0}, 1e-5f));
    // The position is that of the object's origin, so it must not follow the centre of mass to z =
    // 1.5.
    EXPECT_TRUE(Close(rb->position(), before + Vector3{2 * kDt, 0, 0}, 1e-5f));

    // Spinning: every point keeps its velocity across the rebuild.
    rb->SetAngularVelocity({0, 1, 0});
    // Read while the child is still part of the body, to compare the same world point before and
    // after.
    Vector3 tip = child->transform().position();
    Vector3 tipVelocity = rb->GetPointVelocity(tip);
    // Turning the part off moves the centre of mass back by 1.5, so the velocity there has to
    // change for the motion to stay the same. The tip moves at 2 + 1 * 1.5 = 3.5 before.
    // Afterwards the centre moves at 2 - 1.5 = 0.5, and the tip, now 3 away, at 0.5 + 3 = 3.5.
    child->GetComponent<BoxCollider>()->SetEnabled(false);
    EXPECT_TRUE(Close(rb->centerOfMass(), Vector3::zero(), 1e-6f));
    EXPECT_TRUE(Close(rb->GetPointVelocity(tip), tipVelocity, 1e-5f));
    EXPECT_TRUE(Close(rb->angularVelocity(), {0, 1, 0}, 1e-6f));
}

}  // namespace
}  // namespace engine::testing
