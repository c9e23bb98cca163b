// Real pixels from the GL renderer through a headless (offscreen, EGL)
// window: meshes lit and culled, queues and cameras in order, the UI
// toolkit's images on exact pixels with their fills and group alpha, its
// texts, painted quads, and the PNG screenshot. Where no offscreen GL context
// can start, every test skips with the reason.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/app/Window.h"
#include "engine/base/Log.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Font.h"
#include "engine/render/GlRenderBackend.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/UiPainter.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TestWorld.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine::testing {
namespace {

// Renders small scenes into an offscreen window and checks the pixels read back. A test opens the
// window first, builds its scene inside world.Load or installs a UI draw source, then steps one
// frame and samples the image. Pixel coordinates count from the bottom left, while the PNG test
// checks the file's top-first rows separately. Changes made between two renders show in the
// second, so several tests reuse one scene for a chain of cases. The fixture owns the world and
// the window, and its teardown clears the draw source before closing the window.
constexpr float kTolerance = 2.5f / 255.0f;

// Allows two and a half steps of an 8-bit channel, about 0.0098, to absorb rounding in the frame
// buffer and the blending. Alpha is not compared.
void ExpectColor(Color actual, Color expected, const std::string& where) {
    EXPECT_NEAR(actual.r, expected.r, kTolerance) << where;
    EXPECT_NEAR(actual.g, expected.g, kTolerance) << where;
    EXPECT_NEAR(actual.b, expected.b, kTolerance) << where;
}

class RenderPixelTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The draw source is set through a free function and outlives the test body. Its quads may
        // hold plain pointers to textures that the body has already released, so it has to go
        // before anything else paints.
        SetUiDrawSource({});
        window.Close();
    }

    // Opens the offscreen window; false (and the test skips) without GL.
    bool Open(int width, int height) {
        // Lets one test open several windows in turn, as the image coverage test does with its two
        // sizes.
        window.Close();
        WindowOptions options;
        options.headless = true;
        options.width = width;
        options.height = height;
        // Must exist before the window opens, because the first message logged during opening
        // becomes the skip reason.
        LogCapture capture;
        window.Open(options);
        // Opening can leave a window without pixel output, so the test asks for that ability
        // instead of relying on the call having returned.
        if (!window.rendersPixels()) {
            std::string why = capture.Entries().empty() ? "unknown" : capture.Entries()[0].text;
            skipReason = "no offscreen GL context: " + why;
            return false;
        }
        return true;
    }

    // The default position is the origin, and the unrotated camera looks along +Z. Shapes at
    // positive z are therefore in front of it.
    Camera* MakeCamera(Color background, Vector3 position = {}) {
        auto* camera = SceneObject::Create("Camera")->AddComponent<Camera>();
        camera->backgroundColor = background;
        camera->transform().SetPosition(position);
        return camera;
    }

    // The shape string names both the scene object and the built-in mesh, so it must be a name
    // that Mesh::Builtin knows, in the right case.
    MeshRenderer* MakeShape(const char* shape, Vector3 position, Material* material) {
        SceneObject* object = SceneObject::Create(shape);
        object->AddComponent<MeshFilter>()->builtinMesh = shape;
        auto* renderer = object->AddComponent<MeshRenderer>();
        renderer->SetSharedMaterial(material);
        object->transform().SetPosition(position);
        return renderer;
    }

    static Material* Plain(Color color) {
        Material* m = Material::Create();
        m->color = color;
        return m;
    }

    // Steps the world by one frame and then reads that frame back, so each call advances the
    // scene. It uses EXPECT_TRUE because the ASSERT macros need a function returning void; after a
    // failed read the caller gets whatever the image holds.
    FrameImage Render() {
        world.Step();
        FrameImage image;
        EXPECT_TRUE(RenderBackend::Active().ReadFrame(image));
        return image;
    }

    TestWorld world;
    Window window;
    std::string skipReason;
};

// A macro rather than a function, because GTEST_SKIP returns from the function it stands in and
// that has to be the test body. The do/while makes it act as a single statement.
#define OPEN_OR_SKIP(w, h)              \
    do {                                \
        if (!Open(w, h))                \
            GTEST_SKIP() << skipReason; \
    } while (0)

