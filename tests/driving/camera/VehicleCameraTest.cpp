// The follow camera: focus and its callback, the load order that keeps the
// first assignment undamped, the constraint target, the throttle distance,
// the temporary damping's fade, the width-keeping distance and the camera
// geometry.
#include <gtest/gtest.h>

#include <cmath>

#include "core/constraints/TargetConstraints.h"
#include "driving/camera/AdaptCameraDistanceToEnsureWidth.h"
#include "driving/camera/CameraUtility.h"
#include "driving/camera/VehicleCamera.h"
#include "driving/vehicle/Vehicle.h"
#include "engine/base/Log.h"
#include "engine/math/Mathf.h"
#include "engine/render/CameraRig.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "engine/scene/Transform.h"
#include "engine/scene/TypeRegistry.h"

namespace driving::testing {
namespace {

using engine::SceneObject;

// A car as the camera sees it: its hub, input and camera target.
Vehicle* MakeCar(const char* name) {
    SceneObject* o = SceneObject::Create(name);
    Vehicle* car = o->AddComponent<Vehicle>();
    car->input = o->AddComponent<Vehicle_Input>();
    // The target is a child object, so moving the car moves the point the camera follows.
    SceneObject* point = SceneObject::Create("CameraTarget", &o->transform());
    auto* target = point->AddComponent<Vehicle_CameraTarget>();
    target->targetTransform = &point->transform();
    car->cameraTarget = target;
    return car;
}

// Holds the rig and raw pointers into its world. BuildRig is called by the tests that need the
// full rig; the one without framing builds its own and leaves the other pointers null.
class VehicleCameraTest : public ::testing::Test {
protected:
    // The level's rig: a manager naming carA, the virtual camera with its
    // framing (dampings 0.5, 1, 1.5) and the camera hub with every companion,
    // made live as one load.
    void BuildRig() {
        // One load lets the references be filled in after AddComponent and still be in place when
        // the components go live.
        world.Load([&] {
            manager = SceneObject::Create("Vehicles")->AddComponent<VehicleManager>();
            carA = MakeCar("CarA");
            carB = MakeCar("CarB");
            manager->mainVehicle = carA;
            follow = SceneObject::Create("CameraFollow")
                         ->AddComponent<core::PositionConstraint_LateUpdate>();
            follow->controlledTransform = &follow->transform();
            SceneObject* rig = SceneObject::Create("CameraRig");
            virtualCamera = rig->AddComponent<engine::VirtualCamera>();
            virtualCamera->follow = &follow->transform();
            framing = rig->AddComponent<engine::CameraFraming>();
            // Three different dampings, so a fade that mixes up the axes or restores the wrong one
            // shows.
            framing->xDamping = 0.5f;
            framing->yDamping = 1.0f;
            framing->zDamping = 1.5f;
            camera = rig->AddComponent<VehicleCamera>();
            camera->virtualCamera = virtualCamera;
            // Listed in reverse so the execution orders, not the listing,
            // decide who goes live first.
            distance = rig->AddComponent<VehicleCamera_DistanceAccordingToAcceleration>();
            distance->vehicleCamera = camera;
            target = rig->AddComponent<
                VehicleCamera_SetTransformConstraintTargetToVehicleCameraTarget>();
            target->vehicleCamera = camera;
            target->constraint = follow;
            fade =
                rig->AddComponent<VehicleCamera_OnFocusedVehicleChange_AddTemporaryCameraDamping>();
            fade->vehicleCamera = camera;
            fade->damping = 2;
            fade->dampingDuration = 0.5f;
            toMain = rig->AddComponent<VehicleCamera_SetVehicleToMainVehicle>();
            toMain->vehicleCamera = camera;
        });
        // Subscribed after the load, so the focus set during it is not counted and changes starts
        // at 0.
        camera->onFocusedVehicleChange.Subscribe(camera, [this] { ++changes; });
    }

