// The touch driving controllers on a minimal car (hub, input, body with a
// heading frame, no rigid body) under an orthographic camera looking
// straight down, so that screen up is world +z and screen right world +x.
// The stick's own frame step is switched off in most tests so that the value
// set with SetStick is what the next physics step reads; one test drives the
// stick with a finger to show the one-frame lag.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "driving/controllers/Vehicle_Human.h"
#include "driving/controllers/Vehicle_Human_DrivingController.h"
#include "driving/controllers/Vehicle_Human_DrivingController_Visuals.h"
#include "driving/vehicle/Vehicle.h"
#include "driving/vehicle/VehicleFlags.h"
#include "driving/vehicle/VehicleSettings.h"
#include "driving/vehicle/Vehicle_Body.h"
#include "driving/vehicle/Vehicle_Movement.h"
#include "engine/base/Log.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "engine/scene/Transform.h"
#include "engine/scene/TypeRegistry.h"
#include "game_flow/game/CallFirstLoadGame.h"
#include "game_flow/game/Game.h"
#include "game_flow/game/Game_CustomRestarter.h"
#include "input_ui/buttons/Button.h"
#include "input_ui/stick/TouchButtonController_Stick.h"
#include "input_ui/touch/TouchButtonController.h"
#include "input_ui/touch/TouchControllerScheduler.h"
#include "input_ui/touch/TouchUsageManager.h"

namespace driving {
namespace {

using engine::Quaternion;
using engine::SceneObject;
using engine::Vector2;
using engine::Vector3;
using GameFramework::Game;
using PointToDirection = Vehicle_Human_DrivingController_PointToDirection;
using Swerve = Vehicle_Human_DrivingController_SwerveLeftRight;
using ArrowOrientation = Vehicle_Human_DrivingController_PointToDirection_Visual_LocalOrientation;
using ArrowLength = Vehicle_Human_DrivingController_PointToDirection_Visual_LocalForwardOffset;

// Seconds per frame. At this length one frame holds one physics step, which Hold relies on. The
// smoothing test repeats the value as 0.02f, so the two must change together.
constexpr double kStep = 0.02;

// The screen direction of a heading `degrees` clockwise from world +z, as
// the top-down camera shows it.
Vector2 ScreenHeading(double degrees) {
    // Sine goes to x and cosine to y because the angle starts at screen up and grows to the right:
    // 0 gives (0, 1), 90 gives (1, 0). The result has length 1, so a stick held there also means
    // full throttle.
    const double r = degrees * 3.14159265358979323846 / 180.0;
    return {static_cast<float>(std::sin(r)), static_cast<float>(std::cos(r))};
}

// What a test may change about the scene made by Build. The defaults give a running game, a camera
// above the car and a car heading towards world +z.
struct SceneOptions {
    bool startGame = true;
    // Without a camera the stick has no direction on the ground; a test can add one later through
    // MakeCamera.
    bool camera = true;
    // Camera rotation (Euler degrees) and position; the default looks
    // straight down on the car.
    Vector3 cameraEuler{90, 0, 0};
    Vector3 cameraPosition{0, 20, 0};
    // Degrees clockwise about world up, the same sense as ScreenHeading.
    float carHeading = 0.0f;
    // Let the stick compute its value from the finger every frame.
    bool liveStick = false;
};

// The members are plain pointers into the scene, filled by Build, so a test must call Build before
// Hold, Release or any of them. The settings belong to the fixture and are handed to the car by
// address, so a test can set them before it builds.
class DrivingControllerTest : public ::testing::Test {
protected:
    DrivingControllerTest() { world.SetFrameDelta(kStep); }
    // Ends the application run, so that the scene and the game state do not reach the next test.
    void TearDown() override { engine::TestWorld::NewApplicationRun(); }