TEST_F(RenderPixelTest, RedCubeInFrontOfTheCameraOverTheClearColour) {
    OPEN_OR_SKIP(160, 240);
    Color background{0.1f, 0.2f, 0.6f};
    Camera* camera = nullptr;
    world.Load([&] {
        camera = MakeCamera(background);
        MakeShape("Cube", {0, 0, 4}, Plain(Color::red()));
        auto* light = SceneObject::Create("Sun")->AddComponent<Light>();
        light->transform().SetRotation(Quaternion::Euler(30, 20, 0));
    });
    FrameImage image = Render();
    ASSERT_EQ(image.width, 160);
    ASSERT_EQ(image.height, 240);
    // Projecting the cube's centre ties the camera's own arithmetic to the drawn picture. The cube
    // lies on the view axis, so this should land at the middle, around (80, 120).
    Vector3 centre = camera->WorldToScreenPoint({0, 0, 4});
    Color c = image.At(static_cast<int>(centre.x), static_cast<int>(centre.y));
    // Ratios rather than an exact colour, since the tilted light shades the red. The background
    // fails them, with 0.1 red against 0.6 blue.
    EXPECT_GT(c.r, 2 * c.g);
    EXPECT_GT(c.r, 2 * c.b);
    EXPECT_GT(c.r, 0.3f);
    // At distance 4 the unit cube stays clear of the corners, so they must show the clear colour
    // untouched.
    for (auto [x, y] : {std::pair{0, 0}, {159, 0}, {0, 239}, {159, 239}})
        ExpectColor(image.At(x, y), background,
                    "corner " + std::to_string(x) + "," + std::to_string(y));
}

TEST_F(RenderPixelTest, LightingAndEmissionFollowTheMaterial) {
    OPEN_OR_SKIP(64, 64);
    world.Load([&] {
        MakeCamera(Color::black());
        MakeShape("Quad", {0, 0, 2}, Plain(Color::white()));
    });
    // No light: ambient alone.
    RenderSettings::SetAmbientLight({0.25f, 0.5f, 0.75f});
    // The material is white, so the ambient colour comes through unchanged.
    ExpectColor(Render().At(32, 32), {0.25f, 0.5f, 0.75f}, "ambient only");
    // A light shining along +Z hits the quad's front (facing -Z) head on.
    RenderSettings::SetAmbientLight(Color::black());
    Light* light = nullptr;
    // This second load adds to the scene; the camera and the quad from the first one are still
    // there to be lit.
    world.Load([&] { light = SceneObject::Create("Sun")->AddComponent<Light>(); });
    light->color = {0.5f, 0.25f, 1.0f};
    // Light and surface meet head on, so the cosine factor is 1 and the white surface returns the
    // light's colour as it is.
    ExpectColor(Render().At(32, 32), {0.5f, 0.25f, 1.0f}, "direct light");
    // With the light off and the ambient black, anything still visible can come from emission
    // alone.
    light->SetEnabled(false);
    // Emission adds colour x intensity, and a property block overrides it.
    auto* renderer = Renderer::allRenderers().front();
    renderer->sharedMaterial()->emissionColor = {0.2f, 0.1f, 0.0f};
    renderer->sharedMaterial()->emissionIntensity = 2.0f;
    // Twice (0.2, 0.1, 0) gives (0.4, 0.2, 0).
    ExpectColor(Render().At(32, 32), {0.4f, 0.2f, 0.0f}, "emission");
    MaterialPropertyBlock block;
    // The block replaces the colour but not the intensity, which still comes from the material:
    // 0.3 x 2 = 0.6 blue.
    block.SetColor("_EmissionColor", {0.0f, 0.0f, 0.3f});
    renderer->SetPropertyBlock(block);
    ExpectColor(Render().At(32, 32), {0.0f, 0.0f, 0.6f}, "block emission");
}

