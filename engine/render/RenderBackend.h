// The renderer the frame draws with, and screenshots of what it drew.
//
// One back end is active at a time. The null back end (the default, used by
// unit tests and whenever no GL context could be made) draws nothing; the
// GL back end (engine/render/GlRenderBackend.h) is installed by the window
// once it has a context. The frame's Render stage calls Render() on the
// active back end: every enabled camera in increasing depth (ties in
// creation order), each with its opaque then its transparent draws, then the
// UI over the whole screen. After the render the storage of destroyed
// run-time materials is released.
//
// The frame is the size of the screen (engine::Screen) at the time of the
// render.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/Color.h"

namespace engine {

// A rendered frame read back: RGBA, 8 bits per channel, top row first.
struct FrameImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    // The pixel at (x, y) in screen pixels from the bottom left.
    Color At(int x, int y) const;
};

class RenderBackend {
public:
    virtual ~RenderBackend();

    virtual const char* name() const = 0;
    // True when Render() produces pixels.
    virtual bool drawsPixels() const = 0;
    virtual void Render() = 0;
    // Reads back the last rendered frame; false when there is none.
    virtual bool ReadFrame(FrameImage& out) = 0;

    static RenderBackend& Active();
    // Installs `backend` (not owned; its owner uninstalls it before it goes);
    // null goes back to the null back end.
    static void SetActive(RenderBackend* backend);

    // Headless runs draw only the frames something reads: while this is on,
    // the Render stage draws only a frame asked for with RequestDraw() before
    // it (each request is used by the next Render stage). Off by default,
    // and reset by a new application run.
    static void SetDrawOnlyWhenRequested(bool on);
    static void RequestDraw();
    // True when the last Render stage drew (always, unless drawing only
    // when requested).
    static bool DrewLastFrame();
    // Draws the scene as it stands unless the last Render stage drew it (for
    // a reader that could not ask in time; nothing changes between the end
    // of a frame and the next one).
    static void EnsureLastFrameDrawn();
};

class NullRenderBackend final : public RenderBackend {
public:
    const char* name() const override { return "null"; }
    bool drawsPixels() const override { return false; }
    void Render() override {}
    bool ReadFrame(FrameImage&) override { return false; }
};

// Reads back the last rendered frame and writes it to `path` as a PNG, whole
// or not at all (see WriteFileAtomically). False, with an error naming the
// path and the reason logged, when the active back end draws no pixels,
// nothing was rendered yet or the file cannot be written.
bool WriteScreenshot(const std::string& path);

}  // namespace engine
