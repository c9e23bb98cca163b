// Renderers and mesh filters: what a scene object shows.
//
// Renderer is the base of everything drawn with materials. It keeps an
// ordered list of material slots (the "materials" field, shared materials by
// Ref), per-renderer material instances and property blocks:
// - sharedMaterial()/SetSharedMaterial() read and write slot 0 as it is;
//   changing a shared material changes every renderer that shows it.
// - material() gives this renderer its own copy of slot 0, made on first
//   use and put in the slot (materials() does the same for every slot). A
//   slot that already holds this renderer's own copy keeps it. A destroyed
//   renderer destroys the copies it made, unless another renderer shows
//   them.
// - A property block overrides material properties for this renderer only,
//   either for every slot or for one slot; a slot's own block replaces the
//   renderer-wide one. Setting an empty block removes it.
// Renderers register while enabled; an enabled renderer on an object active
// in hierarchy is drawn by every camera.
//
// MeshFilter holds the mesh a MeshRenderer on the same object draws:
// either a shared mesh set by code, or the built-in shape named by the
// authored `builtinMesh` field ("Cube", "Sphere", "Cylinder", "Plane",
// "Quad"). A mesh set by code wins; it is not a field, so a copy of the
// object (Instantiate) keeps only the built-in name. Sub-mesh i is drawn
// with slot i; sub-meshes without a slot are not drawn, and an empty slot
// draws in magenta so that a missing material shows.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/Bounds.h"
#include "engine/math/Matrix4x4.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace engine {

class Renderer : public Behaviour {
public:
    ~Renderer() override;

    template <class V>
    void Fields(V& v) {
        Behaviour::Fields(v);
        v("materials", materials_);
    }

    const std::vector<Ref<Material>>& sharedMaterials() const { return materials_; }
    void SetSharedMaterials(std::vector<Ref<Material>> materials);
    int materialCount() const { return static_cast<int>(materials_.size()); }
    // Slot 0 (null when there is none or it is empty).
    Material* sharedMaterial() const;
    // Sets slot 0, adding it when the list is empty.
    void SetSharedMaterial(Material* material);
    Material* GetSharedMaterial(int slot) const;

    // This renderer's own copy of slot 0 (see above); with no slot 0 a new
    // default material is made and put there.
    Material* material();
    // This renderer's own copy of every slot.
    std::vector<Material*> materials();
    // True when `m` is a copy this renderer made.
    bool OwnsInstance(const Material* m) const;

    void SetPropertyBlock(const MaterialPropertyBlock& block);
    void SetPropertyBlock(const MaterialPropertyBlock& block, int materialIndex);
    // Copies the block into `out` (cleared when there is none).
    void GetPropertyBlock(MaterialPropertyBlock& out) const;
    void GetPropertyBlock(MaterialPropertyBlock& out, int materialIndex) const;
    bool HasPropertyBlock() const;
    // The block a draw of `slot` uses, or null.
    const MaterialPropertyBlock* PropertyBlockFor(int slot) const;

    // World-space bounds of what it draws (empty at its position when it
    // draws nothing).
    virtual Bounds bounds() const;

    // The enabled renderers, in creation order.
    static const std::vector<Renderer*>& allRenderers();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    Material* OwnInstanceFor(int slot);

    std::vector<Ref<Material>> materials_;
    std::vector<Ref<Material>> ownInstances_;
    std::optional<MaterialPropertyBlock> block_;
    std::vector<std::optional<MaterialPropertyBlock>> slotBlocks_;
};

class MeshFilter : public Component {
public:
    std::string builtinMesh;

    template <class V>
    void Fields(V& v) {
        Component::Fields(v);
        v("builtinMesh", builtinMesh);
    }

    // The mesh set by code, else the built-in one named by `builtinMesh`
    // (an unknown name gives null with one warning per filter).
    std::shared_ptr<Mesh> sharedMesh() const;
    void SetSharedMesh(std::shared_ptr<Mesh> mesh);

private:
    std::shared_ptr<Mesh> mesh_;
    mutable std::string warnedName_;
};

class MeshRenderer : public Renderer {
public:
    template <class V>
    void Fields(V& v) {
        Renderer::Fields(v);
    }

    // The mesh of the MeshFilter on the same object, or null.
    std::shared_ptr<Mesh> mesh() const;
    Bounds bounds() const override;
};

// The transform's local-to-world matrix (parents' poses composed).
Matrix4x4 LocalToWorldMatrix(const Transform& transform);

}  // namespace engine
