// Heading zones: the hooks' filtering by the entering direction, the choice
// of the nearest allowed heading in the zone's frame, the hooks' lifetime,
// and the authored car turning when it drives into a zone.
#include <gtest/gtest.h>

#include <vector>

#include "DrivingTestSupport.h"
#include "driving/reactions/MovementConstraintZone.h"

namespace driving::testing {
namespace {

using engine::Quaternion;
using engine::SceneObject;
using engine::Vector3;

// Puts heading zones and cars into a world and checks which heading the zones' hooks write into
// the car's constraintDirection. An applicator's BeginConstraint adds a hook to the car; the hook
// takes over the zone's headings, filtered if asked, and each UpdateConstraint writes the one
// nearest to the car's heading as the target. Most tests use a bare rig car and call the hooks by
// hand, so the car's heading is exactly what the test sets. The last test drives the authored car
// through a real trigger. Hooks have to begin before they update, since the update chooses from
// the list filled at the beginning.
class HeadingZoneTest : public DrivingTest {
protected:
    // A zone at `position` rotated `yaw` degrees with these headings.
    MovementConstraintZone_Applicator* MakeZone(Vector3 position, float yaw,
                                                std::vector<Vector3> directions,
                                                bool filter = false, Vector3 triggerSize = {}) {
        SceneObject* o = SceneObject::Create("Zone");
        o->SetLayer(Layers::Trigger);
        o->transform().SetPosition(position);
        o->transform().SetRotation(Quaternion::AngleAxis(yaw, Vector3::up()));
        auto* zone = o->AddComponent<MovementConstraintZone>();
        auto* body = o->AddComponent<MovementConstraintZone_Body>();
        auto* applicator = o->AddComponent<MovementConstraintZone_Applicator>();
        // The references that tie zone, body and applicator together are set by hand, in both
        // directions, since no authored template does it here.
        zone->applicator = applicator;
        zone->body = body;
        body->applicator = applicator;
        body->zoneTransform = &o->transform();
        applicator->zone = zone;
        // Headings are in the zone's own frame and need not have length 1; (-1, 0, 1) is used as
        // it is.
        applicator->availableDirections = std::move(directions);
        applicator->filterAvailableDirection = filter;
        // Without a size the zone gets no collider, so it acts only on cars handed to
        // BeginConstraint directly.
        if (triggerSize != Vector3::zero()) {
            auto* box = o->AddComponent<engine::BoxCollider>();
            box->SetSize(triggerSize);
            box->SetIsTrigger(true);
            o->AddComponent<MovementConstraintZone_Collider>()->constraintZone = zone;
        }
        return applicator;
    }

    // A car reduced to what the zones read: a body frame with a rigid body
    // (no gravity, no settings: it stays where it is put) and a target.
    Vehicle* MakeRigCar(Vector3 position, float heading) {
        SceneObject* o = SceneObject::Create("RigCar");
        o->SetLayer(Layers::Vehicle);
        o->transform().SetPosition(position);
        o->transform().SetRotation(Quaternion::AngleAxis(heading, Vector3::up()));
        o->AddComponent<engine::BoxCollider>();
        auto* v = o->AddComponent<Vehicle>();
        auto* body = o->AddComponent<Vehicle_Body>();
        body->vehicle = v;
        body->groundRigibodyGameObject = o;
        // One transform serves as forward, up and gravity centre, so turning the car's object
        // turns everything the zones read.
        body->forwardTransform = &o->transform();
        body->upTransform = &o->transform();
        body->gravityCenter = &o->transform();
        v->body = body;
        v->constraintDirection = o->AddComponent<Vehicle_MovementConstraint_Direction>();
        v->useConstraintDirection = true;
        return v;
    }

