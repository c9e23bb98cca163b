// Fill bars: segment shares and rebuilds, the controller's smoothing on a
// stepped clock, capacity changes, the layouts and the visuals. The segment
// template (written to a temporary game folder) carries a main and a trail
// value, each shown by an image-fill visual that hides its image when empty.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/Resources.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Graphic.h"
#include "input_ui/fillbar/FillBar.h"
#include "input_ui/fillbar/FillBarController.h"
#include "input_ui/fillbar/FillBarLayout.h"
#include "input_ui/fillbar/FillValueVisual.h"
#include "platform/ui_shine/UiShine.h"

namespace UniFillBar {
namespace {

// Both visuals use their Image child as the activation root and not the Main or Trail object.
// Hiding an empty share therefore switches off only the picture, and the object carrying the
// FillValue and its visual stays active to receive the next amount.
constexpr const char* kSegment = R"({
  "name": "Segment",
  "components": [{"type": "UniFillBar::FillContainer",
                  "fields": {"fill": {"ref": "Main"}, "fill_trail": {"ref": "Trail"}}}],
  "children": [
    {"name": "Main",
     "components": [
       {"type": "UniFillBar::FillValue"},
       {"type": "UniFillBar::FillValueVisual_ImageFill",
        "fields": {"fillValue": {"ref": "Main"}, "image": {"ref": "Main/Image"},
                   "activationRoot": {"ref": "Main/Image"}}}],
     "children": [{"name": "Image", "components": [{"type": "engine::Image"}]}]},
    {"name": "Trail",
     "components": [
       {"type": "UniFillBar::FillValue"},
       {"type": "UniFillBar::FillValueVisual_ImageFill",
        "fields": {"fillValue": {"ref": "Trail"}, "image": {"ref": "Trail/Image"},
                   "activationRoot": {"ref": "Trail/Image"}}}],
     "children": [{"name": "Image", "components": [{"type": "engine::Image"}]}]}
  ]
})";

