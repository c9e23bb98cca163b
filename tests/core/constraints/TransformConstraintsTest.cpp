// The constraint components: what each copies or sets, frozen axes, the
// rotation's damped paths, the list mode, and when each variant runs.
#include <gtest/gtest.h>

#include <string>

#include "core/constraints/ConstraintUtility.h"
#include "core/constraints/ProceduralConstraints.h"
#include "core/constraints/TargetConstraints.h"
#include "engine/render/Camera.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "engine/scene/Transform.h"
#include "engine/scene/TypeRegistry.h"

namespace core {
namespace {

using engine::Quaternion;
using engine::Transform;
using engine::Vector3;

::testing::AssertionResult Near(Vector3 a, Vector3 b, float tolerance = 1e-4f) {
    // The tolerance bounds the length of the difference vector, not each axis by itself.
    if (Vector3::Distance(a, b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") != ("
                                         << b.x << ", " << b.y << ", " << b.z << ")";
}

// Fixture for a single constraint between two fresh objects. Constraints apply as soon as they go
// live, so Make does its set-up inside the load callback, and a test that needs a different
// starting pose sets it after Make returns.
class ConstraintTest : public ::testing::Test {
protected:
    // A target and a controlled object, and a constraint of type T on the
    // controlled object, made live together after `set` filled its fields.
    template <class T, class Set>
    T* Make(Set&& set) {
        T* c = nullptr;
        world.Load([&] {
            // Each call to Make points target and controlled at a new pair. After a second call in
            // the same test, the members no longer refer to the first pair.
            target = &engine::SceneObject::Create("Target")->transform();
            controlled = &engine::SceneObject::Create("Controlled")->transform();
            c = controlled->sceneObject().AddComponent<T>();
            c->controlledTransform = controlled;
            // Procedural constraints have no targetTransform, so the assignment must be compiled
            // out for them. Since `set` runs after these defaults, a test can replace them, for
            // instance with a null target.
            if constexpr (std::is_base_of_v<TargetTransformConstraint_Base, T>)
                c->targetTransform = target;
            set(*c);
        });
        return c;
    }

    engine::TestWorld world;
    Transform* target = nullptr;
    Transform* controlled = nullptr;
};

TEST_F(ConstraintTest, EachVariantRunsInItsCallbackAtItsOrder) {
    struct Case {
        const char* name;
        int order;
        engine::UpdateHook hook;
    };
    using engine::kHookFixedUpdate;
    using engine::kHookLateUpdate;
    using engine::kHookUpdate;
    // A hook of 0 marks a type that overrides none of the three update callbacks, such as the
    // Start variant, which works on enable and on its first frame.
    const Case cases[] = {
        {"core::PositionConstraint_Update", 10, kHookUpdate},
        {"core::RotationConstraint_Update", 10, kHookUpdate},
        {"core::PositionConstraint_LateUpdate", 10, kHookLateUpdate},
        {"core::RotationConstraint_LateUpdate", 10, kHookLateUpdate},
        {"core::ScaleConstraint_LateUpdate", 10, kHookLateUpdate},
        {"core::ScreenPositionConstraint_LateUpdate", 10, kHookLateUpdate},
        {"core::CompensateScaleConstraint_LateUpdate", 10, kHookLateUpdate},
        {"core::RotationConstraint_LateUpdate2", 20, kHookLateUpdate},
        {"core::PositionConstraint_LateUpdateMinus1", -1, kHookLateUpdate},
        {"core::PositionConstraint_FixedUpdate", 10, kHookFixedUpdate},
        {"core::RotationConstraint_FixedUpdate", 10, kHookFixedUpdate},
        {"core::PositionConstraint_FixedUpdate2", 20, kHookFixedUpdate},
        {"core::RotationConstraint_FixedUpdate2", 20, kHookFixedUpdate},
        {"core::RotationConstraint_FixedUpdate3", 30, kHookFixedUpdate},
        {"core::PositionConstraint_Start", 10, engine::UpdateHook{0}},
        {"core::LocalPositionController", 10, kHookLateUpdate},
        {"core::MoveAlongAxis", 10, kHookLateUpdate},
        {"core::RotateAroundAxis", 10, kHookLateUpdate},
        {"core::RotateEuler", 10, kHookLateUpdate},
        {"core::SquashAndStretch", 10, kHookLateUpdate},
        {"core::UniformPlanarAndHeightScale", 10, kHookLateUpdate},
        {"core::UniformScale", 10, kHookLateUpdate},
        {"core::CompensateScaleConstraint_Base", 0, engine::UpdateHook{0}},
    };
    for (const Case& c : cases) {
        // Looking types up by their text name also checks that they are registered. The assertion
        // that follows stops the test before a null type is used.
        const engine::TypeInfo* type = engine::TypeRegistry::FindByName(c.name);
        ASSERT_NE(type, nullptr) << c.name;
        EXPECT_EQ(type->executionOrder(), c.order) << c.name;
        // All three hooks are checked, so a variant that ran in a second callback as well would
        // fail. For a hook of 0 the comparison is false each time, which demands that no hook is
        // overridden.
        for (engine::UpdateHook h : {kHookFixedUpdate, kHookUpdate, kHookLateUpdate}) {
            EXPECT_EQ(type->overrides(h), h == c.hook) << c.name << " hook " << int(h);
        }
        EXPECT_FALSE(type->IsAbstract()) << c.name;
    }
    // Not every base is abstract: CompensateScaleConstraint_Base is in the table above and must be
    // concrete, while the position base must not be.
    EXPECT_TRUE(engine::TypeRegistry::FindByName("core::PositionConstraint_Base")->IsAbstract());
}

TEST_F(ConstraintTest, AppliesWhenEnabledThenInItsOwnCallback) {
    auto* c = Make<PositionConstraint_LateUpdate>([&](auto&) { target->SetPosition({1, 2, 3}); });
    EXPECT_EQ(controlled->position(), (Vector3{1, 2, 3})) << "applied when it went live";
    target->SetPosition({4, 5, 6});
    world.Step();
    EXPECT_EQ(controlled->position(), (Vector3{4, 5, 6}));
    c->SetEnabled(false);
    target->SetPosition({7, 8, 9});
    world.Step();
    EXPECT_EQ(controlled->position(), (Vector3{4, 5, 6}));
    // Enabling applies the constraint immediately, so the new position is expected without another
    // step.
    c->SetEnabled(true);
    EXPECT_EQ(controlled->position(), (Vector3{7, 8, 9}));
}

TEST_F(ConstraintTest, StartVariantAppliesOnEnableAndOnItsFirstFrameOnly) {
    Make<PositionConstraint_Start>([&](auto&) { target->SetPosition({1, 0, 0}); });
    // Loading has already applied (1, 0, 0). Moving the target before the first step tells the
    // first-frame application, which gives x = 2, from the one on enable. The later move to 3 must
    // be ignored.
    target->SetPosition({2, 0, 0});
    world.Step();
    EXPECT_EQ(controlled->position(), (Vector3{2, 0, 0}));
    target->SetPosition({3, 0, 0});
    world.Step();
    EXPECT_EQ(controlled->position(), (Vector3{2, 0, 0}));
}

TEST_F(ConstraintTest, PositionWithFreezeYFollowsHorizontallyAndKeepsItsHeight) {
    // The controlled object starts at height 7 and the target at 2: x and z come from the target,
    // y stays at 7.
    Make<PositionConstraint_Update>([&](PositionConstraint_Base& c) {
        c.freezeY = true;
        controlled->SetPosition({0, 7, 0});
        target->SetPosition({1, 2, 3});
    });
    EXPECT_EQ(controlled->position(), (Vector3{1, 7, 3}));
}

TEST_F(ConstraintTest, ScaleCopiesAndInverseScaleUndoesTheTargetsLocalScale) {
    struct Case {
        Vector3 targetScale;
        bool freezeZ;
        Vector3 copied, compensated;
    };
    // A zero scale has no inverse, so that axis gets 1: (2, 0.5, 0) becomes (0.5, 2, 1). A frozen
    // axis keeps the controlled object's own 3 in both modes.
    const Case cases[] = {
        {{2, 0.5f, 0}, false, {2, 0.5f, 0}, {0.5f, 2, 1}},
        {{2, 2, 2}, false, {2, 2, 2}, {0.5f, 0.5f, 0.5f}},
        {{4, 4, 4}, true, {4, 4, 3}, {0.25f, 0.25f, 3}},
    };
    for (const Case& k : cases) {
        auto* copy = Make<ScaleConstraint_LateUpdate>([&](ScaleConstraint_Base& c) {
            c.freezeZ = k.freezeZ;
            target->SetLocalScale(k.targetScale);
            controlled->SetLocalScale({3, 3, 3});
        });
        EXPECT_TRUE(Near(copy->transform().localScale(), k.copied));
        auto* inverse =
            Make<CompensateScaleConstraint_LateUpdate>([&](CompensateScaleConstraint_Base& c) {
                c.freezeZ = k.freezeZ;
                target->SetLocalScale(k.targetScale);
                controlled->SetLocalScale({3, 3, 3});
            });
        // Extra frames must not change the result. A constraint that multiplied its own scale by
        // the inverse each time would drift from 0.25 to 0.0625 and on, so the value has to come
        // from the target afresh.
        world.Step(2);
        EXPECT_TRUE(Near(inverse->transform().localScale(), k.compensated));
    }
}

TEST_F(ConstraintTest, RotationWithoutDampingCopiesWorldOrLocalRotation) {
    for (bool local : {false, true}) {
        SCOPED_TRACE(local ? "local" : "world");
        Transform* parent = nullptr;
        Make<RotationConstraint_Update>([&](RotationConstraint_Base& c) {
            c.local = local;
            parent = &engine::SceneObject::Create("Parent")->transform();
            // The turned parent makes the target's local and world rotations differ; without it
            // both modes would pass with the same copy.
            parent->SetRotation(Quaternion::AngleAxis(30, Vector3::up()));
            target->SetParent(parent);
            target->SetLocalRotation(Quaternion::Euler(10, 20, 30));
        });
        if (local) {
            EXPECT_EQ(controlled->localRotation(), target->localRotation());
        } else {
            EXPECT_EQ(controlled->rotation(), target->rotation());
        }
    }
}

TEST_F(ConstraintTest, RotationFrozenAxisKeepsItsOwnAngle) {
    // Pitch and roll come from the target and yaw stays: (0, 45, 0) and (10, 90, 20) give (10, 45,
    // 20). The looser tolerance allows for the conversion between angles and quaternions.
    Make<RotationConstraint_Update>([&](RotationConstraint_Base& c) {
        c.freezeY = true;
        controlled->SetEulerAngles({0, 45, 0});
        target->SetEulerAngles({10, 90, 20});
    });
    EXPECT_TRUE(Near(controlled->eulerAngles(), Vector3{10, 45, 20}, 1e-3f));
}

TEST_F(ConstraintTest, DampedRotationWithoutFrozenAxisSDampsWorldRotationsEvenWhenLocal) {
    // The same 0.1 s is passed to SDamp for the expected value, so the two must change together.
    world.SetFrameDelta(0.1);
    Transform* parent = nullptr;
    Make<RotationConstraint_LateUpdate>([&](RotationConstraint_Base& c) {
        // With damping and no frozen axis the local flag has no effect. The turned parent proves
        // it, as the expected value is built from the target's world rotation.
        c.local = true;
        c.damping = 3;
        parent = &engine::SceneObject::Create("Parent")->transform();
        parent->SetRotation(Quaternion::AngleAxis(50, Vector3::right()));
        target->SetParent(parent);
        target->SetLocalRotation(Quaternion::AngleAxis(40, Vector3::up()));
    });
    Quaternion before = Quaternion::AngleAxis(-20, Vector3::forward());
    // Set after Make, because going live has already applied the constraint. The damped step is
    // measured from this rotation.
    controlled->SetRotation(before);
    world.Step();
    Quaternion expected = ConstraintUtility::SDamp(before, target->rotation(), 3, 0.1f);
    EXPECT_LT(Quaternion::Angle(controlled->rotation(), expected), 0.01f);
    // With damping 3 over 0.1 s, 1 - exp(-0.3), about 26% of the gap, is left. The lower bound
    // catches a constraint that snaps to the target.
    EXPECT_GT(Quaternion::Angle(controlled->rotation(), target->rotation()), 1.0f) << "it lags";
}

TEST_F(ConstraintTest, DampedRotationWithAFrozenAxisDampsEachFreeAngle) {
    world.SetFrameDelta(0.1);
    Make<RotationConstraint_LateUpdate>([&](RotationConstraint_Base& c) {
        c.damping = 2;
        c.freezeZ = true;
        target->SetEulerAngles({30, 350, 40});
    });
    // The start angles are set after the constraint has gone live, so one step of damping begins
    // from exactly these values.
    controlled->SetEulerAngles({0, 10, 5});
    world.Step();
    Vector3 e = controlled->eulerAngles();
    // The free axes follow different laws. Pitch keeps 1 - exp(-0.2), about 18% of its gap, and
    // ends near 24.6. Yaw moves by 2 * 0.1 of its gap, and the short way from 10 to 350 is -20, so
    // it moves -4 to 6.
    EXPECT_NEAR(e.x, ConstraintUtility::DampAngle(0, 30, 2, 0.1f), 1e-2f);
    EXPECT_NEAR(e.y, ConstraintUtility::SimpleDampAngle(10, 350, 2, 0.1f), 1e-2f);  // 6
    // The frozen roll stays at its own 5 and ignores the target's 40.
    EXPECT_NEAR(e.z, 5, 1e-2f);
}

TEST_F(ConstraintTest, PhysicsStepVariantDampsOverTheFixedStep) {
    world.SetFrameDelta(0.02);  // one fixed step of 0.02 s per frame
    auto* c = Make<RotationConstraint_FixedUpdate>([&](RotationConstraint_Base& r) {
        r.damping = 5;
        target->SetRotation(Quaternion::AngleAxis(90, Vector3::up()));
    });
    (void)c;
    // Starting again from identity leaves a gap of 90 degrees. Damping 5 over 0.02 s keeps 1 -
    // exp(-0.1), so about 8.6 degrees remain after the step.
    controlled->SetRotation(Quaternion::identity());
    world.Step();
    Quaternion expected =
        ConstraintUtility::SDamp(Quaternion::identity(), target->rotation(), 5, 0.02f);
    EXPECT_LT(Quaternion::Angle(controlled->rotation(), expected), 0.01f);
}

TEST_F(ConstraintTest, ScreenPositionCoversTheTargetAtItsOwnDepth) {
    engine::Camera* camera = nullptr;
    Make<ScreenPositionConstraint_LateUpdate>([&](ScreenPositionConstraint_Base& c) {
        camera = engine::SceneObject::Create("Camera")->AddComponent<engine::Camera>();
        c.constraintCamera = camera;
        // The depths differ on purpose, 20 against 5. Copying the world position would also line
        // the two up on screen, but would lose the controlled object's own depth.
        target->SetPosition({3, 1, 20});
        controlled->SetPosition({0, 0, 5});
    });
    // Viewport x and y must agree while z, the distance from the camera, stays 5. For a
    // perspective camera at the origin looking along z, that means x = 3 * 5 / 20 = 0.75.
    Vector3 want = camera->WorldToViewportPoint(target->position());
    Vector3 got = camera->WorldToViewportPoint(controlled->position());
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, 5, 1e-4f);
}

TEST_F(ConstraintTest, MissingTargetControlledTransformOrCameraDoNothing) {
    auto* p = Make<PositionConstraint_Update>([&](PositionConstraint_Base& c) {
        // This replaces the target that Make had assigned, so the constraint is already without
        // one when it goes live.
        c.targetTransform = nullptr;
        controlled->SetPosition({1, 1, 1});
    });
    world.Step();
    EXPECT_EQ(controlled->position(), (Vector3{1, 1, 1}));
    p->targetTransform = target;
    // Nothing is asserted about a position after this; the step only has to run through with a
    // null controlled transform.
    p->controlledTransform = nullptr;
    EXPECT_FALSE(p->ValidControlledTransform());
    world.Step();
    // constraintCamera is left unassigned, so the object must stay at (2, 2, 2) although both
    // transforms are set.
    auto* s = Make<ScreenPositionConstraint_LateUpdate>([&](auto&) {
        controlled->SetPosition({2, 2, 2});
    });
    world.Step();
    EXPECT_EQ(s->transform().position(), (Vector3{2, 2, 2}));
}

TEST_F(ConstraintTest, MultipleModeSkipsEmptyListAndDestroyedEntriesAndKeepsListOrder) {
    auto* c = Make<PositionConstraint_Update>([&](PositionConstraint_Base& p) {
        p.useMultipleTransforms = true;
        target->SetPosition({5, 0, 0});
        controlled->SetPosition({1, 1, 1});
    });
    // In list mode an empty list still counts as valid. It moves nothing, and controlledTransform
    // is not used as a fallback.
    EXPECT_TRUE(c->ValidControlledTransform());
    world.Step();
    EXPECT_EQ(controlled->position(), (Vector3{1, 1, 1})) << "the single field is not used";

    // b is a child of a: only a then b leaves both on the target.
    Transform* a = &engine::SceneObject::Create("A")->transform();
    // Worked order: a goes to x = 5 and carries b to (5, 3, 0), then b is set to (5, 0, 0). With b
    // first, the later move of a would drag b on to x = 10.
    Transform* b = &engine::SceneObject::Create("B", a)->transform();
    Transform* gone = &engine::SceneObject::Create("Gone")->transform();
    b->SetLocalPosition({0, 3, 0});
    c->controlledTransforms = {a, gone, b};
    // Destroyed after being listed, and placed between the two live entries, so the loop must skip
    // it and still reach b.
    engine::DestroyImmediate(&gone->sceneObject());
    world.Step();
    EXPECT_EQ(a->position(), (Vector3{5, 0, 0}));
    EXPECT_EQ(b->position(), (Vector3{5, 0, 0}));
}

TEST_F(ConstraintTest, ProceduralConstraintsSetTheLocalPose) {
    // The fields are filled before the component goes live, so the pose is there without a step: 2
    // along (0, 0, 1) gives (0, 0, 2).
    auto* move = Make<MoveAlongAxis>([](MoveAlongAxis& m) {
        m.move = 2;
        m.axis = {0, 0, 1};
    });
    EXPECT_EQ(move->transform().localPosition(), (Vector3{0, 0, 2}));
    // The axis is left at its default, and the expected rotation shows that this default is up.
    auto* turn = Make<RotateAroundAxis>([](RotateAroundAxis& r) { r.rotation = 90; });
    EXPECT_LT(Quaternion::Angle(turn->transform().localRotation(),
                                Quaternion::AngleAxis(90, Vector3::up())),
              1e-3f);
    auto* euler = Make<RotateEuler>([](RotateEuler& r) {
        r.x = 10;
        r.y = 20;
        r.z = 30;
    });
    EXPECT_TRUE(Near(euler->transform().localEulerAngles(), Vector3{10, 20, 30}, 1e-3f));
    // Planar scale goes to x and z, height scale to y: 2 and 3 give (2, 3, 2).
    auto* planar = Make<UniformPlanarAndHeightScale>([](UniformPlanarAndHeightScale& u) {
        u.planarScale = 2;
        u.heightScale = 3;
    });
    EXPECT_EQ(planar->transform().localScale(), (Vector3{2, 3, 2}));
    auto* uniform = Make<UniformScale>([](UniformScale& u) { u.scale = 4; });
    EXPECT_EQ(uniform->transform().localScale(), (Vector3{4, 4, 4}));
    // Here the roles are turned round: the component's own transform is the source and
    // controlledTransform receives the position. The callback must replace Make's default, which
    // would point the component at itself.
    auto* source = Make<LocalPositionController>([&](LocalPositionController& l) {
        l.transform().SetLocalPosition({1, 2, 3});
        l.controlledTransform = target;
    });
    source->transform().SetLocalPosition({4, 5, 6});
    // The source moved after loading, so the copy needs the late update of a frame.
    world.Step();
    EXPECT_EQ(target->localPosition(), (Vector3{4, 5, 6}));
}

TEST_F(ConstraintTest, SquashAndStretchKeepsVolumeByShrinkingTheOtherAxes) {
    struct Case {
        float x, y, z, k;
        Vector3 scale;
    };
    // Each expected axis equals its own factor times (2 - factor) for the other two. Stretching y
    // by 1.5 gives x = 1 * 0.5 = 0.5; stretching x and y gives x = 1.5 * 0.5 = 0.75 and z = 0.5 *
    // 0.5 = 0.25.
    const Case cases[] = {
        {1, 1.5f, 1, 1, {0.5f, 1.5f, 0.5f}},
        {1, 1.5f, 1, 0, {1, 1, 1}},
        {1, 1.5f, 1, 0.5f, {0.75f, 1.25f, 0.75f}},
        {1.5f, 1.5f, 1, 1, {0.75f, 0.75f, 0.25f}},
    };
    for (const Case& c : cases) {
        auto* s = Make<SquashAndStretch>([&](SquashAndStretch& q) {
            q.x = c.x;
            q.y = c.y;
            q.z = c.z;
            // Intensity first moves each factor towards 1. At 0.5 a y of 1.5 acts as 1.25, so the
            // other axes become 0.75; at 0 the scale is 1 throughout.
            q.intensityScale = c.k;
        });
        EXPECT_TRUE(Near(s->transform().localScale(), c.scale))
            << c.x << " " << c.y << " " << c.z << " k " << c.k;
    }
}

}  // namespace
}  // namespace core
