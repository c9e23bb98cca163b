// The OpenGL back end: desktop GL 3.3 core or OpenGL ES 3.0, whichever
// context the window made (shaders are written for both).
//
// It draws each frame into its own framebuffer of the screen's size, so a
// screenshot can read the frame back at any time after the render and the
// window only copies it to the screen when it presents. Resources (meshes,
// textures, text) are uploaded on first use and again when their version
// changes; those unused for a few seconds of frames are freed. Each drawn
// frame is flushed to the driver. A camera draws only the renderers whose
// world bounds reach into its view (frustum culling, conservative: nothing
// that could cover a pixel is left out).
//
// Every call needs the context it was created with to be current; destroy
// the back end before the context.
#pragma once

#include <memory>
#include <string>

#include "engine/render/RenderBackend.h"

namespace engine {

class GlRenderBackend final : public RenderBackend {
public:
    // Null, with `error` set, when the current context cannot run it.
    static std::unique_ptr<GlRenderBackend> Create(std::string& error);
    ~GlRenderBackend() override;

    const char* name() const override { return "GL"; }
    bool drawsPixels() const override { return true; }
    void Render() override;
    bool ReadFrame(FrameImage& out) override;

    // Copies the last frame onto the default framebuffer of the given size
    // (the window's drawable), scaling if the sizes differ.
    void CopyToDefaultFramebuffer(int width, int height);

    // "OpenGL 3.3 (Mesa ...)" or "OpenGL ES 3.0 (...)", for the log.
    const std::string& description() const;

    // Culling on (the default) or off, and the mesh draws the last frame
    // submitted over all cameras, so the two can be compared.
    void SetFrustumCulling(bool on);
    int lastFrameMeshDraws() const;

    struct Impl;

private:
    explicit GlRenderBackend(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
