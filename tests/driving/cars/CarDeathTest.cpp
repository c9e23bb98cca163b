// Health, the car registry and what a car's death sets off: the order of the
// death listeners, the last bandit standing, the police stop, the kill
// height and the removal of a dead car.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CarsTestSupport.h"

namespace driving::testing {
namespace {

using GameFramework::EGameState;

// Adds nothing to the base. Each test calls BuildCars itself, because the cars and facets differ,
// and BuildCars sets registry, so registry may be used only after it. Most tests then drive Kill
// or Health directly and read the result back without a further step, since death runs inside the
// call.
class CarDeathTest : public CarsTest {};

TEST_F(CarDeathTest, HealthRemoveGiveAndForce) {
    PlayerVehicle* car = nullptr;
    BuildCars([&] { car = MakeCar("Car"); });
    world.Step();
    Health& h = *car->health;
    std::vector<std::string> events;
    h.onNoMoreHealth.Subscribe([&] { events.push_back("none"); });
    h.onRemoveHealth.Subscribe([&] { events.push_back("remove"); });
    h.onGiveHealth.Subscribe([&] { events.push_back("give"); });
    // RemoveHealth has no effect while this flag is set, so it is cleared before the first loss.
    car->health->invincible = false;

    h.InitializeHealth(0.5f, 3);
    // Only 0.5 is left, so the health stops at 0 instead of going to -0.5, while LastHealthLoss
    // reports the 1 that was asked for.
    h.RemoveHealth(1);
    EXPECT_EQ(h.CurrentHealth(), 0);
    EXPECT_EQ(h.LastHealthLoss(), 1);
    // A removal at 0 raises both events again, so a listener of onNoMoreHealth must cope with
    // repeated calls. In each removal "none" comes before "remove".
    h.RemoveHealth(1);
    EXPECT_EQ(events, (std::vector<std::string>{"none", "remove", "none", "remove"}));

    events.clear();
    h.InitializeHealth(2, 3);
    {
        engine::LogCapture log;
        // The log line is written with the health before the gift, 2, and 2 + 10 is then cut to
        // the maximum of 3. The space after the bar is a non-breaking one and has to match
        // exactly.
        h.GiveHealth(10);
        EXPECT_TRUE(log.Contains(engine::LogLevel::Info,
                                 "GiveHealth : currentHealth = 2 |\u00A0healthToGive = 10"));
    }
    EXPECT_EQ(h.CurrentHealth(), 3);

    h.invincible = true;
    h.RemoveHealth(1);
    EXPECT_EQ(h.CurrentHealth(), 3) << "invincible";
    h.ForceNoMoreHealth(false);
    EXPECT_EQ(h.CurrentHealth(), 3) << "invincibility holds without the override";
    h.ForceNoMoreHealth(true);
    EXPECT_EQ(h.CurrentHealth(), 0);
    // These are the events since the clear above: InitializeHealth, the removal under
    // invincibility and the refused force have added none.
    EXPECT_EQ(events, (std::vector<std::string>{"give", "none"})) << "no remove event";

    h.invincible = false;
    h.InitializeHealth(2, 3);
    h.SetEnabled(false);
    h.RemoveHealth(1);
    h.GiveHealth(1);
    EXPECT_EQ(h.CurrentHealth(), 2) << "a disabled Health ignores both";
}

TEST_F(CarDeathTest, TheHealthBarShowsTheFractionAndAZeroMaximumAsEmpty) {
    PlayerVehicle* car = nullptr;
    UniFillBar::FillBarController* bar = nullptr;
    BuildCars([&] {
        car = MakeCar("Car", {.health = 4});
        engine::SceneObject* o = engine::SceneObject::Create("HealthBar");
        bar = o->AddComponent<UniFillBar::FillBarController>();
        auto* controller = o->AddComponent<HealthBarController>();
        // The bar is driven by this health's events, so the changes below reach it without another
        // step.
        controller->health = car->health;
        controller->fillBarController = bar;
    });
    world.Step();
    EXPECT_EQ(bar->maxFill, 1) << "set up when the health initialised";
    EXPECT_EQ(bar->targetFill, 1);
    car->health->RemoveHealth(1);
    // 3 of 4 is 0.75; giving 0.5 then makes 3.5 of 4, which is 0.875.
    EXPECT_FLOAT_EQ(bar->targetFill, 0.75f);
    car->health->GiveHealth(0.5f);
    EXPECT_FLOAT_EQ(bar->targetFill, 0.875f);
    // 0 divided by 0 would give NaN, which compares unequal to everything, so the exact comparison
    // with 0 also rules it out.
    car->health->InitializeHealth(0, 0);
    EXPECT_EQ(bar->targetFill, 0) << "no NaN";
}

TEST_F(CarDeathTest, DeathListenersRunBeforeTheVehiclesOwnAndOnlyOnce) {
    PlayerVehicle* player = nullptr;
    // The car has to be the main vehicle, or its death would not end the game and the last log
    // entry would say "no".
    BuildCars([&] { player = MakeCar("Player", {.main = true}); });
    world.Step();
    std::vector<std::string> log;
    registry->onBanditDeath.Subscribe([&](PlayerVehicle*) { log.push_back("bandit death"); });
    // The facets made by MakeCar were built before this listener is subscribed, so driving is
    // already off when it runs.
    player->onDeath.Subscribe([&](PlayerVehicle*) {
        log.push_back(std::string("car death, driving ") + (Driving(*player) ? "on" : "off"));
    });
    player->vehicle->onDeath.Subscribe([&](Vehicle*) {
        log.push_back(std::string("vehicle death, game over ") +
                      (game->IsGameOver() ? "yes" : "no"));
    });
    player->Kill();
    // The second call finds the car dead and must raise nothing, so the log below holds each entry
    // once.
    player->Kill();
    EXPECT_EQ(log, (std::vector<std::string>{"bandit death", "car death, driving off",
                                             "vehicle death, game over yes"}));
    EXPECT_TRUE(player->Dead());
    EXPECT_TRUE(registry->AliveBandits().empty());
    EXPECT_EQ(registry->Bandits().size(), 1u) << "dead bandits stay until they unregister";
}

TEST_F(CarDeathTest, NoMoreHealthKillsTheCar) {
    PlayerVehicle* car = nullptr;
    BuildCars([&] { car = MakeCar("Car"); });
    world.Step();
    // A loss of 5 exceeds the default health of 3. The empty Health raises onNoMoreHealth, the
    // kill facet from MakeCar turns that into a death, and the driving facet then stops the car.
    car->health->RemoveHealth(5);
    EXPECT_TRUE(car->Dead());
    EXPECT_FALSE(Driving(*car));
}

TEST_F(CarDeathTest, PoliceCarsAreRegisteredButNeverBandits) {
    PlayerVehicle* police = nullptr;
    PlayerVehicle* bandit = nullptr;
    BuildCars([&] {
        bandit = MakeCar("Bandit");
        police = MakeCar("Police", {.role = PlayerVehicleRole::Police});
    });
    int banditDeaths = 0;
    registry->onBanditDeath.Subscribe([&](PlayerVehicle*) { ++banditDeaths; });
    EXPECT_EQ(registry->RegisteredPlayerVehicleCount(), 2);
    EXPECT_EQ(registry->Bandits().size(), 1u);
    police->Kill();
    // A police death raises no bandit event and leaves the list of living bandits as it was,
    // although the police car counts in the registered total of 2.
    EXPECT_EQ(banditDeaths, 0);
    EXPECT_EQ(registry->AliveBandits().size(), 1u);
    EXPECT_EQ(registry->AliveBandits().front(), bandit);
}

TEST_F(CarDeathTest, TheLastBanditStandingCompletesTheLevel) {
    struct Case {
        std::vector<int> killOrder;  // 0 is the player's car
        EGameState expected;
    };
    // With car 1 dead two bandits still live, so play goes on. With 1 and 2 dead the player is
    // alone and wins. With 0 and 1 dead one bandit is left, but it is not the player's car, so the
    // level is not completed.
    for (const Case& c : {Case{{1}, EGameState::Play}, Case{{1, 2}, EGameState::LevelCompleted},
                          Case{{0, 1}, EGameState::Play}}) {
        engine::TestWorld::NewApplicationRun();
        std::vector<PlayerVehicle*> cars;
        BuildCars([&] {
            // The game-over facet is left out so that killing car 0 does not end the game, and the
            // third case shows the last-standing facet alone.
            cars.push_back(MakeCar(
                "Player", {.main = true, .gameOverFacet = false, .lastStandingFacet = true}));
            cars.push_back(MakeCar("Other1"));
            cars.push_back(MakeCar("Other2"));
        });
        world.Step();
        for (int i : c.killOrder)
            cars[static_cast<std::size_t>(i)]->Kill();
        EXPECT_EQ(game->State(), c.expected) << c.killOrder.size();
        if (c.expected == EGameState::LevelCompleted) {
            EXPECT_TRUE(game->IsLevelSuccess());
        }
    }
}

TEST_F(CarDeathTest, ABanditEnabledTwiceDiesOnce) {
    PlayerVehicle* bandit = nullptr;
    BuildCars([&] { bandit = MakeCar("Bandit"); });
    int deaths = 0;
    registry->onBanditDeath.Subscribe([&](PlayerVehicle*) { ++deaths; });
    // Disabling takes the car out of the registry and enabling puts it back. A listener left over
    // from the first registration would count the death twice.
    bandit->SetEnabled(false);
    EXPECT_EQ(registry->RegisteredPlayerVehicleCount(), 0);
    bandit->SetEnabled(true);
    bandit->Kill();
    EXPECT_EQ(deaths, 1);
}

TEST_F(CarDeathTest, PoliceStopWhenNoBanditIsAlive) {
    PlayerVehicle* early = nullptr;
    BuildCars([&] {
        early = MakeCar("Police", {.role = PlayerVehicleRole::Police, .policeStopFacet = true});
    });
    // The facet checks at its own start as well as on a bandit's death; without that check a
    // police car that arrives late would drive on.
    EXPECT_FALSE(Driving(*early)) << "enabled with no bandit alive";

    // A fresh run replaces the scene, and BuildCars sets registry again for the second half.
    engine::TestWorld::NewApplicationRun();
    PlayerVehicle* bandit = nullptr;
    PlayerVehicle* police = nullptr;
    BuildCars([&] {
        bandit = MakeCar("Bandit");
        police = MakeCar("Police", {.role = PlayerVehicleRole::Police, .policeStopFacet = true});
    });
    EXPECT_TRUE(Driving(*police));
    bandit->Kill();
    EXPECT_FALSE(Driving(*police));
}

TEST_F(CarDeathTest, TheKillHeightIncludesThePlane) {
    KillYManager* kill = nullptr;
    BuildCars([&] {
        engine::SceneObject* plane = engine::SceneObject::Create("KillY");
        plane->transform().SetPosition({0, -10, 0});
        kill = plane->AddComponent<KillYManager>();
        kill->killYPlane = plane->AddComponent<KillYPlane>();
    });
    // The plane stands at y = -10, and only the height counts: -9.999 is above it, -10 is already
    // a kill, and the x and z of 5 and 3 make no difference.
    EXPECT_FALSE(kill->MustKill({0, -9.999f, 0}));
    EXPECT_TRUE(kill->MustKill({5, -10, 3}));
    EXPECT_TRUE(kill->MustKill({0, -50, 0}));
    kill->killYPlane = nullptr;
    EXPECT_FALSE(kill->MustKill({0, -50, 0})) << "no plane, no kill";
}

TEST_F(CarDeathTest, ACarFallingToThePlaneDiesInThePhysicsStep) {
    PlayerVehicle* car = nullptr;
    BuildCars([&] {
        engine::SceneObject* plane = engine::SceneObject::Create("KillY");
        plane->transform().SetPosition({0, -2, 0});
        plane->AddComponent<KillYManager>()->killYPlane = plane->AddComponent<KillYPlane>();
        car = MakeCar("Car", {.body = true});
        // At x = 500 nothing stops the fall.
        car->transform().SetPosition({500, 0, 0});  // beside the ground
        // A child at the car's origin moves with it, so the height of the gravity centre is the
        // height of the falling car.
        auto* gravityCenter = engine::SceneObject::Create("GravityCenter", &car->transform());
        car->vehicle->body->gravityCenter = &gravityCenter->transform();
        car->vehicle->body->GetRigidbody()->SetUseGravity(true);
        // MakeCar does not add this facet, so the test attaches it by hand.
        car->sceneObject().AddComponent<PlayerVehicle_KillY>()->playerVehicle = car;
    });
    float diedAt = 0;
    // The height is taken at the moment of death, because the car may move on before the test
    // looks.
    car->onDeath.Subscribe(
        [&](PlayerVehicle*) { diedAt = car->vehicle->body->Position_GravityCenter().y; });
    // At 9.81 m/s² a fall of 2 m takes about 0.64 s, which lies between the checks at 0.3 s and
    // 0.8 s.
    StepSeconds(0.3);
    EXPECT_FALSE(car->Dead());
    StepSeconds(0.5);
    ASSERT_TRUE(car->Dead());
    EXPECT_LE(diedAt, -2.0f);
    // At about 6.3 m/s a step of 0.02 s covers some 0.13 m, so a death one step late would miss
    // this bound.
    EXPECT_GT(diedAt, -2.15f) << "in the first step at or below the plane";
}

TEST_F(CarDeathTest, ADeadCarIsRemovedAfterFiveSecondsOnlyWhileInPlay) {
    PlayerVehicle* other = nullptr;
    PlayerVehicle* player = nullptr;
    BuildCars([&] {
        other = MakeCar("Other");
        player = MakeCar("Player", {.main = true});
    });
    world.Step();
    // The object is destroyed during the test, so it is watched through a Ref, which reads as null
    // afterwards; the plain pointer must not be used after that.
    engine::Ref<PlayerVehicle> otherRef = other;
    // This is not the main vehicle and no car has the last-standing facet, so the game stays in
    // play and the removal may go ahead.
    other->Kill();
    StepSeconds(4.9);
    EXPECT_TRUE(otherRef.Get());
    EXPECT_EQ(registry->RegisteredPlayerVehicleCount(), 2) << "dead cars stay registered";
    StepSeconds(0.2);
    EXPECT_FALSE(otherRef.Get());
    EXPECT_EQ(registry->RegisteredPlayerVehicleCount(), 1);

    engine::Ref<PlayerVehicle> playerRef = player;
    // Killing the main car leaves play at once, so the delay runs out in GameOver, and even 6 s
    // later the car is still there.
    player->Kill();
    EXPECT_EQ(game->State(), EGameState::GameOver);
    StepSeconds(6);
    EXPECT_TRUE(playerRef.Get()) << "not in play any more: the car stays";
}

}  // namespace
}  // namespace driving::testing
