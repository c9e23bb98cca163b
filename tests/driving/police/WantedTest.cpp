// Wanted mode: the spawn period, the spawner's cap, end and failures, the
// pose of a spawned car, the stars, the versus panel and the placement text.
// Spawns use the authored police car.
#include <gtest/gtest.h>

#include "cars/CarsTestSupport.h"
#include "driving/police/Wanted.h"

namespace driving::testing {
namespace {

using engine::Vector3;

// Builds a bandit, a manager holding the police template and a spawner with one point, then
// follows wanted mode over play time. The manager gives the period, the spawner's routine waits
// for it, checks the cap and puts a car under spawnRoot, and Spawned counts the cars there.
// Changes passed to BuildWanted run at the end of the scene's construction, so a test can alter
// the wired objects before play. The stars, the panel and the placement text are tested with the
// spawner switched off.
class WantedTest : public CarsTest {
protected:
    // A bandit, the wanted manager with the authored police car, and a
    // spawner with one spawn point; `extra` adds more.
    void BuildWanted(const std::function<void()>& extra = {}) {
        BuildCars([&] {
            bandit = MakeCar("Bandit", {.main = true, .health = 100});
            engine::SceneObject* w = engine::SceneObject::Create("Wanted");
            wanted = w->AddComponent<WantedManager>();
            wanted->policePlayerVehiclePrefabs = {engine::Resources::LoadTemplate("cars/police")};
            engine::SceneObject* s = engine::SceneObject::Create("Spawner");
            spawner = s->AddComponent<WantedSpawner>();
            engine::SceneObject* p = engine::SceneObject::Create("Point", &s->transform());
            p->transform().SetPosition({40, 1, 60});
            p->transform().SetRotation(engine::Quaternion::Euler(0, 90, 0));
            spawner->spawnPoints = {p->AddComponent<WantedSpawnPoint>()};
            spawner->spawnRoot = &engine::SceneObject::Create("Spawned")->transform();
            if (extra)
                extra();
        });
    }
    std::size_t Spawned() const { return spawner->spawnRoot->childCount(); }

