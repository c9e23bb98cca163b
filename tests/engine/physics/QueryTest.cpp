// Physics queries: layer masks per collider and the trigger choice, casts
// that start inside a shape, one-sided triangle meshes, buffered forms
// nearest first, exact overlaps and pending changes seen by queries, and the
// exact ray tests of boxes and spheres against Bullet's general path.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <random>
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

// Adds to the shared fixture a builder of named, layered walls and a clean-up of the project
// settings. The tests place colliders along simple axes, so an expected distance can be worked out
// by hand from a face's position.
class QueryTest : public PhysicsTest {
protected:
    // One test replaces the current project settings, which outlive its world. Without this reset,
    // later tests would start their runs with queriesHitTriggers false. It runs before the base
    // class destroys the test world.
    ~QueryTest() override { ProjectSettings::SetCurrent(ProjectSettings()); }

    // The wall is a unit cube, so a ray along +z meets its near face half a metre before the
    // centre: a wall at z 10 is hit 9.5 m from the origin.
    BoxCollider* MakeWall(const char* name, Vector3 at, int layer = 0) {
        BoxCollider* box = MakeGround(at, Vector3::one());
        box->sceneObject().SetName(name);
        box->sceneObject().SetLayer(layer);
        return box;
    }
};

// A miss is passed as null and becomes "none", so hits and misses go through the same comparison.
// Returning std::string also makes the comparison with a const char* one of text, not of pointers.
std::string NameOf(const Collider* c) {
    return c ? c->sceneObject().name() : "none";
}

// Sets every bit except the layer's own: Without(8) skips a collider on layer 8 and still accepts
// layers 0 and 9. The layer must lie between 0 and 31 for the shift to be valid.
LayerMask Without(int layer) {
    return {~(1 << layer)};
}

// Along +z: a trigger, then two boxes of one body on layers 8 and 9, then a
// wall.
TEST_F(QueryTest, RaysHonourMasksPerColliderAndTheTriggerChoice) {
    // globalHitsTriggers should matter only where triggers is UseGlobal. The "ignore triggers" and
    // "collide with triggers" rows set it to the opposite of their explicit choice, which shows
    // that the choice wins.
    struct Case {
        const char* name;
        LayerMask mask;
        QTI triggers;
        bool globalHitsTriggers;
        const char* expected;
    };
    // The near faces lie at z 0.5 (Gate), 1.75 (Front), 3.75 (Back) and 5.5 (Wall), so each
    // expected name is the first collider the row leaves visible. The mask {1 << 0} still admits
    // Gate, which is on layer 0 too; that row reaches Wall because it also ignores triggers.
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
    // The body sits on an object without a collider, on the default layer, while the colliders are
    // on its children. A mask tested against the body's layer instead of the collider's would give
    // wrong names below.
    SceneObject* car = SceneObject::Create("Car");
    car->transform().SetPosition({0, 0, 3});
    car->AddComponent<Rigidbody>()->SetUseGravity(false);
    // z is local to the car at z 3, so Front is centred at 2 and Back at 4. Each is 0.5 deep,
    // which gives the 0.25 used for the face below.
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
        // The direction has length 2 on purpose: distances must come back in metres, not in
        // multiples of the direction. Gate's face is 5.5 m away, where an unnormalised result
        // would be 2.75.
        bool found = Physics::Raycast({0, 0, -5}, {0, 0, 2}, hit, 100, c.mask, c.triggers);
        EXPECT_EQ(NameOf(found ? hit.collider : nullptr), c.expected);
        if (!found)
            continue;
        // For a part of the car, the hit must name the body and the body's transform, although the
        // collider belongs to a child. A static collider reports no body and its own transform.
        bool onCar = &hit.collider->sceneObject() != car && hit.collider->attachedRigidbody();
        EXPECT_EQ(hit.rigidbody, onCar ? car->GetComponent<Rigidbody>() : nullptr);
        EXPECT_EQ(hit.transform, onCar ? &car->transform() : &hit.collider->transform());
        // Works out the near face from the collider that was hit: Front gives 2 - 0.25 = 1.75, so
        // 6.75 m from the origin at z -5.
        float face = hit.collider->transform().position().z - (onCar ? 0.25f : 0.5f);
        EXPECT_NEAR(hit.distance, face + 5, 1e-4f);
        EXPECT_TRUE(Close(hit.point, {0, 0, face}, 0, 1e-4f));
        EXPECT_TRUE(Close(hit.normal, {0, 0, -1}, 0, 1e-4f));
    }

    // The world's default comes from the project settings.
    ProjectSettings settings;
    // The setting has to be current before the new run starts, since the run's physics world takes
    // its default from there. The new run also drops the old Wall, which this ray would otherwise
    // hit.
    settings.queriesHitTriggers = false;
    ProjectSettings::SetCurrent(settings);
    TestWorld::NewApplicationRun();
    MakeWall("Gate", {0, 0, 1})->SetIsTrigger(true);
    RaycastHit hit;
    EXPECT_FALSE(Physics::queriesHitTriggers());
    EXPECT_FALSE(Physics::Raycast({0, 0, -5}, {0, 0, 1}, hit));
}

