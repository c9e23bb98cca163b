// Materials, property blocks and the store of run-time materials. The store
// is per application run: a new run drops every material made by code.
#include "engine/render/Material.h"

#include <algorithm>
#include <set>

#include "engine/base/Log.h"
#include "engine/scene/AppStatic.h"
#include "engine/scene/TypeRegistry.h"

// Holds the look of surfaces, reaches it through property names, and merges a material with an
// optional property block into the values a draw uses. Materials made by code are owned by a store
// with two lists: Create puts them in the live one, Destroy moves them to the removed one, and
// ReleaseDestroyed frees them. Loaded materials never enter the store.
ENGINE_REGISTER_ASSET(engine::Material, engine::Asset);

namespace engine {
namespace {

constexpr std::string_view kColor = "_Color";
constexpr std::string_view kEmissionColor = "_EmissionColor";
constexpr std::string_view kEmissionIntensity = "_EmissionIntensity";
constexpr std::string_view kMainTex = "_MainTex";

// A run-time material sits in one list at a time: in live until Destroy, then in removed,
// unregistered but not yet freed.
struct RuntimeMaterials {
    std::vector<std::unique_ptr<Material>> live;
    std::vector<std::unique_ptr<Material>> removed;
};

RuntimeMaterials& Store() {
    static AppStatic<RuntimeMaterials> store;
    return *store;
}

void WarnUnknownProperty(std::string_view name) {
    // Shared by all materials and not reset between runs, so a name set every frame warns once per
    // process.
    static std::set<std::string, std::less<>> warned;
    if (warned.insert(std::string(name)).second)
        Log::Warning("Material : no property named '" + std::string(name) + "'; ignored");
}

// The result points into the list itself, so use it before the next Put or Clear, which may move
// or drop the entry.
template <class T>
const T* Find(const std::vector<std::pair<std::string, T>>& list, std::string_view name) {
    for (const auto& [key, value] : list) {
        if (key == name)
            return &value;
    }
    return nullptr;
}

// Replacing in place keeps each name unique, so the first match in Find is also the only one.
template <class T>
void Put(std::vector<std::pair<std::string, T>>& list, std::string_view name, T value) {
    for (auto& [key, old] : list) {
        if (key == name) {
            old = std::move(value);
            return;
        }
    }
    list.emplace_back(std::string(name), std::move(value));
}

}  // namespace

void MaterialPropertyBlock::SetColor(std::string_view name, Color value) {
    Put(colors_, name, value);
}

void MaterialPropertyBlock::SetFloat(std::string_view name, float value) {
    Put(floats_, name, value);
}

void MaterialPropertyBlock::SetTexture(std::string_view name, std::shared_ptr<Texture2D> value) {
    Put(textures_, name, std::move(value));
}

Color MaterialPropertyBlock::GetColor(std::string_view name) const {
    const Color* c = Find(colors_, name);
    return c ? *c : Color();
}

float MaterialPropertyBlock::GetFloat(std::string_view name) const {
    const float* f = Find(floats_, name);
    return f ? *f : 0.0f;
}

std::shared_ptr<Texture2D> MaterialPropertyBlock::GetTexture(std::string_view name) const {
    const auto* t = Find(textures_, name);
    return t ? *t : nullptr;
}

// The getters return the same value for an unset name as for one set to the default, so the Has
// methods are the only way to tell the two apart.
bool MaterialPropertyBlock::HasColor(std::string_view name) const {
    return Find(colors_, name) != nullptr;
}

bool MaterialPropertyBlock::HasFloat(std::string_view name) const {
    return Find(floats_, name) != nullptr;
}

bool MaterialPropertyBlock::HasTexture(std::string_view name) const {
    return Find(textures_, name) != nullptr;
}

void MaterialPropertyBlock::Clear() {
    colors_.clear();
    floats_.clear();
    textures_.clear();
}

Material::Material() = default;
Material::~Material() = default;

int Material::renderQueue() const {
    // Worked out on each call: with -1 stored, switching transparent on later moves the material
    // from 2000 to 3000, while a stored 2450 stays. Zero counts as an explicit queue.
    if (renderQueue_ >= 0)
        return renderQueue_;
    return transparent ? kTransparentQueue : kOpaqueQueue;
}

void Material::SetRenderQueue(int queue) {
    renderQueue_ = std::max(-1, queue);
}

bool Material::HasProperty(std::string_view name) const {
    return name == kColor || name == kEmissionColor || name == kEmissionIntensity ||
           name == kMainTex;
}

Color Material::GetColor(std::string_view name) const {
    if (name == kColor)
        return color;
    if (name == kEmissionColor)
        return emissionColor;
    return Color();
}

void Material::SetColor(std::string_view name, Color value) {
    if (name == kColor) {
        color = value;
    } else if (name == kEmissionColor) {
        emissionColor = value;
    } else {
        WarnUnknownProperty(name);
    }
}

float Material::GetFloat(std::string_view name) const {
    return name == kEmissionIntensity ? emissionIntensity : 0.0f;
}

void Material::SetFloat(std::string_view name, float value) {
    if (name == kEmissionIntensity) {
        emissionIntensity = value;
    } else {
        WarnUnknownProperty(name);
    }
}

std::shared_ptr<Texture2D> Material::GetTexture(std::string_view name) const {
    return name == kMainTex ? mainTexture : nullptr;
}

void Material::SetTexture(std::string_view name, std::shared_ptr<Texture2D> value) {
    if (name == kMainTex) {
        mainTexture = std::move(value);
    } else {
        WarnUnknownProperty(name);
    }
}

void Material::CopyPropertiesFrom(const Material& source) {
    color = source.color;
    emissionColor = source.emissionColor;
    emissionIntensity = source.emissionIntensity;
    transparent = source.transparent;
    mainTexture = source.mainTexture;
    // Copies the stored value, not the result of renderQueue(), so a -1 stays -1 and the copy goes
    // on following its own transparency.
    renderQueue_ = source.renderQueue_;
}

Material* Material::Create(std::string name) {
    auto material = std::make_unique<Material>();
    material->runtime_ = true;
    material->runtimeName_ = std::move(name);
    // Taken before the move, which leaves the unique_ptr null. The caller gets a pointer it does
    // not own.
    Material* made = material.get();
    Store().live.push_back(std::move(material));
    return made;
}

Material* Material::CreateCopy(const Material& source) {
    std::string base = source.runtime_ ? source.runtimeName_ : source.name();
    if (base.empty())
        base = "Material";
    Material* copy = Create(base + " (Instance)");
    copy->CopyPropertiesFrom(source);
    return copy;
}

void Material::Destroy(Material* material) {
    if (!material || !material->IsAlive())
        return;
    if (!material->runtime_) {
        Log::Warning("Material.Destroy : " + material->DebugName() +
                     " is a loaded asset and stays loaded");
        return;
    }
    auto& live = Store().live;
    auto it = std::find_if(live.begin(), live.end(),
                           [&](const std::unique_ptr<Material>& m) { return m.get() == material; });
    // Reached for a run-time material that the live list does not hold, such as one already moved
    // to removed.
    if (it == live.end())
        return;
    material->Unregister();
    // Moving the unique_ptr keeps the object at its address, so raw pointers hold until
    // ReleaseDestroyed. The erase below then only drops an empty slot.
    Store().removed.push_back(std::move(*it));
    live.erase(it);
}

std::string Material::DebugName() const {
    return runtime_ ? runtimeName_ : Asset::DebugName();
}

void Material::ReleaseDestroyed() {
    Store().removed.clear();
}

std::size_t Material::RuntimeCount() {
    return Store().live.size();
}

SurfaceLook ResolveLook(const Material& material, const MaterialPropertyBlock* block) {
    SurfaceLook look;
    look.color = material.color;
    Color emission = material.emissionColor;
    float intensity = material.emissionIntensity;
    look.texture = material.mainTexture.get();
    if (block) {
        if (block->HasColor(kColor))
            look.color = block->GetColor(kColor);
        if (block->HasColor(kEmissionColor))
            emission = block->GetColor(kEmissionColor);
        if (block->HasFloat(kEmissionIntensity))
            intensity = block->GetFloat(kEmissionIntensity);
        // An entry set to null still counts as set, so a block can take the texture off a
        // material. The look keeps only a raw pointer, so the block or material must hold the
        // texture for as long as the look is used.
        if (block->HasTexture(kMainTex))
            look.texture = block->GetTexture(kMainTex).get();
    }
    look.emission = emission * intensity;
    // Emission adds to the colour only; the alpha of the surface comes from its base colour.
    look.emission.a = 0.0f;
    // Transparency and queue come from the material alone; a block cannot change them.
    look.transparent = material.transparent;
    look.renderQueue = material.renderQueue();
    return look;
}

}  // namespace engine