    PlayerVehicle* bandit = nullptr;
    WantedManager* wanted = nullptr;
    WantedSpawner* spawner = nullptr;
};

TEST_F(WantedTest, ThePeriodShortensOverThirtySeconds) {
    BuildWanted([&] { spawner->SetEnabled(false); });
    const double at[] = {0, 15, 30, 45};
    const float period[] = {2, 1.5f, 1, 1};
    // The period falls in a straight line from 2 s to 1 s over 30 s of play, then stays: at 15 s
    // it is 2 - 15 / 30 = 1.5, and at 45 s it is still 1.
    for (int i = 0; i < 4; ++i) {
        // Steps only what is missing up to the next time, measured on the game's own clock, so
        // small overshoots do not add up.
        StepSeconds(at[i] - game->PlayTime());
        EXPECT_NEAR(wanted->SpawnPeriod(), period[i], 0.01f) << at[i];
    }
}

TEST_F(WantedTest, ASpawnedCarStartsAtItsSpawnPose) {
    BuildWanted();
    StepSeconds(1.9);
    EXPECT_EQ(Spawned(), 0u) << "the first period is 2 s";
    // One frame at a time, to stop in the very frame of the spawn, before physics has moved the
    // car.
    for (int i = 0; i < 10 && Spawned() == 0; ++i)
        world.Step();
    ASSERT_EQ(Spawned(), 1u);  // in this frame's routines, after its physics steps
    engine::Transform& car = spawner->spawnRoot->GetChild(0);
    auto* body = car.sceneObject().GetComponent<engine::Rigidbody>();
    ASSERT_NE(body, nullptr);
    EXPECT_LT(Vector3::Distance(car.position(), {40, 1, 60}), 1e-4f);
    // The body keeps a pose of its own. If it were left elsewhere, the next physics step would
    // pull the car away from the spawn point, which the check after the step would show.
    EXPECT_LT(Vector3::Distance(body->position(), {40, 1, 60}), 1e-4f);
    world.Step();
    EXPECT_LT(Vector3::Distance(body->position(), {40, 1, 60}), 0.05f) << "no teleport";
    EXPECT_LT(engine::Quaternion::Angle(car.rotation(), engine::Quaternion::Euler(0, 90, 0)), 1);
    EXPECT_EQ(car.sceneObject().GetComponent<PlayerVehicle>()->role, PlayerVehicleRole::Police);
}

TEST_F(WantedTest, AtTheCapTheSpawnerWaitsUntilACarIsRemoved) {
    PlayerVehicle* police = nullptr;
    BuildWanted([&] {
        police = MakeCar("Parked", {.role = PlayerVehicleRole::Police});
        // The bandit and the parked police car already make two, so the spawner is at its cap from
        // the start.
        spawner->countMaxPlayerVehicle = 2;
    });
    StepSeconds(5);
    EXPECT_EQ(Spawned(), 0u);
    police->Kill();
    StepSeconds(1);
    EXPECT_EQ(Spawned(), 0u) << "a dead car counts until it is removed";
    engine::Destroy(&police->sceneObject());
    world.Step();  // removed at the end of this frame
    EXPECT_EQ(Spawned(), 0u);
    // The routine has long finished its period and is waiting for room only, so it spawns in the
    // first frame that finds a place free. The count is then two again: the bandit and the new
    // car.
    world.Step();
    EXPECT_EQ(Spawned(), 1u) << "the next frame, without a new period";
    EXPECT_EQ(registry->RegisteredPlayerVehicleCount(), 2);
}

TEST_F(WantedTest, TheRoutineEndsAtTheLevelEndOrWithNoBanditAlive) {
    for (bool levelEnd : {true, false}) {
        engine::TestWorld::NewApplicationRun();
        BuildWanted();
        // Just past the first period of 2 s, so one car is out and the routine is waiting for its
        // next turn when play ends.
        StepSeconds(2.1);
        ASSERT_EQ(Spawned(), 1u);
        if (levelEnd) {
            game->LevelCompleted(true);
        } else {
            bandit->Kill();
        }
        StepSeconds(5);
        // The routine may notice the end only after the wait it is in, so one more car is allowed.
        // The 5 s are enough for that wait to run out and for the routine to finish.
        EXPECT_LE(Spawned(), 2u) << "at most one more, a period later";
        EXPECT_FALSE(spawner->SpawningRoutineRunning()) << levelEnd;
    }
}

TEST_F(WantedTest, MissingTemplatesOrPointsWarnOnceAndSpawnNothing) {
    struct Case {
        const char* name;
        std::function<void(WantedManager&, WantedSpawner&)> spoil;
        const char* warning;
    };
    const Case cases[] = {
        {"no templates",
         [](WantedManager& m, WantedSpawner&) { m.policePlayerVehiclePrefabs = {}; },
         "no police template"},
        {"no points", [](WantedManager&, WantedSpawner& s) { s.spawnPoints = {}; },
         "no spawn point"},
        {"a template without a car",
         [](WantedManager& m, WantedSpawner&) {
             m.policePlayerVehiclePrefabs = {engine::Resources::LoadTemplate("ui/health-bar")};
         },
         "without a PlayerVehicle"},
    };
    for (const Case& c : cases) {
        engine::TestWorld::NewApplicationRun();
        // The fault is put in while the scene is being built, so even the first attempt to spawn
        // meets it.
        BuildWanted([&] { c.spoil(*wanted, *spawner); });
        engine::LogCapture log;
        // No period is longer than 2 s, so this covers three of them, and the single warning
        // counted below shows that repeated failures stay quiet.
        StepSeconds(6.5);
        EXPECT_EQ(Spawned(), 0u) << c.name;
        EXPECT_EQ(log.Count(engine::LogLevel::Warning, c.warning), 1u) << c.name;
        // A failure ends the attempt but not the routine, which goes on waiting for its next turn.
        EXPECT_TRUE(spawner->SpawningRoutineRunning()) << c.name;
    }
}

TEST_F(WantedTest, TheStarsFillOverTheFirstMinute) {
    UniActivation::Activator* six = nullptr;
    UniActivation::Activator* two = nullptr;
    BuildWanted([&] {
        spawner->SetEnabled(false);
        // Two sizes show that the stars are spread over the groups there are. With six, the index
        // climbs from 1 to 5 in a minute, for example 3 at 30.1 s; with two, it starts at 1 and
        // has nowhere further to go.
        for (int groups : {6, 2}) {
            engine::SceneObject* o = engine::SceneObject::Create("Stars");
            auto* a = o->AddComponent<UniActivation::Activator>();
            a->activationGroups.resize(static_cast<std::size_t>(groups));
            o->AddComponent<WantedStars>()->starsActivator = a;
            (groups == 6 ? six : two) = a;
        }
    });
    // Each time lies 0.1 s past a change, so the length of a frame cannot leave a check just
    // before it.
    const double at[] = {0.1, 15.1, 30.1, 45.1, 60.1};
    for (int i = 0; i < 5; ++i) {
        StepSeconds(at[i] - game->PlayTime());
        EXPECT_EQ(six->SelectedIndex(), i + 1) << at[i];
        EXPECT_EQ(two->SelectedIndex(), 1) << at[i];
    }
}

TEST_F(WantedTest, TheVersusPanelAndThePlacement) {
    PlayerVehicle* other1 = nullptr;
    PlayerVehicle* other2 = nullptr;
    HealthBarController* bar = nullptr;
    UniActivation::Activator* cross = nullptr;
    WantedVS_GameOverPlacement* placement = nullptr;
    BuildWanted([&] {
        spawner->SetEnabled(false);
        // A health of 7 makes the bar's fill of 1 meaningful: it is a share of this car's own
        // health and not of some fixed amount.
        other1 = MakeCar("Other1", {.health = 7});
        other2 = MakeCar("Other2");
        engine::SceneObject* panel = engine::SceneObject::Create("Panel");
        auto* infos = panel->AddComponent<WantedVSPlayerInfos>();
        bar = panel->AddComponent<HealthBarController>();
        bar->fillBarController = panel->AddComponent<UniFillBar::FillBarController>();
        cross = panel->AddComponent<UniActivation::Activator>();
        cross->activationGroups.resize(2);
        infos->playerVehicle = other1;
        infos->healthBarController = bar;
        infos->crossActivator = cross;
        engine::SceneObject* over = engine::SceneObject::Create("Placement");
        // Kept inactive until the player's car is dead, because the text is worked out when the
        // object becomes active.
        over->SetActive(false);
        placement = over->AddComponent<WantedVS_GameOverPlacement>();
        placement->text = over->AddComponent<engine::Text>();
    });
    world.Step();
    EXPECT_EQ(bar->health.Get(), other1->health.Get());
    EXPECT_EQ(bar->fillBarController->currentFill, 1) << "set up on the bandit's health";
    EXPECT_EQ(cross->SelectedIndex(), 0);
    other1->Kill();
    // No frame is run after the kill, so the panel must react to the death itself and not find it
    // in a later update.
    EXPECT_EQ(cross->SelectedIndex(), 1);

    bandit->Kill();  // the player's car; one other bandit still alive
    placement->sceneObject().SetActive(true);
    // Other1 and the player are dead and Other2 is alive, so one car is ahead and the player comes
    // second.
    EXPECT_EQ(placement->text->text, "2nd");

    struct Case {
        int placement;
        const char* text;
    };
    // 11, 12 and 13 take "th" although they end in 1, 2 and 3, while 21 and 22 go by their last
    // digit again.
    for (Case c : {Case{1, "st"}, Case{2, "nd"}, Case{3, "rd"}, Case{4, "th"}, Case{11, "th"},
                   Case{12, "th"}, Case{13, "th"}, Case{21, "st"}, Case{22, "nd"}, Case{101, "st"},
                   Case{111, "st"}}) {
        EXPECT_EQ(WantedVS_GameOverPlacement::PlacementPrefix(c.placement), c.text) << c.placement;
    }
}

}  // namespace
}  // namespace driving::testing