// Each convex shape is queried from a point inside it, where the cast must pass through to the
// wall behind, and then from outside, where the same shape must be found. The second half shows
// that the first did not pass merely because the shape was absent.
TEST_F(QueryTest, ACastStartingInsideAConvexColliderDoesNotReportIt) {
    std::vector<Vector3> cube;
    // The three low bits of i choose the sign on x, y and z: i = 5 (binary 101) gives (0.5, -0.5,
    // 0.5). The eight values give the corners of a unit cube.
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
             // The mesh has points but an empty triangle list, so its solid can come only from the
             // hull of the points.
             m->SetSharedMesh({cube, {}});
             return m;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's shape stands in the same place and would be hit as well, so each
        // case needs an empty world before its object is created.
        TestWorld::NewApplicationRun();
        Collider* shape = c.add(*SceneObject::Create("Shape"));
        MakeWall("Behind", {0, 0, 5});
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast({0, 0, 0.2f}, {0, 0, 1}, hit));
        EXPECT_EQ(NameOf(hit.collider), "Behind");
        // The sphere reaches from z 0.1 to 0.3 on its path, wholly inside each shape, so the cast
        // begins in full overlap and not merely in touch.
        ASSERT_TRUE(Physics::SphereCast({0, 0, 0.2f}, 0.1f, {0, 0, 1}, hit));
        EXPECT_EQ(NameOf(hit.collider), "Behind");
        EXPECT_FALSE(shape->Raycast(Ray({0, 0, 0.2f}, {0, 0, 1}), hit, 10));

        // All four shapes have their near surface at z -0.5 on this axis, hence one expected
        // distance of 4.5. The last check stops 0.1 m short of it.
        ASSERT_TRUE(shape->Raycast(Ray({0, 0, -5}, {0, 0, 1}), hit, 10));
        EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
        EXPECT_EQ(hit.collider, shape);
        EXPECT_FALSE(shape->Raycast(Ray({0, 0, -5}, {0, 0, 1}), hit, 4.4f)) << "out of reach";
    }
}