    // Returns the newest hook, so a car that is already in another zone gives the hook of the zone
    // passed here. This relies on GetComponents listing components in the order they were added.
    MovementConstraintZone_Applicator_Hook* Hook(Vehicle& v,
                                                 MovementConstraintZone_Applicator& zone) {
        zone.BeginConstraint(&v);
        auto hooks = v.GetComponents<MovementConstraintZone_Applicator_Hook>();
        return hooks.empty() ? nullptr : hooks.back();
    }

    // The rig car has no physics switch to make its rigid body, so each body is enabled here once
    // the scene is loaded.
    void Build(const std::function<void()>& build) {
        world.Load(build);
        for (Vehicle* v : engine::FindObjectsOfType<Vehicle>())
            v->body->SetBodyEnabled(true);
    }
};

// Compares components rather than angles, so a heading must also keep its authored length: (-1, 0,
// 1) may not come back normalized.
void ExpectDirection(Vector3 actual, Vector3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5);
    EXPECT_NEAR(actual.y, expected.y, 1e-5);
    EXPECT_NEAR(actual.z, expected.z, 1e-5);
}

TEST_F(HeadingZoneTest, TheNearestAllowedHeadingWinsAndTiesGoToTheFirst) {
    MovementConstraintZone_Applicator* zone = nullptr;
    MovementConstraintZone_Applicator* symmetric = nullptr;
    Vehicle* car = nullptr;
    Build([&] {
        zone = MakeZone({0, 0, 0}, 0, {{0, 0, 1}, {1, 0, 0}});
        symmetric = MakeZone({0, 0, 0}, 0, {{-1, 0, 1}, {1, 0, 1}});
        car = MakeRigCar({0, 5, 0}, 0);
    });
    MovementConstraintZone_Applicator_Hook* hook = Hook(*car, *zone);
    ASSERT_NE(hook, nullptr);
    // Called by hand because no frame runs in this test; otherwise the hook would begin on its
    // first frame.
    hook->BeginConstraint();
    EXPECT_EQ(hook->filteredAvailableDirections.size(), 2u) << "no filtering";
    struct Case {
        float heading;
        Vector3 target;
    };
    // The headings are +z at 0 degrees and +x at 90. At 44 the distances are 44 and 46, so +z
    // wins; at 46 they swap. At -80 they are 80 and 170, and at 170 they are 170 and 80.
    for (Case c : {Case{30, {0, 0, 1}}, Case{60, {1, 0, 0}}, Case{44, {0, 0, 1}},
                   Case{46, {1, 0, 0}}, Case{-80, {0, 0, 1}}, Case{170, {1, 0, 0}}}) {
        SCOPED_TRACE(c.heading);
        car->transform().SetRotation(Quaternion::AngleAxis(c.heading, Vector3::up()));
        hook->UpdateConstraint();
        ExpectDirection(car->constraintDirection->targetDirection, c.target);
    }

    // Heading straight between two allowed headings (exactly 45 degrees
    // from both): the first one in the list.
    car->transform().SetRotation(Quaternion::identity());
    MovementConstraintZone_Applicator_Hook* tie = Hook(*car, *symmetric);
    tie->BeginConstraint();
    tie->UpdateConstraint();
    ExpectDirection(car->constraintDirection->targetDirection, {-1, 0, 1});
    symmetric->availableDirections = {{1, 0, 1}, {-1, 0, 1}};
    // Beginning again refills the hook's list from the zone's reordered one; an update alone would
    // still choose from the old order.
    tie->BeginConstraint();
    tie->UpdateConstraint();
    ExpectDirection(car->constraintDirection->targetDirection, {1, 0, 1});

    // No allowed heading: the target stays; a car without the heading
    // target in use is left alone.
    car->constraintDirection->targetDirection = {0, 0, -1};
    // Empties the hook's own list; the zone keeps its headings.
    tie->filteredAvailableDirections.clear();
    tie->UpdateConstraint();
    ExpectDirection(car->constraintDirection->targetDirection, {0, 0, -1});
    car->useConstraintDirection = false;
    // Uses the first hook because its list is still filled: with the car at heading 0 it would
    // write (0, 0, 1), so an unchanged target shows that the flag was obeyed. The emptied hook
    // would leave the target alone either way.
    hook->UpdateConstraint();
    ExpectDirection(car->constraintDirection->targetDirection, {0, 0, -1});
}

TEST_F(HeadingZoneTest, FilteringKeepsOnlyHeadingsOnwardsFromTheEntry) {
    MovementConstraintZone_Applicator* zone = nullptr;
    Vehicle* car = nullptr;
    // The car enters along the zone's +z, so these headings lie 180, 90, 0 and 135 degrees from
    // the entry. With an inclusive limit of 90 the second and third remain, in their listed order.
    const std::vector<Vector3> all{{0, 0, -1}, {1, 0, 0}, {0, 0, 1}, {-1, 0, -1}};
    Build([&] {
        zone = MakeZone({0, 0, 20}, 0, all, /*filter=*/true);
        car = MakeRigCar({0, 0, 10}, 0);  // coming from local -z
    });
    MovementConstraintZone_Applicator_Hook* hook = Hook(*car, *zone);
    world.Step(1);  // the hook filters on its first frame
    const std::vector<Vector3> onwards{{1, 0, 0}, {0, 0, 1}};
    EXPECT_EQ(hook->filteredAvailableDirections, onwards) << "(1, 0, 0) is exactly 90 degrees";

    zone->maxEnteringAngle = 180;
    hook->BeginConstraint();
    EXPECT_EQ(hook->filteredAvailableDirections, all);
    zone->maxEnteringAngle = 90;
    // The limit is back at 90, so only the cleared flag can explain why all four headings pass.
    zone->filterAvailableDirection = false;
    hook->FilterAvailableDirection();
    EXPECT_EQ(hook->filteredAvailableDirections, all);

    // The entry is measured in the zone's frame.
    zone->filterAvailableDirection = true;
    // With the zone turned half round, the same car enters along its local -z. The headings are
    // now 0, 90, 180 and 45 degrees off, so only (0, 0, 1) drops out.
    zone->transform().SetRotation(Quaternion::AngleAxis(180, Vector3::up()));
    hook->FilterAvailableDirection();
    const std::vector<Vector3> back{{0, 0, -1}, {1, 0, 0}, {-1, 0, -1}};
    EXPECT_EQ(hook->filteredAvailableDirections, back);
}

TEST_F(HeadingZoneTest, TheZonesRotationTurnsItsHeadings) {
    MovementConstraintZone_Applicator* straight = nullptr;
    MovementConstraintZone_Applicator* turned = nullptr;
    Vehicle* car = nullptr;
    Build([&] {
        straight = MakeZone({0, 0, 0}, 0, {{0, 0, 1}, {1, 0, 0}});
        turned = MakeZone({0, 0, 0}, 90, {{0, 0, 1}, {1, 0, 0}});
        car = MakeRigCar({0, 5, 0}, 0);
    });
    MovementConstraintZone_Applicator_Hook* a = Hook(*car, *straight);
    MovementConstraintZone_Applicator_Hook* b = Hook(*car, *turned);
    a->BeginConstraint();
    b->BeginConstraint();
    const Quaternion quarter = Quaternion::AngleAxis(90, Vector3::up());
    // Turning zone and car together must turn the result as well. At 30 the straight zone gives
    // +z, which a quarter turn makes +x; the turned zone sees the car at 120 as 30 in its own
    // frame and picks its own +z, which is world +x.
    for (float heading : {30.0f, 60.0f, -100.0f}) {
        SCOPED_TRACE(heading);
        car->transform().SetRotation(Quaternion::AngleAxis(heading, Vector3::up()));
        a->UpdateConstraint();
        // Worked out before the second update, because both hooks write to the same target.
        Vector3 expected = quarter * car->constraintDirection->targetDirection;
        car->transform().SetRotation(Quaternion::AngleAxis(heading + 90, Vector3::up()));
        b->UpdateConstraint();
        ExpectDirection(car->constraintDirection->targetDirection, expected);
    }
}

TEST_F(HeadingZoneTest, HooksLiveFromEntryToExitOnePerZone) {
    MovementConstraintZone_Applicator* first = nullptr;
    MovementConstraintZone_Applicator* second = nullptr;
    Vehicle* car = nullptr;
    Build([&] {
        first = MakeZone({0, 0, 0}, 0, {{1, 0, 0}});
        second = MakeZone({0, 0, 0}, 0, {{-1, 0, 0}});
        car = MakeRigCar({0, 5, 0}, 0);
    });
    first->BeginConstraint(car);
    second->BeginConstraint(car);
    auto hooks = car->GetComponents<MovementConstraintZone_Applicator_Hook>();
    ASSERT_EQ(hooks.size(), 2u);
    EXPECT_EQ(hooks[0]->applicator, first);
    EXPECT_EQ(hooks[0]->vehicle, car);
    EXPECT_EQ(hooks[1]->applicator, second);
    world.Step(1);
    // Each writes in its turn: the later hook's heading is the one left.
    ExpectDirection(car->constraintDirection->targetDirection, {-1, 0, 0});

    first->EndConstraint(car);
    // The step leaves room for a removal that takes effect only at the end of the frame.
    world.Step(1);
    hooks = car->GetComponents<MovementConstraintZone_Applicator_Hook>();
    ASSERT_EQ(hooks.size(), 1u);
    EXPECT_EQ(hooks[0]->applicator, second);

    // A hook whose zone is gone removes itself; the last target stays.
    engine::DestroyImmediate(&second->sceneObject());
    world.Step(2);
    EXPECT_TRUE(car->GetComponents<MovementConstraintZone_Applicator_Hook>().empty());
    ExpectDirection(car->constraintDirection->targetDirection, {-1, 0, 0});
}

TEST_F(HeadingZoneTest, ACarDrivingIntoAZoneTurnsToTheNearestAllowedHeading) {
    Vehicle* car = nullptr;
    BuildScene([&] {
        // Allowed: straight on (+z) or right (+x); the car comes in at 60
        // degrees, nearer to +x.
        MakeZone({0, 0, 40}, 0, {{0, 0, 1}, {1, 0, 0}}, false, {80, 6, 50});
        // The trigger reaches from z = 15 to 65 and from x = -40 to 40. On a 60 degree course the
        // car's centre reaches z = 15 at about x = 26, well inside the near face.
        car = SpawnCar({0, RestHeight(), 0}, 60);
        car->useConstraintDirection = true;
        // The target equals the starting heading, so the constraint has nothing to correct until a
        // zone changes it.
        car->constraintDirection->targetDirection = HeadingVector(60);
    });
    car->input->accelerate = 0.5f;
    auto hooks = [&] { return car->GetComponents<MovementConstraintZone_Applicator_Hook>(); };
    // The limit of 300 steps ends the loop if the car misses the zone; the assertion after it then
    // reports the miss.
    for (int i = 0; i < 300 && hooks().empty(); ++i)
        world.Step(1);
    ASSERT_EQ(hooks().size(), 1u) << "the car's hull entered the trigger";
    EXPECT_NEAR(HeadingOf(car->body->Forward()), 60, 2) << "no pull before the zone";
    // Off the throttle, the car has four seconds to turn without driving out at the far side.
    car->input->accelerate = 0;
    StepSeconds(4);
    ASSERT_EQ(hooks().size(), 1u) << "still inside";
    ExpectDirection(car->constraintDirection->targetDirection, {1, 0, 0});
    EXPECT_NEAR(HeadingOf(car->body->Forward()), 90, 3);
}

}  // namespace
}  // namespace driving::testing
