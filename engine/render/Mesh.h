// Meshes: vertex data and index lists, shared by reference
// (std::shared_ptr<Mesh>) between the code that builds them and the mesh
// filters that show them. A mesh is plain data, not a scene object: it lives
// as long as someone holds it.
//
// Layout: one vertex list with optional per-vertex normals, two UV sets,
// colours and tangents (each either empty or exactly one entry per vertex),
// and one or more sub-meshes, each an index list with a topology; the
// renderer draws sub-mesh i with its material slot i. Triangles are
// clockwise seen from their front (the world is left-handed, Y up).
//
// Setters check what they are given: an attribute list of the wrong length,
// or indices outside the vertex list (or a triangle list whose length is not
// a multiple of 3) are reported as errors and leave the mesh unchanged.
// Shrinking the vertex list afterwards is allowed; whatever no longer fits
// is then left out when the mesh is drawn. Every change bumps version(), so
// a renderer knows when to upload again.
//
// The built-in meshes ("Cube", "Sphere", "Cylinder", "Plane", "Quad") are
// made once per application run and shared; they have normals and UVs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "engine/math/Vector.h"

namespace engine {

enum class MeshTopology { Triangles, Lines, LineStrip, Points };

class Mesh {
public:
    Mesh();
    explicit Mesh(std::string name);
    // A copy is a new mesh with its own identity and the same data.
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh& other);

    std::string name;

    int vertexCount() const { return static_cast<int>(vertices_.size()); }
    const std::vector<Vector3>& vertices() const { return vertices_; }
    const std::vector<Vector3>& normals() const { return normals_; }
    const std::vector<Vector2>& uv() const { return uv_; }
    const std::vector<Vector2>& uv2() const { return uv2_; }
    const std::vector<Color>& colors() const { return colors_; }
    const std::vector<Vector4>& tangents() const { return tangents_; }

    void SetVertices(std::vector<Vector3> vertices);
    // The attribute setters take an empty list (no such attribute) or one
    // entry per vertex.
    void SetNormals(std::vector<Vector3> normals);
    void SetUVs(std::vector<Vector2> uv);
    void SetUV2s(std::vector<Vector2> uv2);
    void SetColors(std::vector<Color> colors);
    void SetTangents(std::vector<Vector4> tangents);

    // At least 1. Growing adds empty triangle sub-meshes; shrinking drops
    // the last ones.
    int subMeshCount() const { return static_cast<int>(subMeshes_.size()); }
    void SetSubMeshCount(int count);
    // Every triangle index of every triangle sub-mesh, in sub-mesh order.
    std::vector<int> triangles() const;
    // One triangle sub-mesh holding `triangles`.
    void SetTriangles(std::vector<int> triangles);
    // The indices of one sub-mesh (empty for an index out of range).
    const std::vector<int>& GetIndices(int subMesh) const;
    MeshTopology GetTopology(int subMesh) const;
    void SetTriangles(std::vector<int> triangles, int subMesh, bool calculateBounds = true);
    void SetIndices(std::vector<int> indices, MeshTopology topology, int subMesh,
                    bool calculateBounds = true);

    // Local-space bounds of the vertices; not updated by SetVertices itself.
    const Bounds& bounds() const { return bounds_; }
    void SetBounds(const Bounds& bounds);
    void RecalculateBounds();
    // Smooth normals: each vertex gets the normalised sum of the (area
    // weighted) normals of the triangles that use it; vertices used by no
    // triangle get (0, 0, 0). Split vertices keep hard edges.
    void RecalculateNormals();

    // Removes every vertex, attribute and index (one empty sub-mesh stays).
    void Clear();

    // Identity for caches; never reused within the process.
    std::uint64_t uid() const { return uid_; }
    std::uint64_t version() const { return version_; }

    // A built-in mesh by name, shared for the application run; null for an
    // unknown name.
    static std::shared_ptr<Mesh> Builtin(std::string_view name);

    // Fresh copies of the built-in shapes. Cube: 1 unit on each side around
    // the origin. Sphere: diameter 1. Cylinder: diameter 1, height 2 along Y.
    // Plane: 10 x 10 units in XZ facing up (10 x 10 cells). Quad: 1 x 1 in
    // XY facing -Z, so a camera looking along +Z sees its front.
    static std::shared_ptr<Mesh> CreateCube();
    static std::shared_ptr<Mesh> CreateSphere(int longitudeSegments = 24,
                                              int latitudeSegments = 16);
    static std::shared_ptr<Mesh> CreateCylinder(int segments = 24);
    static std::shared_ptr<Mesh> CreatePlane(int cells = 10);
    static std::shared_ptr<Mesh> CreateQuad();

private:
    struct SubMesh {
        std::vector<int> indices;
        MeshTopology topology = MeshTopology::Triangles;
    };

    // Replaces a per-vertex attribute when its size fits the vertices (or it
    // is empty); otherwise logs and keeps the old one.
    template <class T>
    void SetAttribute(std::vector<T>& attribute, std::vector<T> values, const char* what);
    bool CheckIndices(const std::vector<int>& indices, MeshTopology topology, int subMesh) const;
    void Touch() { ++version_; }

    std::vector<Vector3> vertices_;
    std::vector<Vector3> normals_;
    std::vector<Vector2> uv_;
    std::vector<Vector2> uv2_;
    std::vector<Color> colors_;
    std::vector<Vector4> tangents_;
    std::vector<SubMesh> subMeshes_;
    Bounds bounds_;
    std::uint64_t uid_;
    std::uint64_t version_ = 1;
};

}  // namespace engine
