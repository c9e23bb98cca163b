// Physics queries: layer masks per collider and the trigger choice, casts
// that start inside a shape, one-sided triangle meshes, buffered forms
// nearest first, exact overlaps and pending changes seen by queries.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "PhysicsTestSupport.h"
#include "engine/assets/ProjectSettings.h"
#include "engine/scene/Lifecycle.h"

namespace engine::testing {
namespace {

using QTI = QueryTriggerInteraction;

class QueryTest : public PhysicsTest {
protected:
    ~QueryTest() override { ProjectSettings::SetCurrent(ProjectSettings()); }

    BoxCollider* MakeWall(const char* name, Vector3 at, int layer = 0) {
        BoxCollider* box = MakeGround(at, Vector3::one());
        box->sceneObject().SetName(name);
        box->sceneObject().SetLayer(layer);
        return box;
    }
};

std::string NameOf(const Collider* c) {
    return c ? c->sceneObject().name() : "none";
}

LayerMask Without(int layer) {
    return {~(1 << layer)};
}

// Along +z: a trigger, then two boxes of one body on layers 8 and 9, then a
// wall.
TEST_F(QueryTest, RaysHonourMasksPerColliderAndTheTriggerChoice) {
    struct Case {
        const char* name;
        LayerMask mask;
        QTI triggers;
        bool globalHitsTriggers;
        const char* expected;
    };
    const Case cases[] = {
        {"everything", LayerMask::Everything(), QTI::UseGlobal, true, "Gate"},
        {"global setting off", LayerMask::Everything(), QTI::UseGlobal, false, "Front"},
        {"ignore triggers", LayerMask::Everything(), QTI::Ignore, true, "Front"},
        {"collide with triggers", LayerMask::Everything(), QTI::Collide, false, "Gate"},
        {"one child's layer masked", Without(8), QTI::Ignore, true, "Back"},
        {"the body's layers masked", {1 << 0}, QTI::Ignore, true, "Wall"},
        {"nothing", LayerMask::Nothing(), QTI::Collide, true, "none"},
    };
    MakeWall("Gate", {0, 0, 1})->SetIsTrigger(true);
    SceneObject* car = SceneObject::Create("Car");
    car->transform().SetPosition({0, 0, 3});
    car->AddComponent<Rigidbody>()->SetUseGravity(false);
    for (auto [name, z, layer] : {std::tuple{"Front", -1.0f, 8}, std::tuple{"Back", 1.0f, 9}}) {
        SceneObject* part = SceneObject::Create(name, &car->transform());
        part->SetLayer(layer);
        part->transform().SetLocalPosition({0, 0, z});
        part->AddComponent<BoxCollider>()->SetSize({1, 1, 0.5f});
    }
    MakeWall("Wall", {0, 0, 6});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Physics::SetQueriesHitTriggers(c.globalHitsTriggers);
        RaycastHit hit;
        bool found = Physics::Raycast({0, 0, -5}, {0, 0, 2}, hit, 100, c.mask, c.triggers);
        EXPECT_EQ(NameOf(found ? hit.collider : nullptr), c.expected);
        if (!found)
            continue;
        bool onCar = &hit.collider->sceneObject() != car && hit.collider->attachedRigidbody();
        EXPECT_EQ(hit.rigidbody, onCar ? car->GetComponent<Rigidbody>() : nullptr);
        EXPECT_EQ(hit.transform, onCar ? &car->transform() : &hit.collider->transform());
        float face = hit.collider->transform().position().z - (onCar ? 0.25f : 0.5f);
        EXPECT_NEAR(hit.distance, face + 5, 1e-4f);
        EXPECT_TRUE(Close(hit.point, {0, 0, face}, 0, 1e-4f));
        EXPECT_TRUE(Close(hit.normal, {0, 0, -1}, 0, 1e-4f));
    }