TEST_F(RenderPixelTest, OnlyFrontFacesAreDrawn) {
    OPEN_OR_SKIP(64, 64);
    RenderSettings::SetAmbientLight(Color::white());
    MeshRenderer* quad = nullptr;
    world.Load([&] {
        MakeCamera(Color::black());
        quad = MakeShape("Quad", {0, 0, 2}, Plain(Color::green()));
    });
    ExpectColor(Render().At(32, 32), Color::green(), "front");
    // The half turn about Y keeps the quad over the middle pixel but points its front away, so the
    // black clear colour must show through.
    quad->transform().SetRotation(Quaternion::Euler(0, 180, 0));
    ExpectColor(Render().At(32, 32), Color::black(), "back");
    // A mirrored quad winds the other way on screen but still faces us.
    quad->transform().SetRotation(Quaternion::identity());
    // A negative scale on one axis reverses the winding of the projected triangles. The renderer
    // has to allow for that, or this quad would be culled as a back face.
    quad->transform().SetLocalScale({-1, 1, 1});
    ExpectColor(Render().At(32, 32), Color::green(), "mirrored front");
}

TEST_F(RenderPixelTest, NearerOpaqueWinsAndTransparentBlendsOverIt) {
    OPEN_OR_SKIP(64, 64);
    RenderSettings::SetAmbientLight(Color::white());
    Material* glass = nullptr;
    world.Load([&] {
        MakeCamera(Color::black());
        // Made first, drawn nearer: depth decides, not creation order.
        MakeShape("Quad", {0, 0, 2}, Plain(Color::red()));
        // Farther away but created later. Without the depth test blue would cover red, and the
        // blended result would be (0, 0.5, 0.5).
        MakeShape("Quad", {0, 0, 3}, Plain(Color::blue()));
        glass = Plain({0, 1, 0, 0.5f});
        glass->transparent = true;
        MakeShape("Quad", {0, 0, 1}, glass);
    });
    EXPECT_EQ(glass->renderQueue(), Material::kTransparentQueue);
    // Half of the glass's green plus half of the red behind it. The blue quad adds nothing, being
    // hidden by the red one.
    ExpectColor(Render().At(32, 32), {0.5f, 0.5f, 0}, "green glass over red");
}

// Culled: behind the camera, off to the side, past the far plane; kept:
// one in the middle and one across the edge of the view.
TEST_F(RenderPixelTest, ObjectsOutsideTheViewAreNotSubmittedAndThePictureIsTheSame) {
    OPEN_OR_SKIP(160, 240);
    world.Load([&] {
        MakeCamera({0.1f, 0.2f, 0.6f});
        SceneObject::Create("Sun")->AddComponent<Light>()->transform().SetRotation(
            Quaternion::Euler(30, 20, 0));
        Material* red = Plain(Color::red());
        MakeShape("Cube", {0, 0, 6}, red);
        MakeShape("Cube", {0, 0, -4}, red);
        MakeShape("Cube", {-6, 0, 6}, red);
        MakeShape("Sphere", {0, 0, 2000}, red);
        MeshRenderer* edge = MakeShape("Cube", {2.6f, 0.5f, 6}, red);
        edge->transform().SetRotation(Quaternion::Euler(10, 40, 0));
        edge->transform().SetLocalScale({1, 2, 0.5f});
    });
    // The cast to a reference throws if another back end is active, but the test gets this far
    // only with a window that renders pixels.
    auto& gl = dynamic_cast<GlRenderBackend&>(RenderBackend::Active());
    FrameImage culled = Render();
    // The cube in the middle and the one across the edge. With culling off, all five shapes are
    // submitted.
    EXPECT_EQ(gl.lastFrameMeshDraws(), 2);
    gl.SetFrustumCulling(false);
    FrameImage all = Render();
    EXPECT_EQ(gl.lastFrameMeshDraws(), 5);
    // Culling goes back on before the next assertion, which could end the test early.
    gl.SetFrustumCulling(true);
    ASSERT_EQ(culled.rgba.size(), all.rgba.size());
    // Compared inside EXPECT_TRUE so that a failure prints the message and not the pixel buffers,
    // 160 x 240 x 4 = 153600 bytes each.
    EXPECT_TRUE(culled.rgba == all.rgba) << "culling changed the picture";
    // Samples the last column, ten pixels above the middle. Two equal pictures could both lack the
    // edge cube, so its presence is checked by itself; the background would fail with 0.1 red
    // against 0.6 blue.
    Color edgeColour = culled.At(159, 120 + 10);
    EXPECT_GT(edgeColour.r, 2 * edgeColour.b) << "the cube across the edge is drawn";
}

