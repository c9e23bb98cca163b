// Renderers, material instances, property blocks and mesh filters.
#include "engine/render/MeshRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/math/Matrix4x4.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/TypeRegistry.h"

// Tracks the enabled renderers and settles which materials, property blocks and mesh each one
// shows. OnEnable puts a renderer into one process-wide list; OnDisable, OnDestroy and the
// destructor take it out, so no dead pointer stays behind. Slots hold shared materials until
// material() or materials() swaps in a private copy, which is also recorded in ownInstances_ for
// OnDestroy to clean up. MeshRenderer takes its mesh from the MeshFilter beside it and turns that
// mesh's local bounds into world bounds through LocalToWorldMatrix.
ENGINE_REGISTER_COMPONENT(engine::Renderer, engine::Behaviour);
ENGINE_REGISTER_COMPONENT(engine::MeshRenderer, engine::Renderer);
ENGINE_REGISTER_COMPONENT(engine::MeshFilter, engine::Component);

namespace engine {
namespace {

// Holds plain pointers and owns none of them. Being a function-local static, the list is built on
// first use.
std::vector<Renderer*>& Registry() {
    static std::vector<Renderer*> renderers;
    return renderers;
}

}  // namespace

Matrix4x4 LocalToWorldMatrix(const Transform& transform) {
    Matrix4x4 m = Matrix4x4::TRS(transform.localPosition(), transform.localRotation(),
                                 transform.localScale());
    // Each parent multiplies from the left, so a point passes through its own pose first and the
    // root's last. A child at x = 1 under an unrotated parent at x = 10 with scale 2 ends up at 2
    // * 1 + 10 = 12.
    for (Transform* p = transform.parent(); p; p = p->parent())
        m = Matrix4x4::TRS(p->localPosition(), p->localRotation(), p->localScale()) * m;
    return m;
}

Renderer::~Renderer() {
    std::erase(Registry(), this);
}

void Renderer::SetSharedMaterials(std::vector<Ref<Material>> materials) {
    materials_ = std::move(materials);
}

Material* Renderer::sharedMaterial() const {
    return GetSharedMaterial(0);
}

void Renderer::SetSharedMaterial(Material* material) {
    if (materials_.empty()) {
        materials_.emplace_back(material);
    } else {
        // A private copy replaced here stays in ownInstances_, so OnDestroy still finds it, and
        // putting it back does not cause another copy.
        materials_[0] = Ref<Material>(material);
    }
}

Material* Renderer::GetSharedMaterial(int slot) const {
    if (slot < 0 || slot >= materialCount())
        return nullptr;
    return materials_[static_cast<std::size_t>(slot)].Get();
}

bool Renderer::OwnsInstance(const Material* m) const {
    if (!m)
        return false;
    return std::any_of(ownInstances_.begin(), ownInstances_.end(),
                       [&](const Ref<Material>& r) { return r.Get() == m; });
}

// The slot must already exist, as the index is not checked here. Two slots sharing one material
// get two separate copies, because the first copy replaces only its own slot.
Material* Renderer::OwnInstanceFor(int slot) {
    auto index = static_cast<std::size_t>(slot);
    Material* current = materials_[index].Get();
    if (current && OwnsInstance(current))
        return current;
    Material* copy =
        current ? Material::CreateCopy(*current) : Material::Create("Default-Material");
    // Drops entries whose material is already gone, so the list does not grow with dead
    // references.
    std::erase_if(ownInstances_, [](const Ref<Material>& r) { return r.IsNull(); });
    ownInstances_.emplace_back(copy);
    materials_[index] = Ref<Material>(copy);
    return copy;
}

Material* Renderer::material() {
    // OwnInstanceFor needs a slot to index; the empty one added here then receives a default
    // material.
    if (materials_.empty())
        materials_.emplace_back();
    return OwnInstanceFor(0);
}

std::vector<Material*> Renderer::materials() {
    std::vector<Material*> out;
    for (int i = 0; i < materialCount(); ++i)
        out.push_back(OwnInstanceFor(i));
    return out;
}

void Renderer::SetPropertyBlock(const MaterialPropertyBlock& block) {
    if (block.isEmpty()) {
        // An empty block is stored as no block at all, which lets HasPropertyBlock and
        // PropertyBlockFor test presence alone.
        block_.reset();
    } else {
        block_ = block;
    }
}

void Renderer::SetPropertyBlock(const MaterialPropertyBlock& block, int materialIndex) {
    if (materialIndex < 0) {
        Log::Error("Renderer.SetPropertyBlock : negative material index on " + DebugName());
        return;
    }
    auto index = static_cast<std::size_t>(materialIndex);
    if (block.isEmpty()) {
        if (index < slotBlocks_.size())
            slotBlocks_[index].reset();
        return;
    }
    // The index is not compared with materialCount(), so a block may be set before its slot
    // exists. Setting index 3 on an empty list makes four entries; 0 to 2 hold nothing and still
    // fall back to the renderer-wide block.
    if (index >= slotBlocks_.size())
        slotBlocks_.resize(index + 1);
    slotBlocks_[index] = block;
}

void Renderer::GetPropertyBlock(MaterialPropertyBlock& out) const {
    out = block_ ? *block_ : MaterialPropertyBlock();
}

void Renderer::GetPropertyBlock(MaterialPropertyBlock& out, int materialIndex) const {
    auto index = static_cast<std::size_t>(materialIndex);
    // Reports the slot's own block only, without the fallback that PropertyBlockFor applies. The
    // sign test matters because a negative index becomes a huge one in the cast.
    if (materialIndex >= 0 && index < slotBlocks_.size() && slotBlocks_[index]) {
        out = *slotBlocks_[index];
    } else {
        out.Clear();
    }
}

bool Renderer::HasPropertyBlock() const {
    return block_.has_value() ||
           std::any_of(slotBlocks_.begin(), slotBlocks_.end(),
                       [](const std::optional<MaterialPropertyBlock>& b) { return b.has_value(); });
}

// The pointer leads into this renderer's own storage, so use it before the next SetPropertyBlock
// call, which may reset or move the block.
const MaterialPropertyBlock* Renderer::PropertyBlockFor(int slot) const {
    auto index = static_cast<std::size_t>(slot);
    if (slot >= 0 && index < slotBlocks_.size() && slotBlocks_[index])
        return &*slotBlocks_[index];
    return block_ ? &*block_ : nullptr;
}

Bounds Renderer::bounds() const {
    return Bounds(transform().position(), Vector3::zero());
}

// This is the live list, not a copy: enabling or disabling a renderer while iterating over it
// invalidates the iterators.
const std::vector<Renderer*>& Renderer::allRenderers() {
    return Registry();
}

void Renderer::OnEnable() {
    auto& renderers = Registry();
    if (std::find(renderers.begin(), renderers.end(), this) != renderers.end())
        return;
    // The binary search relies on the list staying sorted by creation index. With 2, 5 and 9
    // present, 7 goes in before 9, so a re-enabled renderer returns to its old place.
    auto at = std::upper_bound(
        renderers.begin(), renderers.end(), this,
        [](Renderer* a, Renderer* b) { return a->creationIndex() < b->creationIndex(); });
    renderers.insert(at, this);
}

void Renderer::OnDisable() {
    std::erase(Registry(), this);
}

void Renderer::OnDestroy() {
    // Must come before the search below, or this renderer's own slots would count as another user
    // and keep its copies alive.
    std::erase(Registry(), this);
    for (const Ref<Material>& instance : ownInstances_) {
        Material* m = instance.Get();
        if (!m)
            continue;
        // A copy of this renderer's object may still show the instance.
        bool shownElsewhere = false;
        for (Renderer* other : Registry()) {
            const auto& slots = other->sharedMaterials();
            if (std::any_of(slots.begin(), slots.end(),
                            [&](const Ref<Material>& r) { return r.Get() == m; })) {
                shownElsewhere = true;
                break;
            }
        }
        if (!shownElsewhere)
            Material::Destroy(m);
    }
    ownInstances_.clear();
}

std::shared_ptr<Mesh> MeshFilter::sharedMesh() const {
    if (mesh_ || builtinMesh.empty())
        return mesh_;
    std::shared_ptr<Mesh> builtin = Mesh::Builtin(builtinMesh);
    // Remembers the last unknown name, so repeated calls log once, while a change to a different
    // unknown name warns again.
    if (!builtin && warnedName_ != builtinMesh) {
        warnedName_ = builtinMesh;
        Log::Warning("MeshFilter : unknown built-in mesh '" + builtinMesh + "' on " +
                     sceneObject().Path() + " (use Cube, Sphere, Cylinder, Plane or Quad)");
    }
    return builtin;
}

void MeshFilter::SetSharedMesh(std::shared_ptr<Mesh> mesh) {
    mesh_ = std::move(mesh);
}

std::shared_ptr<Mesh> MeshRenderer::mesh() const {
    MeshFilter* filter = GetComponent<MeshFilter>();
    return filter ? filter->sharedMesh() : nullptr;
}

Bounds MeshRenderer::bounds() const {
    std::shared_ptr<Mesh> m = mesh();
    if (!m || m->vertexCount() == 0)
        return Renderer::bounds();
    Matrix4x4 world = LocalToWorldMatrix(transform());
    const Bounds& local = m->bounds();
    Vector3 centre = world.MultiplyPoint3x4(local.center);
    // The world extents of a transformed box: |M| times the local extents.
    Vector3 e = local.extents;
    // Absolute values stop terms of opposite sign from cancelling, so the axis-aligned result
    // encloses the turned box. Extents (1, 1, 1) turned 45 degrees about Y give about (1.41, 1,
    // 1.41).
    Vector3 extents{
        std::abs(world(0, 0)) * e.x + std::abs(world(0, 1)) * e.y + std::abs(world(0, 2)) * e.z,
        std::abs(world(1, 0)) * e.x + std::abs(world(1, 1)) * e.y + std::abs(world(1, 2)) * e.z,
        std::abs(world(2, 0)) * e.x + std::abs(world(2, 1)) * e.y + std::abs(world(2, 2)) * e.z};
    Bounds b;
    b.center = centre;
    b.extents = extents;
    return b;
}

}  // namespace engine
