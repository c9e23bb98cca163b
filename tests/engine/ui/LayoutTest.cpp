// Rectangle layout: anchors, offsets and pivots, the canvas scaler across
// screen sizes, camera canvases, code moves through the Transform, and the
// screen/rectangle conversions, and the root canvases the UI pass walks.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/render/Camera.h"
#include "engine/ui/DrawList.h"

namespace engine::testing {
namespace {

// Compares the four fields separately, so a failure names the one that is off. The tolerance is
// absolute, in the caller's units; the camera canvas test passes a wider one.
void ExpectRectNear(Rect actual, Rect expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.width, expected.width, tolerance);
    EXPECT_NEAR(actual.height, expected.height, tolerance);
}

// The drawn rectangle of a graphic, in screen pixels.
Rect ScreenRectOf(const Graphic& g) {
    // The draw list is built anew on every call, so a caller sees changes made in code just
    // before, without stepping the world first.
    for (const UIDrawItem& item : UIDrawList::Build()) {
        if (item.graphic.Get() == &g)
            return item.rect;
    }
    // ADD_FAILURE is not fatal: the test is marked failed, and the caller carries on with a
    // default rectangle.
    ADD_FAILURE() << "not drawn: " << g.DebugName();
    return {};
}

class LayoutTest : public UiTest {};

// Checks one layout at several screen sizes: a stretched background, a button anchored bottom
// centre and a badge anchored top right. The expected pixels are canvas units times the scale,
// measured from the screen edge each element is anchored to.
TEST_F(LayoutTest, CanvasScalerKeepsTheReferenceLayoutAcrossScreenSizes) {
    struct Case {
        int width;
        int height;
        float match;
        float scale;
    };
    // Match 0 follows the width ratio alone and match 1 the height ratio alone: 1080x2340 gives
    // 1080/1080 = 1 or 2340/1920 = 1.21875. In between, the ratios blend geometrically: 2160x1920
    // has ratios 2 and 1, and match 0.5 gives 2^0.5 = 1.414, not the average 1.5.
    const Case cases[] = {
        {540, 960, 0, 0.5f},
        {1080, 1920, 0, 1.0f},
        {1080, 2340, 0, 1.0f},
        {540, 960, 1, 0.5f},
        {1080, 1920, 1, 1.0f},
        {1080, 2340, 1, 2340.0f / 1920.0f},
        {2160, 1920, 0.5f, std::sqrt(2.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " match " << c.match);
        // The cases share one fixture, so each begins with a new run and fresh input. The screen
        // size is set before the load, so the canvas is created at the size under test.
        TestWorld::NewApplicationRun();
        Input::ResetForNewRun();
        Screen::SetSize(c.width, c.height);
        Image* background = nullptr;
        Button* play = nullptr;
        Image* badge = nullptr;
        world.Load([&] {
            Canvas* canvas = MakeCanvas();
            CanvasScaler* scaler = canvas->sceneObject().AddComponent<CanvasScaler>();
            scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
            scaler->referenceResolution = {1080, 1920};
            scaler->matchWidthOrHeight = c.match;

            background = MakeGraphic<Image>("Background", *canvas, {});
            RectTransform* r = background->rectTransform();
            // MakeRect leaves both anchors, the position and the size at zero. Raising only
            // anchorMax to one therefore stretches the image over the whole canvas with no
            // margins.
            r->anchorMax = Vector2::one();

            play = MakeButton("Play", *canvas, {});
            r = play->GetComponent<RectTransform>();
            // Anchor and pivot are both bottom centre, so the button's bottom edge sits 100 units
            // above the canvas edge. At 540x960 with scale 0.5 that is x = 270 - 100 = 170, y =
            // 50, and 200 by 75 pixels.
            r->anchorMin = r->anchorMax = {0.5f, 0.0f};
            r->pivot = {0.5f, 0.0f};
            r->anchoredPosition = {0, 100};
            r->sizeDelta = {400, 150};

            badge = MakeGraphic<Image>("Badge", *canvas, {});
            r = badge->rectTransform();
            // With anchor and pivot in the top-right corner, the badge's own top-right corner lies
            // 20 units inside the canvas corner. Its lower-left corner is then 20 + 100 = 120
            // units in from the right and top edges.
            r->anchorMin = r->anchorMax = r->pivot = Vector2::one();
            r->anchoredPosition = {-20, -20};
            r->sizeDelta = {100, 100};
        });
        float w = static_cast<float>(c.width), h = static_cast<float>(c.height), s = c.scale;
        EXPECT_NEAR(background->canvas()->scaleFactor(), s, 1e-5f);
        ExpectRectNear(ScreenRectOf(*background), {0, 0, w, h});
        ExpectRectNear(ScreenRectOf(*play->GetComponent<Image>()),
                       {w / 2 - 200 * s, 100 * s, 400 * s, 150 * s});
        ExpectRectNear(ScreenRectOf(*badge), {w - 120 * s, h - 120 * s, 100 * s, 100 * s});
        // The Transform follows: the play button's pivot in the world of an
        // overlay canvas is its screen point.
        Vector3 pivot = play->transform().position();
        EXPECT_NEAR(pivot.x, w / 2, 1e-3f);
        EXPECT_NEAR(pivot.y, 100 * s, 1e-3f);

        ClickCounter clicks;
        // The subscription has to come before the taps, since the counter sees only clicks raised
        // after it.
        clicks.Watch(*play);
        // The button reaches 200 units either side of the centre, so this point is 10 units inside
        // its left edge and 5 above its bottom edge. The next tap lands 10 units past the right
        // edge; a total of exactly one covers both the hit and the miss.
        Tap(world, {w / 2 - 190 * s, 105 * s});
        Tap(world, {w / 2 + 210 * s, 105 * s});  // just right of it
        EXPECT_EQ(clicks.count, 1);
    }
}

// MakeCanvas gives these canvases the same sorting order, 0, so the hierarchy alone decides the
// order in which they are listed.
TEST_F(LayoutTest, RootCanvasesFollowTheirLifecycleAndTheHierarchyOrder) {
    Canvas *a = nullptr, *b = nullptr, *inner = nullptr, *late = nullptr;
    world.Load([&] {
        a = MakeCanvas("A");
        b = MakeCanvas("B");
        inner = MakeCanvas("Inner");
        // Inner starts as a canvas of its own and becomes nested here, which keeps it out of the
        // first list.
        inner->transform().SetParent(&a->transform());
        SceneObject* sleeping = SceneObject::Create("Sleeping");
        // Late goes under an inactive object, so it is missing from the list until that parent is
        // activated.
        sleeping->SetActive(false);
        late = MakeCanvas("Late");
        late->transform().SetParent(&sleeping->transform());
    });
    // Asks for the root canvases afresh at each call, so consecutive checks compare the state
    // after each group of changes.
    auto names = [] {
        std::vector<std::string> out;
        for (Canvas* c : Canvas::RootCanvasesInDrawOrder())
            out.push_back(c->sceneObject().Path());
        return out;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(names(), (Names{"A", "B"}));
    // Hierarchy order, not creation order: a canvas moved to the front, an
    // inner canvas taken out to be a root of its own.
    b->transform().SetAsFirstSibling();
    // Detaching puts Inner behind the existing top-level objects, hence its place after A.
    inner->transform().SetParent(nullptr);
    EXPECT_EQ(names(), (Names{"B", "A", "Inner"}));
    // Waking late, going inactive, being destroyed.
    late->sceneObject().parentObject()->SetActive(true);
    late->transform().SetParent(nullptr);
    a->sceneObject().SetActive(false);
    // The immediate form is needed because the list is read again without a world step in between.
    DestroyImmediate(&b->sceneObject());
    EXPECT_EQ(names(), (Names{"Inner", "Late"}));
    // A returns to its place in the hierarchy, ahead of Late, rather than to the end of the list.
    a->sceneObject().SetActive(true);
    // Disabling the Canvas component is enough to drop it from the list, even though its object
    // stays active.
    inner->SetEnabled(false);
    EXPECT_EQ(names(), (Names{"A", "Late"}));
}

TEST_F(LayoutTest, AnchorsOffsetsAndPivotPlaceRectangles) {
    RectTransform* panel = nullptr;
    Image* child = nullptr;
    Image* bar = nullptr;
    world.Load([&] {
        Canvas* canvas = MakeCanvas();
        panel = MakeRect("Panel", *canvas, {});
        panel->anchorMax = Vector2::one();
        panel->pivot = {0.5f, 0.5f};
        // Offsets run from the anchors to the matching corners. On the 540 x 960 screen the panel
        // spans x 10 to 510 and y 20 to 920, which makes it 500 by 900.
        panel->SetOffsetMin({10, 20});
        panel->SetOffsetMax({-30, -40});
        child = MakeGraphic<Image>("Child", *panel, {});
        RectTransform* r = child->rectTransform();
        // The anchor is the panel's centre, (260, 470) on screen. Pivot (0, 1) puts the child's
        // top-left corner at (265, 465), so with a height of 50 its lower edge is at 415.
        r->anchorMin = r->anchorMax = {0.5f, 0.5f};
        r->pivot = {0, 1};
        r->anchoredPosition = {5, -5};
        r->sizeDelta = {50, 50};
        bar = MakeGraphic<Image>("Bar", *panel, {});
        r = bar->rectTransform();
        // The anchors span the panel's bottom edge, so sizeDelta.x is added to the panel's width
        // while sizeDelta.y is the height itself: 500 + 0 by 30.
        r->anchorMin = {0, 0};
        r->anchorMax = {1, 0};
        r->pivot = {0, 0};
        r->sizeDelta = {0, 30};
    });
    // rect() is relative to the pivot. A centred pivot puts the lower-left corner at minus half
    // the size, (-250, -450).
    EXPECT_EQ(panel->rect(), (Rect{-250, -450, 500, 900}));
    EXPECT_EQ(panel->offsetMin(), (Vector2{10, 20}));
    EXPECT_EQ(panel->offsetMax(), (Vector2{-30, -40}));
    ExpectRectNear(ScreenRectOf(*child), {265, 415, 50, 50});
    ExpectRectNear(ScreenRectOf(*bar), {10, 20, 500, 30});

    // The requested width is stored as a difference from the anchored span: 100 - 500 = -400. The
    // pivot is on the left, so the bar shrinks from its right end.
    bar->rectTransform()->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 100);
    EXPECT_EQ(bar->rectTransform()->sizeDelta, (Vector2{-400, 30}));
    ExpectRectNear(ScreenRectOf(*bar), {10, 20, 100, 30});

    // A new screen size: the stretched panel follows, the centred child keeps
    // its offset from the panel's centre.
    Screen::SetSize(1080, 1920);
    // The panel becomes 1080 - 40 = 1040 by 1920 - 60 = 1860, with its centre at (530, 950). The
    // child's top-left corner is then (535, 945), and its lower edge is at 895.
    world.Step();
    ExpectRectNear(ScreenRectOf(*child), {535, 895, 50, 50});
    EXPECT_EQ(panel->rect().size(), (Vector2{1040, 1860}));
}

TEST_F(LayoutTest, MovingTheTransformMovesTheAnchoredPosition) {
    Image* child = nullptr;
    RectTransform* panel = nullptr;
    world.Load([&] {
        Canvas* canvas = MakeCanvas();
        panel = MakeRect("Panel", *canvas, {100, 100, 200, 200});
        child = MakeGraphic<Image>("Child", *panel, {10, 10, 20, 20});
    });
    world.Step();
    // The child's pivot and anchor are both at the lower left, so its world position minus the
    // panel's corner is the anchored position: (150, 170) - (100, 100) = (50, 70).
    child->transform().SetPosition({150, 170, 0});
    world.Step();
    EXPECT_EQ(child->rectTransform()->anchoredPosition, (Vector2{50, 70}));
    ExpectRectNear(ScreenRectOf(*child), {150, 170, 20, 20});

    // Both changed: the anchored position wins.
    child->transform().SetPosition({0, 0, 0});
    // Written with no step after the move, so both changes are pending together. The result is
    // (100, 100) + (1, 2) = (101, 102); had the move won, the child would be at (0, 0).
    child->rectTransform()->anchoredPosition = {1, 2};
    ExpectRectNear(ScreenRectOf(*child), {101, 102, 20, 20});

    // Re-parented keeping the world pose: the anchored position is taken in
    // the new parent.
    child->transform().SetParent(&panel->sceneObject().parentObject()->transform());
    // The new parent is the canvas, whose corner is the screen origin, so the unchanged screen
    // point is also the new anchored position.
    ExpectRectNear(ScreenRectOf(*child), {101, 102, 20, 20});
    EXPECT_EQ(child->rectTransform()->anchoredPosition, (Vector2{101, 102}));
}

TEST_F(LayoutTest, ScreenPointsConvertIntoScaledRectangles) {
    RectTransform* rect = nullptr;
    world.Load([&] {
        Canvas* canvas = MakeCanvas();
        CanvasScaler* scaler = canvas->sceneObject().AddComponent<CanvasScaler>();
        // One canvas unit covers two pixels, so the rectangle from 10 to 60 units covers pixels 20
        // to 120 on both axes.
        scaler->scaleFactor = 2;
        rect = MakeRect("Rect", *canvas, {10, 10, 50, 50});
        rect->pivot = {0.5f, 0.5f};
        rect->anchoredPosition = {35, 35};  // the same place, pivot in the centre
    });
    Vector2 local;
    // Fatal on failure, because the local point is only meaningful after a successful conversion.
    // Screen (70, 90) is (35, 45) in canvas units, and subtracting the pivot at (35, 35) leaves
    // (0, 10).
    ASSERT_TRUE(
        RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, {70, 90}, nullptr, local));
    EXPECT_NEAR(local.x, 0, 1e-4f);
    EXPECT_NEAR(local.y, 10, 1e-4f);
    // The lower and left edges belong to the rectangle and the right edge does not: (20, 20) is
    // inside while x = 120 is outside.
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(*rect, {20, 20}, nullptr));
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(*rect, {120, 50}, nullptr));
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(*rect, {19.9f, 50}, nullptr));
    std::array<Vector3, 4> corners = rect->GetWorldCorners();
    // Corner 0 is the lower left and corner 2 the one diagonally opposite. On an overlay canvas,
    // world corners are screen pixels.
    EXPECT_EQ(corners[0], (Vector3{20, 20, 0}));
    EXPECT_EQ(corners[2], (Vector3{120, 120, 0}));
}