TEST_F(RenderPixelTest, CamerasDrawInDepthOrderInTheirRectangles) {
    OPEN_OR_SKIP(100, 50);
    world.Load([&] {
        Camera* late = MakeCamera(Color::red());
        late->depth = 1;
        // The left half of 100 pixels is columns 0 to 49, hence the samples at 49 and 50 on either
        // side of the border.
        late->rect = {0, 0, 0.5f, 1};
        MakeCamera(Color::green());  // depth 0: drawn first, under `late`
    });
    FrameImage image = Render();
    ExpectColor(image.At(10, 25), Color::red(), "left");
    ExpectColor(image.At(49, 25), Color::red(), "left edge");
    ExpectColor(image.At(50, 25), Color::green(), "right edge");
    ExpectColor(image.At(90, 25), Color::green(), "right");
}

// Paints the given quads as the UI.
void PaintQuads(std::vector<UiQuad> quads) {
    SetUiDrawSource([quads](UiPainter& painter) {
        for (const UiQuad& q : quads)
            painter.DrawQuad(q);
    });
}

// A UI element of the toolkit at `r` (screen pixels from the bottom left) on
// an overlay canvas.
template <class T>
T* MakeUiElement(Rect r) {
    SceneObject* canvasObject = SceneObject::Create("Canvas");
    canvasObject->AddComponent<RectTransform>();
    canvasObject->AddComponent<Canvas>();
    SceneObject* o = SceneObject::Create("Element", &canvasObject->transform());
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = Vector2::zero();
    rt->anchorMax = Vector2::zero();
    rt->pivot = Vector2::zero();
    rt->anchoredPosition = r.position();
    rt->sizeDelta = r.size();
    return o->AddComponent<T>();
}

// Pixels whose brightness disagrees with "lit exactly where `shape` holds
// the pixel centre".
template <class Inside>
int WrongPixels(const FrameImage& image, Inside shape) {
    int wrong = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            bool inside = shape(Vector2{x + 0.5f, y + 0.5f});
            float v = image.At(x, y).r;
            if (inside ? v < 0.99f : v > 0.01f)
                ++wrong;
        }
    }
    return wrong;
}

TEST_F(RenderPixelTest, UiImageCoversExactlyThePixelsWhoseCentresItContains) {
    struct Case {
        int width, height;
        Rect rect;
    };
    // The second case uses odd sizes and a rectangle touching the left, right and top borders,
    // where a rounding error or an offset of one pixel would show.
    for (const Case& c : {Case{120, 80, {10, 20, 30, 40}}, Case{97, 203, {0, 150, 97, 53}}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        TestWorld::NewApplicationRun();  // before the window sets the screen
        OPEN_OR_SKIP(c.width, c.height);
        world.Load([&] { MakeUiElement<Image>(c.rect); });
        FrameImage image = Render();
        ASSERT_EQ(image.width, c.width);
        // For the first case the centres 10.5 to 39.5 lie inside, which is columns 10 to 39 and
        // rows 20 to 59.
        EXPECT_EQ(WrongPixels(image, [&](Vector2 p) { return c.rect.Contains(p); }), 0);
    }
}

TEST_F(RenderPixelTest, UiImageFillAndGroupAlphaShapeWhatIsDrawn) {
    OPEN_OR_SKIP(64, 64);
    Image* image = nullptr;
    world.Load([&] { image = MakeUiElement<Image>({8, 8, 40, 40}); });
    image->fillMethod = Image::FillMethod::Horizontal;
    // A quarter of the 40 pixel width is 10, so columns 8 to 17 stay lit.
    image->fillAmount = 0.25f;
    EXPECT_EQ(WrongPixels(Render(), [](Vector2 p) { return Rect(8, 8, 10, 40).Contains(p); }), 0);

    // A quarter of a radial fill from the bottom, clockwise: the lower left
    // quadrant (pixels on the diagonal cuts aside, it is exact here).
    image->fillMethod = Image::FillMethod::Radial360;
    // The fill amount is still 0.25 from the step above. The element's middle is (28, 28), so the
    // expected quadrant is 20 pixels square from (8, 8).
    image->fillOrigin = 0;
    EXPECT_EQ(WrongPixels(Render(), [](Vector2 p) { return Rect(8, 8, 20, 20).Contains(p); }), 0);

    // Back to a full fill, so the sampled pixel is covered and only the group's alpha dims it.
    image->fillAmount = 1;
    image->sceneObject().AddComponent<CanvasGroup>()->alpha = 0.5f;
    ExpectColor(Render().At(20, 20), {0.5f, 0.5f, 0.5f}, "half-faded white over black");
}

TEST_F(RenderPixelTest, UiTextDrawsInsideItsRect) {
    OPEN_OR_SKIP(200, 80);
    if (!Fonts::Available())
        GTEST_SKIP() << "the DejaVu font is not installed";
    Rect rect{20, 10, 160, 60};
    world.Load([&] {
        Text* text = MakeUiElement<Text>(rect);
        // The tag and the line break bring a style change and a second line into the layout being
        // checked.
        text->text = "Get <b>away</b>\nfast";
        text->fontSize = 22;
        text->color = Color::white();
        text->alignment = TextAnchor::MiddleCenter;
    });
    FrameImage image = Render();
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // Dim pixels count as unlit, so faint smoothed glyph edges do not affect either count.
            if (image.At(x, y).r < 0.25f)
                continue;
            (rect.Contains({x + 0.5f, y + 0.5f}) ? inside : outside)++;
        }
    }
    // Needed beside the check below, which a blank frame would also pass.
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
}

