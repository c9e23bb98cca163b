// Pointer delivery through the frame: taps pushed into the input snapshot,
// hits on the topmost eligible graphic, bubbling, press/release pairing,
// groups and interactable switches, and the event data.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "engine/render/Camera.h"
#include "engine/scene/Lifecycle.h"

// Builds small canvases, pushes touches and mouse buttons into the input, steps the world and
// checks who received which event. Input takes effect when a frame runs, so a gesture is a series
// of pushes with a step after each stage. Results are read from a journal shared by the probes and
// listeners, where order matters, or from click counters on buttons. Tests that loop over a table
// start a new application run for each case, so nothing built for one case can catch the taps of
// the next.
ENGINE_REGISTER_COMPONENT(engine::testing::PointerProbe, engine::Behaviour);

namespace engine::testing {
namespace {

using Strings = std::vector<std::string>;

// Only names the suite; the world used throughout comes from the shared fixture.
class EventSystemTest : public UiTest {};

TEST_F(EventSystemTest, OnlyTheTopmostOfOverlappingButtonsIsClicked) {
    struct Case {
        const char* name;
        // When false, both buttons share the first canvas and the second order is not used.
        bool separateCanvases;
        int firstOrder;
        int secondOrder;
        int firstClicks;
        int secondClicks;
    };
    const Case cases[] = {
        {"later sibling on top", false, 0, 0, 0, 1},
        {"higher canvas sort order on top", true, 5, 0, 1, 0},
        {"lower canvas sort order below", true, -1, 0, 0, 1},
        {"equal sort order: later canvas on top", true, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears away the scene of the previous case, whose buttons would otherwise lie under the
        // same taps.
        TestWorld::NewApplicationRun();
        Button* first = nullptr;
        Button* second = nullptr;
        world.Load([&] {
            Canvas* a = MakeCanvas("A", c.firstOrder);
            Canvas* b = c.separateCanvases ? MakeCanvas("B", c.secondOrder) : a;
            // The squares span 100 to 300 and 150 to 350 on both axes. The tap at 200 hits both,
            // the one at 120 only the first, and the one at 320 only the second.
            first = MakeButton("First", *a, {100, 100, 200, 200});
            second = MakeButton("Second", *b, {150, 150, 200, 200});
        });
        ClickCounter firstCount, secondCount;
        firstCount.Watch(*first);
        secondCount.Watch(*second);
        Tap(world, {200, 200});
        EXPECT_EQ(firstCount.count, c.firstClicks);
        EXPECT_EQ(secondCount.count, c.secondClicks);
        // Where they do not overlap, each takes its own taps.
        Tap(world, {120, 120});
        Tap(world, {320, 320});
        // One more than before for each button, which also proves that the button beneath was able
        // to take clicks all along.
        EXPECT_EQ(firstCount.count, c.firstClicks + 1);
        EXPECT_EQ(secondCount.count, c.secondClicks + 1);
    }
}

TEST_F(EventSystemTest, TransparentTargetImageCatchesTapThatNonTargetTextLetsThrough) {
    Button* below = nullptr;
    Image* catcher = nullptr;
    world.Load([&] {
        Canvas* canvas = MakeCanvas();
        below = MakeButton("Below", *canvas, {100, 100, 300, 300});
        catcher = MakeGraphic<Image>("Catcher", *canvas, {100, 100, 300, 300});
        // Fully transparent, yet still hit: what counts is the raycast target switch, not whether
        // anything can be seen.
        catcher->color = Color(1, 1, 1, 0);
        catcher->sceneObject().AddComponent<PointerProbe>()->label = "catcher";
        // Made last and therefore on top, so the tap reaches the catcher only if the text is
        // passed over.
        Text* label = MakeGraphic<Text>("Label", *canvas, {100, 100, 300, 300});
        label->text = "Play";
        label->raycastTarget = false;
        label->sceneObject().AddComponent<PointerProbe>()->label = "label";
    });
    ClickCounter belowCount;
    belowCount.Watch(*below);

    Tap(world, {200, 200});
    // The full course of one tap. Exit comes at the end because a lifted finger no longer hovers
    // over anything.
    EXPECT_EQ(UiJournal(), (Strings{"catcher.enter", "catcher.down", "catcher.up", "catcher.click",
                                    "catcher.exit"}));
    // The catcher takes the tap for itself; nothing is passed on to what lies behind it.
    EXPECT_EQ(belowCount.count, 0);

    // Not a target any more: the tap falls through to the button.
    catcher->raycastTarget = false;
    Tap(world, {200, 200});
    EXPECT_EQ(belowCount.count, 1);
}

TEST_F(EventSystemTest, GroupsDecideWhetherCoversBlockTaps) {
    struct Case {
        const char* name;
        bool outerBlocks;
        bool outerEnabled;
        bool hasInner;
        // Has an effect only in cases that have an inner group.
        bool innerIgnoresParents;
        bool buttonClicked;
    };
    const Case cases[] = {
        {"blocking group", true, true, false, false, false},
        {"group that blocks no raycasts", false, true, false, false, true},
        {"inner blocking group cannot undo the outer one", false, true, true, false, true},
        {"inner group ignoring its parents", false, true, true, true, false},
        {"disabled group counts for nothing", false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld::NewApplicationRun();
        Button* button = nullptr;
        world.Load([&] {
            Canvas* canvas = MakeCanvas();
            button = MakeButton("Button", *canvas, {100, 100, 200, 200});
            // Made after the button and as large as the screen, so everything under it covers the
            // button.
            RectTransform* panel = MakeRect("Panel", *canvas, {0, 0, 540, 960});
            CanvasGroup* outer = panel->sceneObject().AddComponent<CanvasGroup>();
            outer->blocksRaycasts = c.outerBlocks;
            // A disabled group loses its say. In the last case it is set to let taps through, yet
            // the cover blocks them.
            outer->SetEnabled(c.outerEnabled);
            RectTransform* holder = MakeRect("Holder", *panel, {0, 0, 540, 960});
            if (c.hasInner) {
                // Keeps its default of blocking raycasts. That counts only when it ignores its
                // parents; otherwise the outer group's refusal to block wins and the tap goes
                // through.
                CanvasGroup* inner = holder->sceneObject().AddComponent<CanvasGroup>();
                inner->ignoreParentGroups = c.innerIgnoresParents;
            }
            // Has no handler of its own, but being hit is enough to keep the tap from the button.
            Image* cover = MakeGraphic<Image>("Cover", *holder, {0, 0, 540, 960});
            cover->color = Color(0, 0, 0, 0.5f);
        });
        ClickCounter count;
        count.Watch(*button);
        Tap(world, {150, 150});
        EXPECT_EQ(count.count, c.buttonClicked ? 1 : 0);
    }
}

TEST_F(EventSystemTest, HiddenOrDisabledElementsAreNotHit) {
    struct Case {
        const char* name;
        // Applied to the running scene between two taps, so each change must take effect without a
        // reload.
        std::function<void(Image& cover, Canvas& coverCanvas)> hide;
    };
    const Case cases[] = {
        {"inactive object", [](Image& i, Canvas&) { i.sceneObject().SetActive(false); }},
        {"disabled image", [](Image& i, Canvas&) { i.SetEnabled(false); }},
        {"not a raycast target", [](Image& i, Canvas&) { i.raycastTarget = false; }},
        {"disabled canvas", [](Image&, Canvas& c) { c.SetEnabled(false); }},
        {"disabled inner canvas",
         [](Image& i, Canvas&) {
             // Puts a disabled canvas on the holder, between the cover and the outer canvas. The
             // outer one stays enabled, so this shows that the nearer canvas can hide its part
             // alone.
             i.sceneObject().parentObject()->AddComponent<Canvas>()->SetEnabled(false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld::NewApplicationRun();
        Button* button = nullptr;
        Image* cover = nullptr;
        Canvas* coverCanvas = nullptr;
        world.Load([&] {
            Canvas* canvas = MakeCanvas("Below");
            button = MakeButton("Button", *canvas, {100, 100, 200, 200});
            coverCanvas = MakeCanvas("Above", 1);
            RectTransform* holder = MakeRect("Holder", *coverCanvas, {0, 0, 540, 960});
            cover = MakeGraphic<Image>("Cover", *holder, {0, 0, 540, 960});
        });
        ClickCounter count;
        count.Watch(*button);
        Tap(world, {150, 150});
        // Proves that the cover blocks at first. Without this check, a cover that never blocked
        // would pass the test as well.
        ASSERT_EQ(count.count, 0) << "the cover must block while shown";
        c.hide(*cover, *coverCanvas);
        Tap(world, {150, 150});
        EXPECT_EQ(count.count, 1);
    }
}

TEST_F(EventSystemTest, InteractableSwitchesBlockTheClickAndSwallowIt) {
    struct Case {
        const char* name;
        bool buttonInteractable;
        bool groupInteractable;
        int clicks;
    };
    const Case cases[] = {
        {"interactable", true, true, 1},
        {"button not interactable", false, true, 0},
        {"group above not interactable", true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld::NewApplicationRun();
        Button* below = nullptr;
        Button* button = nullptr;
        world.Load([&] {
            Canvas* canvas = MakeCanvas();
            // Lies exactly under the tested button, to show where a refused click goes.
            below = MakeButton("Below", *canvas, {100, 100, 200, 200});
            RectTransform* panel = MakeRect("Panel", *canvas, {0, 0, 540, 960});
            // The switch sits on the parent, so the button has to take it from the group above.
            panel->sceneObject().AddComponent<CanvasGroup>()->interactable = c.groupInteractable;
            button = MakeButton("Button", *panel, {100, 100, 200, 200});
            button->interactable = c.buttonInteractable;
        });
        ClickCounter belowCount, count;
        belowCount.Watch(*below);
        count.Watch(*button);
        Tap(world, {150, 150});
        EXPECT_EQ(count.count, c.clicks);
        // Zero in all cases: a button that may not be used still catches the tap, and it does not
        // fall through.
        EXPECT_EQ(belowCount.count, 0);
        // Joins the button's own switch with that of the group, so one of them being off is enough
        // to make it false.
        EXPECT_EQ(button->IsInteractable(), c.clicks == 1);
    }
}

TEST_F(EventSystemTest, EventsBubbleToTheNearestObjectHandlingThem) {
    Button* button = nullptr;
    world.Load([&] {
        Canvas* canvas = MakeCanvas();
        button = MakeButton("Button", *canvas, {100, 100, 200, 100});
        // Placed relative to the button, so it covers 110 to 160 on the canvas and the tap at 130
        // hits it first.
        Image* icon = MakeGraphic<Image>("Icon", *button, {10, 10, 50, 50});
        // Down only: the click goes on to the button.
        icon->sceneObject().AddComponent<EventTrigger>()->AddListener(
            EventTriggerType::PointerDown, icon,
            [](PointerEventData&) { UiJournal().push_back("icon.down"); });
    });
    ClickCounter count;
    count.Watch(*button);
    Tap(world, {130, 130});
    // The search for a handler is made for each event separately: the press stops at the icon,
    // while the click finds no handler there and climbs to its parent.
    EXPECT_EQ(UiJournal(), Strings{"icon.down"});
    EXPECT_EQ(count.count, 1);
}

TEST_F(EventSystemTest, UpGoesToThePressedElementAndClickNeedsTheReleaseOverIt) {
    struct Case {
        const char* name;
        std::vector<Vector2> path;  // press, moves..., release
        Strings journal;
    };
    // The first point lies in A, the second in B, and the third in neither.
    const Vector2 a{150, 150}, b{350, 150}, outside{500, 800};
    const Case cases[] = {
        {"released where pressed", {a, a}, {"A.enter", "A.down", "A.up", "A.click", "A.exit"}},
        {"slid onto another element",
         {a, b},
         {"A.enter", "A.down", "A.exit", "B.enter", "A.up", "B.exit"}},
        {"released outside any element", {a, outside}, {"A.enter", "A.down", "A.exit", "A.up"}},
        {"slid away and back",
         {a, b, a},
         {"A.enter", "A.down", "A.exit", "B.enter", "B.exit", "A.enter", "A.up", "A.click",
          "A.exit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld::NewApplicationRun();
        // The whole journal is compared, so entries of the previous case must be gone.
        UiJournal().clear();
        world.Load([&] {
            Canvas* canvas = MakeCanvas();
            MakeProbedImage("A", *canvas, {100, 100, 100, 100}, "A");
            MakeProbedImage("B", *canvas, {300, 100, 100, 100}, "B");
        });
        // The press gets a frame of its own, so that A holds it before the finger moves.
        Finger(TouchEvent::Kind::Down, c.path.front());
        world.Step();
        // Also moves to the final point before the release. That is why A.exit comes before A.up
        // when the finger ends elsewhere: the move has already left A.
        for (std::size_t i = 1; i < c.path.size(); ++i) {
            Finger(TouchEvent::Kind::Move, c.path[i]);
            world.Step();
        }
        Finger(TouchEvent::Kind::Up, c.path.back());
        world.Step();
        // The release goes to A wherever it happens. B is only entered and left, and the click is
        // given when the finger is over A again at the end, even after a detour.
        EXPECT_EQ(UiJournal(), c.journal);
    }
}

TEST_F(EventSystemTest, EnterAndExitFollowTheHoveredChain) {
    world.Load([&] {
        Canvas* canvas = MakeCanvas();
        // The children are placed relative to the panel and cover x from 100 to 200 and from 300
        // to 400.
        Image* panel = MakeGraphic<Image>("Panel", *canvas, {100, 100, 300, 100});
        panel->sceneObject().AddComponent<PointerProbe>()->label = "panel";
        MakeProbedImage("Left", *panel, {0, 0, 100, 100}, "left");
        MakeProbedImage("Right", *panel, {200, 0, 100, 100}, "right");
    });
    Finger(TouchEvent::Kind::Down, {150, 150});
    world.Step();
    // Enter is delivered to the child and then to its parent, as both are hovered. Down goes to
    // the child alone, being the nearest handler.
    EXPECT_EQ(UiJournal(), (Strings{"left.enter", "panel.enter", "left.down"}));
    UiJournal().clear();
    // Onto the other child: the parent, common to both, is not left.
    Finger(TouchEvent::Kind::Move, {350, 150});
    world.Step();
    EXPECT_EQ(UiJournal(), (Strings{"left.exit", "right.enter"}));
    UiJournal().clear();
    Finger(TouchEvent::Kind::Up, {350, 150});
    world.Step();
    // The release still belongs to the pressed child, though the finger is over the other one.
    // Lifting then ends the hover from the child upwards, and no click is given.
    EXPECT_EQ(UiJournal(), (Strings{"left.up", "right.exit", "panel.exit"}));
}

TEST_F(EventSystemTest, EveryHandlerIsCalledIncludingOnesAddedDuringTheGesture) {
    SceneObject* element = nullptr;
    world.Load([&] {
        Canvas* canvas = MakeCanvas();
        element = &MakeGraphic<Image>("Element", *canvas, {100, 100, 100, 100})->sceneObject();
        element->AddComponent<PointerProbe>()->label = "probe";
    });
    // Added after the probe, and the second probe after it; the expected journal follows this
    // order within each event.
    EventTrigger* trigger = element->AddComponent<EventTrigger>();
    trigger->AddListener(EventTriggerType::PointerDown, trigger, [trigger](PointerEventData&) {
        UiJournal().push_back("first.down");
        // Adds to the trigger while it is calling its listeners. That must not disturb the call
        // under way, and the new listener already hears the release of the same tap.
        trigger->AddListener(EventTriggerType::PointerUp, trigger,
                             [](PointerEventData&) { UiJournal().push_back("late.up"); });
    });
    trigger->AddListener(EventTriggerType::PointerDown, trigger,
                         [](PointerEventData&) { UiJournal().push_back("second.down"); });
    // A component added at run time counts from the next event on.
    element->AddComponent<PointerProbe>()->label = "added";

    Tap(world, {150, 150});
    // Bubbling picks one object, but all its components that handle the event are called, and the
    // listeners of a trigger run in the order they were added.
    EXPECT_EQ(UiJournal(), (Strings{"probe.enter", "added.enter", "probe.down", "first.down",
                                    "second.down", "added.down", "probe.up", "late.up", "added.up",
                                    "probe.click", "added.click", "probe.exit", "added.exit"}));
}

TEST_F(EventSystemTest, AThrowingHandlerIsLoggedAndTheOthersStillRun) {
    SceneObject* element = nullptr;
    world.Load([&] {
        Canvas* canvas = MakeCanvas();
        element = &MakeGraphic<Image>("Element", *canvas, {100, 100, 100, 100})->sceneObject();
    });
    EventTrigger* trigger = element->AddComponent<EventTrigger>();
    // The exception must stop at this listener and not leave the frame.
    trigger->AddListener(EventTriggerType::PointerDown, trigger,
                         [](PointerEventData&) { throw std::runtime_error("boom"); });
    // Comes after the throwing trigger, so its down entry proves that delivery went on.
    element->AddComponent<PointerProbe>()->label = "probe";
    // Has to exist before the tap to catch the error logged during it.
    LogCapture log;
    Tap(world, {150, 150});
    EXPECT_EQ(log.Count(LogLevel::Error, "boom"), 1u);
    EXPECT_EQ(UiJournal(),
              (Strings{"probe.enter", "probe.down", "probe.up", "probe.click", "probe.exit"}));
}

TEST_F(EventSystemTest, EventDataCarriesPointerIdPositionAndCamera) {
    PointerProbe* overlay = nullptr;
    PointerProbe* seen = nullptr;
    Camera* camera = nullptr;
    world.Load([&] {
        Canvas* canvas = MakeCanvas("Overlay", 1);
        // This canvas has no camera, so the event data below must report none.
        overlay = MakeProbedImage("Overlay", *canvas, {0, 0, 100, 100});
        SceneObject* eye = SceneObject::Create("Eye");
        camera = eye->AddComponent<Camera>();
        Canvas* seenCanvas = MakeCanvas("Seen");
        // Set to draw through a camera, which the events on this canvas must then carry.
        seenCanvas->renderMode = Canvas::RenderMode::ScreenSpaceCamera;
        seenCanvas->worldCamera = camera;
        seen = MakeProbedImage("Seen", *seenCanvas, {200, 400, 100, 100});
    });
    Tap(world, {50, 60});
    // Enter, down, up, click and exit, in that order. The indices below depend on it: 1 is the
    // down and 2 the up.
    ASSERT_EQ(overlay->received.size(), 5u);
    const PointerEventData& touch = overlay->received[1];  // the down
    // The touch is reported under finger number 0, while the mouse button further down uses -1, so
    // the two cannot be confused.
    EXPECT_EQ(touch.pointerId, 0);
    EXPECT_EQ(touch.position, (Vector2{50, 60}));
    EXPECT_EQ(touch.pressPosition, (Vector2{50, 60}));
    EXPECT_TRUE(touch.pressEventCamera.IsNull());
    // The object that was hit, already known during the down event.
    EXPECT_EQ(touch.rawPointerPress.Get(), &overlay->sceneObject());
    // The press taker is known once the down handlers have run.
    EXPECT_EQ(overlay->received[2].pointerPress.Get(), &overlay->sceneObject());

    // Press and release are pushed in separate frames, as with a finger.
    Input::Push(MouseButtonEvent{0, true, {250, 450}});
    world.Step();
    Input::Push(MouseButtonEvent{0, false, {250, 450}});
    world.Step();
    ASSERT_EQ(seen->received.size(), 5u);
    const PointerEventData& mouse = seen->received[1];
    EXPECT_EQ(mouse.pointerId, -1);
    EXPECT_EQ(mouse.pressEventCamera.Get(), camera);
    EXPECT_EQ(mouse.enterEventCamera.Get(), camera);
}

TEST_F(EventSystemTest, EachTouchAndTheMouseAreSeparatePointers) {
    Button* left = nullptr;
    Button* right = nullptr;
    Button* top = nullptr;
    world.Load([&] {
        Canvas* canvas = MakeCanvas();
        left = MakeButton("Left", *canvas, {0, 0, 100, 100});
        right = MakeButton("Right", *canvas, {200, 0, 100, 100});
        top = MakeButton("Top", *canvas, {0, 500, 100, 100});
    });
    // Counted separately, so a click credited to the wrong button shows up.
    ClickCounter l, r, t;
    l.Watch(*left);
    r.Watch(*right);
    t.Watch(*top);
    // Both fingers and the mouse go down within one frame, so each press has to be kept under its
    // own pointer.
    Finger(TouchEvent::Kind::Down, {50, 50}, 1);
    Finger(TouchEvent::Kind::Down, {250, 50}, 2);
    Input::Push(MouseButtonEvent{0, true, {50, 550}});
    world.Step();
    // The second finger lifts over the first one's button: no click for
    // either from it, while the first finger and the mouse click their own.
    Finger(TouchEvent::Kind::Up, {50, 50}, 2);
    world.Step();
    // Finger 1 is released where it went down. The other finger's release at this very spot must
    // not have ended its press.
    Finger(TouchEvent::Kind::Up, {50, 50}, 1);
    Input::Push(MouseButtonEvent{0, false, {50, 550}});
    world.Step();
    EXPECT_EQ(l.count, 1);
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(t.count, 1);
}

TEST_F(EventSystemTest, CanceledTouchGetsUpButNoClick) {
    world.Load([&] {
        Canvas* canvas = MakeCanvas();
        MakeProbedImage("A", *canvas, {100, 100, 100, 100}, "A");
    });
    Finger(TouchEvent::Kind::Down, {150, 150});
    world.Step();
    // Ends the held touch without a lift from the finger.
    Input::CancelForPause();
    world.Step();
    // The finger never left the element, so only the cancelling explains the missing click. Up is
    // still sent, which lets the element drop its pressed state.
    EXPECT_EQ(UiJournal(), (Strings{"A.enter", "A.down", "A.up", "A.exit"}));
}

TEST_F(EventSystemTest, EventsAreDeliveredBeforeTheUpdatePass) {
    PointerProbe* probe = nullptr;
    world.Load([&] {
        Canvas* canvas = MakeCanvas();
        probe = MakeProbedImage("A", *canvas, {100, 100, 100, 100}, "A");
    });
    world.Step();
    // Switched on after a first frame, so the journal holds the update of just the frame that
    // brings the touch.
    probe->noteUpdates = true;
    Finger(TouchEvent::Kind::Down, {150, 150});
    world.Step();
    // Press and update fall in the same frame, with the press first, so an update can already act
    // on it.
    EXPECT_EQ(UiJournal(), (Strings{"A.enter", "A.down", "A.Update"}));
}

TEST_F(EventSystemTest, DestroyedPressedElementGetsNothingMore) {
    PointerProbe* probe = nullptr;
    world.Load([&] {
        Canvas* canvas = MakeCanvas();
        probe = MakeProbedImage("A", *canvas, {100, 100, 100, 100}, "A");
    });
    Finger(TouchEvent::Kind::Down, {150, 150});
    world.Step();
    // A frame follows before the finger lifts, so the object is gone by the time of the release.
    Destroy(&probe->sceneObject());
    world.Step();
    Finger(TouchEvent::Kind::Up, {150, 150});
    world.Step();
    // The pointer still has a press and a hover on record, but neither up nor exit may be sent to
    // the destroyed object.
    EXPECT_EQ(UiJournal(), (Strings{"A.enter", "A.down"}));
}

TEST_F(EventSystemTest, CameraCanvasIsHitThroughItsCameraOnly) {
    Button* button = nullptr;
    Camera* camera = nullptr;
    world.Load([&] {
        SceneObject* eye = SceneObject::Create("Eye");
        // Away from the origin, so hits come out right only if the camera's position is taken into
        // account.
        eye->transform().SetPosition({10, 20, -30});
        camera = eye->AddComponent<Camera>();
        camera->rect = Rect(0.5f, 0.0f, 0.5f, 1.0f);  // the right half of the screen
        Canvas* canvas = MakeCanvas();
        canvas->renderMode = Canvas::RenderMode::ScreenSpaceCamera;
        canvas->worldCamera = camera;
        canvas->planeDistance = 50;
        // The canvas is the camera's 270 x 960 pixels: the button covers its
        // left half, from x 270 to 405 on the screen.
        RectTransform* holder = MakeRect("Holder", *canvas, {0, 0, 135, 960});
        // Image and button share the holder, which serves as both the area to hit and the handler.
        button = holder->sceneObject().AddComponent<Image>()->sceneObject().AddComponent<Button>();
    });
    ClickCounter count;
    count.Watch(*button);
    // The screen is 540 wide and the camera begins at 270, so this is x 30 on the canvas, inside
    // the button's 135.
    Tap(world, {300, 480});
    EXPECT_EQ(count.count, 1);
    Tap(world, {100, 480});  // left of the camera's rectangle
    Tap(world, {420, 480});  // right of the button
    // Neither tap counts. The one at 100 would hit if the canvas were laid over the whole screen;
    // the one at 420 is 420 - 270 = 150 on the canvas, past the button's edge.
    EXPECT_EQ(count.count, 1);
}

}  // namespace
}  // namespace engine::testing