// Random rays of each kind, cast with the exact box and sphere tests and
// again through Bullet's general convex path: the same collider, the same
// distance within float tolerance and the same normal.
TEST_F(QueryTest, ExactBoxAndSphereRaysMatchTheGeneralPath) {
    struct Box {
        Vector3 at, euler, scale, size;
    };
    std::vector<BoxCollider*> boxes;
    // Position and rotation are world values even when a parent is given, while the scale is
    // local. Each box is also recorded in boxes, from which the ray makers choose their targets.
    auto addBox = [&](const char* name, const Box& b, Transform* parent = nullptr) {
        SceneObject* o = SceneObject::Create(name, parent);
        o->transform().SetPosition(b.at);
        o->transform().SetRotation(Quaternion::Euler(b.euler.x, b.euler.y, b.euler.z));
        o->transform().SetLocalScale(b.scale);
        auto* box = o->AddComponent<BoxCollider>();
        box->SetSize(b.size);
        boxes.push_back(box);
        return box;
    };
    addBox("Plain", {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {2, 1, 3}});
    addBox("Turned", {{6, 1, 0}, {30, 45, 10}, {1, 1, 1}, {1, 2, 1}});
    addBox("Stretched", {{-6, 0, 2}, {0, 20, 70}, {3, 0.5f, 1.5f}, {1, 1, 1}});
    addBox("Gate", {{0, 0, 6}, {0, 10, 0}, {1, 1, 1}, {4, 3, 0.5f}})->SetIsTrigger(true);
    // A body of two boxes, one turned within it, and a sphere child.
    Rigidbody* body = MakeBox({0, 5, -6}, {2, 1, 4}, 1, false, "Body");
    // The body is turned before Wing is attached. Wing's pose is given in world terms, so turning
    // the body afterwards would swing Wing away from it.
    body->transform().SetRotation(Quaternion::Euler(0, 25, 5));
    // This box was made by MakeBox and not by addBox, so it has to be recorded by hand or no ray
    // would be aimed at it.
    boxes.push_back(body->GetComponent<BoxCollider>());
    addBox("Wing", {{2, 5, -6}, {0, 60, 0}, {1, 1, 1}, {2, 0.2f, 1}}, &body->transform());
    SceneObject* ball = SceneObject::Create("Ball");
    ball->transform().SetPosition({0, -4, 5});
    ball->transform().SetLocalScale({1, 2, 1.5f});  // the largest axis scales the radius
    ball->AddComponent<SphereCollider>()->SetRadius(1.5f);
    world.Step();

    // The fixed seed repeats the same rays on each run of one build, so the index in a failure
    // message leads back to its ray. Another standard library may draw other values from the
    // distributions.
    std::mt19937 random(19);
    auto uniform = [&](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(random);
    };
    // A vector shorter than 0.01 is replaced by up, because normalising something close to zero
    // gives an unreliable direction or none.
    auto unit = [&] {
        Vector3 v{uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)};
        return v.sqrMagnitude() > 1e-4f ? v.normalized() : Vector3::up();
    };
    // A point in a box's own frame, in the world.
    auto inBox = [](const BoxCollider& box, Vector3 local) {
        // local counts in half extents, from -1 to 1 across the box. On Stretched, (1, 0, 0)
        // becomes 0.5 in the object's space and 1.5 m from the centre once the scale of 3 is
        // applied.
        return box.transform().TransformPoint(Vector3::Scale(local, box.size() * 0.5f));
    };
    struct Ray3 {
        Vector3 origin, direction;
        float length;
    };
    using Make = std::function<Ray3()>;
    auto pick = [&] { return boxes[random() % boxes.size()]; };
    const std::pair<const char*, Make> kinds[] = {
        {"hits",
         [&] {
             Vector3 target = inBox(*pick(), {uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)});
             // The origin is 3 to 12 m from a point in the box and the ray is 20 long, so the
             // target is always within reach. The direction is left unnormalised, which tests its
             // scaling on both paths as well.
             Vector3 origin = target + unit() * uniform(3, 12);
             return Ray3{origin, target - origin, 20};
         }},
        {"misses and short rays",
         [&] {
             // The origins are spread over the whole scene and the reach is as short as 0.1, so
             // many of these rays end before a surface. Both paths must then agree on the miss.
             return Ray3{
                 {uniform(-12, 12), uniform(-8, 10), uniform(-12, 12)}, unit(), uniform(0.1f, 4)};
         }},
        {"grazing a face",
         [&] {
             BoxCollider& box = *pick();
             int axis = static_cast<int>(random() % 3);
             Vector3 local{uniform(-0.9f, 0.9f), uniform(-0.9f, 0.9f), uniform(-0.9f, 0.9f)};
             // Just outside or just inside the face, running along it (a few
             // millimetres: the general path reports hits within about a
             // millimetre of a surface).
             float off = uniform(2e-3f, 5e-3f) * (random() % 2 ? 1 : -1);
             // off is measured outwards from the face, whichever side was drawn. On a box of size
             // 2, off = 0.004 gives 1.004 half extents, 4 mm outside when the scale is 1, and a
             // negative off gives a point just inside.
             local[axis] = (random() % 2 ? 1 : -1) * (1 + off / (box.size()[axis] * 0.5f));
             Vector3 along = Vector3::zero();
             // Adds 1 or 2 to the axis modulo 3, so the ray runs along one of the other two axes
             // and never across the face: axis 2 gives 0 or 1.
             along[(axis + 1 + random() % 2) % 3] = 1;
             Vector3 through = inBox(box, local);
             Vector3 dir = box.transform().TransformDirection(along);
             // No box here is longer than 4 m, so starting 5 m back puts the origin outside the
             // chosen box, and a ray just under the face enters through its side.
             return Ray3{through - dir * 5, dir, 10};
         }},
        {"starting inside",
         [&] {
             BoxCollider& box = *pick();
             // Neither path may report the box around the origin; what they can find is another
             // collider farther along.
             return Ray3{
                 inBox(box, {uniform(-0.9f, 0.9f), uniform(-0.9f, 0.9f), uniform(-0.9f, 0.9f)}),
                 unit(), 15};
         }},
        {"from inside the ball",
         [&] {
             // The ball's radius in the world is 1.5 * 2 = 3, so an origin at most 2 m from its
             // centre is inside it.
             return Ray3{Vector3{0, -4, 5} + unit() * uniform(0, 2), unit(), 15};
         }},
    };
    struct Result {
        bool hit;
        RaycastHit data;
    };
    // The switch between the two paths is shared by all queries, so it is set for this one ray and
    // put back to exact at once. Left on the general path, it would change what later tests
    // measure.
    auto cast = [](const Ray3& r, QTI triggers, bool exact) {
        detail::UseExactShapeRays(exact);
        Result out;
        out.hit = Physics::Raycast(r.origin, r.direction, out.data, r.length,
                                   LayerMask::Everything(), triggers);
        detail::UseExactShapeRays(true);
        return out;
    };
    // Bullet's general path rounds a box's edges by its collision margin
    // (4 cm, less on thin boxes); the exact test keeps the authored sharp
    // edges. So a hit within the margin of an edge may differ by up to the
    // margin (the band is twice the margin: GJK converges loosely beside
    // the rounding); everywhere else both agree within the general path's
    // precision (its convex cast stops within about a millimetre).
    auto nearAnEdge = [](const RaycastHit& h) {
        // A hit on the ball, or a miss with no collider, gives null here and so is never excused
        // as an edge.
        auto* box = dynamic_cast<BoxCollider*>(h.collider);
        if (!box)
            return false;
        Vector3 local = box->transform().InverseTransformPoint(h.point);
        // Both the half extents and the point are multiplied by the scale, so the margin is
        // compared in metres and not in the stretched units of the object.
        Vector3 half = Vector3::Scale(box->size() * 0.5f, box->transform().lossyScale());
        float margin = std::min(0.04f, 0.1f * std::min({half.x, half.y, half.z}));
        int outer = 0;
        // Counts the axes on which the point lies within two margins of a face. A point in the
        // middle of a face counts one, near an edge two and near a corner three. Plain has a
        // margin of 0.04, so a hit on its x face counts as an edge once |y| passes 0.5 - 0.08 =
        // 0.42.
        for (int i = 0; i < 3; ++i)
            outer += std::fabs(local[i] * box->transform().lossyScale()[i]) > half[i] - 2 * margin;
        return outer >= 2;
    };
    for (const auto& [kind, make] : kinds) {
        SCOPED_TRACE(kind);
        int compared = 0;
        for (int i = 0; i < 300; ++i) {
            // The ray is drawn once and cast four times, with and without triggers on both paths,
            // so a difference can come only from the path.
            Ray3 r = make();
            for (QTI triggers : {QTI::Collide, QTI::Ignore}) {
                Result exact = cast(r, triggers, true);
                Result general = cast(r, triggers, false);
                bool edge = (exact.hit && nearAnEdge(exact.data)) ||
                            (general.hit && nearAnEdge(general.data));
                // Next to an edge one path may hit the sharp corner while the other passes the
                // rounded one, so a lone hit is accepted. If both hit, the distances must still be
                // close. These casts do not count as compared.
                if (edge) {
                    if (exact.hit && general.hit) {
                        EXPECT_NEAR(exact.data.distance, general.data.distance, 0.06f) << i;
                    }
                    continue;
                }
                // Stops the test at the first disagreement, since the checks after it read a
                // collider from both results. Agreed misses are counted too.
                ASSERT_EQ(exact.hit, general.hit) << "ray " << i;
                ++compared;
                if (!exact.hit)
                    continue;
                ASSERT_EQ(NameOf(exact.data.collider), NameOf(general.data.collider)) << i;
                EXPECT_TRUE(Close(exact.data.distance, general.data.distance, 0, 2e-3f)) << i;
                EXPECT_TRUE(Close(exact.data.normal, general.data.normal, 0, 2e-3f)) << i;
                EXPECT_TRUE(Close(exact.data.point, general.data.point, 0, 2e-3f)) << i;
            }
        }
        // Each kind casts 300 rays with two trigger choices, 600 pairs, so more than half must
        // have passed the strict comparison.
        EXPECT_GT(compared, 300) << "too many rays skipped to show anything";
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
    // The floor lies at y 1, so a ray from y 3 travels 2 m and one from y -3 travels 4 m. Each
    // winding is tried from both sides, which also proves that a miss is due to the side and not
    // to a badly aimed ray.
    const Case cases[] = {{false, 3, true}, {false, -3, false}, {true, 3, false}, {true, -3, true}};
    for (Case c : cases) {
        SCOPED_TRACE(std::string(c.reversed ? "reversed" : "clockwise") + " from y " +
                     std::to_string(c.fromY));
        TestWorld::NewApplicationRun();
        std::vector<int> triangles{0, 1, 2, 0, 2, 3};
        // Reading each triple backwards reverses its winding, and with it the front face, without
        // moving a vertex.
        if (c.reversed)
            triangles = {2, 1, 0, 3, 2, 0};
        SceneObject* floor = SceneObject::Create("Floor");
        floor->transform().SetPosition({0, 1, 0});
        floor->AddComponent<MeshCollider>()->SetSharedMesh(
            {{{-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}}, triangles});
        Vector3 towards{0, c.fromY > 0 ? -1.0f : 1.0f, 0};
        RaycastHit hit;
        // The quad's two triangles meet along x = z. Aiming at x 1, z 2 keeps the ray off that
        // shared edge, so it falls within a single triangle.
        EXPECT_EQ(Physics::Raycast({1, c.fromY, 2}, towards, hit), c.hits);
        if (c.hits) {
            EXPECT_NEAR(hit.distance, std::fabs(c.fromY - 1), 1e-4f);
            EXPECT_TRUE(Close(hit.normal, -towards, 0, 1e-4f));
        }
        EXPECT_EQ(Physics::SphereCast({1, c.fromY, 2}, 0.5f, towards, hit), c.hits);
        if (c.hits) {
            // The distance is how far the sphere's centre travels, which ends one radius before
            // the surface: 2 - 0.5 = 1.5 from above.
            EXPECT_NEAR(hit.distance, std::fabs(c.fromY - 1) - 0.5f, 1e-3f);
        }
    }
}

