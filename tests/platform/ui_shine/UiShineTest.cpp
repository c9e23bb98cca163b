// The shine stand-in: it records each play and brightens its graphic for a
// moment, then puts the colour back.
#include <gtest/gtest.h>

#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "engine/ui/Graphic.h"
#include "platform/ui_shine/UiShine.h"

namespace platform {
namespace {

// Follows one shine from its peak through fading to the restored colour, on an image that shares
// the shine's scene object. Playing brightens at once, and stepping the world does the fading.
TEST(UiShineTest, PlayRecordsTheCallAndBrightensBriefly) {
    engine::TestWorld world;
    engine::Image* image = nullptr;
    UiShine* shine = nullptr;
    world.Load([&] {
        engine::SceneObject* o = engine::SceneObject::Create("Shine");
        image = o->AddComponent<engine::Image>();
        image->color = {0.2f, 0.2f, 0.2f, 1};
        shine = o->AddComponent<UiShine>();
    });
    world.Step();
    shine->Play(true);
    ASSERT_EQ(shine->Plays().size(), 1u);
    EXPECT_TRUE(shine->Plays()[0].resetFromStart);
    EXPECT_GT(image->color.r, 0.5f);
    world.Step();
    const float fading = image->color.r;
    // The bound is the peak, moved from 0.2 towards white: a brightness of 0.5 would give 0.6.
    EXPECT_LT(fading, 0.2f + 0.8f * shine->brightness);
    shine->Play(false);
    EXPECT_EQ(image->color.r, fading) << "a running shine goes on";
    // The extra 0.05 s carries the clock past the end of the shine.
    world.StepSeconds(shine->duration + 0.05);
    EXPECT_FALSE(shine->IsPlaying());
    EXPECT_FLOAT_EQ(image->color.r, 0.2f);
    // The second call is recorded even though it restarted nothing.
    EXPECT_EQ(shine->Plays().size(), 2u);
}

}  // namespace
}  // namespace platform
