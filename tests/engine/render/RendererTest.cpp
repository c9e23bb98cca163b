// Renderers without GL: material slots and per-renderer instances, their
// clean-up, property blocks and the look they resolve to, render queues,
// mesh filters' built-in meshes, the light choice and the null back end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/Resources.h"
#include "engine/assets/SceneFile.h"
#include "engine/base/Log.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderBackend.h"
#include "engine/scene/Lifecycle.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "engine/scene/Transform.h"
#include "engine/scene/TypeRegistry.h"

namespace engine::testing {
namespace {

// Checks the rules around renderers that need no pixels: who owns a material, which value wins and
// what is registered. The tests build objects through world.Load, change materials, blocks,
// filters or lights, and read the outcome back through getters, Ref handles and captured log
// messages. Much of this state is shared by the whole run, such as runtime materials, built-in
// meshes, the renderer list and the render settings, so several tests start a new application run
// to see it reset.
class RendererTest : public ::testing::Test {
protected:
    // Each call adds an object to the same world, so renderers made in turn exist side by side. A
    // null material is allowed and used by tests that do not look at materials.
    MeshRenderer* MakeRenderer(Material* material, const char* name = "Car") {
        MeshRenderer* renderer = nullptr;
        world.Load([&] {
            SceneObject* object = SceneObject::Create(name);
            object->AddComponent<MeshFilter>()->builtinMesh = "Cube";
            renderer = object->AddComponent<MeshRenderer>();
            renderer->SetSharedMaterial(material);
        });
        return renderer;
    }