// Four boxes along +z, made out of order; buffers keep the nearest.
TEST_F(QueryTest, BufferedFormsFillNearestFirst) {
    // The order of creation differs from the order of distance, so a buffer filled in creation
    // order would fail. The names carry each centre's z; the near faces are 0.5 m closer.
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
    // Four walls compete for three places. The one dropped must be Z8, the farthest, whatever
    // order the hits were found in.
    int n = Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 1}, three);
    EXPECT_EQ(hitNames(three, n), nearest3);
    n = Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 1}, eight);
    EXPECT_EQ(hitNames(eight, n), all);
    EXPECT_NEAR(eight[3].distance, 7.5f, 1e-4f);
    // Within 5 m lie the faces at 1.5 and 3.5; the next is at 5.5. The return value is the number
    // written, not the size of the buffer.
    EXPECT_EQ(Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 1}, eight, 5), 2) << "within reach";
    EXPECT_EQ(Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 1}, std::span<RaycastHit>()), 0);
    std::vector<RaycastHit> every = Physics::RaycastAll({0, 0, 0}, {0, 0, 1});
    EXPECT_EQ(hitNames(every, static_cast<int>(every.size())), all);
    n = Physics::SphereCastNonAlloc({0, 0, 0}, 0.2f, {0, 0, 1}, three);
    EXPECT_EQ(hitNames(three, n), nearest3);
    // Z2's face is at 1.5 and the sphere's front runs 0.2 ahead of its centre, which leaves 1.3.
    EXPECT_NEAR(three[0].distance, 1.3f, 1e-3f);

    std::array<Collider*, 2> two;
    // The radius of 7.6 just passes Z8's near face at 7.5, although its centre lies outside. All
    // four walls overlap, and the two places must go to the nearest.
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
    // The box's corner is at 0.5 on each axis, 0.3 from the centre on all three, so the distance
    // is sqrt(0.27), about 0.52. At radius 0.45 the bounds of sphere and box still overlap, so a
    // test of bounds alone would wrongly report Box.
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
// Static colliders are only looked at when their transforms report a move;
// every way of moving one must reach the query, bounds included.
TEST_F(QueryTest, StaticCollidersAreSeenWhereverTheyAreMoved) {
    SceneObject* grand = SceneObject::Create("Grand");
    SceneObject* parent = SceneObject::Create("Parent", &grand->transform());
    BoxCollider* wall = MakeWall("Wall", {0, 0, 10});
    wall->transform().SetParent(&parent->transform());
    // A second collider on the same object, 3 m behind the first. One move of the object has to
    // carry both shapes, while the nearer one decides the distances below.
    BoxCollider* twin = wall->sceneObject().AddComponent<BoxCollider>();
    twin->SetCenter({0, 0, 3});
    world.Step();
    RaycastHit hit;
    // A miss gives -1, which no real distance can equal, so a lost collider fails the check
    // instead of leaving an old hit.distance in place.
    auto distance = [&] {
        return Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 1000) ? hit.distance : -1.0f;
    };
    EXPECT_NEAR(distance(), 9.5f, 1e-4f);
    // No step follows, so the query itself has to notice the move. The wall's own local position
    // is unchanged; only its grandparent's moved: 10 - 4 - 0.5 = 5.5.
    grand->transform().SetPosition({0, 0, -4});
    EXPECT_NEAR(distance(), 5.5f, 1e-4f) << "a grandparent moved";
    // Read in between (the pose is known again), then moved again.
    parent->transform().SetLocalPosition({0, 0, 2});
    // Reading the position brings the wall's pose up to date: -4 + 2 + 10 = 8. The next move must
    // be reported again after that, or the query would keep the pose that was read here.
    EXPECT_NEAR(wall->transform().position().z, 8.0f, 1e-4f);
    parent->transform().SetLocalPosition({0, 0, 6});
    world.Step();
    EXPECT_NEAR(distance(), 11.5f, 1e-4f) << "moved twice between steps";
    // The wall sits 6 + 10 = 16 from Grand; doubled and moved by -4, its centre is at 28. Its half
    // depth doubles to 1, so the face is at 27.
    grand->transform().SetLocalScale({1, 1, 2});
    EXPECT_NEAR(distance(), 2 * 16 - 4 - 1.0f, 1e-3f) << "scaled by a parent (the shape grows)";
    // The wall keeps its doubled depth when it leaves its parent, so its face is 1 m, not 0.5 m,
    // before the centre at 30.
    wall->transform().SetParent(nullptr);
    wall->transform().SetPosition({0, 0, 30});
    DestroyImmediate(twin);
    world.Step();
    EXPECT_NEAR(distance(), 29.0f, 1e-3f) << "taken out, moved, its twin gone";
    Rigidbody* carrier = grand->AddComponent<Rigidbody>();
    wall->transform().SetParent(&grand->transform());
    world.Step();
    EXPECT_EQ(wall->attachedRigidbody(), carrier);
    // Without its body the wall must go back among the static colliders and be followed by its
    // transform again. The query comes with no step between, so both the change and the move are
    // still pending.
    DestroyImmediate(carrier);
    wall->transform().SetPosition({0, 0, 50});
    EXPECT_NEAR(distance(), 49.0f, 1e-3f) << "static again after its body went";
}