// Loads one bar with its own main and trail values and a controller pointing at it. No test starts
// with segments: they appear once a test calls Initialize on the controller with a maximum and an
// amount.
class FillBarTest : public ::testing::Test {
protected:
    // The order matters: the template has to be on disk and the game directory set before
    // LoadTemplate runs in the load callback. The temporary ofstream closes at the end of its
    // statement, so the text is fully written by then. The process id keeps test processes running
    // side by side out of each other's folder.
    FillBarTest() {
        dir_ = std::filesystem::temp_directory_path() /
               ("getaway-fillbar-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_ / "resources/ui");
        std::ofstream(dir_ / "resources/ui/segment.template.json") << kSegment;
        engine::Resources::Reset();
        engine::Resources::SetGameDirectory(dir_);
        world.Load([&] {
            engine::SceneObject* o = engine::SceneObject::Create("Bar");
            bar = o->AddComponent<FillBar>();
            bar->itemPrefab = engine::Resources::LoadTemplate("ui/segment");
            bar->fill = o->AddComponent<FillValue>();
            bar->fillTrail = o->AddComponent<FillValue>();
            controller = o->AddComponent<FillBarController>();
            controller->fillBar = bar;
        });
    }
    // A destructor body runs before the members are destroyed, so the world still exists while the
    // run is ended and the resources are reset. The folder is removed last, after the resources no
    // longer point at it.
    ~FillBarTest() override {
        engine::TestWorld::NewApplicationRun();
        engine::Resources::Reset();
        engine::Resources::SetGameDirectory({});
        std::filesystem::remove_all(dir_);
    }

    // A copy of one segment's values, taken when Segment() is called. It does not follow later
    // frames, so call Segment() again after a change.
    struct Shown {
        float main, trail;
        bool mainVisible;
    };
    // at() throws for a missing segment, which fails the test instead of reading past the end.
    // Visibility is taken from the image's own active flag, because the image is what the template
    // names as activation root.
    Shown Segment(std::size_t i) const {
        const FillContainer* c = bar->Items().at(i).Get();
        const engine::Transform* image = c->transform().Find("Main/Image");
        return {c->fill->FillAmount(), c->fill_trail->FillAmount(),
                image->sceneObject().activeSelf()};
    }
    // Main() and Trail() are fractions of the whole bar, whereas SetFill and currentFill are
    // absolute amounts. An amount of 1 with a maximum of 4 reads 0.25 here. Tests that use a
    // maximum of 1 can compare the two directly.
    float Main() const { return bar->WholeFill(); }
    float Trail() const { return bar->WholeFillTrail(); }

    std::filesystem::path dir_;
    engine::TestWorld world;
    FillBar* bar = nullptr;
    FillBarController* controller = nullptr;
};

// Each segment stands for one unit of the maximum and takes what the segments before it leave
// over, limited to the range 0 to 1. For 1.5 over three segments that is 1, then 0.5, then 0.
// Initialize sets main and trail alike, so no slide is pending.
TEST_F(FillBarTest, InitializeSplitsTheValueOverTruncatedSegments) {
    controller->Initialize(3, 1.5f);
    ASSERT_EQ(bar->Items().size(), 3u);
    const float expected[] = {1, 0.5f, 0};
    for (std::size_t i = 0; i < 3; ++i) {
        Shown s = Segment(i);
        EXPECT_FLOAT_EQ(s.main, expected[i]) << i;
        EXPECT_FLOAT_EQ(s.trail, expected[i]) << i;
        EXPECT_EQ(bar->Items()[i]->sceneObject().name(), "Segment (" + std::to_string(i + 1) + ")");
    }
    EXPECT_TRUE(Segment(1).mainVisible);
    EXPECT_FALSE(Segment(2).mainVisible) << "an empty share hides its activation root";
    EXPECT_EQ(bar->transform().childCount(), 3u);

    // A second Initialize on a live bar has to shrink it from three segments to two. The child
    // count is read without stepping the world, so a deferred destruction would fail here.
    controller->Initialize(2.9f, 1);
    EXPECT_EQ(bar->Items().size(), 2u) << "truncated, not rounded";
    EXPECT_EQ(bar->transform().childCount(), 2u) << "the surplus is destroyed at once";
}

// On a loss the main fill jumps to the new amount and the trail lags behind to show what was lost.
// Only the removal flag may be set while that happens.
TEST_F(FillBarTest, ADecreaseDropsTheMainFillAndTheTrailSlidesThenSnaps) {
    controller->Initialize(1, 1);
    controller->SetFill(0.4f);
    EXPECT_FLOAT_EQ(Main(), 0.4f);
    EXPECT_FLOAT_EQ(Trail(), 1.0f);
    EXPECT_TRUE(controller->removeFillChangeInProgress);
    EXPECT_FALSE(controller->addFillChangeInProgress);
    float last = Trail();
    int frames = 0;
    // The cap of 120 frames turns a slide that never settles into a failed expectation below
    // instead of an endless loop.
    while (controller->removeFillChangeInProgress && frames < 120) {
        world.Step();
        ++frames;
        EXPECT_FLOAT_EQ(Main(), 0.4f);
        // The trail must fall strictly on every frame, including the last one, where it snaps onto
        // the target.
        EXPECT_LT(Trail(), last);
        // Either still further away than the epsilon, or snapped exactly.
        EXPECT_TRUE(Trail() == 0.4f || Trail() - 0.4f > 0.01f) << Trail();
        last = Trail();
    }
    EXPECT_GT(frames, 3) << "slides over several frames";
    EXPECT_LT(frames, 60);
    // Compared exactly and not with a float tolerance: smoothing alone only approaches 0.4, so
    // equality shows that the final snap took place.
    EXPECT_EQ(Trail(), 0.4f);
    EXPECT_FALSE(controller->addFillChangeInProgress);
    EXPECT_EQ(controller->currentFill, 0.4f);
}

// The mirror image of a decrease: the trail jumps ahead to announce the gain and the main fill
// catches up. After one frame the main fill must lie strictly between 0.4 and 0.7, so it has
// started but not jumped.
TEST_F(FillBarTest, AnIncreaseShowsTheTrailAtOnceAndTheMainFillGrows) {
    controller->Initialize(1, 0.4f);
    controller->SetFill(0.7f);
    EXPECT_FLOAT_EQ(Trail(), 0.7f);
    EXPECT_FLOAT_EQ(Main(), 0.4f);
    EXPECT_TRUE(controller->addFillChangeInProgress);
    world.Step();
    EXPECT_GT(Main(), 0.4f);
    EXPECT_LT(Main(), 0.7f);
    // One second is enough for the smoothing to get within the epsilon and snap, which is why the
    // next check is exact and both flags must be down.
    world.StepSeconds(1);
    EXPECT_EQ(Main(), 0.7f);
    EXPECT_FALSE(controller->addFillChangeInProgress || controller->removeFillChangeInProgress);

    // One flag set, the other cleared: a decrease then an increase.
    controller->SetFill(0.2f);
    // No frame runs between the two calls, so the removal is still in progress. The new target 0.9
    // lies above both the main fill at 0.2 and the trail left at 0.7, which makes it a plain
    // increase.
    controller->SetFill(0.9f);
    EXPECT_TRUE(controller->addFillChangeInProgress);
    EXPECT_FALSE(controller->removeFillChangeInProgress);
}

TEST_F(FillBarTest, ChangeFillCapacityKeepsTheAbsoluteAmount) {
    controller->Initialize(2, 1);
    controller->ChangeFillCapacity(4);
    ASSERT_EQ(bar->Items().size(), 4u);
    EXPECT_FLOAT_EQ(Main(), 0.25f);
    EXPECT_FLOAT_EQ(Segment(0).main, 1);
    EXPECT_FLOAT_EQ(Segment(1).main, 0);
    EXPECT_EQ(controller->currentFill, 1);
    EXPECT_EQ(controller->targetFill, 1);
    EXPECT_FALSE(controller->Full());
}

// With a maximum of 0 there is no meaningful fraction, since 0.5 / 0 is not finite. The bar must
// read 0 instead, and a later SetFill with several frames of smoothing must not bring a value
// back.
TEST_F(FillBarTest, ANonPositiveMaximumShowsAnEmptyBar) {
    controller->Initialize(0, 0.5f);
    EXPECT_TRUE(bar->Items().empty());
    EXPECT_EQ(Main(), 0);
    controller->SetFill(1);
    world.Step(3);
    EXPECT_EQ(Main(), 0);
    EXPECT_EQ(Trail(), 0);
}

// The segment is destroyed behind the bar's back, then the capacity is set to the same 3. An
// unchanged count must not skip the rebuild, or the hole in the middle would remain. The
// replacement takes the second place and its name.
TEST_F(FillBarTest, ARebuildRecreatesADestroyedSegment) {
    controller->Initialize(3, 3);
    engine::DestroyImmediate(&bar->Items()[1]->sceneObject());
    EXPECT_EQ(bar->transform().childCount(), 2u);
    controller->ChangeFillCapacity(3);
    ASSERT_EQ(bar->Items().size(), 3u);
    for (const auto& item : bar->Items())
        EXPECT_NE(item.Get(), nullptr);
    EXPECT_EQ(bar->transform().childCount(), 3u);
    EXPECT_EQ(bar->Items()[1]->sceneObject().name(), "Segment (2)");
}

TEST_F(FillBarTest, TheLinearLayoutPlacesTheRowAndShrinksAWideOne) {
    // The layout is loaded after the bar and uses the bar's own transform as pivot, so the
    // segments it moves are that transform's children.
    LinearFillBarLayout* layout = nullptr;
    world.Load([&] {
        layout = engine::SceneObject::Create("Layout")->AddComponent<LinearFillBarLayout>();
        layout->fillBar = bar;
        layout->containersPivot = &bar->transform();
    });
    // Nothing in this test calls the layout, so Initialize alone has to lead to the placement.
    // Child k sits at 0.15 * (n / 2 - k): with n = 4 the row starts at 0.3 and descends to -0.15.
    // Its width of 0.6 needs no shrinking.
    controller->Initialize(4, 4);
    const float at[] = {0.3f, 0.15f, 0, -0.15f};
    for (std::size_t k = 0; k < 4; ++k) {
        engine::Transform& child = bar->transform().GetChild(k);
        EXPECT_NEAR(child.localPosition().x, at[k], 1e-6f) << k;
        EXPECT_FLOAT_EQ(child.localScale().x, 1);
    }
    // Twenty segments would take 0.15 * 20 = 3, more than the 1.8 allowed, so scale and spacing
    // both shrink by 1.8 / 3 = 0.6. The first child then lies at 0.6 * 0.15 * 10 = 0.9.
    controller->Initialize(20, 20);
    const float s = 1.8f / (0.15f * 20);
    EXPECT_NEAR(bar->transform().GetChild(0).localPosition().x, s * 0.15f * 10, 1e-5f);
    EXPECT_FLOAT_EQ(bar->transform().GetChild(19).localScale().x, s);
}

// One FillValue drives three visuals at once. Image b is both coloured and scaled, so a single
// amount can be checked on one object, while the shine sits on image a.
TEST_F(FillBarTest, VisualsMapTheAmount) {
    engine::Image* a = nullptr;
    engine::Image* b = nullptr;
    FillValue* value = nullptr;
    FillValueVisual_ScaleTransform* scale = nullptr;
    platform::UiShine* shine = nullptr;
    world.Load([&] {
        engine::SceneObject* o = engine::SceneObject::Create("Visuals");
        value = o->AddComponent<FillValue>();
        a = engine::SceneObject::Create("A")->AddComponent<engine::Image>();
        b = engine::SceneObject::Create("B")->AddComponent<engine::Image>();
        auto* steps = o->AddComponent<FillValueVisual_ColorSteps_Image>();
        steps->fillValue = value;
        steps->images = {a, b};
        // The steps are listed out of order on purpose of the check: the chosen colour is that of
        // the smallest threshold not below the amount. So 0.3 still gives red, 0.5 gives yellow
        // and 0.9 gives green, whatever the list order.
        steps->colorSteps = {{1.0f, engine::Color::green()},
                             {0.3f, engine::Color::red()},
                             {0.6f, engine::Color::yellow()}};
        scale = o->AddComponent<FillValueVisual_ScaleTransform>();
        scale->fillValue = value;
        scale->fillTransform = &b->transform();
        scale->freezeY = true;
        shine = a->sceneObject().AddComponent<platform::UiShine>();
        auto* shiny = o->AddComponent<FillValueVisual_UIShiny>();
        shiny->fillValue = value;
        shiny->uiShiny = shine;
    });
    struct Case {
        float amount;
        engine::Color color;
    };
    // The sequence matters for the play count below. 0.2 comes first and is a drop from the
    // initial 1, so it plays nothing, and the three amounts after it each rise. Reordering or
    // adding cases changes the expected number of plays.
    for (Case c : {Case{0.2f, engine::Color::red()}, Case{0.3f, engine::Color::red()},
                   Case{0.5f, engine::Color::yellow()}, Case{0.9f, engine::Color::green()}}) {
        value->SetFillAmount(c.amount);
        EXPECT_EQ(b->color, c.color) << c.amount;
        EXPECT_FLOAT_EQ(b->transform().localScale().x, c.amount);
        EXPECT_FLOAT_EQ(b->transform().localScale().y, 1) << "frozen";
    }
    // Enabling applies 1 (a rise from 0); then 0.3, 0.5 and 0.9 rise.
    EXPECT_EQ(shine->Plays().size(), 4u);
    value->SetFillAmount(0.5f);
    EXPECT_EQ(shine->Plays().size(), 4u) << "a drop plays nothing";
}

}  // namespace
}  // namespace UniFillBar
