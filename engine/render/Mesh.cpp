// Mesh data, its checks and the built-in shapes. The shapes are built so
// that every triangle is clockwise seen from outside (left-handed world).
#include "engine/render/Mesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>

#include "engine/base/Log.h"
#include "engine/math/Mathf.h"
#include "engine/scene/AppStatic.h"

namespace engine {
namespace {

// Stores vertex attributes and one index list per sub-mesh, checks new data against the current
// vertices, and builds the standard shapes. Vertices go in first, because the other attributes
// must match their count or be empty, and indices must fall inside it. Rejected data is logged and
// leaves the mesh as it was; accepted data ends in Touch. The Create functions make a new mesh on
// each call, while Builtin keeps one shared mesh per name.
std::uint64_t NextUid() {
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

// GetIndices returns a reference, so its answer for a bad sub-mesh needs a list that outlives the
// call.
const std::vector<int>& EmptyIndices() {
    static const std::vector<int> empty;
    return empty;
}

struct BuiltinMeshes {
    std::map<std::string, std::shared_ptr<Mesh>, std::less<>> made;
};

BuiltinMeshes& Builtins() {
    static AppStatic<BuiltinMeshes> builtins;
    return *builtins;
}

// Appends a quad (a, b, c, d in clockwise order seen from its front) as two
// triangles.
void AddQuad(std::vector<int>& list, int a, int b, int c, int d) {
    // Splits the quad along a to c: corners 0, 1, 2, 3 give triangles 0, 1, 2 and 0, 2, 3, both
    // wound like the quad.
    list.insert(list.end(), {a, b, c, a, c, d});
}

// The quads of a grid of (columns + 1) x (rows + 1) vertices stored row by
// row: each cell's corners are a (first row, first column), a + row (next
// row), a + row + 1 and a + 1, clockwise when rows run up and columns right.
void AddGridQuads(std::vector<int>& list, int columns, int rows) {
    int row = columns + 1;
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            // With 2 columns a row holds 3 vertices, so the second cell of the first row has a = 1
            // and the quad 1, 4, 5, 2.
            int a = j * row + i;
            AddQuad(list, a, a + row, a + row + 1, a + 1);
        }
    }
}

// The attributes of a built-in shape while it is being made.
struct ShapeData {
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector2> uv;
    std::vector<int> triangles;

    // Moves the lists out, so it works once per shape. Vertices must be set first, as the other
    // setters check against them; SetTriangles also computes the bounds.
    std::shared_ptr<Mesh> Make(std::string name) {
        auto mesh = std::make_shared<Mesh>(std::move(name));
        mesh->SetVertices(std::move(vertices));
        mesh->SetNormals(std::move(normals));
        mesh->SetUVs(std::move(uv));
        mesh->SetTriangles(std::move(triangles));
        return mesh;
    }
};

}  // namespace

// Starts with one empty sub-mesh, so indices can be set for sub-mesh 0 without calling
// SetSubMeshCount.
Mesh::Mesh() : subMeshes_(1), uid_(NextUid()) {}

Mesh::Mesh(std::string name_) : Mesh() {
    name = std::move(name_);
}

// A copy gets a uid of its own, so anything keyed by uid keeps the two meshes apart. Assignment
// instead keeps the target's uid and calls Touch, as it is the same mesh with new contents.
Mesh::Mesh(const Mesh& other)
    : name(other.name),
      vertices_(other.vertices_),
      normals_(other.normals_),
      uv_(other.uv_),
      uv2_(other.uv2_),
      colors_(other.colors_),
      tangents_(other.tangents_),
      subMeshes_(other.subMeshes_),
      bounds_(other.bounds_),
      uid_(NextUid()) {}

Mesh& Mesh::operator=(const Mesh& other) {
    if (this != &other) {
        name = other.name;
        vertices_ = other.vertices_;
        normals_ = other.normals_;
        uv_ = other.uv_;
        uv2_ = other.uv2_;
        colors_ = other.colors_;
        tangents_ = other.tangents_;
        subMeshes_ = other.subMeshes_;
        bounds_ = other.bounds_;
        Touch();
    }
    return *this;
}

