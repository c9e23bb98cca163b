// Drag handles and movers on a scripted finger.
#include <gtest/gtest.h>

#include "input_ui/dragging/DraggingHandle.h"
#include "input_ui/dragging/DraggingMover.h"
#include "tests/input_ui/TouchTestSupport.h"

namespace input_ui::test {
namespace {

using engine::Vector2;
using engine::Vector3;

// Adds a handle bound to controller A and its button, and a mover that drags a cube, to the base
// scene with two controllers, then moves a finger frame by frame. The handle decides when a drag
// runs, and the mover turns the finger's position into the cube's. Subscriptions count starts and
// stops, so a drag that started twice would be noticed.
class DraggingTest : public TouchSceneTest {
protected:
    // Controller A keeps its right-half zone: a finger on the left is only
    // ever given to it.
    void BuildDrag(bool wholeScreen) {
        Build([&] {
            handle = engine::SceneObject::Create("Handle")->AddComponent<DraggingHandle>();
            handle->button = buttonA;
            handle->touchButtonController = a;
            // Replaces the left-half zone that the base scene gave A. An empty list lets A take
            // touches anywhere on the screen.
            a->touchZones = wholeScreen ? std::vector<engine::Ref<UniButton::TouchZoneBase>>{}
                                        : std::vector<engine::Ref<UniButton::TouchZoneBase>>{right};
            engine::SceneObject* cube = engine::SceneObject::Create("Cube");
            cube->transform().SetPosition({0, 0, 10});
            target = &cube->transform();
            mover = engine::SceneObject::Create("Mover")->AddComponent<DraggingMover>();
            mover->draggingHandle = handle;
            mover->transformToDrag = target;
        });
        handle->onStartDragging.Subscribe(handle, [&](DraggingHandle*) { ++starts; });
        handle->onStopDragging.Subscribe(handle, [&](DraggingHandle*) { ++stops; });
    }

    DraggingHandle* handle = nullptr;
    DraggingMover* mover = nullptr;
    engine::Transform* target = nullptr;
    int starts = 0;
    int stops = 0;
};

TEST_F(DraggingTest, AGivenTouchDragsOnceAndTheMoverKeepsTheGrabOffset) {
    BuildDrag(false);
    FingerDown(1, {100, 100});
    Frame();
    ASSERT_FALSE(a->IsTouched());

    // Takes the engine's finger id, which is 0 for this first finger, and not the source id 1 used
    // to script it.
    handle->GiveToTouch(0);
    EXPECT_TRUE(handle->IsDragging());
    EXPECT_EQ(starts, 1);
    engine::Camera* camera = mover->DraggingMovementCamera();
    ASSERT_NE(camera, nullptr);
    Vector3 grabbed = camera->WorldToScreenPoint(target->position());
    Vector2 offset = Vector2(100, 100) - Vector2(grabbed.x, grabbed.y);
    EXPECT_NEAR(mover->dragOffset().x, offset.x, 1e-3f);
    EXPECT_NEAR(mover->dragOffset().y, offset.y, 1e-3f);

    FingerMove(1, {150, 130});
    Frame();
    Vector3 now = camera->WorldToScreenPoint(target->position());
    // The finger went 50 pixels right and 30 up, and the cube must do the same on screen. It keeps
    // its distance to the finger and its depth.
    EXPECT_NEAR(now.x, 150 - offset.x, 1e-2f);
    EXPECT_NEAR(now.y, 130 - offset.y, 1e-2f);
    EXPECT_NEAR(now.z, grabbed.z, 1e-3f);
    EXPECT_EQ(starts, 1);

    FingerUp(1, {150, 130});
    Frame();
    EXPECT_FALSE(handle->IsDragging());
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(stops, 1);
}

TEST_F(DraggingTest, AForcedStartDragsTheCurrentTouchAndRestoresTheSwipeDistance) {
    BuildDrag(true);
    FingerDown(1, {100, 100});
    Frame();
    ASSERT_TRUE(a->IsTouched());
    EXPECT_FALSE(handle->IsDragging());
    // The finger has not moved since it went down, so no swipe could have started the drag.
    handle->ForceDraggingStart();
    EXPECT_TRUE(handle->IsDragging());
    EXPECT_EQ(starts, 1);
    // The controller's own threshold must read 3 cm after the forced start, which is 300 pixels on
    // the test screen.
    EXPECT_FLOAT_EQ(a->swipe.minDistance_centimeter, 3.0f);
}

}  // namespace
}  // namespace input_ui::test