    TestWorld world;
};

TEST_F(RendererTest, OwnInstanceIsMadeOnceAndLeavesTheSharedMaterialAlone) {
    Material* shared = Material::Create("Paint");
    shared->color = Color::red();
    MeshRenderer* a = MakeRenderer(shared, "A");
    MeshRenderer* b = MakeRenderer(shared, "B");

    // The first call copies the shared material, puts the copy in the renderer's slot and records
    // it as owned. Later calls find an owned instance there and return it, which is why the shared
    // getter now gives the same pointer.
    Material* own = a->material();
    ASSERT_NE(own, shared);
    EXPECT_EQ(own->DebugName(), "Paint (Instance)");
    EXPECT_EQ(own->color, Color::red());
    EXPECT_EQ(a->material(), own);
    EXPECT_EQ(a->sharedMaterial(), own);
    EXPECT_TRUE(a->OwnsInstance(own));
    own->color = Color::blue();
    EXPECT_EQ(shared->color, Color::red());
    EXPECT_EQ(b->sharedMaterial(), shared);

    // Another renderer's instance put in b's slot is still not b's own.
    b->SetSharedMaterial(own);
    Material* bOwn = b->material();
    EXPECT_NE(bOwn, own);
    EXPECT_EQ(bOwn->color, Color::blue());
}

TEST_F(RendererTest, DestroyedRendererTakesItsInstancesUnlessOthersShowThem) {
    Material* shared = Material::Create();
    MeshRenderer* a = MakeRenderer(shared, "A");
    // A Ref turns false once its target is destroyed, so it can be tested afterwards where a plain
    // pointer could not.
    Ref<Material> own = a->material();
    // Copying the object copies the slot's pointer: both renderers show one instance, but only a
    // owns it.
    SceneObject* copy = Instantiate(a->sceneObject());
    auto* copyRenderer = copy->GetComponent<MeshRenderer>();
    EXPECT_EQ(copyRenderer->sharedMaterial(), own.Get());
    // The copy still shows the instance: it stays.
    DestroyImmediate(&a->sceneObject());
    EXPECT_TRUE(own);
    // Now nobody shows it, but the copy never owned it: it stays until the
    // run ends. The copy's own instance goes with the copy.
    Ref<Material> copyOwn = copyRenderer->material();
    DestroyImmediate(copy);
    EXPECT_FALSE(copyOwn);
    EXPECT_TRUE(own);
    // No renderer ever owned the material made by the test itself, so it outlives both of them.
    EXPECT_TRUE(Ref<Material>(shared));
}

TEST_F(RendererTest, RuntimeMaterialsDieOnDestroyAndWithTheRun) {
    Material* m = Material::Create();
    Ref<Material> ref = m;
    MeshRenderer* renderer = MakeRenderer(m);
    // The destruction shows at once in the Ref and in the renderer's slot, which reads as null,
    // while the storage stays until the next render.
    Material::Destroy(m);
    EXPECT_FALSE(ref);
    EXPECT_EQ(renderer->sharedMaterial(), nullptr);
    world.Step();  // the render releases the storage
    Material* other = Material::Create();
    Ref<Material> otherRef = other;
    // Only the new material counts, since the step above released the destroyed one.
    EXPECT_EQ(Material::RuntimeCount(), 1u);
    TestWorld::NewApplicationRun();
    EXPECT_FALSE(otherRef);
    EXPECT_EQ(Material::RuntimeCount(), 0u);
}

TEST_F(RendererTest, PropertyBlocksOverrideTheMaterialPerRendererAndSlot) {
    Material* m = Material::Create();
    m->color = Color::red();
    m->emissionColor = {0.5f, 0.25f, 0, 1};
    m->emissionIntensity = 2;
    MeshRenderer* renderer = MakeRenderer(m);
    SurfaceLook plain = ResolveLook(*m, renderer->PropertyBlockFor(0));
    EXPECT_EQ(plain.color, Color::red());
    // The emission is already multiplied by the intensity, (0.5, 0.25, 0) x 2, and its alpha comes
    // out as 0 although the material's was 1.
    EXPECT_EQ(plain.emission, Color(1, 0.5f, 0, 0));

    MaterialPropertyBlock all;
    all.SetColor("_Color", Color::green());
    // Without an index the block applies to the whole renderer, and serves the slots that have no
    // block of their own.
    renderer->SetPropertyBlock(all);
    MaterialPropertyBlock slot;
    slot.SetColor("_EmissionColor", Color::white());
    slot.SetFloat("_EmissionIntensity", 0.5f);
    slot.SetColor("_Unknown", Color::white());  // kept, ignored when drawing
    // Slot 1 can hold a block although just one material was assigned.
    renderer->SetPropertyBlock(slot, 1);
    EXPECT_TRUE(renderer->HasPropertyBlock());

    EXPECT_EQ(ResolveLook(*m, renderer->PropertyBlockFor(0)).color, Color::green());
    SurfaceLook second = ResolveLook(*m, renderer->PropertyBlockFor(1));
    // Blocks are not merged: slot 1 sets no colour, so it falls back to the material's red, not to
    // the green of the renderer's block.
    EXPECT_EQ(second.color, Color::red());  // the slot's block replaces the renderer's
    EXPECT_EQ(second.emission, Color(0.5f, 0.5f, 0.5f, 0));

    MaterialPropertyBlock read;
    renderer->GetPropertyBlock(read, 1);
    EXPECT_EQ(read.GetColor("_Unknown"), Color::white());
    EXPECT_EQ(read.GetFloat("_Missing"), 0.0f);
    // An empty block removes the stored one. Both the slot's and the renderer's have to go before
    // the renderer reports none.
    renderer->SetPropertyBlock(MaterialPropertyBlock(), 1);
    renderer->SetPropertyBlock(MaterialPropertyBlock());
    EXPECT_FALSE(renderer->HasPropertyBlock());
    EXPECT_EQ(m->color, Color::red());
}

TEST_F(RendererTest, MaterialPropertiesByNameAndRenderQueues) {
    Material* m = Material::Create();
    m->SetColor("_Color", Color::blue());
    m->SetFloat("_EmissionIntensity", 3);
    EXPECT_EQ(m->color, Color::blue());
    EXPECT_EQ(m->GetFloat("_EmissionIntensity"), 3);
    EXPECT_TRUE(m->HasProperty("_EmissionColor"));
    LogCapture log;
    // Setting an unknown property stores nothing, and repeating it must not flood the log, hence
    // at most one warning for two calls.
    m->SetColor("_TintColor", Color::red());
    m->SetColor("_TintColor", Color::red());
    EXPECT_FALSE(m->HasProperty("_TintColor"));
    EXPECT_EQ(m->GetColor("_TintColor"), Color());
    EXPECT_LE(log.Count(LogLevel::Warning, "_TintColor"), 1u);

    EXPECT_EQ(m->renderQueue(), Material::kOpaqueQueue);
    m->transparent = true;
    EXPECT_EQ(m->renderQueue(), Material::kTransparentQueue);
    // An explicit queue wins over the one derived from the transparent flag. A negative value, as
    // below, drops it and returns to the derived queue.
    m->SetRenderQueue(2450);
    EXPECT_EQ(m->renderQueue(), 2450);
    m->SetRenderQueue(-7);
    EXPECT_EQ(m->renderQueue(), Material::kTransparentQueue);

    // Material is an asset type that authored files can name.
    const TypeInfo* type = TypeRegistry::FindByName("Material", nullptr, TypeKind::Asset);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->name(), "engine::Material");
}

TEST_F(RendererTest, MeshFilterBuiltinsAndBounds) {
    MeshRenderer* renderer = MakeRenderer(nullptr);
    auto* filter = renderer->GetComponent<MeshFilter>();
    EXPECT_EQ(renderer->mesh(), Mesh::Builtin("Cube"));
    renderer->transform().SetPosition({1, 2, 3});
    renderer->transform().SetLocalScale({2, 4, 6});
    renderer->transform().SetRotation(Quaternion::Euler(0, 90, 0));
    Bounds b = renderer->bounds();
    EXPECT_NEAR(Vector3::Distance(b.center, {1, 2, 3}), 0, 1e-4f);
    // The unit cube scaled to (2, 4, 6) and turned by 90 degrees about Y swaps its x and z
    // extents, giving (6, 4, 2).
    EXPECT_NEAR(Vector3::Distance(b.size(), {6, 4, 2}), 0, 1e-4f);

    auto own = Mesh::CreateQuad();
    // An assigned mesh takes precedence over the built-in name, which is still set. Assigning null
    // hands control back to the name.
    filter->SetSharedMesh(own);
    EXPECT_EQ(renderer->mesh(), own);
    filter->SetSharedMesh(nullptr);
    LogCapture log;
    filter->builtinMesh = "Torus";
    EXPECT_EQ(filter->sharedMesh(), nullptr);
    // Asked twice on purpose: the unknown name is looked up again but warned about once.
    EXPECT_EQ(filter->sharedMesh(), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Warning, "Torus"), 1u);