    engine::TestWorld world;
    VehicleManager* manager = nullptr;
    Vehicle* carA = nullptr;
    Vehicle* carB = nullptr;
    core::PositionConstraint_LateUpdate* follow = nullptr;
    engine::VirtualCamera* virtualCamera = nullptr;
    engine::CameraFraming* framing = nullptr;
    VehicleCamera* camera = nullptr;
    VehicleCamera_DistanceAccordingToAcceleration* distance = nullptr;
    VehicleCamera_SetTransformConstraintTargetToVehicleCameraTarget* target = nullptr;
    VehicleCamera_OnFocusedVehicleChange_AddTemporaryCameraDamping* fade = nullptr;
    VehicleCamera_SetVehicleToMainVehicle* toMain = nullptr;
    int changes = 0;
};

TEST(VehicleCameraOrders, CompanionsGoLiveAfterTheHubInTheirOrder) {
    struct Case {
        const engine::TypeInfo& type;
        int order;
    };
    using engine::TypeRegistry;
    // The hub comes first so its companions find it ready. The main car is assigned at 1, before
    // the damping companion at 2 can react, which keeps the load undamped. The constraint
    // companion at 3 therefore has to pick up a focus that is already set.
    const Case cases[] = {
        {TypeRegistry::Get<VehicleCamera>(), 0},
        {TypeRegistry::Get<VehicleCamera_SetVehicleToMainVehicle>(), 1},
        {TypeRegistry::Get<VehicleCamera_OnFocusedVehicleChange_AddTemporaryCameraDamping>(), 2},
        {TypeRegistry::Get<VehicleCamera_SetTransformConstraintTargetToVehicleCameraTarget>(), 3},
        {TypeRegistry::Get<VehicleCamera_DistanceAccordingToAcceleration>(), 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.type.executionOrder(), c.order) << c.type.name();
    }
    // The distance is written in LateUpdate, so the type must report that hook as overridden.
    EXPECT_TRUE(TypeRegistry::Get<VehicleCamera_DistanceAccordingToAcceleration>().overrides(
        engine::kHookLateUpdate));
}

TEST_F(VehicleCameraTest, TheLoadFocusesTheMainCarAndPointsTheConstraintWithoutDamping) {
    BuildRig();
    EXPECT_TRUE(camera->Initialized());
    // BuildRig never hands the framing to the hub, which has to find it through its virtual
    // camera.
    EXPECT_EQ(camera->FramingTransposer(), framing);
    EXPECT_EQ(camera->FocusedVehicle(), carA);
    EXPECT_EQ(follow->targetTransform.Get(), carA->cameraTarget->targetTransform.Get());
    world.Step();
    // Exact equality is meant: even a small leftover of the extra damping would fail.
    EXPECT_EQ(framing->xDamping, 0.5f) << "the assignment at load adds no damping";
    EXPECT_EQ(follow->transform().position(), carA->cameraTarget->transform().position());

    // A new main car moves the focus and the constraint, once.
    carB->transform().SetPosition({4, 0, 0});
    // Only the manager is told. The change travels from it to the camera hub and on to the
    // constraint and the damping, all before the call returns.
    manager->SetMainVehicle(carB);
    EXPECT_EQ(camera->FocusedVehicle(), carB);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(follow->targetTransform.Get(), carB->cameraTarget->targetTransform.Get());
    EXPECT_GT(framing->xDamping, 0.5f);
    // The constraint has its new target already, but the follow object moves only when a frame
    // runs.
    world.Step();
    EXPECT_EQ(follow->transform().position().x, 4);
}

TEST_F(VehicleCameraTest, TheSameFocusTwiceRaisesOneCallback) {
    BuildRig();
    camera->SetFocusedVehicle(carB);
    camera->SetFocusedVehicle(carB);
    EXPECT_EQ(changes, 1);
    // Clearing the focus counts as a change and raises the callback, although the constraint has
    // nothing new to point at.
    camera->SetFocusedVehicle(nullptr);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(follow->targetTransform.Get(), carB->cameraTarget->targetTransform.Get())
        << "with no focused car the constraint keeps its target";
    // Calling the handler directly skips the comparison with the current focus, so it raises the
    // callback even though the focus is still null.
    camera->_OnFocusedVehicleChange();
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(camera->FocusedVehicle(), nullptr);
}

TEST_F(VehicleCameraTest, WithoutFramingTheCameraStaysUninitialisedAndWritesNothing) {
    world.Load([&] {
        SceneObject* rig = SceneObject::Create("CameraRig");
        virtualCamera = rig->AddComponent<engine::VirtualCamera>();
        camera = rig->AddComponent<VehicleCamera>();
        camera->virtualCamera = virtualCamera;
        distance = rig->AddComponent<VehicleCamera_DistanceAccordingToAcceleration>();
        distance->vehicleCamera = camera;
    });
    // The distance companion runs this frame against a hub that has no framing and must get
    // through it without one.
    world.Step();
    EXPECT_FALSE(camera->Initialized());
    EXPECT_EQ(camera->FramingTransposer(), nullptr);
}

TEST_F(VehicleCameraTest, ThrottleDrawsTheDistanceOutAndBackWithoutOvershoot) {
    BuildRig();
    const float dt = static_cast<float>(engine::TestWorld::kFrameDelta);
    // A second SmoothDamp run beside the component. rate carries the velocity between frames, so
    // both must advance once per frame with the same dt to stay equal.
    float expected = 0, rate = 0;
    carA->input->accelerate = 1;
    for (int i = 0; i < 60; ++i) {
        world.Step();
        expected = engine::Mathf::SmoothDamp(expected, 1, rate, 0.1f, dt);
        ASSERT_NEAR(distance->GetAccelerationPercent(), expected, 1e-5f);
        // Checked every frame, since an overshoot in the middle would be gone by the end. The
        // distance runs from 60 without throttle to 90 at full throttle.
        ASSERT_LE(framing->cameraDistance, 90);
    }
    EXPECT_EQ(distance->debug_accelerationPercent, 1);
    EXPECT_NEAR(framing->cameraDistance, 90, 0.05f);
    EXPECT_GT(distance->GetAccelerationPercent(), 0.99f);
    carA->input->accelerate = 0;
    // After one smoothing time about (1 + 2) * e^-2 = 0.41 of the way remains, so the distance is
    // near 60 + 30 * 0.41 = 72, inside the two bounds below.
    world.Step(6);  // 0.1 s: about 60 % of the way back
    EXPECT_GT(framing->cameraDistance, 65);
    EXPECT_LT(framing->cameraDistance, 80);
    for (int i = 0; i < 60; ++i) {
        world.Step();
        ASSERT_GE(framing->cameraDistance, 60);
    }
    EXPECT_NEAR(framing->cameraDistance, 60, 0.05f);
}

TEST_F(VehicleCameraTest, NoFocusedCarOrADestroyedOneReadsAsNoThrottle) {
    BuildRig();
    carA->input->accelerate = 1;
    world.Step(30);
    // carA dangles from here on and must not be used again; the camera's own reference to the car
    // has to read as empty.
    engine::DestroyImmediate(&carA->sceneObject());
    // The throttle reads 0 at once, but the distance still needs these frames to ease back to 60.
    world.Step(60);
    EXPECT_EQ(distance->debug_accelerationPercent, 0);
    EXPECT_NEAR(framing->cameraDistance, 60, 0.05f);
    camera->SetFocusedVehicle(nullptr);
    world.Step();
    EXPECT_EQ(distance->debug_accelerationPercent, 0);
}

TEST_F(VehicleCameraTest, AFocusChangeDuringTheFadeRestartsItAndTheFadeEndsOnTheInitialDampings) {
    BuildRig();
    const float dt = static_cast<float>(engine::TestWorld::kFrameDelta);
    // A frame has to pass first, because the fade's first step runs inside the focus call below
    // and uses the frame's delta.
    world.Step();
    camera->SetFocusedVehicle(carB);  // the fade's first step runs at once
    // The extra damping of 2 falls linearly over 0.5 s. One frame takes 1/30 of it, leaving 0.5 +
    // 2 * 29/30 = 2.433.
    EXPECT_NEAR(framing->xDamping, 0.5f + 2 * (1 - dt / 0.5f), 1e-5f);
    EXPECT_NEAR(framing->yDamping, 1.0f + 2 * (1 - dt / 0.5f), 1e-5f);
    world.Step(15);  // a quarter second: half of the extra is gone
    // 16 steps have run, the one inside the call and 15 frames, leaving 1.5 + 2 * 14/30 = 2.433.
    EXPECT_NEAR(framing->zDamping, 1.5f + 2 * (1 - 16 * dt / 0.5f), 1e-4f);
    // A change during a running fade only resets its time and takes no step of its own, so one
    // frame later a single dt is gone. The extra is added to the initial 1.5, not to the value
    // faded so far, which gives 3.433.
    camera->SetFocusedVehicle(carA);
    world.Step();
    EXPECT_NEAR(framing->zDamping, 1.5f + 2 * (1 - dt / 0.5f), 1e-4f) << "restarted at full";
    // One second is well past the fade's half second. The last step must write the stored dampings
    // back exactly, as the checks allow no tolerance.
    world.Step(60);
    EXPECT_EQ(framing->xDamping, 0.5f);
    EXPECT_EQ(framing->yDamping, 1.0f);
    EXPECT_EQ(framing->zDamping, 1.5f);
    // One fade per lifetime: a later change adds nothing.
    camera->SetFocusedVehicle(carB);
    world.Step();
    EXPECT_EQ(framing->xDamping, 0.5f);
}

TEST(CameraUtility, WidthTenAtSixtyDegreesOnAPortraitScreen) {
    engine::TestWorld world;  // a 540 x 960 screen, 9:16
    // The width follows from the tangent, not from the angle: tan(30) * 9/16 = 0.325, whose
    // arctangent doubled is 35.98 degrees. Scaling 60 by 9/16 would give 33.75.
    EXPECT_NEAR(CameraUtility::FovHeightToFovWidth(60), 35.98f, 0.01f);
    // Half the width over that tangent: 5 / 0.325 = 15.40. By height it is 5 / tan(30) = 8.66, so
    // on a portrait screen the width needs the longer distance.
    EXPECT_NEAR(CameraUtility::ComputeCameraDistance_ByWidth(10, 60), 15.40f, 0.01f);
    EXPECT_NEAR(CameraUtility::ComputeCameraDistance_ByHeight(10, 60), 8.660f, 0.001f);
    // With the size passed in, the test screen is not used; a landscape ratio makes the width
    // angle larger than the height angle.
    EXPECT_NEAR(CameraUtility::FovHeightToFovWidth(60, 1600, 900), 91.49f, 0.01f);
}

TEST(AdaptVirtualCameraDistanceToEnsureWidth, AppliesOnItsFirstFrameOrReportsAMissingFraming) {
    engine::TestWorld world;
    AdaptVirtualCameraDistanceToEnsureWidth* adapt = nullptr;
    engine::CameraFraming* framing = nullptr;
    world.Load([&] {
        SceneObject* rig = SceneObject::Create("CameraRig");
        auto* vc = rig->AddComponent<engine::VirtualCamera>();
        framing = rig->AddComponent<engine::CameraFraming>();
        adapt = rig->AddComponent<AdaptVirtualCameraDistanceToEnsureWidth>();
        adapt->virtualCamera = vc;
    });
    EXPECT_EQ(framing->cameraDistance, 10) << "not before its first frame";
    world.Step();
    // The same 15.40 as for a width of 10 at 60 degrees on the test screen, here from the
    // component's default settings.
    EXPECT_NEAR(framing->cameraDistance, 15.40f, 0.01f);
    EXPECT_EQ(adapt->ComputeDistance(), framing->cameraDistance);

    // The capture must exist before the step, because the error is reported on the component's
    // first frame.
    engine::LogCapture log;
    world.Load([&] {
        SceneObject* bare = SceneObject::Create("Bare");
        adapt = bare->AddComponent<AdaptVirtualCameraDistanceToEnsureWidth>();
        // This object gets a virtual camera but no CameraFraming, so there is no distance to
        // write.
        adapt->virtualCamera = bare->AddComponent<engine::VirtualCamera>();
    });
    world.Step();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Adapt Camera is not setuped correctly"));
    // The object's name has to appear in an error, so that the wrongly set up camera can be found
    // in a scene.
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Bare"));
}

}  // namespace
}  // namespace driving::testing
