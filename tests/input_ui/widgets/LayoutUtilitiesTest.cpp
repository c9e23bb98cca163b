// The layout and look utilities and the world-to-canvas projections.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../../engine/ui/UiTestSupport.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "engine/render/UiRenderer.h"
#include "engine/ui/Layout.h"
#include "input_ui/widgets/ContentSizeFitters.h"
#include "input_ui/widgets/LayoutUtilities.h"
#include "input_ui/widgets/UIUtility.h"

namespace UniUI {
namespace {

using engine::Vector2;
using engine::Vector3;
namespace ui = engine::testing;

// Lays out small canvases and compares what the sizing, scaling, mirroring and projection helpers
// produce with numbers worked by hand or with the engine's own measurements. Scenes are built
// inside world.Load, and results are read after the load, a step or a forced layout, since that is
// when the helpers act. The screen size is shared between tests, so TearDown resets it. The tests
// that register the "rounded" sprite clear that entry themselves at their end.
class LayoutUtilitiesTest : public ui::UiTest {
protected:
    void TearDown() override {
        engine::Screen::Reset();
        ui::UiTest::TearDown();
    }
};

TEST_F(LayoutUtilitiesTest, ScaleToMatchInferiorRatioShrinksOnlyNarrowScreens) {
    struct Case {
        int width, height;
        float scale;
    };
    // The scale is width / height x 16 / 9, capped at 1. 1080 x 2340 gives 0.4615 x 1.7778 =
    // 0.8205; 1536 x 2048 gives 1.333, cut to 1; 540 x 960 gives exactly 1.
    const Case cases[] = {
        {1080, 2340, 1080.0f / 2340.0f * 16.0f / 9.0f}, {1536, 2048, 1.0f}, {540, 960, 1.0f}};
    for (const Case& c : cases) {
        // Set before the component is added, because the scale is applied on creation.
        engine::Screen::SetSize(c.width, c.height);
        auto* s = engine::SceneObject::Create("Screens")->AddComponent<ScaleToMatchInferiorRatio>();
        EXPECT_NEAR(s->transform().localScale().x, c.scale, 1e-5f) << c.width << "x" << c.height;
        EXPECT_NEAR(s->transform().localScale().y, c.scale, 1e-5f);
        EXPECT_EQ(s->transform().localScale().z, 1.0f);
    }
    // Ties the rounded literal 0.8205 used below to the formula.
    EXPECT_NEAR(1080.0f / 2340.0f * 16.0f / 9.0f, 0.8205f, 1e-4f);

    engine::Screen::SetSize(540, 960);
    auto* fixed = engine::SceneObject::Create("Fixed")->AddComponent<ScaleToMatchInferiorRatio>();
    auto* following =
        engine::SceneObject::Create("Following")->AddComponent<ScaleToMatchInferiorRatio>();
    following->updateEachFrame = true;
    // One step at the old size first, so both objects have been through a frame before the screen
    // changes.
    world.Step();
    engine::Screen::SetSize(1080, 2340);
    world.Step();
    EXPECT_EQ(fixed->transform().localScale().x, 1.0f) << "applied when created only";
    EXPECT_NEAR(following->transform().localScale().x, 0.8205f, 1e-4f);
}

TEST_F(LayoutUtilitiesTest, RoundedSquareImageKeepsCornersProportionalToTheShorterSide) {
    // A 50 x 50 sprite, so a scale of 2 corresponds to a shorter side of 100.
    engine::UiSprites::Register("rounded", std::make_shared<engine::Texture2D>(50, 50));
    struct Case {
        Vector2 own;
        float roundedScale;
        Vector2 scale, size;
    };
    // The scale is the shorter side / 50 x roundedScale, and the size is the frame divided by that
    // scale. For 200 x 100 at 1: 100 / 50 = 2, then 100 x 50. At 0.5 the scale is 1 and the size
    // stays 200 x 100. The second case swaps the sides to show that the shorter one counts,
    // whichever it is.
    const Case cases[] = {
        {{200, 100}, 1.0f, {2, 2}, {100, 50}},
        {{100, 200}, 1.0f, {2, 2}, {50, 100}},
        {{200, 100}, 0.5f, {1, 1}, {200, 100}},
    };
    for (const Case& c : cases) {
        engine::RectTransform* own = nullptr;
        engine::RectTransform* image = nullptr;
        RoundedSquareImage* rounded = nullptr;
        world.Load([&] {
            engine::Canvas* canvas = ui::MakeCanvas();
            own = ui::MakeRect("Frame", *canvas, {0, 0, c.own.x, c.own.y});
            image = ui::MakeRect("Image", *own, {0, 0, 10, 10});
            rounded = own->sceneObject().AddComponent<RoundedSquareImage>();
            rounded->sprite = "rounded";
            rounded->roundedScale = c.roundedScale;
            // The null entry must be passed over without disturbing the image listed with it.
            rounded->controlledTransforms = {image, nullptr};
        });
        Vector3 scale = image->transform().localScale();
        EXPECT_NEAR(scale.x, c.scale.x, 1e-5f);
        EXPECT_NEAR(scale.y, c.scale.y, 1e-5f);
        EXPECT_EQ(scale.z, 1.0f);
        // Size times scale covers the frame again: in the first case 100 x 2 = 200 and 50 x 2 =
        // 100.
        EXPECT_NEAR(image->rect().width, c.size.x, 1e-4f);
        EXPECT_NEAR(image->rect().height, c.size.y, 1e-4f);
    }
    // The registry is static and would carry the sprite into later tests, so the name is set back
    // to null.
    engine::UiSprites::Register("rounded", nullptr);
}

TEST_F(LayoutUtilitiesTest, RoundedSquareImageFollowsResizesAndSkipsWhatIsMissing) {
    engine::UiSprites::Register("rounded", std::make_shared<engine::Texture2D>(50, 50));
    engine::RectTransform* own = nullptr;
    engine::RectTransform* image = nullptr;
    RoundedSquareImage* rounded = nullptr;
    world.Load([&] {
        engine::Canvas* canvas = ui::MakeCanvas();
        own = ui::MakeRect("Frame", *canvas, {0, 0, 200, 100});
        image = ui::MakeRect("Image", *own, {0, 0, 10, 10});
        rounded = own->sceneObject().AddComponent<RoundedSquareImage>();
        // This name is not registered, so the load must leave the image's scale alone.
        rounded->sprite = "missing";
        rounded->controlledTransforms = {image};
    });
    EXPECT_EQ(image->transform().localScale().x, 1.0f) << "no sprite: nothing";
    rounded->sprite = "rounded";
    // The shorter side is 100, so the scale is 100 / 50 = 2. The resize is what makes the
    // component look again, now with a sprite it can find.
    own->sizeDelta = {400, 100};
    world.Step();
    EXPECT_NEAR(image->transform().localScale().x, 2.0f, 1e-5f);
    EXPECT_NEAR(image->rect().width, 200.0f, 1e-3f) << "(w / sw x r h / w) = 2; 400 / 2";
    // A width of 0 would give a scale of 0 and a size divided by it, so the values from 400 x 100
    // have to stay.
    own->sizeDelta = {0, 100};
    world.Step();
    EXPECT_NEAR(image->rect().width, 200.0f, 1e-3f) << "a zero side changes nothing";
    engine::UiSprites::Register("rounded", nullptr);
}

TEST_F(LayoutUtilitiesTest, BehindTheCameraTheMarkerIsMirroredBack) {
    // Two screen sizes by two canvas modes make four runs of the same checks, as neither may
    // change the result in canvas units.
    for (Vector2 screenSize : {Vector2{540, 960}, Vector2{1080, 2340}}) {
        for (bool cameraCanvas : {false, true}) {
            SCOPED_TRACE(std::to_string(int(screenSize.x)) +
                         (cameraCanvas ? " camera" : " overlay"));
            // Each combination starts a new run, so that it does not work with the cameras and
            // canvases of the one before.
            engine::TestWorld::NewApplicationRun();
            engine::Screen::SetSize(int(screenSize.x), int(screenSize.y));
            engine::Camera* camera = nullptr;
            engine::Canvas* canvas = nullptr;
            world.Load([&] {
                camera = engine::SceneObject::Create("Camera")->AddComponent<engine::Camera>();
                canvas = ui::MakeCanvas();
                if (cameraCanvas) {
                    auto* uiCamera =
                        engine::SceneObject::Create("UICamera")->AddComponent<engine::Camera>();
                    // The UI camera stands far to the side of the gameplay camera, so mixing up
                    // the two would show in the numbers.
                    uiCamera->transform().SetPosition({500, 0, 0});
                    canvas->renderMode = engine::Canvas::RenderMode::ScreenSpaceCamera;
                    canvas->worldCamera = uiCamera;
                }
            });
            // Lays the canvas out now, so the root's rectangle and pose are current before the
            // projections read them.
            engine::Canvas::ForceUpdateCanvases();
            auto* root = canvas->sceneObject().GetComponent<engine::RectTransform>();
            // An overlay canvas has no camera of its own and yields null; the other mode yields
            // its UI camera.
            EXPECT_EQ(UIUtility::CanvasCamera(*canvas) != nullptr, cameraCanvas);

            // In front: the screen point's offset from the screen centre (the
            // root's pivot), in canvas units (one per pixel without a scaler).
            Vector3 ahead{2, 1, 10};
            Vector3 screen = camera->WorldToScreenPoint(ahead);
            Vector2 local =
                UIUtility::WorldToRectTransformLocalPosition(*canvas, *root, *camera, ahead);
            EXPECT_NEAR(local.x, screen.x - screenSize.x / 2, 1e-2f);
            EXPECT_NEAR(local.y, screen.y - screenSize.y / 2, 1e-2f);
            EXPECT_GT(local.x, 0.0f);
            EXPECT_GT(local.y, 0.0f);

            // Behind: the projection mirrors it; the result is on the same side.
            Vector2 behind =
                UIUtility::WorldToRectTransformLocalPosition(*canvas, *root, *camera, {2, 1, -10});
            // This point differs from the one ahead only in the sign of z. Dividing by a negative
            // depth flips both axes, so without the correction the result would be -local.x and
            // -local.y.
            EXPECT_NEAR(behind.x, local.x, 1e-2f);
            EXPECT_NEAR(behind.y, local.y, 1e-2f);

            // From a rectangle to itself the conversion must give the same point back.
            Vector2 back =
                UIUtility::RectTransformToRectTransformLocalPosition(*root, *root, local);
            EXPECT_NEAR(back.x, local.x, 1e-3f);

            // Clamped to a rectangle: the point far to the right lands on its
            // right edge.
            engine::RectTransform* box = ui::MakeRect("Box", *root, {0, 0, 100, 100});
            // The box was created after the last layout, so a new one is needed before its edges
            // are used.
            engine::Canvas::ForceUpdateCanvases();
            Vector3 onEdge = UIUtility::GameplayToCanvasWorldPosition_Clamped(*canvas, *camera,
                                                                              {50, 0, 10}, *box);
            // Compared in the box's own space, so the same check holds for both canvas modes
            // whatever their world scale.
            Vector3 edgeLocal = box->transform().InverseTransformPoint(onEdge);
            EXPECT_NEAR(edgeLocal.x, box->rect().xMax(), 1e-2f);
        }
    }
}

TEST_F(LayoutUtilitiesTest, GameplayToCanvasWorldPositionNegatesBehindTheCamera) {
    engine::Camera* camera = nullptr;
    engine::Canvas* canvas = nullptr;
    world.Load([&] {
        camera = engine::SceneObject::Create("Camera")->AddComponent<engine::Camera>();
        canvas = ui::MakeCanvas();
    });
    engine::Canvas::ForceUpdateCanvases();
    // An overlay's world units are screen pixels: in front, the screen point.
    Vector3 screen = camera->WorldToScreenPoint({1, 1, 10});
    Vector3 front = UIUtility::GameplayToCanvasWorldPosition(*canvas, *camera, {1, 1, 10});
    EXPECT_NEAR(front.x, screen.x, 1e-2f);
    EXPECT_NEAR(front.y, screen.y, 1e-2f);
    // x = 1000 at depth 10 projects far beyond the right edge, so the result stops at the screen's
    // width of 540.
    Vector3 farRight = UIUtility::GameplayToCanvasWorldPosition(*canvas, *camera, {1000, 0, 10});
    EXPECT_NEAR(farRight.x, 540.0f, 1e-2f) << "clamped to the screen";
    // -1 / -10 equals 1 / 10, so this point projects to the same spot as {1, 1, 10}. The result is
    // that position with its sign changed, not a mirror image about the screen centre as in the
    // test above.
    Vector3 behind = UIUtility::GameplayToCanvasWorldPosition(*canvas, *camera, {-1, -1, -10});
    EXPECT_NEAR(behind.x, -front.x, 1e-2f) << "negated, so off an overlay";
    EXPECT_NEAR(behind.y, -front.y, 1e-2f);
}

TEST_F(LayoutUtilitiesTest, TextFitterSizesToTheBestFitText) {
    engine::Text* text = nullptr;
    engine::RectTransform* controlled = nullptr;
    ContentSizeFitter_Text* fitter = nullptr;
    world.Load([&] {
        engine::Canvas* canvas = ui::MakeCanvas();
        controlled = ui::MakeRect("Background", *canvas, {0, 0, 10, 10});
        text = ui::MakeGraphic<engine::Text>("Label", *canvas, {0, 0, 120, 30});
        text->text = "Level 07 Completed!";
        text->fontSize = 40;
        text->resizeTextForBestFit = true;
        text->resizeTextMinSize = 5;
        // The largest size is too big for this text in a 120 x 30 label, so best fit has to choose
        // a smaller one.
        text->resizeTextMaxSize = 40;
        text->horizontalOverflow = engine::HorizontalWrapMode::Overflow;
        fitter = text->sceneObject().AddComponent<ContentSizeFitter_Text>();
        fitter->controlledRectTransform = controlled;
        // Only the width at first; the height flag is turned on later, so each can be checked
        // without the other.
        fitter->constrainsWidth = true;
    });
    auto* own = text->rectTransform();
    // The fitter works as part of the layout pass, so the rebuild is forced before its result is
    // read.
    engine::LayoutRebuilder::ForceRebuildLayoutImmediate(*own);
    int used = text->fontSizeUsedForBestFit();
    // An ASSERT, because if the text had not shrunk, the widths below could not tell the fitted
    // font size from the nominal one.
    ASSERT_LT(used, 40) << "the text had to shrink";
    // The size the shrunk text really takes, as laid out to be drawn.
    EXPECT_NEAR(controlled->rect().width, text->layout().width, 0.5f);
    EXPECT_LE(controlled->rect().width, 120.0f);
    EXPECT_EQ(controlled->rect().height, 10.0f) << "the height is not constrained";

    fitter->constrainsHeight = true;
    engine::LayoutRebuilder::ForceRebuildLayoutImmediate(*own);
    EXPECT_NEAR(controlled->rect().height, text->layout().height, 0.5f);

    text->fontSize = 0;
    // Put back to 10 by hand, so an untouched rectangle can be told from one still holding the
    // earlier fitted width.
    controlled->sizeDelta = {10, 10};
    engine::LayoutRebuilder::ForceRebuildLayoutImmediate(*own);
    EXPECT_EQ(controlled->rect().width, 10.0f) << "no font size: nothing";
}

TEST_F(LayoutUtilitiesTest, MirrorsCopyLateAndTheBillboardFacesTheCamera) {
    engine::Text *master = nullptr, *slaveText = nullptr;
    engine::Image *colourMaster = nullptr, *colourSlave = nullptr;
    engine::Camera* camera = nullptr;
    LookAtCamera* billboard = nullptr;
    ContentSizeFitter_ExternalReference* fitter = nullptr;
    engine::RectTransform* controlled = nullptr;
    world.Load([&] {
        engine::Canvas* canvas = ui::MakeCanvas();
        master = ui::MakeGraphic<engine::Text>("Master", *canvas, {0, 0, 200, 50});
        slaveText = ui::MakeGraphic<engine::Text>("Slave", *canvas, {0, 0, 200, 50});
        slaveText->sceneObject().AddComponent<TextSlave>()->master = master;
        colourMaster = ui::MakeGraphic<engine::Image>("ColourMaster", *canvas, {0, 0, 10, 10});
        colourSlave = ui::MakeGraphic<engine::Image>("ColourSlave", *canvas, {0, 0, 10, 10});
        colourSlave->sceneObject().AddComponent<CanvasRendererSlave>()->master = colourMaster;
        controlled = ui::MakeRect("Controlled", *canvas, {0, 0, 1, 1});
        fitter = master->sceneObject().AddComponent<ContentSizeFitter_ExternalReference>();
        fitter->controlledRectTransform = controlled;
        camera = engine::SceneObject::Create("Camera")->AddComponent<engine::Camera>();
        // The billboard is given no camera, so it has to find this one by its tag.
        camera->sceneObject().SetTag("MainCamera");
        // Turned 90 degrees about y, the camera looks along +x, so the billboard's forward should
        // end up along -x. Both stand at the origin, so the direction can only come from the
        // camera's rotation.
        camera->transform().SetEulerAngles({0, 90, 0});
        billboard = engine::SceneObject::Create("Billboard")->AddComponent<LookAtCamera>();
    });
    // The masters change after the load, so a copy taken only at creation would fail; one step has
    // to bring everything up to date.
    master->text = "Level 12";
    master->fontSize = 20;
    colourMaster->color = engine::Color{1, 0, 0, 1};
    world.Step();
    EXPECT_EQ(slaveText->text, "Level 12");
    EXPECT_EQ(colourSlave->color, colourMaster->color);
    // The fitter must measure the new text at the new font size, not the values the master had
    // when it was loaded.
    EXPECT_NEAR(controlled->rect().width, master->preferredWidth(), 1e-3f);
    EXPECT_NEAR(controlled->rect().height, master->preferredHeight(), 1e-3f);
    Vector3 facing = billboard->transform().forward();
    EXPECT_NEAR(facing.x, -1.0f, 1e-4f);
    EXPECT_NEAR(facing.z, 0.0f, 1e-4f);
}

}  // namespace
}  // namespace UniUI