TEST_F(RenderPixelTest, UiQuadsTintTexturesAndBlendInPaintOrder) {
    OPEN_OR_SKIP(40, 20);
    // The quad receives just the plain pointer, so this shared pointer must live until the frame
    // is rendered.
    auto texture = std::make_shared<Texture2D>(2, 1);
    // Each texel spans 20 of the 40 pixels. Linear filtering would already mix some white into the
    // sample at x = 15.
    texture->SetFilterMode(FilterMode::Point);
    texture->SetPixel(0, 0, Color::red());
    texture->SetPixel(1, 0, Color::white());
    // The tint multiplies the texel: red times yellow stays red, and white becomes yellow. The
    // second quad has no texture and is painted later, so over the first ten columns it mixes half
    // blue with half red.
    PaintQuads({UiQuad{{0, 0, 40, 20}, {1, 1, 0, 1}, texture.get()},
                UiQuad{{0, 0, 10, 20}, {0, 0, 1, 0.5f}}});
    FrameImage image = Render();
    ExpectColor(image.At(15, 10), Color::red(), "red texel tinted yellow");
    ExpectColor(image.At(30, 10), {1, 1, 0}, "white texel tinted yellow");
    ExpectColor(image.At(5, 10), {0.5f, 0, 0.5f}, "half blue over red");
}

TEST_F(RenderPixelTest, ScreenshotIsTopRowFirstPng) {
    OPEN_OR_SKIP(32, 16);
    // Red in the top half only, so a file written bottom-up shows.
    PaintQuads({UiQuad{{0, 8, 32, 8}, Color::red()}});
    world.Step();
    auto path = std::filesystem::temp_directory_path() /
                ("render_screenshot_" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(WriteScreenshot(path.string()));
    int w = 0, h = 0, n = 0;
    // The final 4 asks stb_image for four bytes per pixel whatever the file stores, and the
    // offsets below depend on that.
    unsigned char* pixels = stbi_load(path.string().c_str(), &w, &h, &n, 4);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 16);
    EXPECT_EQ(pixels[0], 255);  // top left: red
    EXPECT_EQ(pixels[1], 0);
    // Row 15 starts after 15 x 32 pixels of four bytes, at byte 1920.
    EXPECT_EQ(pixels[(15 * 32) * 4], 0);        // bottom left: black
    EXPECT_EQ(pixels[(15 * 32) * 4 + 3], 255);  // opaque
    stbi_image_free(pixels);
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace engine::testing