    // A started game, the camera, the stick (with its touch controller and
    // button) and the car with the controller type C.
    template <class C>
    C* Build(SceneOptions options = {}, const std::function<void()>& extra = {}) {
        C* controller = nullptr;
        engine::Screen::SetDpi(254.0f);  // 100 pixels per centimetre
        world.Load([&] {
            SceneObject* g = SceneObject::Create("Game");
            game = g->AddComponent<Game>();
            // With false the game stays on its cover screen, which the tests use as a state that
            // is not play.
            game->immediateStart = options.startGame;
            // Only a stick that follows a real finger needs the touch scheduler and the usage
            // manager; SetStick works without them.
            if (options.liveStick) {
                SceneObject::Create("Scheduler")
                    ->AddComponent<UniButton::TouchControllerScheduler>();
                SceneObject::Create("Usage")->AddComponent<UniButton::TouchUsageManager>();
            }
            if (options.camera)
                MakeCamera(options);

            SceneObject* s = SceneObject::Create("Stick");
            button = s->AddComponent<UniButton::Button>();
            auto* touch = s->AddComponent<UniButton::TouchButtonController>();
            touch->controlledButton = button;
            stick = s->AddComponent<input_ui::TouchButtonController_Stick>();
            stick->touchButtonController = touch;
            stick->SetEnabled(options.liveStick);

            SceneObject* car = SceneObject::Create("Car");
            car->transform().SetRotation(Quaternion::AngleAxis(options.carHeading, Vector3::up()));
            // The body reads its heading from this child, which turns with the car because it is
            // parented to it.
            SceneObject* heading = SceneObject::Create("Heading", &car->transform());
            vehicle = car->AddComponent<Vehicle>();
            input = car->AddComponent<Vehicle_Input>();
            body = car->AddComponent<Vehicle_Body>();
            movement = car->AddComponent<Vehicle_Movement>();
            human = car->AddComponent<Vehicle_Human>();
            vehicle->settings = &settings;
            vehicle->input = input;
            vehicle->body = body;
            vehicle->movement = movement;
            input->vehicle = vehicle;
            body->vehicle = vehicle;
            body->forwardTransform = &heading->transform();
            movement->vehicle = vehicle;
            human->vehicle = vehicle;
            controller = car->AddComponent<C>();
            controller->human = human;
            controller->touchStick = stick;

            // Runs inside the load, once the car and the controller are wired, so it can attach
            // more components to them. The controller has not been returned to the test yet, so
            // anything that points to it has to be set after Build.
            if (extra)
                extra();
            // Added last, after the extra components, so that the whole scene is in place when the
            // game is started.
            g->AddComponent<GameFramework::CallFirstLoadGame_OnLastAwake>();
        });
        return controller;
    }

    void MakeCamera(const SceneOptions& options) {
        SceneObject* c = SceneObject::Create("Camera");
        c->transform().SetPosition(options.cameraPosition);
        c->transform().SetRotation(Quaternion::Euler(options.cameraEuler));
        camera = c->AddComponent<engine::Camera>();
        // In an orthographic view a screen direction maps to the same ground direction wherever
        // the car stands, so the expected angles need no perspective correction.
        camera->orthographic = true;
        camera->orthographicSize = 10.0f;
    }

    // Holds the stick at `value` for one frame (one physics step).
    void Hold(Vector2 value, int frames = 1) {
        // The controllers ask for a pressed button as well as a stick value. The button is still
        // pressed on return, and only Release lets it go.
        button->Press();
        for (int i = 0; i < frames; ++i) {
            stick->SetStick(value);
            world.Step();
        }
    }
    void Release(int frames = 1) {
        // The button goes up before the step, so the first physics step already sees a released
        // stick.
        button->Release();
        stick->SetStick(Vector2::zero());
        world.Step(frames);
    }

