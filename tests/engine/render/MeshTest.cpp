// Meshes: the built-in shapes face outwards (clockwise seen from the front),
// the setters refuse inconsistent data, normals and bounds are recomputed.
#include <gtest/gtest.h>

#include <string>

#include "engine/base/Log.h"
#include "engine/render/Mesh.h"
#include "engine/scene/TestWorld.h"

namespace engine::testing {
namespace {

// Tests mesh data on the CPU, with no drawing. The parameterised suite takes the built-in shapes
// and judges their winding, stored normals and bounds by cross products, so those shapes need no
// hand-written index lists here. The other tests fill small meshes through the setters and read
// them back, using the error log and the version counter to tell a refused call from an accepted
// one. GoogleTest builds the fixture anew for each test, so each starts with its own TestWorld.
class MeshTest : public ::testing::Test {
protected:
    TestWorld world;
};

struct ShapeCase {
    // Serves both as the key given to Mesh::Builtin and as the expected mesh name, and also labels
    // the test case.
    const char* name;
    Vector3 size;
    bool closed;     // faces point away from the centre
    Vector3 facing;  // for open shapes: where every face points
};

class BuiltinMeshTest : public MeshTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(BuiltinMeshTest, EveryTriangleIsClockwiseSeenFromOutside) {
    const ShapeCase& shape = GetParam();
    std::shared_ptr<Mesh> mesh = Mesh::Builtin(shape.name);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->name, shape.name);
    EXPECT_NEAR(mesh->bounds().size().x, shape.size.x, 1e-4f);
    EXPECT_NEAR(mesh->bounds().size().y, shape.size.y, 1e-4f);
    EXPECT_NEAR(mesh->bounds().size().z, shape.size.z, 1e-4f);
    ASSERT_EQ(mesh->normals().size(), mesh->vertices().size());
    ASSERT_EQ(mesh->uv().size(), mesh->vertices().size());