    // A copy keeps the built-in name and the material slots.
    filter->builtinMesh = "Sphere";
    SceneObject* copy = Instantiate(renderer->sceneObject());
    EXPECT_EQ(copy->GetComponent<MeshRenderer>()->mesh(), Mesh::Builtin("Sphere"));
    EXPECT_EQ(copy->GetComponent<MeshRenderer>()->materialCount(), 1);
}

TEST_F(RendererTest, AuthoredObjectsBuildFromBuiltinMeshesAndMaterialAssets) {
    namespace fs = std::filesystem;
    // The process id keeps test processes running at the same time out of each other's files.
    fs::path dir = fs::temp_directory_path() / ("getaway-render-" + std::to_string(::getpid()));
    fs::create_directories(dir / "resources" / "materials");
    fs::create_directories(dir / "scenes");
    std::ofstream(dir / "resources" / "materials" / "paint.asset.json") << R"({
        "type": "engine::Material",
        "fields": {"color": "#FF8000", "emissionColor": [0, 0, 1], "emissionIntensity": 2,
                   "transparent": true, "renderQueue": 2400}})";
    std::ofstream(dir / "scenes" / "Car.scene.json") << R"({"objects": [{"name": "Car",
        "components": [
          {"type": "MeshFilter", "fields": {"builtinMesh": "Cylinder"}},
          {"type": "MeshRenderer", "fields": {"materials": [
              {"asset": "materials/paint"}, null]}}]}]})";
    // Comes before the load because the scene path and the material key are relative to this
    // directory.
    Resources::SetGameDirectory(dir);
    SceneManager::RegisterScene("Car", std::make_shared<FileSceneSource>("scenes/Car.scene.json"));
    ASSERT_TRUE(SceneManager::LoadSceneNow("Car"));

    auto* renderer = FindObjectOfType<MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->mesh(), Mesh::Builtin("Cylinder"));
    // The null entry in the file keeps its place as an empty slot, so later slots would not shift.
    ASSERT_EQ(renderer->materialCount(), 2);
    Material* paint = renderer->sharedMaterial();
    ASSERT_NE(paint, nullptr);
    // The scene and a direct load give the same object, so a change to the asset is seen by both.
    EXPECT_EQ(paint, Resources::Load<Material>("materials/paint"));
    // The hex byte 80 is 128, so green is 128/255 and not exactly one half.
    EXPECT_TRUE(Color::Approximately(paint->color, {1, 128 / 255.0f, 0, 1}));
    EXPECT_EQ(paint->emissionColor, Color(0, 0, 1));
    EXPECT_TRUE(paint->transparent);
    // The authored queue wins over the transparent flag, as it does when set from code.
    EXPECT_EQ(paint->renderQueue(), 2400);
    EXPECT_EQ(renderer->GetSharedMaterial(1), nullptr);
    // A loaded material is not destroyed by code.
    LogCapture log;
    // Destroy refuses with a warning, and the renderer's slot keeps pointing at the material.
    Material::Destroy(paint);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "loaded asset"));
    EXPECT_EQ(renderer->sharedMaterial(), paint);

    TestWorld::NewApplicationRun();
    fs::remove_all(dir);
}

