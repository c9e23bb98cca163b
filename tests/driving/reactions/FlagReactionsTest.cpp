// The car template's flag reactions: the physics chain at creation and on
// later switches, driving for the main vehicle only, and driving off at the
// end of a run.
#include <gtest/gtest.h>

#include "DrivingTestSupport.h"
#include "core/activation/Activator.h"

namespace driving::testing {
namespace {

using engine::SceneObject;

// Spawns the authored car, switches one flag or game state at a time and checks how its components
// react. State is read right after each switch, before a step, so a reaction that comes a frame
// late fails. Some checks are repeated after stepping to show that the state lasts. Cars are
// configured in the lambda given to SpawnCar, and the expectations hold only if the components see
// those values when they first react.
class FlagReactionsTest : public DrivingTest {
protected:
    static SceneObject* Child(const Vehicle& v, const char* path) {
        engine::Transform* t = v.transform().Find(path);
        return t ? &t->sceneObject() : nullptr;
    }
    static UniActivation::Activator* PhysicsActivator(const Vehicle& v) {
        return v.GetComponent<Vehicle_PhysicsEnabledActivator>()->activator.Get();
    }
};

TEST_F(FlagReactionsTest, ACarWithoutPhysicsComesUpWithoutABodyUntilSwitchedOn) {
    Vehicle* car = nullptr;
    BuildScene([&] {
        car = SpawnCar({0, RestHeight(), 0}, 0, true, [](SceneObject& o) {
            // Cleared during the spawn so that the car comes up without physics; clearing it after
            // BuildScene would test a later switch instead.
            o.GetComponent<Vehicle_EnablePhysics>()->enablePhysic = false;
        });
    });
    SceneObject* hull = Child(*car, "Hull");
    ASSERT_NE(hull, nullptr);
    EXPECT_FALSE(car->physicsEnabled->PhysicsEnabled());
    EXPECT_EQ(car->body->GetRigidbody(), nullptr);
    EXPECT_EQ(car->GetComponent<engine::Rigidbody>(), nullptr);
    EXPECT_FALSE(car->body->BodyEnabled());
    EXPECT_EQ(PhysicsActivator(*car)->SelectedIndex(), 0) << "shown at once";
    EXPECT_FALSE(hull->activeSelf());
    world.Step(5);
    EXPECT_EQ(car->body->Velocity(), engine::Vector3::zero());
    // The forward of a car with a body has length 1, so zero can only mean that there is no body
    // to ask.
    EXPECT_EQ(car->body->Forward(), engine::Vector3::zero()) << "no body: every getter is zero";

    // No step follows before the checks: the call itself has to make the body, select state 1 and
    // show the hull.
    car->physicsEnabled->SetPhysicsEnabled(true);
    engine::Rigidbody* rb = car->body->GetRigidbody();
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(&rb->sceneObject(), &car->sceneObject());
    EXPECT_EQ(rb->mass(), 1.0f);
    EXPECT_FALSE(rb->useGravity());
    EXPECT_EQ(rb->interpolation(), car->settings->bodyInterpolation);
    EXPECT_EQ(PhysicsActivator(*car)->SelectedIndex(), 1);
    EXPECT_TRUE(hull->activeSelf());
    StepSeconds(1);
    EXPECT_TRUE(car->movement->Grounded());
    EXPECT_LT(car->body->Velocity().magnitude(), 0.5f) << "it stands on its wheels";

    // This destroys the body that rb points to, so rb must not be used from here on. The lookup
    // below comes before any step and would still find a body whose removal was put off to the end
    // of the frame.
    car->physicsEnabled->SetPhysicsEnabled(false);
    EXPECT_EQ(car->GetComponent<engine::Rigidbody>(), nullptr) << "removed at once";
    EXPECT_EQ(car->body->groundRigibodyGameObject, &car->sceneObject());
    EXPECT_FALSE(hull->activeSelf());
    car->physicsEnabled->SetPhysicsEnabled(true);
    EXPECT_NE(car->GetComponent<engine::Rigidbody>(), nullptr) << "made anew";
}

TEST_F(FlagReactionsTest, OnlyTheMainVehicleDrivesAndADeadCarStaysOff) {
    Vehicle* player = nullptr;
    Vehicle* police = nullptr;
    BuildScene([&] {
        player = SpawnCar({0, RestHeight(), 0});
        police = SpawnCar({10, RestHeight(), 0}, 0, /*main=*/false);
    });
    EXPECT_FALSE(player->DrivingDisabled());
    EXPECT_TRUE(police->DrivingDisabled());
    EXPECT_TRUE(Child(*player, "Visual/Headlights")->activeSelf());
    EXPECT_FALSE(Child(*police, "Visual/Headlights")->activeSelf()) << "driving activator";

    manager->SetMainVehicle(police);
    EXPECT_TRUE(player->DrivingDisabled());
    EXPECT_FALSE(police->DrivingDisabled());
    EXPECT_FALSE(Child(*player, "Visual/Headlights")->activeSelf());
    EXPECT_TRUE(Child(*police, "Visual/Headlights")->activeSelf());

    // The player dies while the police car holds the main role, then gets the role back. The
    // police car still loses it, so at the end neither car drives.
    player->Kill();
    manager->SetMainVehicle(player);
    EXPECT_TRUE(player->DrivingDisabled()) << "a dead car is never re-enabled";
    EXPECT_TRUE(police->DrivingDisabled());
}

TEST_F(FlagReactionsTest, DrivingStopsAtTheEndsOfARunItIsAskedFor) {
    struct Case {
        const char* name;
        bool onGameOver;
        bool onLevelCompleted;
        bool gameOver;  // else the level is completed
        bool stops;
    };
    // In the rows that change only one flag, the flag for the other ending has the opposite value,
    // so a reaction that mixed up the two would fail.
    for (Case c : {Case{"game over", true, true, true, true},
                   Case{"game over, not asked", false, true, true, false},
                   Case{"level completed", false, true, false, true},
                   Case{"level completed, not asked", true, false, false, false}}) {
        SCOPED_TRACE(c.name);
        engine::TestWorld::NewApplicationRun();
        Vehicle* car = nullptr;
        BuildScene([&] {
            car = SpawnCar({0, RestHeight(), 0}, 0, true, [&](SceneObject& o) {
                auto* r = o.GetComponent<Vehicle_DisableDriving_WhenGameOverOrLevelCompleted>();
                r->onGameOver = c.onGameOver;
                r->onLevelCompleted = c.onLevelCompleted;
            });
        });
        // Without these two checks, a car that could not drive from the start would pass as
        // stopped.
        ASSERT_TRUE(game->IsGamePlay());
        ASSERT_FALSE(car->DrivingDisabled());
        if (c.gameOver) {
            game->GameOver();
        } else {
            game->LevelCompleted(true);
        }
        EXPECT_EQ(car->DrivingDisabled(), c.stops);
        // Checked again a step later, to catch a late stop or a car that is switched back on.
        world.Step(1);
        EXPECT_EQ(car->DrivingDisabled(), c.stops);
    }
}

}  // namespace
}  // namespace driving::testing
