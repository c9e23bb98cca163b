// The driving step's rules on the authored car: the choice of the movement
// modifier, counter-steer, the roll-over rate and timer, death, the stand-
// still before the game starts and the drift haptic of the player's car.
#include <gtest/gtest.h>

#include <optional>

#include "DrivingTestSupport.h"
#include "core/haptics/HapticFeedbackManager.h"
#include "platform/haptics/HapticPlugin.h"

namespace driving::testing {
namespace {

using engine::Vector3;

// Checks the rules of the driving step, partly by calling the static rule functions with plain
// numbers and partly by setting a car's state by hand and reading what its movement chooses or
// does. The state tests share two cars, one grounded and one in the air, built without starting
// the game so that they stay where they were put. Several tests write to public fields such as the
// contact set, the timers and the last steer in place of driving the car into that state. Tuning
// is changed through a const_cast and put back afterwards.
class VehicleMovementTest : public DrivingTest {
protected:
    Vehicle* onGround = nullptr;
    Vehicle* inAir = nullptr;

    // A car at rest on the ground and one 30 m up beside it; the game not
    // started.
    void BuildGroundedAndAirborne() {
        BuildScene(
            [&] {
                onGround = SpawnCar({0, RestHeight(), 0});
                inAir = SpawnCar({50, 30, 0}, 0, false);
            },
            /*startGame=*/false);
    }
};

TEST_F(VehicleMovementTest, TheModifierFollowsTheCarsStateFirstMatchFirst) {
    BuildGroundedAndAirborne();
    const VehicleSettings& s = *onGround->settings;
    VehicleMovementPropertiesModifier stun;
    stun.accelerationMultiplicator = 0.1f;
    ASSERT_TRUE(onGround->movement->Grounded());
    ASSERT_FALSE(inAir->movement->Grounded());

    // The first two groups of flags are written into the car before the choice is made; expected
    // is compared by address, so it must point into the settings that the car itself reads.
    struct Case {
        const char* name;
        bool grounded;
        bool drivingDisabled;
        bool onTheBackLongEnough;
        bool useRollOver;
        bool stunned;
        bool drifting;
        const VehicleMovementPropertiesModifier* expected;
    };
    // The rows fix the order of precedence: driving disabled, then rolled over, then in the air,
    // then the stun, then drifting, and no modifier at all for plain driving on the ground. Rows
    // that set several flags at once show which one wins.
    const Case cases[] = {
        {"grounded", true, false, false, true, false, false, nullptr},
        {"grounded and drifting", true, false, false, true, false, true,
         &s.GetDriftMovementModifier(2)},
        {"stunned on the ground, also while drifting", true, false, false, true, true, true,
         nullptr /* the stun's, checked below */},
        {"in the air", false, false, false, true, false, false, &s.movementModifier_inAir},
        {"in the air the stun does not count", false, false, false, true, true, false,
         &s.movementModifier_inAir},
        {"rolled over long enough", false, false, true, true, true, false,
         &s.movementModifier_rolledOver},
        {"rolled over without roll-over", false, false, true, false, false, false,
         &s.movementModifier_inAir},
        {"driving disabled wins over everything", true, true, true, true, true, true,
         &s.movementModifier_drivingDisabled},
        {"driving disabled in the air", false, true, false, true, false, false,
         &s.movementModifier_drivingDisabled},
    };
    VehicleSettings& tuning = const_cast<VehicleSettings&>(s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vehicle* v = c.grounded ? onGround : inAir;
        Vehicle_Movement& m = *v->movement;
        tuning.useRollOver = c.useRollOver;
        v->drivingEnabled->SetDrivingEnabled(!c.drivingDisabled);
        // Passing nullopt also removes the stun left by an earlier row, since the two cars are
        // reused.
        m.SetDrivingOnGroundMovementModifier(c.stunned ? std::optional(stun) : std::nullopt);
        m.drifting = c.drifting;
        // Levels count from 1, so level 2 is the second entry of driftLevels; 0 stands for not
        // drifting.
        m.driftingLevel = c.drifting ? 2 : 0;
        // Emptied for each row, because OnTheBack reads this set and a contact left from the
        // rolled-over row would change the next one.
        v->groundMovementCollider->collidersInContact.clear();
        if (c.onTheBackLongEnough)
            v->groundMovementCollider->collidersInContact.push_back(ground);
        // Set to exactly the threshold, which already counts as long enough.
        m.onTheBackElapsedTime = c.onTheBackLongEnough ? s.onTheBackTimeTreshold : 0;
        const VehicleMovementPropertiesModifier* chosen = m.ChooseMovementModifier();
        // The stun is not compared by address, as the movement was handed an optional and not a
        // pointer to stun. Its multiplier of 0.1 identifies it.
        if (c.stunned && c.grounded && !c.drivingDisabled) {
            ASSERT_NE(chosen, nullptr);
            EXPECT_EQ(chosen->accelerationMultiplicator, 0.1f);
        } else {
            EXPECT_EQ(chosen, c.expected);
        }
    }
    // Put back because the settings are reached through the car and not owned by this test.
    tuning.useRollOver = true;
}

// Being on the back takes a hull contact and no grounded wheels. The time limit is a separate test
// on the elapsed time and is inclusive: 0.099 s is too short, 0.1 s is enough.
TEST_F(VehicleMovementTest, OnTheBackNeedsBodyContactWithoutGroundAndLastsTheThreshold) {
    BuildGroundedAndAirborne();
    onGround->groundMovementCollider->collidersInContact.push_back(ground);
    EXPECT_FALSE(onGround->movement->OnTheBack()) << "a grounded car is never on its back";
    Vehicle_Movement& m = *inAir->movement;
    EXPECT_FALSE(m.OnTheBack());
    inAir->groundMovementCollider->collidersInContact.push_back(ground);
    EXPECT_TRUE(m.OnTheBack());
    m.onTheBackElapsedTime = 0.099f;
    EXPECT_FALSE(m.OnTheBackForLongEnough());
    m.onTheBackElapsedTime = 0.1f;
    EXPECT_TRUE(m.OnTheBackForLongEnough());
}

// With a factor of 0.5 a steer going from 1 to 0.2 moves only half the way: 1 + (0.2 - 1) x 0.5 =
// 0.6. Steering further out, crossing to the other side, holding still and letting go to exactly 0
// pass through unchanged.
TEST(VehicleMovementRulesTest, CounterSteerDampsOnlyAReturnTowardsTheCentre) {
    struct Case {
        float last;
        float steer;
        float expected;
    };
    for (Case c : {Case{1, 0.2f, 0.6f}, Case{1, -1, -1}, Case{0.5f, 1, 1}, Case{-1, -0.2f, -0.6f},
                   Case{0.4f, 0.4f, 0.4f}, Case{0.4f, 0, 0}}) {
        EXPECT_FLOAT_EQ(Vehicle_Movement::CounterSteer(c.steer, c.last, 0.5f), c.expected)
            << c.last << " -> " << c.steer;
    }
}

// The rate is angle / 45 x 180, held within plus or minus 180 and keeping the sign of the angle.
// So 22.5 degrees gives 90, and from 45 degrees on the rate stays at 180.
TEST(VehicleMovementRulesTest, RollOverRateGrowsWithTheAngleUpToTheMaximum) {
    struct Case {
        float angle;
        float rate;
    };
    for (Case c : {Case{22.5f, 90}, Case{45, 180}, Case{90, 180}, Case{180, 180}, Case{-22.5f, -90},
                   Case{-170, -180}, Case{0, 0}}) {
        EXPECT_FLOAT_EQ(Vehicle_Movement::RollOverRate(c.angle, 45, 180), c.rate) << c.angle;
    }
}

TEST_F(VehicleMovementTest, KillRaisesOnDeathOnceAndSwitchesDrivingOff) {
    Vehicle* car = nullptr;
    BuildScene([&] { car = SpawnCar({0, RestHeight(), 0}); });
    int deaths = 0;
    Vehicle* dead = nullptr;
    int drivingChanges = 0;
    car->onDeath.Subscribe(car, [&](Vehicle* v) {
        ++deaths;
        dead = v;
    });
    // Subscribed after the scene is built, so changes made while the car starts up are not
    // counted.
    car->drivingEnabled->onDrivingEnabledChange.Subscribe(car, [&](bool) { ++drivingChanges; });
    ASSERT_FALSE(car->DrivingDisabled());
    car->Kill();
    // The second call must do nothing: neither another death nor another driving change.
    car->Kill();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(dead, car);
    EXPECT_TRUE(car->Dead());
    EXPECT_TRUE(car->DrivingDisabled());
    EXPECT_EQ(drivingChanges, 1);
    car->drivingEnabled->SetDrivingEnabled(true);
    EXPECT_TRUE(car->DrivingDisabled()) << "a dead car cannot be re-enabled";
}

TEST_F(VehicleMovementTest, BeforeTheGameStartsOnlyTheVelocityAlongUpIsKept) {
    Vehicle* car = nullptr;
    // The heading of 30 degrees turns the car's axes away from the world's, so a planar velocity
    // removed along the wrong axes would leave a remainder in x or z.
    BuildScene([&] { car = SpawnCar({0, 5, 0}, 30); }, /*startGame=*/false);
    world.Step(1);
    ASSERT_FALSE(game->IsGameStarted());
    // Throttle and steer are held to show that input has no effect before the start.
    car->input->accelerate = 1;
    car->input->steer = 1;
    for (int i = 0; i < 5; ++i) {
        // Set again each time, because the step before removed the planar part.
        car->body->SetVelocity({3, -2, 4});
        // The planar part goes before the body and the engine add their own
        // (gravity is along up, so only y changes).
        world.Step(1);
        Vector3 local = car->body->LocalVelocity();
        EXPECT_NEAR(local.x, 0, 1e-4);
        EXPECT_NEAR(local.z, 0, 1e-4);
        // Still falling, and faster than the -2 it was given: the part along up is kept and
        // gravity adds to it.
        EXPECT_LT(local.y, -2);
    }
}

TEST_F(VehicleMovementTest, CounterSteerWritesTheDampedSteerBackIntoTheInput) {
    Vehicle* car = nullptr;
    BuildScene([&] { car = SpawnCar({0, RestHeight(), 0}); });
    VehicleSettings& s = const_cast<VehicleSettings&>(*car->settings);
    s.useCounterSteer = true;
    // The damping compares with the steer of the step before, so this has to be set first; from 1
    // to 0.2 the result is 0.6.
    car->movement->lastSteer = 1;
    car->input->steer = 0.2f;
    world.Step(1);
    // Restored before the checks, so the flag is back off whatever they find.
    s.useCounterSteer = false;
    EXPECT_FLOAT_EQ(car->input->steer, 0.6f);
    EXPECT_FLOAT_EQ(car->movement->lastSteer, 0.6f);
}

TEST_F(VehicleMovementTest, ThePlayersDriftingCarTicksTheHapticEveryPeriod) {
    Vehicle* player = nullptr;
    Vehicle* other = nullptr;
    BuildScene([&] {
        // Created in the same scene load as the cars, so the manager is there when they begin to
        // drift.
        auto* haptics =
            engine::SceneObject::Create("Haptics")->AddComponent<core::HapticFeedbackManager>();
        haptics->simulateHapticWithVibrationOnAndroid = true;
        player = SpawnCar({0, RestHeight(), 0});
        other = SpawnCar({20, RestHeight(), 0}, 0, false);
    });
    world.Step(25);  // settled
    // The plugin is a shared instance, so ticks recorded before the measured steps would be
    // counted as well.
    platform::HapticPlugin::Instance().ClearPlayed();
    // Level 2 of the authored drift levels ticks every 0.1 s.
    const float period = player->settings->GetDriftHapticPeriod(2);
    const int steps = 30;
    for (int i = 0; i < steps; ++i) {
        // Rewritten before each step: the lateral drag would otherwise end the slide and with it
        // the ticking.
        for (Vehicle* v : {player, other}) {
            v->body->SetVelocity(v->body->LocalSpaceTransform()->right() * 10);
        }
        world.Step(1);
        ASSERT_EQ(player->movement->driftingLevel, 2);
        ASSERT_TRUE(other->movement->drifting);
    }
    // Ticks at once, then whenever the timer reaches the period.
    int expected = 0;
    float timer = 0;
    bool playing = false;
    for (int i = 0; i < steps; ++i) {
        // Adds kDt in the same float steps as a running timer would, so rounding falls the same
        // way. Dividing the total time by the period could be off by one tick.
        timer += kDt;
        if (!playing || timer >= period) {
            timer = 0;
            ++expected;
        }
        playing = true;
    }
    auto played = platform::HapticPlugin::Instance().Played();
    EXPECT_EQ(static_cast<int>(played.size()), expected) << "only the main vehicle ticks";
    // Guards the comparison itself, which would also pass if both counts were close to zero.
    EXPECT_GE(expected, 5);
}

}  // namespace
}  // namespace driving::testing