// For 4 vertices it takes 4 values, or none to remove the attribute; 3 values are refused and the
// old ones stay.
template <class T>
void Mesh::SetAttribute(std::vector<T>& attribute, std::vector<T> values, const char* what) {
    if (!values.empty() && values.size() != vertices_.size()) {
        Log::Error("Mesh." + std::string(what) + " : " + std::to_string(values.size()) +
                   " entries for " + std::to_string(vertices_.size()) + " vertices in mesh '" +
                   name + "'; ignored");
        return;
    }
    attribute = std::move(values);
    Touch();
}

// Changes nothing, so callers run it before they replace any data. An empty list passes. The
// sub-mesh is tested first, and the first bad index ends the check.
bool Mesh::CheckIndices(const std::vector<int>& indices, MeshTopology topology, int subMesh) const {
    if (subMesh < 0 || subMesh >= subMeshCount()) {
        Log::Error("Mesh : sub-mesh " + std::to_string(subMesh) + " out of range (" +
                   std::to_string(subMeshCount()) + ") in mesh '" + name + "'");
        return false;
    }
    if (topology == MeshTopology::Triangles && indices.size() % 3 != 0) {
        Log::Error("Mesh : a triangle list needs a multiple of 3 indices (" +
                   std::to_string(indices.size()) + ") in mesh '" + name + "'; ignored");
        return false;
    }
    if (topology == MeshTopology::Lines && indices.size() % 2 != 0) {
        Log::Error("Mesh : a line list needs an even number of indices in mesh '" + name +
                   "'; ignored");
        return false;
    }
    for (int i : indices) {
        if (i < 0 || i >= vertexCount()) {
            Log::Error("Mesh : index " + std::to_string(i) + " is outside the " +
                       std::to_string(vertexCount()) + " vertices of mesh '" + name + "'; ignored");
            return false;
        }
    }
    return true;
}

// Replaces positions only. Attributes, indices and bounds stay as they were, so after a change of
// count set the attributes and indices again.
void Mesh::SetVertices(std::vector<Vector3> vertices) {
    vertices_ = std::move(vertices);
    Touch();
}

void Mesh::SetNormals(std::vector<Vector3> normals) {
    SetAttribute(normals_, std::move(normals), "normals");
}

void Mesh::SetUVs(std::vector<Vector2> uv) {
    SetAttribute(uv_, std::move(uv), "uv");
}

void Mesh::SetUV2s(std::vector<Vector2> uv2) {
    SetAttribute(uv2_, std::move(uv2), "uv2");
}

void Mesh::SetColors(std::vector<Color> colors) {
    SetAttribute(colors_, std::move(colors), "colors");
}

void Mesh::SetTangents(std::vector<Vector4> tangents) {
    SetAttribute(tangents_, std::move(tangents), "tangents");
}

void Mesh::SetSubMeshCount(int count) {
    // Growing adds empty sub-meshes; shrinking drops the last ones with their indices. At least
    // one stays.
    subMeshes_.resize(static_cast<std::size_t>(std::max(1, count)));
    Touch();
}

// Joins the triangle sub-meshes in order into a new list, so editing the result does not change
// the mesh.
std::vector<int> Mesh::triangles() const {
    std::vector<int> all;
    for (const SubMesh& s : subMeshes_) {
        if (s.topology == MeshTopology::Triangles)
            all.insert(all.end(), s.indices.begin(), s.indices.end());
    }
    return all;
}

void Mesh::SetTriangles(std::vector<int> triangles) {
    if (!CheckIndices(triangles, MeshTopology::Triangles, 0))
        return;
    // Drops all other sub-meshes, unlike the overload that takes a sub-mesh number and replaces
    // only that one.
    subMeshes_.assign(1, SubMesh{std::move(triangles), MeshTopology::Triangles});
    RecalculateBounds();
    Touch();
}