    // The world's default comes from the project settings.
    ProjectSettings settings;
    settings.queriesHitTriggers = false;
    ProjectSettings::SetCurrent(settings);
    TestWorld::NewApplicationRun();
    MakeWall("Gate", {0, 0, 1})->SetIsTrigger(true);
    RaycastHit hit;
    EXPECT_FALSE(Physics::queriesHitTriggers());
    EXPECT_FALSE(Physics::Raycast({0, 0, -5}, {0, 0, 1}, hit));
}

TEST_F(QueryTest, ACastStartingInsideAConvexColliderDoesNotReportIt) {
    std::vector<Vector3> cube;
    for (int i = 0; i < 8; ++i)
        cube.push_back({i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
    struct Case {
        const char* name;
        std::function<Collider*(SceneObject&)> add;
    };
    const Case cases[] = {
        {"box", [](SceneObject& o) { return o.AddComponent<BoxCollider>(); }},
        {"sphere", [](SceneObject& o) { return o.AddComponent<SphereCollider>(); }},
        {"capsule", [](SceneObject& o) { return o.AddComponent<CapsuleCollider>(); }},
        {"convex mesh",
         [&](SceneObject& o) {
             auto* m = o.AddComponent<MeshCollider>();
             m->SetConvex(true);
             m->SetSharedMesh({cube, {}});
             return m;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld::NewApplicationRun();
        Collider* shape = c.add(*SceneObject::Create("Shape"));
        MakeWall("Behind", {0, 0, 5});
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast({0, 0, 0.2f}, {0, 0, 1}, hit));
        EXPECT_EQ(NameOf(hit.collider), "Behind");
        ASSERT_TRUE(Physics::SphereCast({0, 0, 0.2f}, 0.1f, {0, 0, 1}, hit));
        EXPECT_EQ(NameOf(hit.collider), "Behind");
        EXPECT_FALSE(shape->Raycast(Ray({0, 0, 0.2f}, {0, 0, 1}), hit, 10));

        ASSERT_TRUE(shape->Raycast(Ray({0, 0, -5}, {0, 0, 1}), hit, 10));
        EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
        EXPECT_EQ(hit.collider, shape);
        EXPECT_FALSE(shape->Raycast(Ray({0, 0, -5}, {0, 0, 1}), hit, 4.4f)) << "out of reach";
    }
}

// The quad is clockwise seen from above: its front faces up. Reversed, it
// faces down.
TEST_F(QueryTest, TriangleMeshesAreHitOnTheirFrontFacesOnly) {
    struct Case {
        bool reversed;
        float fromY;
        bool hits;
    };
    const Case cases[] = {{false, 3, true}, {false, -3, false}, {true, 3, false}, {true, -3, true}};
    for (Case c : cases) {
        SCOPED_TRACE(std::string(c.reversed ? "reversed" : "clockwise") + " from y " +
                     std::to_string(c.fromY));
        TestWorld::NewApplicationRun();
        std::vector<int> triangles{0, 1, 2, 0, 2, 3};
        if (c.reversed)
            triangles = {2, 1, 0, 3, 2, 0};
        SceneObject* floor = SceneObject::Create("Floor");
        floor->transform().SetPosition({0, 1, 0});
        floor->AddComponent<MeshCollider>()->SetSharedMesh(
            {{{-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}}, triangles});
        Vector3 towards{0, c.fromY > 0 ? -1.0f : 1.0f, 0};
        RaycastHit hit;
        EXPECT_EQ(Physics::Raycast({1, c.fromY, 2}, towards, hit), c.hits);
        if (c.hits) {
            EXPECT_NEAR(hit.distance, std::fabs(c.fromY - 1), 1e-4f);
            EXPECT_TRUE(Close(hit.normal, -towards, 0, 1e-4f));
        }
        EXPECT_EQ(Physics::SphereCast({1, c.fromY, 2}, 0.5f, towards, hit), c.hits);
        if (c.hits) {
            EXPECT_NEAR(hit.distance, std::fabs(c.fromY - 1) - 0.5f, 1e-3f);
        }
    }
}

// Four boxes along +z, made out of order; buffers keep the nearest.
TEST_F(QueryTest, BufferedFormsFillNearestFirst) {
    for (float z : {6.0f, 2.0f, 8.0f, 4.0f})
        MakeWall(("Z" + std::to_string(static_cast<int>(z))).c_str(), {0, 0, z});
    auto names = [](auto&& colliders, int n) {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i)
            out.push_back(NameOf(colliders[static_cast<std::size_t>(i)]));
        return out;
    };
    auto hitNames = [&](std::span<RaycastHit> hits, int n) {
        std::vector<const Collider*> c;
        for (int i = 0; i < n; ++i)
            c.push_back(hits[static_cast<std::size_t>(i)].collider);
        return names(c, n);
    };
    const std::vector<std::string> all{"Z2", "Z4", "Z6", "Z8"};
    const std::vector<std::string> nearest3{"Z2", "Z4", "Z6"};

    std::array<RaycastHit, 3> three;
    std::array<RaycastHit, 8> eight;
    int n = Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 1}, three);
    EXPECT_EQ(hitNames(three, n), nearest3);
    n = Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 1}, eight);
    EXPECT_EQ(hitNames(eight, n), all);
    EXPECT_NEAR(eight[3].distance, 7.5f, 1e-4f);
    EXPECT_EQ(Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 1}, eight, 5), 2) << "within reach";
    EXPECT_EQ(Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 1}, std::span<RaycastHit>()), 0);
    std::vector<RaycastHit> every = Physics::RaycastAll({0, 0, 0}, {0, 0, 1});
    EXPECT_EQ(hitNames(every, static_cast<int>(every.size())), all);
    n = Physics::SphereCastNonAlloc({0, 0, 0}, 0.2f, {0, 0, 1}, three);
    EXPECT_EQ(hitNames(three, n), nearest3);
    EXPECT_NEAR(three[0].distance, 1.3f, 1e-3f);

    std::array<Collider*, 2> two;
    n = Physics::OverlapSphereNonAlloc({0, 0, 0}, 7.6f, two);
    EXPECT_EQ(names(two, n), (std::vector<std::string>{"Z2", "Z4"}));
    std::vector<Collider*> overlapping = Physics::OverlapSphere({0, 0, 0}, 7.6f);
    EXPECT_EQ(names(overlapping, static_cast<int>(overlapping.size())), all);
}