// Each change is followed by a query without a step, and each puts a new collider in front of the
// last, so an unapplied change shows up as the wrong hit.
TEST_F(QueryTest, QueriesSeePendingChanges) {
    BoxCollider* wall = MakeWall("Wall", {0, 0, 10});
    Rigidbody* box = MakeBox({5, 0, 20});
    world.Step();
    RaycastHit hit;
    wall->transform().SetPosition({0, 0, 4});
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 3.5f, 1e-4f);

    // The body is moved through its transform and not through the Rigidbody, and must still be
    // found at its new place. It now stands before the wall at z 4.
    box->transform().SetPosition({0, 0, 2});
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.rigidbody, box);

    MakeWall("New", {0, 0, 1});
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(NameOf(hit.collider), "New");
    // Hides New from the next mask, so the ray must go on to the body behind it. An old layer kept
    // by the physics world would still stop the ray at New.
    hit.collider->sceneObject().SetLayer(3);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, Without(3)));
    EXPECT_EQ(hit.rigidbody, box);

    // These inputs must give a plain miss. New still stands 0.5 m ahead on this axis, so there is
    // something to hit if the bad direction, origin or reach were let through.
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0}, hit)) << "no direction";
    EXPECT_FALSE(Physics::Raycast({0, std::nanf(""), 0}, {0, 0, 1}, hit)) << "not a number";
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, -1)) << "negative reach";
}

}  // namespace
}  // namespace engine::testing
