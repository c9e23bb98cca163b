// Police AI on hand-made cars: the steering law, the fighting-proximity
// ranking and its effect on damage, target changes, the cut-in aim, the
// chase's end beyond its radius, the target selector, starting and stopping
// with the game and the driving flag, and the wander zone.
#include <gtest/gtest.h>

#include <cmath>

#include "cars/CarsTestSupport.h"
#include "driving/police/FightingProximity.h"
#include "driving/police/PoliceAI.h"

namespace driving::testing {
namespace {

using engine::Vector3;

// Drives chase and wander behaviours on cars built by hand, mostly by calling their methods
// directly, and on an authored police car at the end. A chaser turns its target's position into
// steering and throttle, and enters a list kept by the target's chasable component. The order of
// that list decides who may press on and do damage, so it is state shared by the chasers of one
// car. Starting, stopping and target selection are tested through whole frames instead.
class PoliceAITest : public CarsTest {
protected:
    // A police car in the air at `at` (facing +z) with a chase behaviour.
    PlayerVehicle_AI_Chase* MakeChaser(const std::string& name, Vector3 at,
                                       PlayerVehicle* target = nullptr) {
        PlayerVehicle* car = MakeCar(name, {.role = PlayerVehicleRole::Police, .body = true});
        car->transform().SetPosition(at);
        auto* chase = car->sceneObject().AddComponent<PlayerVehicle_AI_Chase>();
        chase->playerVehicle = car;
        // Off here so that distance does not end a chase in tests about something else. The test
        // of the chase radius turns it on itself.
        chase->stopChaseWhenTooFar = false;
        chase->playerVehicleTarget = target;
        return chase;
    }
    PlayerVehicle* MakeBandit(const std::string& name, Vector3 at, bool main = false) {
        PlayerVehicle* car =
            MakeCar(name, {.main = main, .body = true, .health = 100, .chasable = true});
        car->transform().SetPosition(at);
        return car;
    }
    // The list belongs to the chased car, so the car passed in must have been made chasable, as
    // MakeBandit does.
    static PlayerVehicle_Chasable_FightingProximity& Registry(PlayerVehicle& car) {
        return *car.chasable->figthingProximity;
    }
};

TEST_F(PoliceAITest, TheSteeringLaw) {
    PlayerVehicle_AI_Chase* ai = nullptr;
    BuildCars([&] { ai = MakeChaser("Police", {0, 10, 0}); });
    struct Case {
        float degrees;  // to the right
        float steer;
    };
    // Steering follows the side of the target: 10 degrees gives 0.2 to the right and -0.2 to the
    // left. At 40 degrees it is 0.5, the same as at 45 degrees in the test of starting and
    // stopping, so it no longer grows there. The case of -10 has to stay last, because the check
    // after the loop expects its steering to be left over.
    for (Case c : {Case{10, 0.2f}, Case{40, 0.5f}, Case{0, 0}, Case{-10, -0.2f}}) {
        ai->UpdateGoToTarget(Vector3(0, 10, 0) + HeadingVector(c.degrees) * 20, 0.7f);
        EXPECT_NEAR(ai->steer, c.steer, 1e-4f) << c.degrees;
        EXPECT_EQ(ai->acceleration, 0.7f);
    }
    // A target at the car's own position gives no direction to steer by. The call then leaves both
    // outputs alone: steering stays at -0.2 and the throttle at 0.7, not at the 0.1 passed in.
    ai->UpdateGoToTarget({0, 10, 0}, 0.1f);
    EXPECT_NEAR(ai->steer, -0.2f, 1e-4f) << "a target on the car changes nothing";
    EXPECT_EQ(ai->acceleration, 0.7f);
}

TEST_F(PoliceAITest, OnlyTheFirstThreeChasersFightAndDamage) {
    PlayerVehicle* bandit = nullptr;
    std::vector<PlayerVehicle_AI_Chase*> p;
    BuildCars([&] {
        bandit = MakeBandit("Bandit", {0, 10, 0}, true);
        for (int i = 0; i < 4; ++i)
            p.push_back(MakeChaser("P" + std::to_string(i + 1),
                                   {static_cast<float>(8 * i) - 12, 10, -20}, bandit));
        // Entered by hand below, in order.
        for (auto* c : p)
            c->SetEnabled(false);
    });
    // The throttle is passed by reference and starts at 1, so a result of 0 means that the call
    // itself cut it. The distance of 20 is inside the 30 that a chaser may keep, so a call also
    // enters a chaser that is able to fight and not yet listed.
    auto throttle = [&](PlayerVehicle_AI_Chase& chaser) {
        float a = 1;
        chaser.UpdateFightingProximity(20, a);
        return a;
    };
    auto damages = [&](PlayerVehicle_AI_Chase& chaser) {
        return HitManager_PlayerVehicleExtension::CanApplyDamage(*chaser.playerVehicle, *bandit);
    };
    EXPECT_FALSE(damages(*p[0])) << "outside the proximity: no damage from an obeying car";
    // The first update enters each chaser, so this loop fixes the ranking as P1, P2, P3, P4. The
    // calls after it keep the places already taken.
    for (auto* c : p)
        throttle(*c);
    EXPECT_EQ(throttle(*p[0]), 1);
    EXPECT_EQ(throttle(*p[2]), 1);
    EXPECT_EQ(throttle(*p[3]), 0) << "the fourth coasts";
    EXPECT_TRUE(damages(*p[2]));
    EXPECT_FALSE(damages(*p[3]));

    // The update after the stun takes P1 off the list, which moves P4 from fourth to third and
    // gives it both throttle and damage.
    p[0]->playerVehicle->stun->Stun(1, {});
    throttle(*p[0]);
    EXPECT_FALSE(p[0]->inFightingProximity);
    EXPECT_EQ(throttle(*p[3]), 1) << "moved up to third";
    EXPECT_TRUE(damages(*p[3]));
    EXPECT_FALSE(damages(*p[0]));

    // Longer than the stun of 1 s. The chasers are disabled, so these frames do not update the
    // list, and it still reads P2, P3, P4 when P1 comes back at the end.
    StepSeconds(1.2);
    ASSERT_FALSE(p[0]->playerVehicle->stun->IsStunned());
    EXPECT_EQ(throttle(*p[0]), 0) << "back within 30 m: fourth";
    ASSERT_EQ(Registry(*bandit).FightingProximityPriorityList().size(), 4u);
    EXPECT_EQ(Registry(*bandit).FightingProximityPriorityList().back(), p[0]);

    // Beyond the distance to keep it leaves; a non-obeying car always damages.
    float a = 1;
    // 31 is just past the limit of 30, so P2 leaves and the list becomes P3, P4, P1, with P1
    // third.
    p[1]->UpdateFightingProximity(31, a);
    EXPECT_FALSE(p[1]->inFightingProximity);
    EXPECT_EQ(throttle(*p[0]), 1) << "third again";
    // A car that does not obey the proximity skips the ranking altogether, so P2 may do damage
    // although it has just left the list.
    p[1]->playerVehicle->obeyFightingProximity = false;
    EXPECT_TRUE(damages(*p[1]));
}

TEST_F(PoliceAITest, ATargetChangeLeavesTheOldProximity) {
    PlayerVehicle* a = nullptr;
    PlayerVehicle* b = nullptr;
    PlayerVehicle_AI_Chase* chaser = nullptr;
    BuildCars([&] {
        a = MakeBandit("A", {0, 10, 0}, true);
        b = MakeBandit("B", {20, 10, 0});
        chaser = MakeChaser("Police", {0, 10, -10}, a);
    });
    float accel = 1;
    chaser->UpdateFightingProximity(10, accel);
    ASSERT_TRUE(Registry(*a).IsFightingChaser(chaser->playerVehicle.Get()));
    // Leaving the old list is part of the target change itself and does not wait for an update.
    // Otherwise the chaser would go on holding one of the three places around a car it no longer
    // follows. It enters the new target's list only with its next update.
    chaser->SetChaseTarget(b);
    EXPECT_TRUE(Registry(*a).FightingProximityPriorityList().empty());
    EXPECT_FALSE(Registry(*a).IsFightingChaser(chaser->playerVehicle.Get()));
    EXPECT_FALSE(chaser->inFightingProximity);
    chaser->UpdateFightingProximity(10, accel);
    EXPECT_TRUE(Registry(*b).IsFightingChaser(chaser->playerVehicle.Get()));
}

TEST_F(PoliceAITest, TheCutInAimAndTheChaseEndBeyondItsRadius) {
    PlayerVehicle* bandit = nullptr;
    PlayerVehicle_AI_Chase* chase = nullptr;
    UniActivation::Activator* activator = nullptr;
    BuildCars([&] {
        bandit = MakeBandit("Bandit", {0, 10, 0}, true);
        chase = MakeChaser("Police", {0, 10, -10}, bandit);
        engine::SceneObject* trigger = engine::SceneObject::Create("Trigger");
        activator = trigger->AddComponent<UniActivation::Activator>();
        // Two groups, because the trigger shows its state through the selected index: 1 while the
        // chase is on and 0 once it has ended.
        activator->activationGroups.resize(2);
        auto* start = trigger->AddComponent<PlayerVehicle_AI_StartChaseTrigger>();
        start->activator = activator;
        start->chase = chase;
        chase->startChaseTrigger = start;
    });
    chase->cutInFront = true;
    // The bandit stands at z 0 facing +z, so the aim for cutting in lies five units ahead of it.
    EXPECT_TRUE(Vector3::Distance(chase->ComputeTargetPosition(), {0, 10, 5}) < 1e-4f);
    // From (0, 10, -10) the point is 3 away in x and 4 in z, which gives 5. The 40 units of height
    // do not count.
    EXPECT_NEAR(chase->ComputeTargetDistance({3, 50, -6}), 5, 1e-4f) << "horizontal";

    chase->startChaseTrigger->SetChaseActivated(true);
    chase->stopChaseWhenTooFar = true;
    chase->stopChaseRadius = 20;
    world.Step();
    // The 15 m run from the police car at z -10 to the cut-in aim at z 5, not to the bandit
    // itself, which is only 10 m away.
    EXPECT_EQ(activator->SelectedIndex(), 1) << "15 m: within the radius";
    chase->stopChaseRadius = 10;
    world.Step();
    EXPECT_EQ(activator->SelectedIndex(), 0) << "ended in the frame it went too far";
}

TEST_F(PoliceAITest, TheSelectorPicksThePriorityTargetElseAnotherAliveBandit) {
    PlayerVehicle* player = nullptr;
    PlayerVehicle* other = nullptr;
    PlayerVehicle_AI_Chase* chase = nullptr;
    PlayerVehicle_AI_SelectChaseTarget* selector = nullptr;
    BuildCars([&] {
        player = MakeBandit("Player", {0, 10, 0}, true);
        other = MakeBandit("Other", {30, 10, 0});
        chase = MakeChaser("Police", {0, 10, -10});
        // A bandit chaser must never pick itself.
        chase->playerVehicle->role = PlayerVehicleRole::Bandit;
        selector = chase->sceneObject().AddComponent<PlayerVehicle_AI_SelectChaseTarget>();
        selector->priorityTarget = player;
        selector->chase = chase;
    });
    // The priority target is already chosen when the scene is ready, although the chase was built
    // without one.
    EXPECT_EQ(chase->playerVehicleTarget.Get(), player);
    world.Step();
    player->Kill();
    world.Step();
    EXPECT_EQ(chase->playerVehicleTarget.Get(), other);
    // Both commands are kept from the time when there was still a target, to be compared once
    // nobody is left to chase.
    const float steer = chase->steer;
    const float throttle = chase->playerVehicle->vehicle->input->accelerate;
    other->Kill();
    // With both bandits dead, the chaser is the only bandit still alive, so this is when it could
    // pick itself. Ten calls make the check hold even if the choice differs from one call to the
    // next.
    for (int i = 0; i < 10; ++i)
        EXPECT_NE(selector->SelectChaseTarget(), chase->playerVehicle.Get());
    world.Step();
    EXPECT_EQ(chase->playerVehicleTarget.Get(), nullptr);
    // The step before cleared the target, so this one runs the chase with none. It must neither
    // fail nor write new inputs.
    world.Step();
    EXPECT_EQ(chase->steer, steer) << "the last command stays";
    EXPECT_EQ(chase->playerVehicle->vehicle->input->accelerate, throttle);
}

TEST_F(PoliceAITest, TheAIRunsWhileTheGameIsStartedAndTheCarCanDrive) {
    PlayerVehicle* bandit = nullptr;
    PlayerVehicle_AI_Chase* chase = nullptr;
    BuildCars(
        [&] {
            bandit = MakeBandit("Bandit", {10, 10, 10}, true);
            chase = MakeChaser("Police", {0, 10, 0}, bandit);
        },
        false);
    // The game is not started yet, so these counters see the first start as well.
    int starts = 0, stops = 0;
    chase->onStartAI.Subscribe([&] { ++starts; });
    chase->onStopAI.Subscribe([&] { ++stops; });
    Vehicle_Input& input = *chase->playerVehicle->vehicle->input;
    world.Step(3);
    EXPECT_FALSE(chase->AIStarted());
    EXPECT_EQ(input.accelerate, 0);
    game->GameStart();
    world.Step();
    EXPECT_TRUE(chase->AIStarted());
    EXPECT_EQ(input.accelerate, 1);
    // The bandit is 10 to the right and 10 ahead, which makes the angle 45 degrees.
    EXPECT_NEAR(input.steer, 0.5f, 1e-4f) << "45 degrees to the right";

    chase->playerVehicle->vehicle->drivingEnabled->SetDrivingEnabled(false);
    world.Step();
    EXPECT_FALSE(chase->AIStarted());
    EXPECT_EQ(input.accelerate, 1) << "the inputs keep their last values";
    chase->playerVehicle->vehicle->drivingEnabled->SetDrivingEnabled(true);
    world.Step();
    EXPECT_TRUE(chase->AIStarted());
    chase->SetEnabled(false);
    // Disabling the behaviour stops it at once, with no frame in between.
    EXPECT_FALSE(chase->AIStarted());
    // The starts are the game start and driving being allowed again; the stops are driving being
    // forbidden and the behaviour being disabled.
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(stops, 2);
}

TEST_F(PoliceAITest, TheWandererDrivesToPointsOfItsZone) {
    PlayerVehicle_AI_Wander* wander = nullptr;
    AIWanderZone* zone = nullptr;
    BuildCars([&] {
        engine::SceneObject::Create("AI")->AddComponent<AIManager>();
        PlayerVehicle* car = MakeCar("Police", {.role = PlayerVehicleRole::Police, .body = true});
        car->transform().SetPosition({0, 10, 0});
        wander = car->sceneObject().AddComponent<PlayerVehicle_AI_Wander>();
        wander->playerVehicle = car;
        engine::SceneObject* z = engine::SceneObject::Create("Zone");
        z->transform().SetPosition({100, 0, 50});
        // The scale acts as a half extent: x runs from 60 to 140. The spread of more than 60
        // checked below could not come from a zone only 40 wide.
        z->transform().SetLocalScale({40, 1, 40});
        zone = z->AddComponent<AIWanderZone>();
    });
    float minX = 1e9f, maxX = -1e9f;
    for (int i = 0; i < 200; ++i) {
        Vector3 p = zone->GetRandomPointInZone();
        EXPECT_LE(std::fabs(p.x - 100), 40.0f);
        EXPECT_LE(std::fabs(p.z - 50), 40.0f);
        EXPECT_EQ(p.y, 0);
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
    }
    EXPECT_GT(maxX - minX, 60.0f) << "spread over the zone";

    world.Step();
    ASSERT_TRUE(wander->AIStarted());
    Vector3 target = wander->CurrentTargetPosition();
    EXPECT_LE(std::fabs(target.x - 100), 40.0f);
    EXPECT_EQ(wander->playerVehicle->vehicle->input->accelerate, 1);
    // Longer than the longest wait of 3 s, so at least one new point must have been drawn,
    // whatever the waits were.
    StepSeconds(3.1);
    EXPECT_NE(wander->CurrentTargetPosition(), target) << "a new point within 1 to 3 s";

    zone->SetEnabled(false);
    // Read again after the zone is disabled, since the target has moved on since the first
    // reading.
    target = wander->CurrentTargetPosition();
    StepSeconds(3.1);
    EXPECT_EQ(wander->CurrentTargetPosition(), target) << "no zone: the point stays";
    wander->SetEnabled(false);
    EXPECT_FALSE(wander->AIStarted());
}

// The authored police car behind the waiting player's car, within its
// trigger's reach: the trigger starts the chase and the police car rams.
TEST_F(PoliceAITest, AnAuthoredPoliceCarSpotsTheCarAndRamsIt) {
    Vehicle* player = nullptr;
    engine::SceneObject* police = nullptr;
    BuildCars([&] {
        player = SpawnCar({0, RestHeight(), 0}, 0, true, [](engine::SceneObject& car) {
            auto* health = car.GetComponent<Health>();
            health->startingHealth = health->startingMaxHealth = 100;
        });
        // Found by the chase trigger through its hull, as the level's car.
        player->transform()
            .Find("Hull")
            ->sceneObject()
            .AddComponent<PlayerVehicle_Detectable>()
            ->playerVehicle = player->GetComponent<PlayerVehicle>();
        police =
            engine::InstantiateTemplate(*engine::Resources::LoadTemplate("cars/police"),
                                        {0, RestHeight(), -20}, engine::Quaternion::identity());
        ASSERT_NE(police, nullptr);
    });
    PlayerVehicle* rammed = player->GetComponent<PlayerVehicle>();
    auto* trigger = police->GetComponentInChildren<PlayerVehicle_AI_StartChaseTrigger>();
    ASSERT_TRUE(rammed && trigger);
    float firstLoss = 0;
    rammed->health->onRemoveHealth.Subscribe([&] {
        // Zero stands for no hit yet, so later hits do not overwrite the first loss.
        if (firstLoss == 0)
            firstLoss = rammed->health->LastHealthLoss();
    });
    const PlayerVehicleSettings* s = police->GetComponent<PlayerVehicle>()->settings.Get();
    ASSERT_NE(s, nullptr);
    float percent = -1;
    while (firstLoss == 0 && engine::Time::time() < 6) {
        world.Step();
        // Taken in the same frame as the first loss, because a later contact would replace the
        // stored percentage and it would no longer belong to that loss.
        if (firstLoss != 0)
            percent = s->contact.debug_lastContactPercent;
    }
    ASSERT_GT(firstLoss, 0) << "no ram within 6 s";
    EXPECT_TRUE(trigger->ChaseActivated());
    EXPECT_EQ(police->GetComponentInChildren<PlayerVehicle_AI_Chase>()->playerVehicleTarget.Get(),
              rammed);
    // The loss is the damage interpolated by the contact's percentage and then scaled. At 0
    // percent that would be damageMin * damageScale.
    EXPECT_NEAR(firstLoss,
                engine::Mathf::Lerp(s->contact.damageMin, s->contact.damageMax, percent) *
                    s->contact.damageScale,
                1e-3f);
    EXPECT_GE(firstLoss, s->contact.damageMin);
}

}  // namespace
}  // namespace driving::testing
