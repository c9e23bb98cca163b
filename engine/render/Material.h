// Materials and property blocks: how a surface looks.
//
// A Material is an asset: authored ones load through Resources (a
// ".asset.json" file of type engine::Material) and are shared by every
// renderer that names them; run-time ones are made by code (Create,
// CreateCopy, a renderer's own instance) and live until Destroy or the end
// of the application run. Renderers hold them by Ref, so a destroyed
// material reads null in every slot at once.
//
// The look is one lit colour model: base = colour x main texture x vertex
// colour; lit = base x (ambient + light colour x light intensity x N.L) +
// emission colour x emission intensity; alpha = base alpha, blended only
// when `transparent`. Shader-style property names reach the same values:
// "_Color" and "_EmissionColor" (colours), "_EmissionIntensity" (float),
// "_MainTex" (texture).
//
// Render queue: materials draw in increasing queue; queues up to 2500 are
// opaque (front to back within a queue), higher ones transparent (back to
// front within a queue). The stored value -1 means "from the transparency":
// 2000 for opaque, 3000 for transparent materials.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/math/Color.h"
#include "engine/render/Texture.h"

namespace engine {

// Per-renderer overrides of material properties, set through
// Renderer::SetPropertyBlock. Unknown names are kept (and ignored when
// drawing); reading a name that was never set gives zero / null.
class MaterialPropertyBlock {
public:
    void SetColor(std::string_view name, Color value);
    void SetFloat(std::string_view name, float value);
    void SetTexture(std::string_view name, std::shared_ptr<Texture2D> value);
    Color GetColor(std::string_view name) const;
    float GetFloat(std::string_view name) const;
    std::shared_ptr<Texture2D> GetTexture(std::string_view name) const;
    bool HasColor(std::string_view name) const;
    bool HasFloat(std::string_view name) const;
    bool HasTexture(std::string_view name) const;

    void Clear();
    bool isEmpty() const { return colors_.empty() && floats_.empty() && textures_.empty(); }

private:
    std::vector<std::pair<std::string, Color>> colors_;
    std::vector<std::pair<std::string, float>> floats_;
    std::vector<std::pair<std::string, std::shared_ptr<Texture2D>>> textures_;
};

class Material : public Asset {
public:
    static constexpr int kOpaqueQueue = 2000;
    static constexpr int kTransparentQueue = 3000;
    // Queues above this one are drawn as transparent.
    static constexpr int kLastOpaqueQueue = 2500;

    Material();
    ~Material() override;

    Color color = Color::white();
    Color emissionColor = Color::black();
    float emissionIntensity = 1.0f;
    bool transparent = false;
    // Optional; white when absent. Set by code (not an authored field).
    std::shared_ptr<Texture2D> mainTexture;

    template <class V>
    void Fields(V& v) {
        Asset::Fields(v);
        v("color", color);
        v("emissionColor", emissionColor);
        v("emissionIntensity", emissionIntensity);
        v("transparent", transparent);
        v("renderQueue", renderQueue_);
    }

    // The queue it draws in (see above).
    int renderQueue() const;
    // -1 goes back to the queue of its transparency; other negative values
    // count as -1.
    void SetRenderQueue(int queue);

    // The known property names above; false for others.
    bool HasProperty(std::string_view name) const;
    // Unknown names read as zero / null and are ignored when set (with one
    // warning per name).
    Color GetColor(std::string_view name) const;
    void SetColor(std::string_view name, Color value);
    float GetFloat(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    std::shared_ptr<Texture2D> GetTexture(std::string_view name) const;
    void SetTexture(std::string_view name, std::shared_ptr<Texture2D> value);

    // Every look property of `source` (not its identity).
    void CopyPropertiesFrom(const Material& source);

    // A new run-time material with default properties.
    static Material* Create(std::string name = "Material");
    // A new run-time material with the properties of `source`, named after
    // it with " (Instance)".
    static Material* CreateCopy(const Material& source);
    // Removes a run-time material at once: every Ref to it reads null. Its
    // storage goes at the end of the frame's render, so a pointer still on
    // the stack stays valid until then. Loaded assets are not destroyed
    // (a warning says so); null does nothing.
    static void Destroy(Material* material);
    // Made by code rather than loaded.
    bool isRuntime() const { return runtime_; }
    std::string DebugName() const override;

    // Frees the storage of destroyed run-time materials (the renderer calls
    // this at the end of each frame).
    static void ReleaseDestroyed();
    // Run-time materials alive now (for leak checks in tests).
    static std::size_t RuntimeCount();

private:
    int renderQueue_ = -1;
    bool runtime_ = false;
    std::string runtimeName_;
};

// The values a draw uses: a material with a property block applied.
struct SurfaceLook {
    Color color;
    // Emission colour times intensity.
    Color emission;
    const Texture2D* texture = nullptr;
    bool transparent = false;
    int renderQueue = Material::kOpaqueQueue;
};

// `block` may be null.
SurfaceLook ResolveLook(const Material& material, const MaterialPropertyBlock* block);

}  // namespace engine