TEST_F(RendererTest, OnlyEnabledRenderersOnActiveObjectsAreRegistered) {
    MeshRenderer* a = MakeRenderer(nullptr, "A");
    MeshRenderer* b = MakeRenderer(nullptr, "B");
    // The list keeps the order in which the renderers were made, so the vectors can be compared
    // directly.
    EXPECT_EQ(Renderer::allRenderers(), (std::vector<Renderer*>{a, b}));
    a->SetEnabled(false);
    EXPECT_EQ(Renderer::allRenderers(), (std::vector<Renderer*>{b}));
    a->SetEnabled(true);
    // The component itself stays enabled; an inactive object is enough to take it off the list.
    b->sceneObject().SetActive(false);
    EXPECT_EQ(Renderer::allRenderers(), (std::vector<Renderer*>{a}));
}

TEST_F(RendererTest, TheSunOrElseTheFirstEnabledLightLightsTheScene) {
    EXPECT_EQ(RenderSettings::ActiveLight(), nullptr);
    Light* first = nullptr;
    Light* second = nullptr;
    world.Load([&] {
        first = SceneObject::Create("L1")->AddComponent<Light>();
        second = SceneObject::Create("L2")->AddComponent<Light>();
    });
    EXPECT_EQ(RenderSettings::ActiveLight(), first);
    RenderSettings::SetSun(second);
    EXPECT_EQ(RenderSettings::ActiveLight(), second);
    // The second light is still set as the sun here, but a disabled sun is passed over in favour
    // of the first enabled light.
    second->SetEnabled(false);
    EXPECT_EQ(RenderSettings::ActiveLight(), first);
    RenderSettings::SetAmbientLight(Color::red());
    // Ambient colour and sun belong to the run, so a new one returns them to their defaults.
    TestWorld::NewApplicationRun();
    EXPECT_EQ(RenderSettings::ambientLight(), RenderSettings::kDefaultAmbient);
    EXPECT_EQ(RenderSettings::sun(), nullptr);
}

TEST_F(RendererTest, NullBackendDrawsNothingAndRefusesScreenshots) {
    // No window is opened in this fixture, so the back end that draws nothing is the active one.
    EXPECT_FALSE(RenderBackend::Active().drawsPixels());
    MakeRenderer(Material::Create());
    // Stepping with a visible object must still work, although no frame can be read afterwards.
    world.Step(2);
    FrameImage image;
    EXPECT_FALSE(RenderBackend::Active().ReadFrame(image));
    LogCapture log;
    EXPECT_FALSE(WriteScreenshot("/tmp/never-written.png"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "draws no pixels"));
}

}  // namespace
}  // namespace engine::testing