const std::vector<int>& Mesh::GetIndices(int subMesh) const {
    if (subMesh < 0 || subMesh >= subMeshCount())
        return EmptyIndices();
    return subMeshes_[static_cast<std::size_t>(subMesh)].indices;
}

MeshTopology Mesh::GetTopology(int subMesh) const {
    if (subMesh < 0 || subMesh >= subMeshCount())
        return MeshTopology::Triangles;
    return subMeshes_[static_cast<std::size_t>(subMesh)].topology;
}

void Mesh::SetTriangles(std::vector<int> triangles, int subMesh, bool calculateBounds) {
    SetIndices(std::move(triangles), MeshTopology::Triangles, subMesh, calculateBounds);
}

void Mesh::SetIndices(std::vector<int> indices, MeshTopology topology, int subMesh,
                      bool calculateBounds) {
    if (!CheckIndices(indices, topology, subMesh))
        return;
    // The sub-mesh must already exist: to fill number 1, call SetSubMeshCount(2) first, or the
    // check above refuses it.
    subMeshes_[static_cast<std::size_t>(subMesh)] = SubMesh{std::move(indices), topology};
    // When this is skipped the old bounds stay, even if they no longer fit the vertices.
    if (calculateBounds)
        RecalculateBounds();
    Touch();
}

void Mesh::SetBounds(const Bounds& bounds) {
    bounds_ = bounds;
    Touch();
}

void Mesh::RecalculateBounds() {
    if (vertices_.empty()) {
        bounds_ = Bounds();
    } else {
        // Starting from a vertex rather than zero keeps the origin out of the box: x values 2 and
        // 5 give 2 to 5, not 0 to 5. Vertices that no index uses count too.
        Vector3 lo = vertices_.front();
        Vector3 hi = lo;
        for (const Vector3& v : vertices_) {
            lo = Vector3::Min(lo, v);
            hi = Vector3::Max(hi, v);
        }
        bounds_.SetMinMax(lo, hi);
    }
    Touch();
}

// Sums the face normals at each vertex and then scales the sums to length 1. A cross product is as
// long as twice the triangle's area, so large triangles weigh more. Triangles that share a vertex
// are smoothed across it; where vertices are duplicated along an edge, the edge stays sharp.
void Mesh::RecalculateNormals() {
    std::vector<Vector3> sums(vertices_.size());
    for (const SubMesh& s : subMeshes_) {
        if (s.topology != MeshTopology::Triangles)
            continue;
        for (std::size_t t = 0; t + 2 < s.indices.size(); t += 3) {
            auto a = static_cast<std::size_t>(s.indices[t]);
            auto b = static_cast<std::size_t>(s.indices[t + 1]);
            auto c = static_cast<std::size_t>(s.indices[t + 2]);
            // Indices were checked when they were set, but SetVertices may have shortened the list
            // since.
            if (a >= vertices_.size() || b >= vertices_.size() || c >= vertices_.size())
                continue;
            // Clockwise seen from the front in a left-handed frame: the
            // cross product of the two edges points out of the front.
            Vector3 n = Vector3::Cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
            sums[a] += n;
            sums[b] += n;
            sums[c] += n;
        }
    }
    for (Vector3& n : sums) {
        float length = n.magnitude();
        // A vertex used by no triangle, or only by ones without area, has a sum of about zero;
        // dividing by that length would give invalid numbers.
        n = length > 1e-20f ? n / length : Vector3::zero();
    }
    normals_ = std::move(sums);
    Touch();
}

void Mesh::Clear() {
    vertices_.clear();
    normals_.clear();
    uv_.clear();
    uv2_.clear();
    colors_.clear();
    tangents_.clear();
    // Back to the single empty sub-mesh of a new mesh; the name and uid stay.
    subMeshes_.assign(1, SubMesh{});
    bounds_ = Bounds();
    Touch();
}