    const auto& v = mesh->vertices();
    std::vector<int> t = mesh->triangles();
    ASSERT_FALSE(t.empty());
    int wrong = 0;
    for (std::size_t i = 0; i < t.size(); i += 3) {
        Vector3 a = v[t[i]], b = v[t[i + 1]], c = v[t[i + 2]];
        // For a clockwise triangle this cross product points at the viewer. With a=(0,0,0),
        // b=(0,1,0), c=(1,0,0) it gives (0,0,-1), towards someone looking along +Z.
        Vector3 front = Vector3::Cross(b - a, c - a);
        // A collapsed triangle has no direction, so both dot products below would be about zero
        // and it would count as wrong. The limit applies to the squared length.
        if (front.sqrMagnitude() < 1e-12f)
            continue;  // degenerate triangles at a sphere's poles
        // For a closed convex shape around the origin, the triangle's midpoint is itself an
        // outward direction. A flat shape passes through the origin, where that would say nothing,
        // so the case supplies the direction.
        Vector3 out = shape.closed ? (a + b + c) / 3.0f : shape.facing;
        // The stored normals agree with the winding.
        Vector3 n = mesh->normals()[t[i]];
        if (Vector3::Dot(front, out) <= 0 || Vector3::Dot(n, front) <= 0)
            ++wrong;
    }
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, BuiltinMeshTest,
                         ::testing::Values(ShapeCase{"Cube", {1, 1, 1}, true, {}},
                                           ShapeCase{"Sphere", {1, 1, 1}, true, {}},
                                           ShapeCase{"Cylinder", {1, 2, 1}, true, {}},
                                           ShapeCase{"Plane", {10, 0, 10}, false, {0, 1, 0}},
                                           ShapeCase{"Quad", {1, 1, 0}, false, {0, 0, -1}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MeshTest, BuiltinsAreSharedForTheRunAndUnknownNamesGiveNothing) {
    EXPECT_EQ(Mesh::Builtin("Cube"), Mesh::Builtin("Cube"));
    EXPECT_EQ(Mesh::Builtin("cube"), nullptr);
    EXPECT_EQ(Mesh::Builtin(""), nullptr);
    // The uid is kept as a number because the new run may place the new cube at the old address,
    // where comparing pointers would prove nothing.
    std::uint64_t before = Mesh::Builtin("Cube")->uid();
    TestWorld::NewApplicationRun();
    EXPECT_NE(Mesh::Builtin("Cube")->uid(), before);
}

TEST_F(MeshTest, SettersRefuseInconsistentData) {
    Mesh mesh("m");
    mesh.SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
    // Capturing starts after the valid vertices are set, so the count covers just the refused
    // calls.
    LogCapture log;
    std::uint64_t version = mesh.version();
    // One normal for three vertices. The calls below fail in turn on two colours for three
    // vertices, index 3 where 2 is the last, two indices for a triangle list, and an odd number of
    // indices for lines.
    mesh.SetNormals({{0, 0, -1}});
    mesh.SetColors({Color::red(), Color::red()});
    mesh.SetTriangles({0, 1, 3});
    mesh.SetTriangles({0, 1});
    mesh.SetIndices({0, 1, 2}, MeshTopology::Lines, 0);
    mesh.SetTriangles({0, 1, 2}, 1);  // no sub-mesh 1
    EXPECT_EQ(log.Count(LogLevel::Error), 6u);
    // A refused call must leave the version alone, as well as the data.
    EXPECT_EQ(mesh.version(), version);
    EXPECT_TRUE(mesh.normals().empty());
    EXPECT_TRUE(mesh.triangles().empty());

    mesh.SetTriangles({0, 1, 2});
    EXPECT_GT(mesh.version(), version);
    EXPECT_EQ(mesh.bounds().min(), Vector3(0, 0, 0));
    EXPECT_EQ(mesh.bounds().max(), Vector3(1, 1, 0));
    // An empty list is accepted although its length differs from the vertex count, so the error
    // count stays at six.
    mesh.SetNormals({});  // empty: no normals
    EXPECT_EQ(log.Count(LogLevel::Error), 6u);
}

TEST_F(MeshTest, SubMeshesKeepTheirOwnIndicesAndTopology) {
    Mesh mesh;
    mesh.SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}});
    mesh.SetSubMeshCount(2);
    mesh.SetTriangles({0, 1, 2}, 0);
    mesh.SetIndices({0, 3}, MeshTopology::Lines, 1);
    EXPECT_EQ(mesh.GetIndices(1), (std::vector<int>{0, 3}));
    EXPECT_EQ(mesh.GetTopology(1), MeshTopology::Lines);
    // The line indices of sub-mesh 1 do not leak into the triangle list.
    EXPECT_EQ(mesh.triangles(), (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(mesh.GetIndices(5).empty());
    // A count of zero is raised to one, and sub-mesh 0 keeps its triangles, which the copy below
    // then shares by value under a uid of its own.
    mesh.SetSubMeshCount(0);
    EXPECT_EQ(mesh.subMeshCount(), 1);
    Mesh copy = mesh;
    EXPECT_NE(copy.uid(), mesh.uid());
    EXPECT_EQ(copy.triangles(), mesh.triangles());
}

TEST_F(MeshTest, RecalculatedNormalsAverageTheFacesAndFollowTheWinding) {
    Mesh mesh;
    // A quad in XY made of two clockwise triangles (seen from -Z), plus a
    // vertex no triangle uses.
    mesh.SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {5, 5, 5}});
    // Both faces give (0,0,-1): (0,1,0) x (1,1,0) for the first and (1,1,0) x (1,0,0) for the
    // second. Their average at the shared corners 0 and 2 is therefore the same vector.
    mesh.SetTriangles({0, 1, 2, 0, 2, 3});
    mesh.RecalculateNormals();
    ASSERT_EQ(mesh.normals().size(), 5u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(mesh.normals()[i], Vector3(0, 0, -1)) << i;
    // With no face to add up, the normal must stay zero rather than become NaN from dividing by a
    // zero length.
    EXPECT_EQ(mesh.normals()[4], Vector3::zero());

    // The cube's split vertices keep the hard edges of its stored normals.
    std::shared_ptr<Mesh> cube = Mesh::CreateCube();
    // Copied by value, since the recalculation overwrites the mesh's own list.
    std::vector<Vector3> stored = cube->normals();
    cube->RecalculateNormals();
    for (std::size_t i = 0; i < stored.size(); ++i)
        EXPECT_NEAR(Vector3::Distance(cube->normals()[i], stored[i]), 0.0f, 1e-5f) << i;
}

TEST_F(MeshTest, ClearLeavesOneEmptySubMesh) {
    std::shared_ptr<Mesh> mesh = Mesh::CreateQuad();
    mesh->Clear();
    EXPECT_EQ(mesh->vertexCount(), 0);
    EXPECT_EQ(mesh->subMeshCount(), 1);
    EXPECT_TRUE(mesh->uv().empty());
    EXPECT_EQ(mesh->bounds(), Bounds());
}

}  // namespace
}  // namespace engine::testing