    engine::TestWorld world;
    VehicleSettings settings;
    Game* game = nullptr;
    engine::Camera* camera = nullptr;
    UniButton::Button* button = nullptr;
    input_ui::TouchButtonController_Stick* stick = nullptr;
    Vehicle* vehicle = nullptr;
    Vehicle_Input* input = nullptr;
    Vehicle_Body* body = nullptr;
    Vehicle_Movement* movement = nullptr;
    Vehicle_Human* human = nullptr;
};

// ---- Point to direction ---------------------------------------------------

struct SteerCase {
    const char* name;
    float carHeading;
    Vector2 stick;  // on screen
    // Degrees from the car's heading to the stick, positive to the right.
    float angle;
    // From -1, full left, to 1, full right.
    float steer;
    float throttle;
};

// Runs the same checks for each row of the table below, each in a scene of its own.
class PointToDirectionSteerTest : public DrivingControllerTest,
                                  public ::testing::WithParamInterface<SteerCase> {};

TEST_P(PointToDirectionSteerTest, SteersByTheAngleAndThrottlesByTheLength) {
    const SteerCase& c = GetParam();
    SceneOptions options;
    options.carHeading = c.carHeading;
    PointToDirection* controller = Build<PointToDirection>(options);
    ASSERT_TRUE(game->IsGamePlay());
    Hold(c.stick);
    EXPECT_NEAR(controller->debug_angleToStick, c.angle, 1e-3f);
    EXPECT_NEAR(input->steer, c.steer, 1e-4f);
    EXPECT_NEAR(input->accelerate, c.throttle, 1e-4f);
    EXPECT_NEAR(controller->debug_steer, c.steer, 1e-4f);
    // The debug percent maps the steer from -1..1 to 0..1, so a steer of 0.5 is shown as 0.75.
    EXPECT_NEAR(controller->debug_steerPercent, (c.steer + 1) / 2, 1e-4f);
    EXPECT_NEAR(controller->debug_accelerationPercent, c.throttle, 1e-4f);
    // The stick is stored as given, without the dead zone taken off. This holds for the row at
    // exactly 0.05 too, so the edge of the dead zone still counts as a valid stick.
    EXPECT_EQ(controller->lastStick, c.stick);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PointToDirectionSteerTest,
    ::testing::Values(SteerCase{"Ahead", 0, {0, 1}, 0, 0, 1},
                      SteerCase{"Right15", 0, ScreenHeading(15), 15, 0.5f, 1},
                      SteerCase{"Left15", 0, ScreenHeading(-15), -15, -0.5f, 1},
                      SteerCase{"Left45", 0, ScreenHeading(-45), -45, -1, 1},
                      SteerCase{"Right90", 0, {1, 0}, 90, 1, 1},
                      // Exactly behind is a full left turn, never a right one.
                      SteerCase{"Behind", 0, {0, -1}, -180, -1, 1},
                      // The angle is measured from the car's heading, not
                      // from screen up.
                      SteerCase{"TurnedCarRight15", 90, ScreenHeading(105), 15, 0.5f, 1},
                      SteerCase{"HalfThrottle", 0, {0, 0.525f}, 0, 0, 0.5f},
                      SteerCase{"AtTheDeadZone", 0, {0, 0.05f}, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DrivingControllerTest, TheAngleForMaxSteerComesFromTheSettings) {
    // The same stick at 15 degrees that gave 0.5 with the default now gives 15 / 60, which is
    // 0.25.
    settings.pointToDirectionAngleForMaxSteer = 60.0f;
    Build<PointToDirection>();
    Hold(ScreenHeading(15));
    EXPECT_NEAR(input->steer, 0.25f, 1e-4f);
}

// One situation in which the stick must not move the car.
struct InvalidCase {
    const char* name;
    // Run after the scene is live, before the step.
    std::function<void(Game&, Vehicle&)> setUp;
    // Whether the button is held; a deflected stick with the button up must be ignored.
    bool pressed;
    Vector2 stick;
    // False leaves the game on the cover screen.
    bool startGame;
};

class PointToDirectionInvalidTest : public DrivingControllerTest,
                                    public ::testing::WithParamInterface<InvalidCase> {};

// For this controller an invalid stick means writing zeros, not leaving the commands alone. A
// command left from before would otherwise keep the car moving after a release or a game over.
TEST_P(PointToDirectionInvalidTest, WritesNoThrottleAndNoSteerEveryStep) {
    const InvalidCase& c = GetParam();
    SceneOptions options;
    options.startGame = c.startGame;
    // Build makes no driving flag, so it is added here for the case that switches driving off.
    PointToDirection* controller = Build<PointToDirection>(options, [this] {
        auto* flag = vehicle->sceneObject().AddComponent<Vehicle_DrivingEnabled>();
        flag->vehicle = vehicle;
        vehicle->drivingEnabled = flag;
    });
    // Several cases have no set-up, and calling an empty std::function would throw.
    if (c.setUp)
        c.setUp(*game, *vehicle);
    // The commands are set to non-zero values before each of the two steps, so the zeros must be
    // written both times and not just on the change to invalid.
    for (int i = 0; i < 2; ++i) {
        input->accelerate = 0.7f;
        input->steer = 0.3f;
        if (c.pressed)
            button->Press();
        stick->SetStick(c.stick);
        world.Step();
        EXPECT_FALSE(controller->IsStickValid(c.stick));
        EXPECT_EQ(input->accelerate, 0.0f);
        EXPECT_EQ(input->steer, 0.0f);
    }
    EXPECT_EQ(controller->ComputeAccelerationPercent(), 0.0f);
}

// Each row fails one condition: the button, the dead zone (0.04 is below 0.05), play or the
// driving flag. The rows with a stick of (1, 0) would otherwise give full throttle and full steer.
INSTANTIATE_TEST_SUITE_P(
    Cases, PointToDirectionInvalidTest,
    ::testing::Values(
        InvalidCase{"Released", {}, false, {0.5f, 0.5f}, true},
        InvalidCase{"InsideTheDeadZone", {}, true, {0.04f, 0}, true},
        InvalidCase{"Cover", {}, true, {1, 0}, false},
        InvalidCase{"GameOver", [](Game& g, Vehicle&) { g.GameOver(); }, true, {1, 0}, true},
        InvalidCase{"LevelCompleted",
                    [](Game& g, Vehicle&) { g.LevelCompleted(true); },
                    true,
                    {1, 0},
                    true},
        InvalidCase{"DrivingDisabled",
                    [](Game&, Vehicle& v) { v.drivingEnabled->SetDrivingEnabled(false); },
                    true,
                    {1, 0},
                    true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DrivingControllerTest, LastStickStartsAsTheCarsHeadingOnScreen) {
    SceneOptions options;
    options.carHeading = 90.0f;
    PointToDirection* controller = Build<PointToDirection>(options);
    // In the load the camera goes live after the controller: it is taken
    // when the scene starts running.
    world.Step();
    EXPECT_EQ(controller->cameraComponent.Get(), camera);
    // A heading of 90 points to screen right, so the starting stick is (1, 0). The angle to it is
    // then 0, and a car that has not been touched yet has nothing to turn to.
    EXPECT_NEAR(controller->lastStick.x, 1.0f, 1e-5f);
    EXPECT_NEAR(controller->lastStick.y, 0.0f, 1e-5f);
    EXPECT_NEAR(controller->ComputeAngleToStick(), 0.0f, 1e-3f);

    // Disabling and enabling again resets it.
    Hold(ScreenHeading(135));
    controller->SetEnabled(false);
    // Enabling takes the heading again at once, without a step, so the stick held at 135 is
    // forgotten.
    controller->SetEnabled(true);
    EXPECT_NEAR(controller->lastStick.x, 1.0f, 1e-5f);
}

TEST_F(DrivingControllerTest, AfterReleaseTheAngleFollowsTheLastStickAsTheCarTurns) {
    PointToDirection* controller = Build<PointToDirection>();
    Hold(ScreenHeading(40));
    Release();
    EXPECT_EQ(input->steer, 0.0f);
    // Release sets the steer to 0 but keeps the last valid stick, so the angle is still 40. It is
    // measured from the car's present heading, which is why a turn of 30 leaves 10.
    EXPECT_NEAR(controller->ComputeAngleToStick(), 40.0f, 1e-3f);
    // The car turns towards the pointed heading: the angle shrinks.
    vehicle->transform().SetRotation(Quaternion::AngleAxis(30, Vector3::up()));
    EXPECT_NEAR(controller->ComputeAngleToStick(), 10.0f, 1e-3f);
}

// The camera goes live after the controllers in a load, and may come later
// still: until one exists the car gets no command.
TEST_F(DrivingControllerTest, WithoutACameraTheCarGetsNoCommandUntilOneComes) {
    engine::LogCapture logs;
    SceneOptions options;
    options.camera = false;
    options.carHeading = -90.0f;
    PointToDirection* controller = Build<PointToDirection>(options);
    // A value other than 0 shows that the controller writes zeros while it waits, instead of
    // returning early.
    input->accelerate = 0.5f;
    Hold(ScreenHeading(-75), 3);
    EXPECT_EQ(input->accelerate, 0.0f);
    EXPECT_EQ(input->steer, 0.0f);
    // Three frames pass without a camera, but the warning comes once, so a long wait does not
    // flood the log.
    EXPECT_EQ(logs.Count(engine::LogLevel::Warning, "no camera"), 1u);

    MakeCamera({});
    // This step finds the new camera and sets the last stick from the car's heading: -90 is screen
    // left, (-1, 0).
    Release();
    EXPECT_EQ(controller->cameraComponent.Get(), camera);
    EXPECT_NEAR(controller->lastStick.x, -1.0f, 1e-5f);
    Hold(ScreenHeading(-75));
    // From a heading of -90 to a stick at -75 is 15 degrees to the right, hence a steer of 0.5.
    EXPECT_NEAR(input->steer, 0.5f, 1e-4f);
    EXPECT_NEAR(input->accelerate, 1.0f, 1e-5f);
}

// A camera looking along the ground never meets the car's ground plane: the
// stick is read as a world x-y direction. Straight up on screen is then
// along the plane's normal and has no ground heading: the last one is kept.
TEST_F(DrivingControllerTest, AStickSeenEdgeOnKeepsTheLastHeading) {
    SceneOptions options;
    options.cameraEuler = {0, 0, 0};
    options.cameraPosition = {0, 0, -20};
    PointToDirection* controller = Build<PointToDirection>(options);
    // Screen right is world +x here, 90 degrees from the car's heading, so the car steers fully.
    Hold({1, 0});
    EXPECT_NEAR(controller->debug_angleToStick, 90.0f, 1e-3f);
    EXPECT_NEAR(input->steer, 1.0f, 1e-5f);
    Hold({0, 1});
    EXPECT_NEAR(controller->debug_angleToStick, 90.0f, 1e-3f);
    EXPECT_EQ(controller->lastStick, Vector2(1, 0));
    // The throttle comes from the stick's length alone, so it stays full even when the direction
    // cannot be used.
    EXPECT_NEAR(input->accelerate, 1.0f, 1e-5f);
    EXPECT_TRUE(std::isfinite(input->steer));
}

TEST_F(DrivingControllerTest, ANonPositiveAngleForMaxSteerSteersFullyAndWarnsOnce) {
    engine::LogCapture logs;
    settings.pointToDirectionAngleForMaxSteer = 0.0f;
    Build<PointToDirection>();
    Hold(ScreenHeading(5), 2);
    // Dividing by an angle of 0 is avoided: the steer takes only the sign, so 5 degrees gives 1
    // and -5 gives -1.
    EXPECT_EQ(input->steer, 1.0f);
    Hold(ScreenHeading(-5));
    EXPECT_EQ(input->steer, -1.0f);
    // The count covers all three frames above.
    EXPECT_EQ(logs.Count(engine::LogLevel::Warning, "pointToDirectionAngleForMaxSteer"), 1u);
}

// ---- Swerve left-right ----------------------------------------------------

TEST_F(DrivingControllerTest, SwerveWithoutSmoothingThrottleJumpsWithThePress) {
    // The settings are left at their defaults, under which the throttle reaches its target in a
    // single step.
    Build<Swerve>();
    Hold({0, 0});
    // The press alone gives full throttle; the stick is at zero, and neither its length nor its y
    // matters. That is the main difference from the point-to-direction controller.
    EXPECT_EQ(input->accelerate, 1.0f);
    EXPECT_EQ(input->steer, 0.0f);
    Hold({0.3f, 0.9f}, 2);
    EXPECT_EQ(input->accelerate, 1.0f);
    Release();
    EXPECT_EQ(input->accelerate, 0.0f);
    EXPECT_EQ(input->steer, 0.0f);
    Hold({0, 0});
    EXPECT_EQ(input->accelerate, 1.0f);
}

struct SwerveSteerCase {
    const char* name;
    float x;
    float steer;
};

// One scene for each row, as in the steer table above.
class SwerveSteerTest : public DrivingControllerTest,
                        public ::testing::WithParamInterface<SwerveSteerCase> {};

TEST_P(SwerveSteerTest, SteersByTheHorizontalDeflectionPastTheDeadZone) {
    Build<Swerve>();
    // The y of 0.5 makes the stick longer than the dead zone in every row. The two rows at 0.04
    // still expect no steer, so the dead zone is applied to x alone.
    Hold({GetParam().x, 0.5f});
    EXPECT_NEAR(input->steer, GetParam().steer, 1e-5f);
}

// As with the throttle of the other controller, (0.525 - 0.05) / 0.95 gives 0.5, here with the
// sign of x.
INSTANTIATE_TEST_SUITE_P(Table, SwerveSteerTest,
                         ::testing::Values(SwerveSteerCase{"HalfLeft", -0.525f, -0.5f},
                                           SwerveSteerCase{"HalfRight", 0.525f, 0.5f},
                                           SwerveSteerCase{"InsideRight", 0.04f, 0},
                                           SwerveSteerCase{"InsideLeft", -0.04f, 0},
                                           SwerveSteerCase{"FullLeft", -1, -1},
                                           SwerveSteerCase{"FullRight", 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DrivingControllerTest, SwerveLeavesTheCommandsAloneWhileNotInPlay) {
    Swerve* controller = Build<Swerve>();
    Hold({-0.525f, 0});
    ASSERT_EQ(input->accelerate, 1.0f);
    ASSERT_NEAR(input->steer, -0.5f, 1e-5f);
    game->GameOver();
    // Unlike point to direction, this controller writes nothing outside play: neither the release
    // nor the new stick below changes the throttle of 1 or the steer of -0.5 from the last step in
    // play.
    Release(3);
    EXPECT_EQ(input->accelerate, 1.0f);
    EXPECT_NEAR(input->steer, -0.5f, 1e-5f);
    Hold({1, 0}, 2);
    EXPECT_EQ(input->accelerate, 1.0f);
    EXPECT_NEAR(input->steer, -0.5f, 1e-5f);
    EXPECT_EQ(controller->currentAccelerationVelocity, 0.0f);
}

TEST_F(DrivingControllerTest, SwerveOnTheCoverScreenWritesNothing) {
    SceneOptions options;
    options.startGame = false;
    Build<Swerve>(options);
    // Values that the controller would not produce from the stick below, so any write would show.
    input->accelerate = 0.25f;
    input->steer = 0.75f;
    Hold({-1, 0}, 2);
    EXPECT_EQ(input->accelerate, 0.25f);
    EXPECT_EQ(input->steer, 0.75f);
}

TEST_F(DrivingControllerTest, SwerveSmoothsTheThrottleUpAndDownWithTheirOwnTimes) {
    settings.accelerationSmoothTime_Up = 0.2f;
    settings.accelerationSmoothTime_Down = 0.05f;
    Swerve* controller = Build<Swerve>();
    EXPECT_EQ(controller->AccelerationSmoothTime_Up(), 0.2f);
    EXPECT_EQ(controller->AccelerationSmoothTime_Down(), 0.05f);

    // The test runs the same smoothing next to the controller. The velocity is passed by reference
    // and carried from step to step, so both sides must make the same calls in the same order.
    float expected = 0.0f;
    float velocity = 0.0f;
    for (int i = 0; i < 5; ++i) {
        Hold({0, 0});
        expected = engine::Mathf::SmoothDamp(expected, 1.0f, velocity, 0.2f, 0.02f);
        EXPECT_NEAR(input->accelerate, expected, 1e-5f) << "step " << i;
        EXPECT_NEAR(controller->currentAccelerationVelocity, velocity, 1e-4f);
    }
    // The release must start in the middle of the ramp; at 0 or 1 the change of smoothing time
    // would prove less.
    ASSERT_GT(expected, 0.2f);
    ASSERT_LT(expected, 0.9f);
    Release();
    // The value and the velocity go on from the upward ramp; only the target and the time change,
    // to 0 and 0.05.
    expected = engine::Mathf::SmoothDamp(expected, 0.0f, velocity, 0.05f, 0.02f);
    EXPECT_NEAR(input->accelerate, expected, 1e-5f);
    // The steer is not smoothed and drops to 0 in the same step.
    EXPECT_EQ(input->steer, 0.0f);
}

// ---- Arrow ------------------------------------------------------------------

class ArrowTest : public DrivingControllerTest {
protected:
    void BuildArrow() {
        controller = Build<PointToDirection>({}, [this] {
            engine::Transform& car = vehicle->transform();
            // The pivot hangs on the car and the arrow on the pivot. One component turns the pivot
            // and the other moves the arrow along the pivot's forward axis, so direction and
            // length do not disturb each other.
            SceneObject* pivot = SceneObject::Create("ArrowPivot", &car);
            // A tilt and an offset that the components do not set themselves, so the tests can see
            // that both are kept.
            pivot->transform().SetLocalEulerAngles({10, 0, 0});
            SceneObject* arrow = SceneObject::Create("Arrow", &pivot->transform());
            arrow->transform().SetLocalPosition({0.5f, 0.2f, 0});
            root = SceneObject::Create("ArrowMesh", &arrow->transform());
            orientation = car.sceneObject().AddComponent<ArrowOrientation>();
            orientation->controlledTransform = &pivot->transform();
            length = car.sceneObject().AddComponent<ArrowLength>();
            length->controlledTransform = &arrow->transform();
            // Only the mesh object below the arrow is switched on and off; the components sit on
            // the car and keep running while it is hidden.
            length->activationRoot = root;
        });
        // The controller exists only once Build has returned, so both links are made here, before
        // the first step.
        orientation->drivingController = controller;
        length->drivingController = controller;
    }
    PointToDirection* controller = nullptr;
    ArrowOrientation* orientation = nullptr;
    ArrowLength* length = nullptr;
    SceneObject* root = nullptr;
};

TEST_F(ArrowTest, ThePivotTurnsToTheStickKeepingItsTilt) {
    BuildArrow();
    Hold(ScreenHeading(-60));
    Vector3 euler = orientation->controlledTransform->localEulerAngles();
    EXPECT_NEAR(euler.x, 10.0f, 1e-3f);
    // Euler angles are read back in the range 0 to 360, so -60 appears as 300.
    EXPECT_NEAR(euler.y, 300.0f, 1e-3f);
    EXPECT_NEAR(euler.z, 0.0f, 1e-3f);
    // A disabled controller leaves the pivot where it is.
    controller->SetEnabled(false);
    Hold(ScreenHeading(20));
    EXPECT_NEAR(orientation->controlledTransform->localEulerAngles().y, 300.0f, 1e-3f);
}

TEST_F(ArrowTest, TheArrowFollowsTheThrottleThenShrinksAndHides) {
    BuildArrow();
    engine::Transform& arrow = *length->controlledTransform;
    world.Step();
    EXPECT_FALSE(root->activeSelf());
    // At no throttle the arrow is hidden and rests at its minimum. In general z is 1 + 4 * percent
    // and the scale is 0.25 + 0.75 * percent, so half throttle gives 3 and 0.625, and full
    // throttle 5 and 1.
    EXPECT_NEAR(arrow.localPosition().z, 1.0f, 1e-5f);
    EXPECT_NEAR(arrow.localScale().x, 0.25f, 1e-5f);

    Hold({0, 0.525f});
    EXPECT_TRUE(root->activeSelf());
    EXPECT_NEAR(length->accelerationPercent, 0.5f, 1e-5f);
    EXPECT_NEAR(arrow.localPosition().z, 3.0f, 1e-4f);
    // Only z follows the throttle; the sideways offset set in BuildArrow is kept.
    EXPECT_NEAR(arrow.localPosition().x, 0.5f, 1e-5f);
    EXPECT_NEAR(arrow.localScale().y, 0.625f, 1e-4f);
    Hold({0, 1});
    EXPECT_NEAR(arrow.localPosition().z, 5.0f, 1e-4f);
    EXPECT_NEAR(arrow.localScale().z, 1.0f, 1e-5f);

    // Released: smoothed back towards zero, snapped to zero once within
    // reachTarget, in about twice smoothTime.
    button->Release();
    stick->SetStick(Vector2::zero());
    float previous = 1.0f;
    int frames = 0;
    // The limit of 100 frames ends the loop if the value never reaches zero.
    while (length->accelerationPercent > 0.0f && frames < 100) {
        world.Step();
        ++frames;
        const float p = length->accelerationPercent;
        EXPECT_LT(p, previous);
        if (p > 0.0f) {
            // A value at or below reachTarget is snapped to 0 in the same frame, so a value above
            // 0 is always above the threshold too, and the arrow is still shown.
            EXPECT_GT(p, length->reachTarget);
            EXPECT_TRUE(root->activeSelf());
            EXPECT_NEAR(arrow.localPosition().z, 1.0f + 4.0f * p, 1e-4f);
        }
        previous = p;
    }
    // At 0.02 s a frame, the arrow takes between 5 and 15 frames to disappear.
    EXPECT_GE(frames * kStep, 0.1);
    EXPECT_LE(frames * kStep, 0.3);
    EXPECT_FALSE(root->activeSelf());
    // The velocity is cleared with the snap, so the next smoothing does not start with a leftover
    // speed.
    EXPECT_EQ(length->smoothVelocity, 0.0f);
    EXPECT_NEAR(arrow.localScale().x, 0.25f, 1e-5f);
}

// ---- Stick comeback ---------------------------------------------------------

struct ComebackCase {
    const char* name;
    bool useStickComeback;
    // Matters only while the car drifts and the main switch is on.
    bool duringDrifting;
    bool drifting;
    bool expected;
};

class StickComebackTest : public DrivingControllerTest,
                          public ::testing::WithParamInterface<ComebackCase> {};

TEST_P(StickComebackTest, FollowsTheSettingsAndDrifting) {
    const ComebackCase& c = GetParam();
    settings.useStickComeback = c.useStickComeback;
    settings.useStickComebackDuringDrifting = c.duringDrifting;
    Vehicle_Human_SetUseStickComeback* comeback = nullptr;
    Build<Swerve>({}, [&] {
        comeback = vehicle->sceneObject().AddComponent<Vehicle_Human_SetUseStickComeback>();
        comeback->human = human;
        comeback->touchStick = stick;
    });
    // The stick starts with the opposite of the expected value, so the check passes only if the
    // component really writes it.
    stick->useStickComeback = !c.expected;
    movement->drifting = c.drifting;
    world.Step();
    EXPECT_EQ(comeback->UseStickComeback(), c.expected);
    EXPECT_EQ(stick->useStickComeback, c.expected);
}

// The result is useStickComeback and, while drifting, useStickComebackDuringDrifting as well. The
// first two rows show that the second switch cannot turn on what the first has turned off.
INSTANTIATE_TEST_SUITE_P(
    Table, StickComebackTest,
    ::testing::Values(ComebackCase{"Off", false, true, false, false},
                      ComebackCase{"OffWhileDrifting", false, true, true, false},
                      ComebackCase{"Straight", true, false, false, true},
                      ComebackCase{"DriftingWithout", true, false, true, false},
                      ComebackCase{"DriftingWith", true, true, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The stick read through a finger ---------------------------------------

// The finger moves in the frame step; the controller reads the stick in the
// physics step of the next frame.
TEST_F(DrivingControllerTest, AFingerMoveReachesTheCarInTheNextPhysicsStep) {
    SceneOptions options;
    options.liveStick = true;
    Build<PointToDirection>(options);
    const Vector2 down{200, 400};
    engine::Input::Push(engine::TouchEvent{engine::TouchEvent::Kind::Down, 0, 1, down});
    world.Step();
    ASSERT_TRUE(stick->Pressed());
    engine::Input::Push(
        engine::TouchEvent{engine::TouchEvent::Kind::Move, 0, 1, down + Vector2(100, 0)});
    world.Step();
    EXPECT_EQ(stick->Stick(), Vector2(1, 0));
    // The physics step of this frame ran before the stick took the move, so the car has no command
    // yet although the stick already shows its new value.
    EXPECT_EQ(input->steer, 0.0f);
    EXPECT_EQ(input->accelerate, 0.0f);
    world.Step();
    EXPECT_NEAR(input->steer, 1.0f, 1e-5f);
    EXPECT_NEAR(input->accelerate, 1.0f, 1e-5f);
}

// ---- Registration -----------------------------------------------------------

TEST(DrivingControllerTypesTest, RunInTheirOrders) {
    using engine::TypeRegistry;
    const int movementOrder = TypeRegistry::Get<Vehicle_Movement>().executionOrder();
    EXPECT_EQ(TypeRegistry::Get<PointToDirection>().executionOrder(), -100);
    EXPECT_EQ(TypeRegistry::Get<Swerve>().executionOrder(), -100);
    // A lower order runs first, so the movement uses the commands written in the same step. Only
    // the relation to the movement's order is checked, not its value.
    EXPECT_LT(TypeRegistry::Get<PointToDirection>().executionOrder(), movementOrder);
    EXPECT_EQ(TypeRegistry::Get<Vehicle_Human_SetUseStickComeback>().executionOrder(), 0);
    // The pivot is turned before the arrow's length is set, and both come after the components
    // with order 0.
    EXPECT_EQ(TypeRegistry::Get<ArrowOrientation>().executionOrder(), 30);
    EXPECT_EQ(TypeRegistry::Get<ArrowLength>().executionOrder(), 31);
}

}  // namespace
}  // namespace driving