TEST_F(LayoutTest, CameraCanvasFillsItsCameraView) {
    struct Case {
        const char* name;
        bool orthographic;
    };
    for (const Case& c : {Case{"perspective", false}, Case{"orthographic", true}}) {
        SCOPED_TRACE(c.name);
        TestWorld::NewApplicationRun();
        Image* full = nullptr;
        Image* corner = nullptr;
        Camera* camera = nullptr;
        world.Load([&] {
            SceneObject* eye = SceneObject::Create("Eye");
            // An offset and tilted camera makes the test fail for any layout that assumes a camera
            // at the origin looking straight ahead.
            eye->transform().SetPosition({3, -4, 5});
            eye->transform().SetEulerAngles({10, 30, 0});
            camera = eye->AddComponent<Camera>();
            camera->orthographic = c.orthographic;
            Canvas* canvas = MakeCanvas();
            canvas->renderMode = Canvas::RenderMode::ScreenSpaceCamera;
            canvas->worldCamera = camera;
            canvas->planeDistance = 20;
            CanvasScaler* scaler = canvas->sceneObject().AddComponent<CanvasScaler>();
            scaler->scaleFactor = 2;
            full = MakeGraphic<Image>("Full", *canvas, {});
            full->rectTransform()->anchorMax = Vector2::one();
            corner = MakeGraphic<Image>("Corner", *canvas, {10, 20, 30, 40});
        });
        // The tolerance is wider here because the rectangle passes through the camera's projection
        // in float arithmetic.
        ExpectRectNear(ScreenRectOf(*full), {0, 0, 540, 960}, 0.05f);
        ExpectRectNear(ScreenRectOf(*corner), {20, 40, 60, 80}, 0.05f);
        // The canvas sits on its plane, facing the camera.
        Vector3 toCanvas = full->transform().position() - camera->transform().position();
        // The position is the image's pivot, the lower-left corner of the view, so its
        // straight-line distance from the camera exceeds 20. Projecting onto the forward axis
        // leaves just the depth, which must equal planeDistance.
        EXPECT_NEAR(Vector3::Dot(toCanvas, camera->transform().forward()), 20, 1e-3f);

        // Without a camera it falls back to an overlay.
        Destroy(&camera->sceneObject());
        // Destroy does not act at once, unlike DestroyImmediate, so a step has to pass before the
        // canvas is without its camera.
        world.Step();
        ExpectRectNear(ScreenRectOf(*corner), {20, 40, 60, 80}, 1e-3f);
        // The plane in front of the tilted camera is gone; an overlay canvas lies at z = 0.
        EXPECT_EQ(corner->transform().position().z, 0.0f);
    }
}

TEST_F(LayoutTest, UnusableScalerSettingsFallBackToOneWithAWarning) {
    CanvasScaler* scaler = nullptr;
    // Capturing starts before the load, so a warning logged while the canvas loads is counted too.
    LogCapture log;
    world.Load([&] {
        Canvas* canvas = MakeCanvas();
        scaler = canvas->sceneObject().AddComponent<CanvasScaler>();
        scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
        // A zero reference width leaves no usable width ratio, as it would be the divisor.
        scaler->referenceResolution = {0, 1920};
    });
    EXPECT_EQ(scaler->GetComponent<Canvas>()->scaleFactor(), 1.0f);
    // Further frames must not repeat the warning, so the count is still exactly one after three
    // steps.
    world.Step(3);
    EXPECT_EQ(log.Count(LogLevel::Warning, "reference resolution"), 1u);
}

}  // namespace
}  // namespace engine::testing
