// Colliders: exact shapes and their mass properties, compounds and the mass
// split by volume, static colliders, meshes, materials and duplication.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "PhysicsTestSupport.h"
#include "engine/base/Log.h"
#include "engine/physics/PhysicMaterial.h"
#include "engine/scene/Lifecycle.h"

namespace engine::testing {
namespace {

// Builds bodies with colliders, reads back their mass properties or steps the world, and compares
// the outcome with values worked out by hand. BoxPart and SpherePart describe single solids, and
// Expected joins them into the centre and moments a compound body should report. Later tests
// change colliders, layers, transforms and materials on live bodies and check that the physics
// follows without losing motion. Others feed in unusable meshes and look for the warning in a
// LogCapture, which has to exist before the step that reports it.
constexpr float kPi = 3.14159265358979f;

// Adds a body without colliders to the shared physics fixture, for tests that attach their own
// shapes and need to control the whole mass distribution.
class ColliderTest : public PhysicsTest {
protected:
    Rigidbody* MakeBody(Vector3 position = {}, float mass = 1.0f) {
        SceneObject* o = SceneObject::Create("Body");
        o->transform().SetPosition(position);
        Rigidbody* rb = o->AddComponent<Rigidbody>();
        rb->SetMass(mass);
        // With gravity off, the body moves only if the test makes it move.
        rb->SetUseGravity(false);
        return rb;
    }
};

// A solid part of a compound, axis-aligned: its centre, volume and moments
// per unit mass about its own centre.
struct Part {
    Vector3 centre;
    float volume;
    Vector3 unitMoments;
};

// A solid box has (y² + z²) / 12 about X per unit of mass, and likewise for the other axes. For
// size (1, 2, 3) that gives 13/12, 10/12 and 5/12.
Part BoxPart(Vector3 centre, Vector3 size) {
    return {centre, size.x * size.y * size.z,
            Vector3{size.y * size.y + size.z * size.z, size.x * size.x + size.z * size.z,
                    size.x * size.x + size.y * size.y} /
                12.0f};
}

Part SpherePart(Vector3 centre, float r) {
    // Two fifths of r squared, the same about every axis through the centre of a solid sphere.
    float k = 0.4f * r * r;
    return {centre, 4.0f / 3.0f * kPi * r * r * r, {k, k, k}};
}

// The centre of mass and principal moments of axis-aligned parts sharing the
// mass by volume (parallel axes).
void Expected(const std::vector<Part>& parts, float mass, Vector3& centre, Vector3& moments) {
    float volume = 0;
    for (const Part& p : parts)
        volume += p.volume;
    // The outputs are summed up in place, so they are cleared first. The centre must be complete
    // before the moments, which measure each part's distance from it.
    centre = {};
    for (const Part& p : parts)
        centre += p.centre * (p.volume / volume);
    moments = {};
    for (const Part& p : parts) {
        // Equal density: boxes of volume 1 and 8 sharing a mass of 3 get 1/3 and 8/3.
        float m = mass * p.volume / volume;
        Vector3 d = p.centre - centre;
        // Each part adds its own moments plus its mass times the squared distance from the common
        // centre, measured across the axis in question.
        moments += p.unitMoments * m +
                   Vector3{d.y * d.y + d.z * d.z, d.x * d.x + d.z * d.z, d.x * d.x + d.y * d.y} * m;
    }
}

TEST_F(ColliderTest, EachShapeHasTheInertiaOfItsSolid) {
    struct Case {
        const char* name;
        std::function<void(SceneObject&)> add;
        Vector3 expected;  // for mass 2
    };
    auto capsule = [](float r, float h) {
        // A cylinder of height h - 2r and two half-spheres, along Y.
        float c = h - 2 * r;
        float vc = kPi * r * r * c, vs = 4.0f / 3.0f * kPi * r * r * r;
        // The mass of 2 is split by volume. For radius 0.5 and height 3 the cylinder is 2 long and
        // takes 1.5, and the two caps together take 0.5.
        float mc = 2 * vc / (vc + vs), ms = 2 * vs / (vc + vs);
        float axial = mc * r * r / 2 + ms * 0.4f * r * r;
        // The centroid of a half-sphere lies 3/8 r beyond its flat face, which is where the term
        // 0.375 c r comes from. For radius 0.5 and height 3 the sum is 0.59375 + 0.7375 = 1.33125.
        float across =
            mc * (c * c / 12 + r * r / 4) + ms * (0.4f * r * r + c * c / 4 + 0.375f * c * r);
        return Vector3{across, axial, across};
    };
    std::vector<Vector3> cube;
    // The three low bits of i choose the sign on each axis, giving the eight corners of a cube
    // with side 2.
    for (int i = 0; i < 8; ++i)
        cube.push_back({i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f});
    const Case cases[] = {
        {"box",
         [](SceneObject& o) {
             o.AddComponent<BoxCollider>()->SetSize({1, 2, 3});
         },
         BoxPart({}, {1, 2, 3}).unitMoments * 2},
        {"sphere", [](SceneObject& o) { o.AddComponent<SphereCollider>()->SetRadius(1.5f); },
         SpherePart({}, 1.5f).unitMoments * 2},
        {"capsule",
         [](SceneObject& o) {
             auto* c = o.AddComponent<CapsuleCollider>();
             c->SetRadius(0.5f);
             c->SetHeight(3);
         },
         capsule(0.5f, 3)},
        {"capsule as sphere",
         [](SceneObject& o) {
             auto* c = o.AddComponent<CapsuleCollider>();
             c->SetRadius(0.5f);
             // The height equals twice the radius, so no cylinder is left and the shape is a plain
             // sphere.
             c->SetHeight(1);
         },
         SpherePart({}, 0.5f).unitMoments * 2},
        {"capsule along X",
         [](SceneObject& o) {
             auto* c = o.AddComponent<CapsuleCollider>();
             c->SetRadius(0.5f);
             c->SetHeight(3);
             // Direction 0 lays the capsule along X, so the axial moment moves from y to x in the
             // expectation.
             c->SetDirection(0);
         },
         Vector3{capsule(0.5f, 3).y, capsule(0.5f, 3).x, capsule(0.5f, 3).x}},
        {"convex cube",
         [&](SceneObject& o) {
             auto* m = o.AddComponent<MeshCollider>();
             m->SetConvex(true);
             m->SetSharedMesh({cube, {}});
         },
         BoxPart({}, {2, 2, 2}).unitMoments * 2},
        {"scaled box",
         [](SceneObject& o) {
             // The collider keeps its default size and takes its measures from the transform's
             // scale alone.
             o.transform().SetLocalScale({2, 3, 1});
             o.AddComponent<BoxCollider>();
         },
         BoxPart({}, {2, 3, 1}).unitMoments * 2},
        {"scaled sphere",
         [](SceneObject& o) {
             // A sphere cannot be stretched, so the largest scale factor counts: 3 turns the
             // default radius of 0.5 into 1.5.
             o.transform().SetLocalScale({1, 3, 2});
             o.AddComponent<SphereCollider>();
         },
         SpherePart({}, 1.5f).unitMoments * 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld::NewApplicationRun();
        // The mass matches the factor 2 built into each expectation.
        Rigidbody* rb = MakeBody({}, 2.0f);
        c.add(rb->sceneObject());
        Vector3 got = rb->inertiaTensor();
        // Principal moments may come in any order for symmetric shapes;
        // compare them as rotated back into the body's axes.
        Quaternion axes = rb->inertiaTensorRotation();
        Vector3 diag;
        for (int i = 0; i < 3; ++i) {
            Vector3 e;
            e[i] = 1;
            // Each body axis is expressed in the principal frame, and its moment is the sum of the
            // principal moments weighted by the squared components. If the frame is a quarter turn
            // about Y, body X falls on principal Z and picks up got.z; squaring removes the sign.
            Vector3 local = Quaternion::Inverse(axes) * e;
            diag[i] =
                local.x * local.x * got.x + local.y * local.y * got.y + local.z * local.z * got.z;
        }
        EXPECT_TRUE(Close(diag, c.expected, 1e-4f));
        EXPECT_TRUE(Close(rb->centerOfMass(), Vector3::zero(), 1e-5f));
    }
}

TEST_F(ColliderTest, TheMassIsSplitOverTheCollidersByVolume) {
    struct Piece {
        Vector3 at;
        float size;  // a box; 0: a sphere of radius 1
        bool trigger = false;
        bool ownBody = false;
    };
    struct Case {
        const char* name;
        std::vector<Piece> pieces;
        // Lists only the pieces that should carry mass, so triggers and pieces with their own body
        // are left out.
        std::vector<Part> expected;
    };
    // In the first case the volumes are 1 and 8, so the centre lies at x = 3 * 8 / 9, about 2.67.
    const Case cases[] = {
        {"two boxes",
         {{{0, 0, 0}, 1}, {{3, 0, 0}, 2}},
         {BoxPart({0, 0, 0}, {1, 1, 1}), BoxPart({3, 0, 0}, {2, 2, 2})}},
        {"sphere and box",
         {{{0, 0, 0}, 0}, {{0, 2, 0}, 1}},
         {SpherePart({0, 0, 0}, 1), BoxPart({0, 2, 0}, {1, 1, 1})}},
        {"a trigger has no mass",
         {{{0, 0, 0}, 1}, {{3, 0, 0}, 2, true}},
         {BoxPart({0, 0, 0}, {1, 1, 1})}},
        {"a child with its own body is apart",
         {{{0, 0, 0}, 1}, {{0, 0, 4}, 1, false, true}},
         {BoxPart({0, 0, 0}, {1, 1, 1})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld::NewApplicationRun();
        // The body stands away from the origin so that mixing up local and world centres would
        // show.
        Rigidbody* rb = MakeBody({10, 0, 0}, 3.0f);
        for (const Piece& p : c.pieces) {
            // Each collider sits on a child object, so the body has to gather them from its
            // hierarchy, not just from its own object.
            SceneObject* child = SceneObject::Create("Piece", &rb->transform());
            child->transform().SetLocalPosition(p.at);
            Collider* collider = nullptr;
            if (p.size > 0) {
                auto* box = child->AddComponent<BoxCollider>();
                box->SetSize(Vector3::one() * p.size);
                collider = box;
            } else {
                collider = child->AddComponent<SphereCollider>();
                static_cast<SphereCollider*>(collider)->SetRadius(1);
            }
            collider->SetIsTrigger(p.trigger);
            // A body on the child claims the child's collider, which must then vanish from the
            // parent's mass.
            if (p.ownBody)
                child->AddComponent<Rigidbody>();
        }
        Vector3 centre, moments;
        Expected(c.expected, 3.0f, centre, moments);
        EXPECT_TRUE(Close(rb->centerOfMass(), centre, 1e-5f));
        EXPECT_TRUE(Close(rb->worldCenterOfMass(), centre + Vector3{10, 0, 0}, 1e-5f));
        EXPECT_TRUE(Close(rb->inertiaTensor(), moments, 1e-4f));
        // The pieces lie along a single axis, so the moments need no rotation and can be compared
        // component by component above.
        EXPECT_TRUE(SameRotation(rb->inertiaTensorRotation(), Quaternion::identity()));
    }
}

TEST_F(ColliderTest, AConvexMeshWeighsAtItsCentroid) {
    std::vector<Vector3> cube;
    // The corners run from 4 to 6 in x, so the mesh is centred at 5 although its object sits at
    // the origin.
    for (int i = 0; i < 8; ++i)
        cube.push_back({i & 1 ? 6.0f : 4.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f});
    Rigidbody* rb = MakeBody();
    SceneObject& o = rb->sceneObject();
    auto* mesh = o.AddComponent<MeshCollider>();
    mesh->SetConvex(true);
    mesh->SetSharedMesh({cube, {}});
    // This box has the same volume of 8 as the mesh but is centred at 0, so the common centre
    // falls midway, at 2.5. Treating the mesh as centred on its object would give 0.
    o.AddComponent<BoxCollider>()->SetSize({2, 2, 2});
    EXPECT_TRUE(Close(rb->centerOfMass(), {2.5f, 0, 0}, 1e-5f));
}

TEST_F(ColliderTest, CollidersChangesApplyBeforeTheNextStep) {
    Rigidbody* rb = MakeBody();
    SceneObject* child = SceneObject::Create("Child", &rb->transform());
    child->transform().SetLocalPosition({0, 0, 2});
    BoxCollider* far = child->AddComponent<BoxCollider>();
    rb->sceneObject().AddComponent<BoxCollider>();
    // Two unit boxes at z = 0 and z = 2 balance at 1.
    EXPECT_TRUE(Close(rb->centerOfMass(), {0, 0, 1}, 1e-5f));
    EXPECT_EQ(far->attachedRigidbody(), rb);

    far->SetSize({2, 2, 2});  // eight times the volume
    // The volumes are now 1 and 8, so the centre moves to 2 * 8 / 9, about 1.78.
    EXPECT_TRUE(Close(rb->centerOfMass(), {0, 0, 2 * 8.0f / 9.0f}, 1e-5f));
    // An inactive child takes its collider out of the mass, and activating it again restores the
    // same centre.
    child->SetActive(false);
    EXPECT_TRUE(Close(rb->centerOfMass(), {0, 0, 0}, 1e-5f));
    child->SetActive(true);
    EXPECT_TRUE(Close(rb->centerOfMass(), {0, 0, 2 * 8.0f / 9.0f}, 1e-5f));
    child->transform().SetLocalPosition({0, 0, 4});
    // Moving a transform is followed by a sync before the centre is read, so the new place has
    // reached the physics side by then.
    Physics::SyncTransforms();
    EXPECT_TRUE(Close(rb->centerOfMass(), {0, 0, 4 * 8.0f / 9.0f}, 1e-5f)) << "moved by code";
    child->transform().SetParent(nullptr);
    Physics::SyncTransforms();
    EXPECT_TRUE(Close(rb->centerOfMass(), {0, 0, 0}, 1e-5f)) << "no longer under the body";
    // Once detached, the collider belongs to no body, and the old body is left with its own box at
    // the origin.
    EXPECT_EQ(far->attachedRigidbody(), nullptr);
}

TEST_F(ColliderTest, ALayerChangeRebuildsKeepingTheMotionAndASetCentre) {
    Rigidbody* rb = MakeBox({0, 0, 0});
    rb->SetAngularDrag(0);
    SceneObject* child = SceneObject::Create("Part", &rb->transform());
    child->transform().SetLocalPosition({0, 0, 2});
    child->AddComponent<BoxCollider>();
    // This centre is set by hand and differs from the one the two boxes would give, so a rebuild
    // that recalculates it would be noticed.
    rb->SetCenterOfMass({0, 0.5f, 0});
    rb->SetVelocity({1, 0, 0});
    // A step before the layer change puts the body in motion, so the rebuild has a running state
    // to preserve.
    world.Step();
    child->SetLayer(5);
    world.Step();
    EXPECT_TRUE(Close(rb->velocity(), {1, 0, 0}, 1e-5f));
    EXPECT_TRUE(Close(rb->centerOfMass(), {0, 0.5f, 0}, 1e-6f));
    // Two steps at a speed of 1 cover 2 * kDt; a position reset by the rebuild would fall short.
    EXPECT_TRUE(Close(rb->position(), {2 * kDt, 0, 0}, 1e-5f));
}

TEST_F(ColliderTest, StaticCollidersStayWhereCodePutsThem) {
    // The slab is 1 thick and centred at -0.5, so its top lies at y = 0 and a unit box rests with
    // its centre at 0.5.
    BoxCollider* ground = MakeGround({0, -0.5f, 0}, {2, 1, 2});
    Rigidbody* box = MakeBox({0, 0.5f, 0}, Vector3::one(), 1.0f, /*gravity=*/true);
    world.Step(30);
    EXPECT_NEAR(box->position().y, 0.5f, 0.01f) << "resting on the ground";
    // Only the ground is touched here; the box resting on it must still notice the loss and fall.
    ground->transform().SetPosition({100, -0.5f, 0});
    world.Step(30);
    EXPECT_LT(box->position().y, 0.0f) << "the ground moved away";
}

TEST_F(ColliderTest, TriangleMeshesAreStaticGround) {
    // Two triangles form a flat square. Their winding makes the normal point up: for the first,
    // (0, 0, 10) x (10, 0, 10) = (0, 100, 0).
    PhysicsMesh quad{{{-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}}, {0, 1, 2, 0, 2, 3}};
    SceneObject* floor = SceneObject::Create("Floor");
    floor->AddComponent<MeshCollider>()->SetSharedMesh(quad);
    Rigidbody* box = MakeBox({0, 2, 0}, Vector3::one(), 1.0f, /*gravity=*/true);
    world.Step(100);
    EXPECT_NEAR(box->position().y, 0.5f, 0.02f);

    // Under a dynamic body a triangle mesh is left out, with one warning.
    LogCapture log;
    Rigidbody* body = MakeBody({20, 0, 0});
    body->sceneObject().AddComponent<MeshCollider>()->SetSharedMesh(quad);
    // Two steps are taken to show that the warning is not repeated on each of them.
    world.Step(2);
    EXPECT_EQ(log.Count(LogLevel::Warning, "non-convex"), 1u);
    // A kinematic body may carry a triangle mesh, so the switch must not add a second warning.
    body->SetIsKinematic(true);
    world.Step();
    EXPECT_EQ(log.Count(LogLevel::Warning, "non-convex"), 1u) << "kinematic bodies take it";
}

TEST_F(ColliderTest, BadMeshDataIsReportedAndSkipped) {
    struct Case {
        const char* name;
        bool convex;
        PhysicsMesh mesh;
        const char* warning;
    };
    // Each row is unusable in its own way: an index of 7 with three vertices, a triangle whose
    // index of -1 leaves nothing to build, four indices that do not divide into triangles, or four
    // hull points in one plane and so without volume.
    const Case cases[] = {
        {"no vertices", false, {}, "no vertices"},
        {"indices out of range",
         false,
         {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 7, 0, 1, 2}},
         "out of range"},
        {"no triangle left", false, {{{0, 0, 0}, {1, 0, 0}}, {0, 1, -1}}, "no triangles"},
        {"ragged list", false, {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2, 0}}, "multiple"},
        {"flat hull", true, {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}}, {}}, "four vertices"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture per case ensures that the warning found belongs to this mesh.
        LogCapture log;
        Rigidbody* rb = MakeBody();
        // A dynamic body would also complain about non-convex meshes; a kinematic one leaves only
        // the fault in the data to report.
        rb->SetIsKinematic(true);
        auto* mesh = rb->sceneObject().AddComponent<MeshCollider>();
        mesh->SetConvex(c.convex);
        mesh->SetSharedMesh(c.mesh);
        world.Step();
        EXPECT_TRUE(log.Contains(LogLevel::Warning, c.warning));
        // The cases share one world, so the body is removed before the next step could include its
        // mesh again.
        DestroyImmediate(&rb->sceneObject());
    }
}

TEST_F(ColliderTest, MaterialsCombinePerPair) {
    using C = PhysicMaterialCombine;
    struct Case {
        float a;
        C modeA;
        float b;
        C modeB;
        float expected;
    };
    // When the modes differ, the stronger one decides: Maximum over Multiply, Multiply over
    // Minimum, Minimum over Average. So 0.2 with Minimum and 0.6 with Multiply give 0.12.
    const Case cases[] = {
        {0.2f, C::Average, 0.6f, C::Average, 0.4f},   {0.2f, C::Minimum, 0.6f, C::Average, 0.2f},
        {0.2f, C::Average, 0.6f, C::Multiply, 0.12f}, {0.2f, C::Multiply, 0.6f, C::Maximum, 0.6f},
        {0.2f, C::Minimum, 0.6f, C::Multiply, 0.12f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(PhysicMaterial::Combine(c.a, c.modeA, c.b, c.modeB), c.expected);

    PhysicMaterial ice("Ice");
    ice.dynamicFriction = 0.1f;
    ice.staticFriction = 0.9f;  // not simulated
    ice.bounciness = 0.5f;
    ice.bounceCombine = C::Maximum;
    // A missing material counts as the default friction of 0.6, and (0.1 + 0.6) / 2 = 0.35. The
    // static value of 0.9 plays no part.
    EXPECT_FLOAT_EQ(PhysicMaterial::CombinedFriction(&ice, nullptr), 0.35f);
    EXPECT_FLOAT_EQ(PhysicMaterial::CombinedFriction(nullptr, nullptr), 0.6f);
    EXPECT_FLOAT_EQ(PhysicMaterial::CombinedBounciness(nullptr, &ice), 0.5f);
}

// A box sliding on the ground slows at mu g, mu the pair's dynamic friction;
// swapping the ground's material applies to the touching contact at once.
TEST_F(ColliderTest, SlidingFrictionFollowsTheMaterialsAndTheirSwaps) {
    PhysicMaterial rubber("Rubber");
    rubber.dynamicFriction = 0.4f;  // averaged with the ground's default 0.6
    PhysicMaterial slick("Slick");
    slick.dynamicFriction = 0.0f;
    // Minimum wins over the rubber's averaging, so the pair's friction is 0 whatever the box
    // carries.
    slick.frictionCombine = PhysicMaterialCombine::Minimum;

    BoxCollider* ground = MakeGround({0, -0.5f, 0}, {100, 1, 100});
    Rigidbody* box = MakeBox({0, 0.5f, 0}, Vector3::one(), 1.0f, /*gravity=*/true);
    box->GetComponent<BoxCollider>()->SetMaterial(&rubber);
    box->SetVelocity({4, 0, 0});
    world.Step(20);
    // The pair's friction is (0.4 + 0.6) / 2 = 0.5, so the box loses 0.5 * 9.81 of speed per
    // second over 20 steps.
    EXPECT_TRUE(Close(box->velocity().x, 4 - 0.5f * 9.81f * 20 * kDt, 0.02f));

    ground->SetMaterial(&slick);
    // Read just after the swap, so any slowing in the next ten steps would come from friction that
    // should be gone.
    float v = box->velocity().x;
    world.Step(10);
    EXPECT_NEAR(box->velocity().x, v, 0.01f);

    // Without a material the ground returns to the default 0.6, which brings the pair back to 0.5.
    ground->SetMaterial(nullptr);
    ground->SetMaterial(nullptr);  // unchanged: nothing to do
    v = box->velocity().x;
    world.Step(10);
    EXPECT_TRUE(Close(box->velocity().x, v - 0.5f * 9.81f * 10 * kDt, 0.03f));
}

TEST_F(ColliderTest, AColliderCopyKeepsItsShapeFields) {
    SceneObject* o = SceneObject::Create("Original");
    auto* box = o->AddComponent<BoxCollider>();
    // The values differ from one another, so a copy that mixes up fields or components would not
    // match.
    box->SetCenter({1, 2, 3});
    box->SetSize({2, 3, 4});
    box->SetIsTrigger(true);
    auto* capsule = o->AddComponent<CapsuleCollider>();
    capsule->SetRadius(0.25f);
    capsule->SetHeight(5);
    capsule->SetDirection(2);
    SceneObject* copy = Instantiate(*o);
    // A fatal check, because the lines below dereference the copy.
    ASSERT_NE(copy, nullptr);
    auto* copiedBox = copy->GetComponent<BoxCollider>();
    EXPECT_EQ(copiedBox->center(), Vector3(1, 2, 3));
    EXPECT_EQ(copiedBox->size(), Vector3(2, 3, 4));
    EXPECT_TRUE(copiedBox->isTrigger());
    auto* copiedCapsule = copy->GetComponent<CapsuleCollider>();
    EXPECT_EQ(copiedCapsule->radius(), 0.25f);
    EXPECT_EQ(copiedCapsule->height(), 5.0f);
    EXPECT_EQ(copiedCapsule->direction(), 2);
}

}  // namespace
}  // namespace engine::testing
