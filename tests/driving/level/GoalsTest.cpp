// Goals: the registry, reaching a goal, the visibility test and the marker
// (activator, distance text, car anchor, edge pointer).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/activation/Activator.h"
#include "driving/cars/PlayerVehicle.h"
#include "driving/level/Goal.h"
#include "driving/level/GoalMarker.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/driving/DrivingTestSupport.h"

namespace driving {
namespace {

using engine::SceneObject;
using engine::Vector2;
using engine::Vector3;
using testing::Layers;

// Builds small scenes out of goals, a manager, cameras and cars, then checks which goal leads,
// when a car completes the level, when a goal counts as visible and how the marker reacts. Scenes
// are put together inside a BuildScene callback, after which a test changes objects or steps the
// world and reads the result. GoalMarkerTest reuses these helpers and adds the whole marker
// hierarchy. The helpers hand back raw pointers into the current scene, so a pointer must not be
// used after the next scene is built.
class GoalsTest : public testing::DrivingTest {
protected:
    // A goal whose centre and visibility point are its own object.
    Goal* MakeGoal(const char* name, Vector3 position) {
        SceneObject* o = SceneObject::Create(name);
        o->transform().SetPosition(position);
        auto* body = o->AddComponent<Goal_Body>();
        body->centerTransform = &o->transform();
        auto* visibility = o->AddComponent<Goal_Visibility>();
        visibility->visibilityTransform = &o->transform();
        // The mask is a bit set, so the layer index is shifted into place. Only Ground objects
        // hide this goal; a wall on Prop does not, which the visibility cases rely on.
        visibility->visibilityOccludersLayerMask = engine::LayerMask{1 << Layers::Ground};
        auto* goal = o->AddComponent<Goal>();
        goal->body = body;
        goal->visibility = visibility;
        o->AddComponent<Goal_RegisterAsActiveGoalOnEnable>()->goal = goal;
        return goal;
    }
    GoalManager* MakeManager() { return SceneObject::Create("Goals")->AddComponent<GoalManager>(); }
    // A camera at the origin looking along +z.
    engine::Camera* MakeCamera() {
        return SceneObject::Create("Camera")->AddComponent<engine::Camera>();
    }
};

TEST_F(GoalsTest, TheFirstRegisteredActiveGoalLeadsAndTheNextTakesOver) {
    Goal* first = nullptr;
    Goal* second = nullptr;
    GoalManager* manager = nullptr;
    BuildScene([&] {
        manager = MakeManager();
        first = MakeGoal("First", {0, 0, 10});
        second = MakeGoal("Second", {0, 0, 20});
    });
    ASSERT_TRUE(manager->HasGoal());
    EXPECT_EQ(manager->NextGoal(), first);
    // Deactivating the object takes its goal out of the registry, so the second moves up to the
    // front.
    first->sceneObject().SetActive(false);
    EXPECT_EQ(manager->NextGoal(), second);
    // Coming back appends at the end: the order is now second, first.
    first->sceneObject().SetActive(true);
    EXPECT_EQ(manager->NextGoal(), second) << "a goal coming back registers last";
    auto* registrar = second->sceneObject().GetComponent<Goal_RegisterAsActiveGoalOnEnable>();
    // The second goal is still registered here, so calling OnEnable by hand must find it and leave
    // the count at 2.
    registrar->OnEnable();  // registering again adds nothing
    EXPECT_EQ(manager->registeredActiveGoals().size(), 2u);
    second->sceneObject().SetActive(false);
    first->sceneObject().SetActive(false);
    EXPECT_FALSE(manager->HasGoal());
}

TEST_F(GoalsTest, WithoutAManagerGoalsDoNotRegisterAndMarkersHaveNoGoal) {
    GoalMarker* marker = nullptr;
    BuildScene([&] {
        // No manager is made in this scene, so enabling the goal has nothing to register with and
        // must still pass without failing.
        MakeGoal("Goal", {0, 0, 10});
        SceneObject* o = SceneObject::Create("Marker");
        marker = o->AddComponent<GoalMarker>();
        marker->goalTarget = o->AddComponent<GoalMarker_GoalTarget>();
    });
    EXPECT_FALSE(marker->HasGoal());
    EXPECT_EQ(marker->NextGoal(), nullptr);
}

TEST_F(GoalsTest, OnlyADetectableCarEnteringTheTriggerCompletesTheLevel) {
    // Both passes drive the same car through the same gate; the PlayerVehicle_Detectable component
    // is the only difference, so it alone decides the outcome.
    for (bool detectable : {false, true}) {
        SCOPED_TRACE(detectable);
        engine::TestWorld::NewApplicationRun();
        engine::Rigidbody* car = nullptr;
        BuildScene([&] {
            MakeBox("Gate", {0, 1, 10}, {6, 2, 1}, Layers::Trigger, /*trigger=*/true)
                ->sceneObject()
                .AddComponent<Goal_Trigger>();
            engine::BoxCollider* box = MakeBox("Car", {0, 1, 0}, {2, 1, 4}, Layers::Vehicle);
            if (detectable)
                box->sceneObject().AddComponent<PlayerVehicle_Detectable>();
            car = box->sceneObject().AddComponent<engine::Rigidbody>();
            // The scene has no floor, so with gravity on the car would drop away instead of
            // staying level with the gate at height 1.
            car->SetUseGravity(false);
        });
        // At 20 units a second, one second carries the car to about z = 20, well past the gate at
        // z = 10.
        car->SetVelocity({0, 0, 20});
        StepSeconds(1);
        // Without this check the undetectable pass would also succeed if the car never reached the
        // gate.
        EXPECT_GT(car->position().z, 10) << "drove through the gate";
        EXPECT_EQ(game->IsLevelCompleted(), detectable);
    }
}

TEST_F(GoalsTest, AGoalIsVisibleOnlyNearerThanTheMaximumInViewAndUnoccluded) {
    struct Case {
        const char* name;
        Vector3 goal;
        bool occluder;  // a Ground wall halfway
        int occluderLayer;
        bool visible;
    };
    // Goal positions are relative to the camera, because both are raised by 5 below. The limit
    // itself is excluded: at 150 the goal is not visible, at 149.9 it is. The goal behind the
    // camera is only 20 away, so distance cannot be what rejects it.
    const Case cases[] = {
        {"in clear view", {0, 0, 100}, false, 0, true},
        {"exactly at the maximum distance", {0, 0, 150}, false, 0, false},
        {"just nearer than the maximum", {0, 0, 149.9f}, false, 0, true},
        {"behind the camera", {0, 0, -20}, false, 0, false},
        {"beside the view", {200, 0, 20}, false, 0, false},
        {"behind an occluder", {0, 0, 100}, true, Layers::Ground, false},
        {"behind something of another layer", {0, 0, 100}, true, Layers::Prop, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::TestWorld::NewApplicationRun();
        Goal* goal = nullptr;
        engine::Camera* camera = nullptr;
        BuildScene([&] {
            camera = MakeCamera();
            camera->transform().SetPosition({0, 5, 0});
            goal = MakeGoal("Goal", c.goal + Vector3(0, 5, 0));
            if (c.occluder)
                MakeBox("Wall", {0, 5, 50}, {20, 20, 1}, c.occluderLayer);
        });
        EXPECT_EQ(goal->visibility->IsVisibleFrom(*camera, 150), c.visible);
    }
}

// The marker on a camera canvas: the car anchor follows a stand-in car
// position, the arrow hangs under it.
class GoalMarkerTest : public GoalsTest {
protected:
    // Builds manager, goal, camera, optional car and marker in one scene and stores them in the
    // fixture's fields. The anchor is a child of the canvas and the arrow a child of the anchor,
    // so the arrow's anchoredPosition is its offset from the car's screen point. With withCar
    // false, car stays null and CarOnCanvas must not be called.
    void BuildMarker(Vector3 goalPosition, bool withCar = true) {
        BuildScene([&] {
            MakeManager()->maxVisibilityDistance = 150;
            goal = MakeGoal("Goal", goalPosition);
            camera = MakeCamera();
            camera->transform().SetPosition({0, 0, -10});
            if (withCar)
                car = SpawnCar({0, 0, 0});
            SceneObject* c = SceneObject::Create("Marker");
            canvas = c->AddComponent<engine::Canvas>();
            canvas->renderMode = engine::Canvas::RenderMode::ScreenSpaceCamera;
            canvas->worldCamera = camera;
            // The canvas plane sits 5 in front of the camera, which is at z = -10, so it lies at z
            // = -5.
            canvas->planeDistance = 5;
            auto* view = c->AddComponent<GoalMarker_CanvasAndCamera>();
            view->canvas = canvas;
            view->worldCamera = camera;
            marker = c->AddComponent<GoalMarker>();
            marker->goalTarget = c->AddComponent<GoalMarker_GoalTarget>();
            marker->canvasAndCamera = view;
            SceneObject* anchorObject = SceneObject::Create("CarAnchor", &c->transform());
            anchor = anchorObject->AddComponent<engine::RectTransform>();
            auto* project = c->AddComponent<GoalMarker_ProjectToMainVehicleScreenPosition>();
            project->goalMarker = marker;
            project->controlledTransform = anchor;
            SceneObject* arrowObject = SceneObject::Create("Arrow", &anchorObject->transform());
            arrow = arrowObject->AddComponent<engine::RectTransform>();
            arrow->sizeDelta = {40, 40};
            pointer = arrowObject->AddComponent<GoalMarker_Pointer>();
            pointer->goalMarker = marker;
            pointer->controlledTransform = arrow;
            pointer->radiusMax = 100;
            SceneObject* t = SceneObject::Create("Distance", &c->transform());
            text = t->AddComponent<engine::Text>();
            text->text = "before";
            auto* distance = t->AddComponent<GoalMarker_DistanceText>();
            distance->goalMarker = marker;
            distance->text = text;
            SceneObject* a = SceneObject::Create("Groups");
            activator = a->AddComponent<UniActivation::Activator>();
            // Group 0 stays empty and group 1 holds the arrow, so selecting index 1 shows the
            // arrow and index 0 does not.
            activator->activationGroups.resize(2);
            activator->activationGroups[1].gameObjects = {engine::Ref<SceneObject>(arrowObject)};
            auto* choose = a->AddComponent<GoalMarker_Activator>();
            choose->goalMarker = marker;
            choose->activator = activator;
        });
    }
    // The car's screen point as the canvas shows it.
    Vector2 CarOnCanvas() const {
        // Uses the marker's own conversion, so a comparison with it proves that the anchor follows
        // the gravity centre, not that the projection maths is right.
        return *marker->canvasAndCamera->WorldToUIPosition(car->body->Position_GravityCenter(),
                                                           *anchor);
    }

    Goal* goal = nullptr;
    Vehicle* car = nullptr;
    engine::Camera* camera = nullptr;
    engine::Canvas* canvas = nullptr;
    GoalMarker* marker = nullptr;
    engine::RectTransform* anchor = nullptr;
    engine::RectTransform* arrow = nullptr;
    GoalMarker_Pointer* pointer = nullptr;
    engine::Text* text = nullptr;
    UniActivation::Activator* activator = nullptr;
};

TEST_F(GoalMarkerTest, TheDistanceTextAndTheCarAnchorFollowTheCarAndTheGoal) {
    BuildMarker({0, 0, 50});
    world.Step();
    Vector3 centre = car->body->Position_GravityCenter();
    // The distance counts from the gravity centre, not the car's origin. 84.4 gives 84 and 84.6
    // gives 85, which shows rounding rather than truncation and leaves about 0.1 of slack for car
    // movement during a step.
    goal->transform().SetPosition(centre + Vector3(0, 0, 84.4f));
    world.Step();
    EXPECT_EQ(text->text, "84m");
    goal->transform().SetPosition(centre + Vector3(0, 0, 84.6f));
    world.Step();
    EXPECT_EQ(text->text, "85m");
    // Computed after the last step, so it uses the same car position the anchor was last placed
    // from.
    Vector2 expected = CarOnCanvas();
    EXPECT_NEAR(anchor->anchoredPosition.x, expected.x, 1e-3f);
    EXPECT_NEAR(anchor->anchoredPosition.y, expected.y, 1e-3f);

    goal->sceneObject().SetActive(false);
    world.Step();
    EXPECT_EQ(text->text, "85m") << "without a goal the text keeps its last content";
}

TEST_F(GoalMarkerTest, AGoalOutOfSightShowsTheArrowOnTheViewportCirclePointingAtIt) {
    BuildMarker({400, 0, 0});  // far to the right, outside the view
    world.Step(2);
    // The goal is 400 to the side and only 10 ahead of the camera, and also beyond the 150 limit,
    // so the arrow's group is chosen.
    EXPECT_EQ(activator->SelectedIndex(), 1);
    EXPECT_TRUE(arrow->sceneObject().activeInHierarchy());
    Vector3 v = camera->WorldToViewportPoint(arrow->transform().position());
    // Viewport coordinates run from 0 to 1 with the centre at 0.5, so the circle has radius 0.5.
    // The small extra allows for float error.
    EXPECT_LE(Vector2(v.x - 0.5f, v.y - 0.5f).magnitude(), 0.5f + 1e-4f);
    Vector2 a = arrow->anchoredPosition;
    EXPECT_GT(a.x, 0);
    // The arrow points along its local up axis, so the rotated up must match the direction from
    // anchor to arrow. An offset straight to the right, (1, 0), needs a turn of -90 degrees about
    // z.
    Vector3 up = arrow->transform().localRotation() * Vector3::up();
    EXPECT_NEAR(up.x, a.normalized().x, 1e-3f);
    EXPECT_NEAR(up.y, a.normalized().y, 1e-3f);
    EXPECT_NEAR(up.z, 0, 1e-4f) << "the arrow turns in the canvas plane";

    // Now 30 straight ahead of the camera, the goal is in view and within the limit, so the empty
    // group takes over.
    goal->transform().SetPosition({0, 0, 20});
    world.Step();
    EXPECT_EQ(activator->SelectedIndex(), 0);
}

TEST_F(GoalMarkerTest, TheEdgeClampPullsAPointOntoTheViewportCircle) {
    BuildMarker({0, 0, 20}, /*withCar=*/false);
    SceneObject* probe = SceneObject::Create("Probe");
    struct Case {
        Vector3 viewport;
        Vector2 expected;
    };
    // The x and y parts of a diagonal of length 0.5, about 0.354, so the corner (1, 1) is pulled
    // in to about (0.854, 0.854).
    const float d = 0.5f / std::sqrt(2.0f);
    // Points outside keep their direction from the centre and are shortened to 0.5: (1.5, 0.5) is
    // 1 to the right and ends at (1, 0.5). The last point is only about 0.22 from the centre, so
    // it must not move.
    const Case cases[] = {
        {{1.5f, 0.5f, 5}, {1.0f, 0.5f}},
        {{1.0f, 1.0f, 5}, {0.5f + d, 0.5f + d}},
        {{0.5f, -3.0f, 5}, {0.5f, 0.0f}},
        {{0.6f, 0.7f, 5}, {0.6f, 0.7f}},
    };
    for (const Case& c : cases) {
        probe->transform().SetPosition(camera->ViewportToWorldPoint(c.viewport));
        marker->canvasAndCamera->ClampToCanvasViewport(probe->transform());
        Vector3 v = camera->WorldToViewportPoint(probe->transform().position());
        EXPECT_NEAR(v.x, c.expected.x, 1e-4f) << c.viewport.x << "," << c.viewport.y;
        EXPECT_NEAR(v.y, c.expected.y, 1e-4f) << c.viewport.x << "," << c.viewport.y;
        // The clamp may change x and y only; the depth in front of the camera has to survive.
        EXPECT_NEAR(v.z, 5, 1e-3f);
    }
}

TEST_F(GoalMarkerTest, AGoalAtTheCarsScreenPointLeavesTheArrowAtTheAnchorUnturned) {
    BuildMarker({0, 0, 40}, /*withCar=*/false);
    // Starting from 30 degrees makes a reset to no rotation show up as a failure.
    engine::Quaternion turned = engine::Quaternion::Euler(0, 0, 30);
    arrow->transform().SetLocalRotation(turned);
    arrow->anchoredPosition = {0, 0};
    world.Step();  // the anchor stays at the canvas centre, where the goal shows
    // Goal and anchor share a screen point, so the offset is zero and has no direction;
    // normalising it by dividing by its length would give NaN. The direct call makes sure the
    // pointer handles this case even when its group is not selected.
    pointer->LateUpdate();
    EXPECT_EQ(arrow->anchoredPosition, Vector2(0, 0));
    EXPECT_LT(engine::Quaternion::Angle(arrow->transform().localRotation(), turned), 1e-3f);
    EXPECT_FALSE(std::isnan(arrow->transform().position().x));
}

}  // namespace
}  // namespace driving
