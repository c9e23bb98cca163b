// The active back end, the frame's render hook and PNG screenshots.
// stb_image_write's implementation comes from Debian's libstb, so it is only
// declared here.
#include "engine/render/RenderBackend.h"

#include <stb_image_write.h>

#include <algorithm>
#include <string>

#include "engine/base/Log.h"
#include "engine/base/WriteFileAtomically.h"
#include "engine/render/Material.h"
#include "engine/scene/Frame.h"
#include "engine/scene/TestWorld.h"

namespace engine {
namespace {

// Holds the active back end, draws it from a hook in the frame's Render stage and saves the last
// image as a PNG. With no back end set, Active() falls back to a shared NullRenderBackend, so
// callers need no null check. The hook and the static request functions share one DrawRequests: a
// request lasts until the next frame uses it up, and EnsureLastFrameDrawn makes up for a skipped
// draw.
NullRenderBackend& NullBackend() {
    static NullRenderBackend backend;
    return backend;
}

// Returns a reference to the pointer so that callers can reassign it; the back end is not owned.
RenderBackend*& ActivePointer() {
    static RenderBackend* active = nullptr;
    return active;
}

struct DrawRequests {
    bool onlyWhenRequested = false;
    bool requested = false;
    bool drewLast = false;
};

DrawRequests& Requests() {
    static DrawRequests requests;
    return requests;
}

void RenderFrame() {
    DrawRequests& r = Requests();
    r.drewLast = !r.onlyWhenRequested || r.requested;
    // Cleared before drawing, so a request made during Render() counts for the next frame.
    r.requested = false;
    if (r.drewLast)
        RenderBackend::Active().Render();
    // Runs after the draw, and on skipped frames too.
    Material::ReleaseDestroyed();
}

// The initialiser is run for its side effect, registering the hook at static initialisation; the
// value itself is unused.
[[maybe_unused]] const int kRenderHook = Frame::AddHook(FrameStage::Render, &RenderFrame);
[[maybe_unused]] const bool kResetRequests = [] {
    TestWorld::AddRunResetHook([] { Requests() = DrawRequests(); });
    return true;
}();

}  // namespace

Color FrameImage::At(int x, int y) const {
    if (width <= 0 || height <= 0)
        return Color();
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    // Rows are stored top first while y counts from the bottom. In a 4 x 3 image, pixel (1, 0) is
    // in row 2 and starts at byte (2 * 4 + 1) * 4 = 36.
    std::size_t row = static_cast<std::size_t>(height - 1 - y);
    std::size_t at = (row * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    return {rgba[at] / 255.0f, rgba[at + 1] / 255.0f, rgba[at + 2] / 255.0f, rgba[at + 3] / 255.0f};
}

RenderBackend::~RenderBackend() {
    // Destroying a back end that is not the active one leaves the current choice alone.
    if (ActivePointer() == this)
        ActivePointer() = nullptr;
}

RenderBackend& RenderBackend::Active() {
    RenderBackend* active = ActivePointer();
    return active ? *active : NullBackend();
}

void RenderBackend::SetActive(RenderBackend* backend) {
    ActivePointer() = backend;
}

void RenderBackend::SetDrawOnlyWhenRequested(bool on) {
    Requests().onlyWhenRequested = on;
}

void RenderBackend::RequestDraw() {
    Requests().requested = true;
}

bool RenderBackend::DrewLastFrame() {
    return Requests().drewLast;
}

void RenderBackend::EnsureLastFrameDrawn() {
    if (!Requests().drewLast) {
        Active().Render();
        // Marks the frame as drawn, so further calls do nothing until a frame is skipped.
        Requests().drewLast = true;
    }
}

bool WriteScreenshot(const std::string& path) {
    RenderBackend& backend = RenderBackend::Active();
    if (!backend.drawsPixels()) {
        Log::Error("screenshot " + path + " : the " + backend.name() +
                   " renderer draws no pixels (no GL context)");
        return false;
    }
    FrameImage image;
    if (!backend.ReadFrame(image)) {
        Log::Error("screenshot " + path + " : no frame has been rendered yet");
        return false;
    }
    std::string png;
    // The encoder takes a plain function pointer, so the lambda captures nothing and reaches the
    // string through its first argument.
    auto append = [](void* out, void* data, int size) {
        static_cast<std::string*>(out)->append(static_cast<const char*>(data),
                                               static_cast<std::size_t>(size));
    };
    // This text is logged when encoding fails, since the write is then never tried.
    std::string error = "cannot encode the image";
    if (!stbi_write_png_to_func(append, &png, image.width, image.height, 4, image.rgba.data(),
                                image.width * 4) ||
        !WriteFileAtomically(path, png, error)) {
        Log::Error("screenshot " + path + " : " + error);
        return false;
    }
    Log::Info("screenshot written to " + path);
    return true;
}

}  // namespace engine
