// The camera noise fed into an animator parameter: 0.5 at zero noise, the
// noise's x mapped from [-a/2, a/2] onto 0..1 and clamped.
#include <gtest/gtest.h>

#include "driving/camera/LensrigNoise_Animator_SetFloatParameterWithNoisePositionX.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/render/CameraRig.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "engine/time/Time.h"

namespace driving::testing {
namespace {

TEST(LensrigNoise, TheAnimatorParameterFollowsTheNoiseXRemappedAndClamped) {
    engine::TestWorld world;
    engine::AnimatorController controller;
    controller.AddParameter("Shake", engine::AnimatorParameterType::Float, -1.0f);
    engine::CameraNoiseProfile noise;
    LensrigNoise_Animator_SetFloatParameterWithNoisePositionX* feed = nullptr;
    engine::Animator* animator = nullptr;
    world.Load([&] {
        engine::SceneObject* o = engine::SceneObject::Create("Camera");
        animator = o->AddComponent<engine::Animator>();
        animator->controller = &controller;
        feed = o->AddComponent<LensrigNoise_Animator_SetFloatParameterWithNoisePositionX>();
        feed->animator = animator;
        feed->noiseSettings = &noise;
        feed->floatName = "Shake";
        feed->remapping_NoiseAmplitudeMax = 2;
    });
    world.Step();
    EXPECT_FLOAT_EQ(animator->GetFloat("Shake"), 0.5f) << "no noise";

    // x = 0.5 sin(90 t + 90 degrees), y and z ignored.
    noise.x = {{0.25f, 0.5f, 90}};
    noise.y = {{1, 5, 0}};
    world.Step();
    float n = noise.Position(engine::Time::time()).x;
    EXPECT_GT(n, 0.4f);
    EXPECT_NEAR(animator->GetFloat("Shake"), (n + 1) / 2, 1e-5f);

    // Past the remapping's range the parameter is clamped.
    noise.x = {{0.0f, 3, 90}};  // a constant 3
    world.Step();
    EXPECT_FLOAT_EQ(animator->GetFloat("Shake"), 1);
    noise.x = {{0.0f, 3, -90}};
    world.Step();
    EXPECT_FLOAT_EQ(animator->GetFloat("Shake"), 0);
    EXPECT_FLOAT_EQ(feed->Remap(0), 0.5f);
}

}  // namespace
}  // namespace driving::testing
