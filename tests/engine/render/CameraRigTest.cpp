// The virtual-camera rig: framing with per-axis damping on the view's axes,
// the first update snapping, frame-rate independence, the output camera and
// the noise profile's sum.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/Camera.h"
#include "engine/render/CameraRig.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "engine/scene/Transform.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/time/Time.h"

namespace engine::testing {
namespace {

// Moves its object at a constant velocity in the frame step.
class Mover : public Behaviour {
public:
    Vector3 velocity;
    void Update() override {
        // Scaling by the frame time makes velocity units per second, so the distance covered does
        // not depend on the frame rate and a time scale of 0 stops the target.
        transform().SetPosition(transform().position() +
                                velocity * static_cast<float>(Time::deltaTime()));
    }
};

// Plain pointers into the scene that MakeRig builds. The struct frees nothing, and the tests use
// it only while their TestWorld is in scope.
struct Rig {
    Transform* target = nullptr;
    Mover* mover = nullptr;
    VirtualCamera* virtualCamera = nullptr;
    CameraFraming* framing = nullptr;
    Camera* output = nullptr;
};

// A rig turned 30 degrees down, following a moving target at distance 10.
Rig MakeRig(TestWorld& world, Vector3 velocity, float damping[3]) {
    Rig r;
    // The lambda fills r by reference, so it has to run before MakeRig returns its copy.
    world.Load([&] {
        SceneObject* target = SceneObject::Create("Target");
        r.target = &target->transform();
        r.mover = target->AddComponent<Mover>();
        r.mover->velocity = velocity;
        r.output = SceneObject::Create("Main Camera")->AddComponent<Camera>();
        SceneObject* rig = SceneObject::Create("Rig");
        rig->transform().SetRotation(Quaternion::Euler(30, 0, 0));
        // Far from the goal on purpose, so that a missing snap shows. With the target at the
        // origin, the tracked point is (0, 1, 0) and ten units back along the tilted view gives
        // about (0, 6, -8.66).
        rig->transform().SetPosition({50, 50, 50});
        r.virtualCamera = rig->AddComponent<VirtualCamera>();
        r.virtualCamera->follow = r.target;
        r.virtualCamera->outputCamera = r.output;
        r.virtualCamera->lens.fieldOfView = 40;
        r.virtualCamera->lens.nearClipPlane = 0.5f;
        r.virtualCamera->lens.farClipPlane = 300;
        r.framing = rig->AddComponent<CameraFraming>();
        r.framing->cameraDistance = 10;
        r.framing->trackedObjectOffset = {0, 1, 0};
        r.framing->xDamping = damping[0];
        r.framing->yDamping = damping[1];
        r.framing->zDamping = damping[2];
    });
    return r;
}

// Asks the framing for its undamped goal at the target's present position, so what Gap measures is
// the lag alone.
Vector3 Wanted(const Rig& r) {
    return r.framing->WantedPosition(r.target->position(), r.virtualCamera->transform().rotation());
}

// The rig's offset from where it should be, on its own view axes.
Vector3 Gap(const Rig& r) {
    // The inverse rotation carries the world difference onto the view's axes, where each damping
    // value acts on one component. A camera left below its goal gets a negative y.
    return Quaternion::Inverse(r.virtualCamera->transform().rotation()) *
           (r.virtualCamera->transform().position() - Wanted(r));
}

// Mover shifts the target in Update. The rig has to run after that to frame the position of the
// same frame, which the exact-follow test below depends on.
TEST(CameraRig, RunsLateAtOrder500) {
    const TypeInfo& type = TypeRegistry::Get<VirtualCamera>();
    EXPECT_EQ(type.executionOrder(), 500);
    EXPECT_TRUE(type.overrides(kHookLateUpdate));
}

TEST(CameraRig, WithoutDampingTheCameraFollowsExactlyAndDrivesTheOutput) {
    TestWorld world;
    float none[3] = {0, 0, 0};
    Rig r = MakeRig(world, {3, 0, 4}, none);
    const Quaternion turned = r.virtualCamera->transform().rotation();
    for (int i = 0; i < 5; ++i) {
        world.Step();
        // Worked out from the offset and distance instead of through Wanted, so a mistake in the
        // framing's own formula cannot cancel itself out.
        Vector3 expected =
            r.target->position() + Vector3{0, 1, 0} - (turned * Vector3::forward()) * 10.0f;
        EXPECT_LT(Vector3::Distance(r.virtualCamera->transform().position(), expected), 1e-4f);
    }
    EXPECT_EQ(r.virtualCamera->transform().rotation(), turned) << "it never rotates itself";
    // Compared exactly, unlike the goal above: the output has to take over the rig's pose as it
    // is, along with the lens values.
    EXPECT_EQ(r.output->transform().position(), r.virtualCamera->transform().position());
    EXPECT_EQ(r.output->transform().rotation(), turned);
    EXPECT_EQ(r.output->fieldOfView, 40);
    EXPECT_EQ(r.output->nearClipPlane, 0.5f);
    EXPECT_EQ(r.output->farClipPlane, 300);
}

TEST(CameraRig, TheFirstUpdateSnapsThenEachDampedAxisLagsOnItsOwn) {
    TestWorld world;
    float yOnly[3] = {0, 0.5f, 0};
    Rig r = MakeRig(world, {0, 0, 0}, yOnly);
    world.Step();
    EXPECT_LT(Gap(r).magnitude(), 1e-4f) << "snapped from (50, 50, 50)";

    // A move along every view axis within one frame: only the damped one
    // (up) is left behind, by what the exact solution of the lag says for a
    // point moving evenly through the frame.
    const Quaternion turned = r.virtualCamera->transform().rotation();
    r.mover->velocity = {};
    // Rotating (2, 2, 2) by the view moves the target two units along each view axis, whatever the
    // rig's tilt.
    r.target->SetPosition(r.target->position() + turned * Vector3{2, 2, 2});
    world.Step();
    Vector3 gap = Gap(r);
    const float dt = static_cast<float>(TestWorld::kFrameDelta);
    // The lag g follows g' = v - g / T, with T = 0.5 and v = 2 / dt. Starting from zero, it
    // reaches v * T * (1 - exp(-dt / T)) after one frame. A frame of 1/60 s would give 60 *
    // 0.0328, or about 1.97 of the 2 units.
    const float behind = 2 * (0.5f / dt) * (1 - std::exp(-dt / 0.5f));
    EXPECT_NEAR(gap.x, 0, 1e-4f);
    EXPECT_NEAR(gap.y, -behind, 1e-4f);
    EXPECT_GT(behind, 1.9f);
    EXPECT_NEAR(gap.z, 0, 1e-4f);

    // Re-enabling the framing snaps again.
    r.framing->SetEnabled(false);
    // Five world units up are about 4.33 along the tilted view's up axis, the damped one, so
    // easing instead of snapping would leave a gap in the last check.
    r.target->SetPosition(r.target->position() + Vector3{0, 5, 0});
    world.Step();
    r.framing->SetEnabled(true);
    world.Step();
    EXPECT_LT(Gap(r).magnitude(), 1e-4f);
}

TEST(CameraRig, AFrameTimeOfZeroMovesNothing) {
    TestWorld world;
    float damped[3] = {0.3f, 0.3f, 0.3f};
    Rig r = MakeRig(world, {0, 0, 0}, damped);
    world.Step();
    r.target->SetPosition(r.target->position() + Vector3{4, 0, 0});
    Vector3 before = r.virtualCamera->transform().position();
    // The scale is set through a static call, so it goes back to 1 below, both for the closing
    // step and for whatever runs next. The target is already displaced, so the rig has a gap to
    // close as soon as time passes.
    Time::SetTimeScale(0);
    world.Step(3);
    EXPECT_EQ(r.virtualCamera->transform().position(), before);
    Time::SetTimeScale(1);
    world.Step();
    EXPECT_NE(r.virtualCamera->transform().position(), before);
}

TEST(CameraRig, ThirtyAndSixtyFramesASecondReachTheSamePose) {
    float damped[3] = {0.2f, 0.4f, 0.8f};
    Vector3 at[2];
    double rates[2] = {30, 60};
    for (int i = 0; i < 2; ++i) {
        TestWorld world;
        world.SetFrameDelta(1.0 / rates[i]);
        Rig r = MakeRig(world, {0, 0, 0}, damped);
        // The target stands still while the rig snaps, because this first frame differs in length
        // between the runs. Moving already, the target would be 0.2 along x at 30 frames a second
        // but 0.1 at 60.
        world.Step();
        r.mover->velocity = {6, 0, 12};
        // This is 45 frames in one run and 90 in the other, and both take the target to (9, 0,
        // 18).
        world.StepSeconds(1.5);
        at[i] = r.virtualCamera->transform().position();
        // Without a real lag the two poses would agree trivially and the comparison below would
        // prove nothing.
        EXPECT_GT(Gap(r).magnitude(), 1.0f) << "moving and lagging";
    }
    EXPECT_LT(Vector3::Distance(at[0], at[1]), 0.01f);
}

TEST(CameraRig, NoiseIsTheSumOfEachAxisSinusoids) {
    TestWorld world;
    CameraNoiseProfile noise;
    // Each triple is frequency in cycles per second, amplitude, and phase in degrees.
    noise.x = {{1, 2, 0}, {0.5f, 1, 90}};
    noise.z = {{2, 1, 30}};
    Vector3 at0 = noise.Position(0);
    EXPECT_NEAR(at0.x, 1, 1e-5f);  // 2 sin 0 + 1 sin 90
    EXPECT_EQ(at0.y, 0);
    EXPECT_NEAR(at0.z, 0.5f, 1e-5f);
    // After a quarter second the x terms stand at 90 and 45 + 90 = 135 degrees, giving 2 sin 90 +
    // sin 135. The z term stands at 180 + 30 = 210.
    Vector3 quarter = noise.Position(0.25);
    EXPECT_NEAR(quarter.x, 2 + std::sin(135 * 3.14159265f / 180), 1e-5f);
    EXPECT_NEAR(quarter.z, std::sin(210 * 3.14159265f / 180), 1e-5f);
    EXPECT_EQ(CameraNoiseProfile{}.Position(3), Vector3::zero());
}

}  // namespace
}  // namespace engine::testing