// Names are case-sensitive, and an unknown one gives null and is not stored. Everyone asking for a
// name gets the same mesh, so a change made through one pointer shows for all; copy the mesh
// before editing it.
std::shared_ptr<Mesh> Mesh::Builtin(std::string_view name) {
    auto& made = Builtins().made;
    if (auto it = made.find(name); it != made.end())
        return it->second;
    std::shared_ptr<Mesh> mesh;
    if (name == "Cube") {
        mesh = CreateCube();
    } else if (name == "Sphere") {
        mesh = CreateSphere();
    } else if (name == "Cylinder") {
        mesh = CreateCylinder();
    } else if (name == "Plane") {
        mesh = CreatePlane();
    } else if (name == "Quad") {
        mesh = CreateQuad();
    } else {
        return nullptr;
    }
    made.emplace(std::string(name), mesh);
    return mesh;
}

std::shared_ptr<Mesh> Mesh::CreateCube() {
    ShapeData shape;
    // Binds by position, so these names depend on the order of the fields in ShapeData. Swapping
    // vertices and normals there would still compile.
    auto& [v, n, uv, t] = shape;
    // Each face: its outward normal and two in-plane axes (right, up) as seen
    // from outside, so up x right = normal.
    struct Face {
        Vector3 normal, right, up;
    };
    const Face faces[] = {
        {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},   // back (seen by a camera looking +Z)
        {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},   // front
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},    // right
        {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  // left
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},    // top
        {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},  // bottom
    };
    for (const Face& f : faces) {
        // Each face has 4 vertices of its own, 24 in all, because a cube corner needs a different
        // normal for each face it touches.
        int base = static_cast<int>(v.size());
        Vector3 c = f.normal * 0.5f;
        Vector3 r = f.right * 0.5f;
        Vector3 u = f.up * 0.5f;
        // Lower left, upper left, upper right, lower right. For the first face these are (-0.5,
        // -0.5, -0.5), (-0.5, 0.5, -0.5), (0.5, 0.5, -0.5) and (0.5, -0.5, -0.5).
        v.insert(v.end(), {c - r - u, c - r + u, c + r + u, c + r - u});
        n.insert(n.end(), 4, f.normal);
        uv.insert(uv.end(), {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
        AddQuad(t, base, base + 1, base + 2, base + 3);
    }
    return shape.Make("Cube");
}

std::shared_ptr<Mesh> Mesh::CreateSphere(int longitudeSegments, int latitudeSegments) {
    // Fewer than 3 columns or 2 rows would enclose no volume.
    int lon = std::max(3, longitudeSegments);
    int lat = std::max(2, latitudeSegments);
    ShapeData shape;
    auto& [v, n, uv, t] = shape;
    // Rows from the south pole up; columns run from +X towards +Z, which is
    // to the right of a viewer outside the sphere.
    for (int j = 0; j <= lat; ++j) {
        // Latitude from -90 to +90 degrees: with 4 rows of cells, j = 1 gives -45.
        float theta = Mathf::PI * (static_cast<float>(j) / static_cast<float>(lat)) - Mathf::PI / 2;
        // Runs one past the last segment: the extra column repeats the first position with u = 1
        // instead of 0, or the last cell would squeeze the whole texture in backwards. At the
        // poles a row shrinks to about a point, so one triangle of each cell there has practically
        // no area.
        for (int i = 0; i <= lon; ++i) {
            float phi = 2 * Mathf::PI * static_cast<float>(i) / static_cast<float>(lon);
            Vector3 dir{std::cos(theta) * std::cos(phi), std::sin(theta),
                        std::cos(theta) * std::sin(phi)};
            v.push_back(dir * 0.5f);
            // On a sphere about the origin the unit direction is also the normal; halving it above
            // gives radius 0.5.
            n.push_back(dir);
            uv.push_back({static_cast<float>(i) / static_cast<float>(lon),
                          static_cast<float>(j) / static_cast<float>(lat)});
        }
    }
    // Seen from outside, rows run up and columns to the right of the viewer.
    AddGridQuads(t, lon, lat);
    return shape.Make("Sphere");
}

std::shared_ptr<Mesh> Mesh::CreateCylinder(int segments) {
    int count = std::max(3, segments);
    ShapeData shape;
    auto& [v, n, uv, t] = shape;
    auto around = [&](int i) {
        float phi = 2 * Mathf::PI * static_cast<float>(i) / static_cast<float>(count);
        return Vector3{std::cos(phi), 0, std::sin(phi)};
    };
    // Side: columns advance to the viewer's right seen from outside.
    for (int i = 0; i <= count; ++i) {
        Vector3 d = around(i);
        float u = static_cast<float>(i) / static_cast<float>(count);
        // Each column adds its bottom vertex, then its top one, for a height of 2 and a radius of
        // 0.5.
        v.push_back(d * 0.5f + Vector3{0, -1, 0});
        v.push_back(d * 0.5f + Vector3{0, 1, 0});
        n.insert(n.end(), 2, d);
        uv.insert(uv.end(), {{u, 0}, {u, 1}});
    }
    for (int i = 0; i < count; ++i) {
        int a = 2 * i;
        // Column i owns vertices 2i and 2i + 1, so the first quad is 0, 1, 3, 2: up, across and
        // down again.
        AddQuad(t, a, a + 1, a + 3, a + 2);
    }
    // Caps: a centre and a ring each.
    for (int side = 0; side < 2; ++side) {
        float y = side == 0 ? 1.0f : -1.0f;
        Vector3 normal{0, y, 0};
        // The caps need their own rim vertices, since their normals point along the axis and those
        // of the side point outwards.
        int centre = static_cast<int>(v.size());
        v.push_back({0, y, 0});
        n.push_back(normal);
        uv.push_back({0.5f, 0.5f});
        for (int i = 0; i <= count; ++i) {
            Vector3 d = around(i);
            // The normal doubles as the offset to the cap, because its y is 1 or -1, the height of
            // that cap.
            v.push_back(d * 0.5f + normal);
            n.push_back(normal);
            // Fits the circle into the unit square: direction +X lands at (1, 0.5), the centre at
            // (0.5, 0.5).
            uv.push_back({0.5f + d.x * 0.5f, 0.5f + d.z * 0.5f});
        }
        for (int i = 0; i < count; ++i) {
            int a = centre + 1 + i;
            // The ring runs counter-clockwise seen from above (+X towards
            // +Z), so the top cap takes (centre, a + 1, a) and the bottom
            // the reverse.
            if (side == 0) {
                t.insert(t.end(), {centre, a + 1, a});
            } else {
                t.insert(t.end(), {centre, a, a + 1});
            }
        }
    }
    return shape.Make("Cylinder");
}

std::shared_ptr<Mesh> Mesh::CreatePlane(int cells) {
    int c = std::max(1, cells);
    ShapeData shape;
    auto& [v, n, uv, t] = shape;
    for (int j = 0; j <= c; ++j) {
        for (int i = 0; i <= c; ++i) {
            float u = static_cast<float>(i) / static_cast<float>(c);
            float w = static_cast<float>(j) / static_cast<float>(c);
            // The plane spans -5 to 5 whatever the cell count; more cells only divide it finer, so
            // 10 cells are 1 unit each.
            v.push_back({(u - 0.5f) * 10.0f, 0, (w - 0.5f) * 10.0f});
            n.push_back(Vector3::up());
            uv.push_back({u, w});
        }
    }
    // Seen from above (+Y), rows run up the view (+Z) and columns right (+X).
    AddGridQuads(t, c, c);
    return shape.Make("Plane");
}

std::shared_ptr<Mesh> Mesh::CreateQuad() {
    auto mesh = std::make_shared<Mesh>("Quad");
    mesh->SetVertices({{-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}});
    // The corners run clockwise for a viewer looking along +Z, so the front faces back towards
    // that viewer, like the first face of the cube.
    mesh->SetNormals(std::vector<Vector3>(4, Vector3::back()));
    mesh->SetUVs({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    std::vector<int> t;
    AddQuad(t, 0, 1, 2, 3);
    mesh->SetTriangles(std::move(t));
    return mesh;
}

}  // namespace engine