// Shapes, not bounding boxes: near a box's corner and over a mesh floor.
TEST_F(QueryTest, OverlapsTestTheShapesThemselves) {
    MakeWall("Box", {0, 0, 0});
    SceneObject* floor = SceneObject::Create("Floor");
    floor->transform().SetPosition({20, 0, 0});
    floor->AddComponent<MeshCollider>()->SetSharedMesh(
        {{{-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}}, {0, 1, 2, 0, 2, 3}});
    struct Case {
        Vector3 centre;
        float radius;
        const char* expected;
    };
    const Case cases[] = {
        {{0.8f, 0.8f, 0.8f}, 0.45f, "none"},                            // 0.52 from the corner
        {{0.8f, 0.8f, 0.8f}, 0.6f, "Box"},   {{0, 0, 0}, 0.1f, "Box"},  // inside
        {{20, 0.5f, 1}, 0.45f, "none"},      {{20, 0.5f, 1}, 0.55f, "Floor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.radius);
        std::vector<Collider*> found = Physics::OverlapSphere(c.centre, c.radius);
        EXPECT_EQ(NameOf(found.empty() ? nullptr : found.front()), c.expected);
        EXPECT_LE(found.size(), 1u);
    }
}

// A query applies what changed since the last step: code moves, new
// colliders, layer changes.
TEST_F(QueryTest, QueriesSeePendingChanges) {
    BoxCollider* wall = MakeWall("Wall", {0, 0, 10});
    Rigidbody* box = MakeBox({5, 0, 20});
    world.Step();
    RaycastHit hit;
    wall->transform().SetPosition({0, 0, 4});
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 3.5f, 1e-4f);

    box->transform().SetPosition({0, 0, 2});
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.rigidbody, box);

    MakeWall("New", {0, 0, 1});
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(NameOf(hit.collider), "New");
    hit.collider->sceneObject().SetLayer(3);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, Without(3)));
    EXPECT_EQ(hit.rigidbody, box);

    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0}, hit)) << "no direction";
    EXPECT_FALSE(Physics::Raycast({0, std::nanf(""), 0}, {0, 0, 1}, hit)) << "not a number";
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, -1)) << "negative reach";
}

}  // namespace
}  // namespace engine::testing
