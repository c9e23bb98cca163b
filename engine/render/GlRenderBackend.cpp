// The GL back end. Ordering within a frame: the whole frame buffer is
// cleared to black, then each camera (increasing depth, creation order on
// ties) clears its own rectangle to its background colour and draws the
// mesh renderers sorted by render queue (opaque queues front to back,
// transparent queues back to front, creation order on ties), then the UI is
// painted over the whole frame. Faces are culled unless seen from the front
// (clockwise on screen); a mirrored transform flips that test.
#include "engine/render/GlRenderBackend.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>

#include "engine/base/Log.h"
#include "engine/input/Screen.h"
#include "engine/math/Matrix4x4.h"
#include "engine/render/Camera.h"
#include "engine/render/Font.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"
#include "engine/render/UiPainter.h"
#include "engine/render/UiRenderer.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace engine {
namespace {

// Resources not used for this many frames are freed.
constexpr std::uint64_t kEvictAfterFrames = 300;
// Compared with a strict greater-than inside a sweep that Render() starts on every 60th frame, so
// text lingers somewhat longer than this. A run last used in frame 100 survives the sweep at 120
// (age 20) and goes at 180 (age 80).
constexpr std::uint64_t kEvictTextAfterFrames = 60;

// The source carries no #version line, because Link() puts one in front that suits desktop GL or
// ES. The attribute locations 0 to 3 must match the glVertexAttribPointer calls in Upload(). The
// normal is left unnormalised here, since interpolation would change its length again anyway.
constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform mat3 uNormalMatrix;
out vec3 vNormal;
out vec2 vUV;
out vec4 vColor;
void main() {
    vNormal = uNormalMatrix * aNormal;
    vUV = aUV;
    vColor = aColor;
    gl_Position = uViewProjection * (uModel * vec4(aPosition, 1.0));
}
)";

// A zero normal, from a mesh without normals or a singular model matrix, takes the `len > 0.0` way
// out instead of dividing by zero, so such a surface shows only ambient light and emission. Light
// scales the colour alone; alpha passes through untouched for blending.
constexpr const char* kMeshFragment = R"(
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform sampler2D uMainTex;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
layout(location = 0) out vec4 fragColor;
void main() {
    vec4 base = uColor * texture(uMainTex, vUV) * vColor;
    float len = length(vNormal);
    float ndl = len > 0.0 ? max(dot(vNormal / len, uLightDirection), 0.0) : 0.0;
    fragColor = vec4(base.rgb * (uAmbient + uLightColor * ndl) + uEmission, base.a);
}
)";

// Positions are frame pixels with the origin at the bottom left, mapped to clip space. In a frame
// 800 wide, x = 600 gives 600 / 800 * 2 - 1 = 0.5.
constexpr const char* kUiVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreenSize;
out vec2 vUV;
out vec4 vColor;
void main() {
    vUV = aUV;
    vColor = aColor;
    gl_Position = vec4(aPosition / uScreenSize * 2.0 - 1.0, 0.0, 1.0);
}
)";

// One program serves both pictures and text, so the two differ by a uniform only. Text textures
// have a single red channel, which is read as coverage and scales the vertex alpha; the colour
// then comes from the vertex alone.
constexpr const char* kUiFragment = R"(
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTexture;
uniform int uCoverageOnly;
layout(location = 0) out vec4 fragColor;
void main() {
    vec4 t = texture(uTexture, vUV);
    fragColor = uCoverageOnly != 0 ? vec4(vColor.rgb, vColor.a * t.r) : vColor * t;
}
)";

// Uniform locations are looked up once in Init(). A location of -1 is ignored by glUniform calls,
// so a uniform the driver dropped as unused does no harm.
struct MeshProgram {
    GLuint id = 0;
    GLint model = -1, viewProjection = -1, normalMatrix = -1, color = -1, emission = -1,
          mainTex = -1, lightDirection = -1, lightColor = -1, ambient = -1;
};

struct UiProgram {
    GLuint id = 0;
    GLint screenSize = -1, texture = -1, coverageOnly = -1;
};

// GL copy of one mesh, keyed by the mesh's uid in Impl::meshes. It is filled by Upload() and
// refilled in place when the source version changes, so the GL names stay the same across updates.
struct GpuMesh {
    // All sub-meshes share one index buffer and each draws its own slice of it. The default count
    // of 0 is what marks a rejected sub-mesh, and Render() makes no draw item for it.
    struct Range {
        GLenum mode = GL_TRIANGLES;
        GLsizei count = 0;
        std::size_t offset = 0;  // bytes into the index buffer
    };
    std::uint64_t version = 0;
    GLuint vao = 0, vbo = 0, ebo = 0;
    std::vector<Range> ranges;  // one per sub-mesh; count 0 when not drawable
    std::uint64_t lastUsed = 0;
};

// GL copy of one Texture2D, keyed by uid. An id of 0 means it has not been made yet, which is why
// TextureFor() tests the id before trusting that the versions are equal.
struct GpuTexture {
    std::uint64_t version = 0;
    GLuint id = 0;
    std::uint64_t lastUsed = 0;
};

// One rasterised run of text. An entry with id 0 is kept on purpose: it records that rasterising
// gave nothing, so the attempt is not repeated every frame while the text is in use.
struct GpuText {
    GLuint id = 0;
    int width = 0, height = 0, ascent = 0;
    std::uint64_t lastUsed = 0;
};

// One sub-mesh to draw. It borrows pointers into Impl::meshes and Impl::frames, so it is valid
// only within the Render() call that built it. The list is shared by all cameras; only `depth` is
// rewritten, by each camera in turn.
struct DrawItem {
    const GpuMesh* mesh;
    int range;
    const Matrix4x4* model;
    const float* normalMatrix;
    bool mirrored;
    SurfaceLook look;
    Vector3 centre;
    // The renderer's mesh bounds in the world (an axis-aligned box).
    Vector3 boundsCentre, boundsExtents;
    std::uint64_t order;
    float depth = 0;
};

// The six planes of a camera's view, from its view-projection matrix (clip
// space -w..w on each axis), normalised and facing in.
struct Frustum {
    Vector4 planes[6];

    // A clip coordinate is a matrix row times the point, so the condition -w <= x becomes (row 3 +
    // row 0) . p >= 0, and x <= w becomes (row 3 - row 0) . p >= 0. The loop builds such a pair
    // for x, y and z.
    explicit Frustum(const Matrix4x4& vp) {
        auto row = [&](int r) { return Vector4(vp(r, 0), vp(r, 1), vp(r, 2), vp(r, 3)); };
        Vector4 w = row(3);
        for (int axis = 0; axis < 3; ++axis) {
            planes[axis * 2] = w + row(axis);
            planes[axis * 2 + 1] = w - row(axis);
        }
        for (Vector4& p : planes) {
            float length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
            // Dividing by the length of the normal turns plane values into world distances, which
            // the fixed slack in MayShow() relies on. A plane without a normal is left as it is to
            // avoid dividing by zero.
            if (length > 0)
                p = p / length;
        }
    }

    // False only for a box wholly outside one plane (a millimetre of slack
    // for rounding, so a box touching the view is always drawn).
    bool MayShow(Vector3 centre, Vector3 extents) const {
        for (const Vector4& p : planes) {
            float distance = p.x * centre.x + p.y * centre.y + p.z * centre.z + p.w;
            // The box's half size measured along the plane's normal. For the plane x + 5 >= 0, a
            // centre at x = -7 gives distance -2: with extents of 1 the sum is -1 and the box is
            // dropped, with extents of 2 it is 0 and the box stays.
            float reach = std::fabs(p.x) * extents.x + std::fabs(p.y) * extents.y +
                          std::fabs(p.z) * extents.z;
            if (distance + reach < -1e-3f)
                return false;
        }
        // Passing all six tests does not prove the box is visible; one lying beyond a corner of
        // the view can pass as well. That costs a needless draw but loses nothing from the
        // picture.
        return true;
    }
};

// Per-renderer data shared by all of that renderer's sub-meshes. The draw items point to it
// instead of each holding a copy of both matrices.
struct RendererFrame {
    Matrix4x4 model;
    float normalMatrix[9];
    bool mirrored;
};

// The layout must stay eight packed floats: Init() describes position at float 0, UV at float 2
// and colour at float 4, with sizeof(UiGlVertex) as the stride.
struct UiGlVertex {
    float x, y, u, v, r, g, b, a;
};

// The upper 3x3 of `m`, inverted and transposed (column-major for GL), so
// normals stay perpendicular under non-uniform scale. False when singular.
bool NormalMatrix(const Matrix4x4& m, float out[9], bool& mirrored) {
    float a = m(0, 0), b = m(0, 1), c = m(0, 2);
    float d = m(1, 0), e = m(1, 1), f = m(1, 2);
    float g = m(2, 0), h = m(2, 1), i = m(2, 2);
    float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    // Set before the singular test so that callers get a defined value either way. A negative
    // determinant means the transform turns the winding of triangles around, as a scale of (-1, 1,
    // 1) does.
    mirrored = det < 0;
    // A flattened object, for example one with a zero scale on an axis, has no inverse. The zeros
    // written here reach the fragment shader as zero-length normals, which it treats as receiving
    // no directional light.
    if (std::abs(det) < 1e-30f) {
        std::fill(out, out + 9, 0.0f);
        return false;
    }
    float s = 1.0f / det;
    // inverse(M)^T = cofactor(M) / det; column-major storage of the result.
    float r00 = (e * i - f * h) * s, r01 = -(d * i - f * g) * s, r02 = (d * h - e * g) * s;
    float r10 = -(b * i - c * h) * s, r11 = (a * i - c * g) * s, r12 = -(a * h - b * g) * s;
    float r20 = (b * f - c * e) * s, r21 = -(a * f - c * d) * s, r22 = (a * e - b * d) * s;
    // The values are named by row and column but stored column by column, so they can be sent with
    // the transpose flag off. Changing either this order or the GL_FALSE in DrawCamera() alone
    // would transpose the matrix.
    float col[9] = {r00, r10, r20, r01, r11, r21, r02, r12, r22};
    std::copy(col, col + 9, out);
    return true;
}

// Returns 0 with `error` set on failure, leaving no shader behind. On success the caller owns the
// shader and must delete it. The log is cut off at the buffer's size.
GLuint Compile(GLenum kind, const std::string& source, std::string& error) {
    GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        error = std::string("shader compile failed: ") + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// The prefix must come first because GLSL wants #version ahead of any other code; the raw strings
// begin with only a line break. Returns 0 on failure with `error` describing the stage that
// failed, and releases what was made up to then.
GLuint Link(const std::string& prefix, const char* vertex, const char* fragment,
            std::string& error) {
    GLuint vs = Compile(GL_VERTEX_SHADER, prefix + vertex, error);
    if (!vs)
        return 0;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, prefix + fragment, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Deleting an attached shader only marks it; GL frees it when the program goes. Doing this
    // before the status check means neither outcome has to clean up the shaders.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        error = std::string("shader link failed: ") + log;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// Triangles leave the switch by `break` to share the final return, which also catches a value
// outside the enum.
GLenum ModeOf(MeshTopology topology) {
    switch (topology) {
        case MeshTopology::Lines:
            return GL_LINES;
        case MeshTopology::LineStrip:
            return GL_LINE_STRIP;
        case MeshTopology::Points:
            return GL_POINTS;
        case MeshTopology::Triangles:
            break;
    }
    return GL_TRIANGLES;
}

}  // namespace

// Holds all GL state of the back end. It is itself the UiPainter that PaintUi() calls back, so UI
// drawing lands in the same batch and texture caches. Construction makes no GL calls; Init() must
// succeed before Render() is used.
struct GlRenderBackend::Impl : UiPainter {
    std::string description;
    MeshProgram mesh;
    UiProgram ui;
    GLuint whiteTexture = 0;
    GLuint uiVao = 0, uiVbo = 0;
    GLuint fbo = 0, colorBuffer = 0, depthBuffer = 0;
    int frameWidth = 0, frameHeight = 0;
    // True once Render() has completed a frame at the current size. ReadFrame() and
    // CopyToDefaultFramebuffer() check it so that they do not hand out undefined pixels.
    bool hasFrame = false;
    // Counts Render() calls and serves as the clock for `lastUsed`. It is raised at the start of a
    // frame, so an entry's age, current frame minus last use, cannot wrap below zero.
    std::uint64_t frame = 0;
    std::unordered_map<std::uint64_t, GpuMesh> meshes;
    std::unordered_map<std::uint64_t, GpuTexture> textures;
    // Keyed by text, size and weight. Colour is not part of the key because the texture holds
    // coverage only, so the same words in two colours share one entry.
    std::map<std::tuple<std::string, int, bool>, GpuText> texts;
    // Pairs of mesh uid and version already warned about. The set outlives eviction, so a broken
    // mesh uploaded again is not reported again until its version changes.
    std::set<std::pair<std::uint64_t, std::uint64_t>> reportedMeshes;
    bool culling = true;
    // Sub-mesh draws of the last frame after culling, summed over cameras: one sub-mesh seen by
    // two cameras counts as two.
    int meshDraws = 0;
    // Kept from frame to frame.
    std::vector<RendererFrame> frames;
    std::vector<DrawItem> items;
    std::vector<const DrawItem*> order;

    // UI batch.
    std::vector<UiGlVertex> uiVertices;
    GLuint uiBatchTexture = 0;
    bool uiBatchCoverage = false;

    // The GL context that made these objects must be current here. The delete calls ignore names
    // that are still 0, as those of textless cache entries are.
    ~Impl() override {
        for (auto& [uid, m] : meshes)
            FreeMesh(m);
        for (auto& [uid, t] : textures)
            glDeleteTextures(1, &t.id);
        for (auto& [key, t] : texts)
            glDeleteTextures(1, &t.id);
        glDeleteTextures(1, &whiteTexture);
        glDeleteBuffers(1, &uiVbo);
        glDeleteVertexArrays(1, &uiVao);
        glDeleteFramebuffers(1, &fbo);
        glDeleteRenderbuffers(1, &colorBuffer);
        glDeleteRenderbuffers(1, &depthBuffer);
        glDeleteProgram(mesh.id);
        glDeleteProgram(ui.id);
    }

    static void FreeMesh(GpuMesh& m) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ebo);
    }

    // Needs a current GL context. Returns false with `error` set at the first failure; Create()
    // then drops the whole object.
    bool Init(std::string& error) {
        bool desktop = epoxy_is_desktop_gl();
        int version = epoxy_gl_version();
        // epoxy gives the version as ten times the major number plus the minor one, so 3.3 is 33.
        // The same arithmetic backwards makes the message: 21 prints as 2.1.
        if ((desktop && version < 33) || (!desktop && version < 30)) {
            error = "OpenGL " + std::to_string(version / 10) + "." + std::to_string(version % 10) +
                    (desktop ? "" : " ES") + " is too old (3.3 or ES 3.0 needed)";
            return false;
        }
        const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        description = std::string(desktop ? "OpenGL " : "OpenGL ES ") +
                      std::to_string(version / 10) + "." + std::to_string(version % 10) + " (" +
                      (renderer ? renderer : "unknown") + ")";
        std::string prefix =
            desktop ? "#version 330 core\n" : "#version 300 es\nprecision highp float;\n";
        mesh.id = Link(prefix, kMeshVertex, kMeshFragment, error);
        if (!mesh.id)
            return false;
        ui.id = Link(prefix, kUiVertex, kUiFragment, error);
        if (!ui.id)
            return false;
        mesh.model = glGetUniformLocation(mesh.id, "uModel");
        mesh.viewProjection = glGetUniformLocation(mesh.id, "uViewProjection");
        mesh.normalMatrix = glGetUniformLocation(mesh.id, "uNormalMatrix");
        mesh.color = glGetUniformLocation(mesh.id, "uColor");
        mesh.emission = glGetUniformLocation(mesh.id, "uEmission");
        mesh.mainTex = glGetUniformLocation(mesh.id, "uMainTex");
        mesh.lightDirection = glGetUniformLocation(mesh.id, "uLightDirection");
        mesh.lightColor = glGetUniformLocation(mesh.id, "uLightColor");
        mesh.ambient = glGetUniformLocation(mesh.id, "uAmbient");
        ui.screenSize = glGetUniformLocation(ui.id, "uScreenSize");
        ui.texture = glGetUniformLocation(ui.id, "uTexture");
        ui.coverageOnly = glGetUniformLocation(ui.id, "uCoverageOnly");

        glGenTextures(1, &whiteTexture);
        glBindTexture(GL_TEXTURE_2D, whiteTexture);
        const std::uint8_t white[4] = {255, 255, 255, 255};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        // The default minifying filter expects mipmaps, and a texture without them is incomplete
        // and does not sample as white. Setting both filters explicitly is therefore required even
        // for a single pixel.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

        glGenVertexArrays(1, &uiVao);
        glGenBuffers(1, &uiVbo);
        // The vertex array records the buffer and layout of each attribute at the
        // glVertexAttribPointer call, so uiVbo must be bound first. FlushUi() can later refill the
        // buffer without describing it again.
        glBindVertexArray(uiVao);
        glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiGlVertex), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiGlVertex),
                              reinterpret_cast<void*>(2 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiGlVertex),
                              reinterpret_cast<void*>(4 * sizeof(float)));
        glBindVertexArray(0);

        glGenFramebuffers(1, &fbo);
        glGenRenderbuffers(1, &colorBuffer);
        glGenRenderbuffers(1, &depthBuffer);
        // GL keeps an error flag set until it is read, so this one check covers all the setup
        // calls above it.
        if (glGetError() != GL_NO_ERROR) {
            error = "setting up GL resources failed";
            return false;
        }
        return true;
    }

    // Gives the off-screen frame buffer storage of the wanted size and does nothing when the size
    // is unchanged. Returns false when the driver refuses the size.
    bool EnsureFrame(int width, int height) {
        if (width == frameWidth && height == frameHeight)
            return true;
        glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  colorBuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  depthBuffer);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            Log::Error("renderer : cannot make a " + std::to_string(width) + " x " +
                       std::to_string(height) + " frame buffer");
            // Zero matches no size that Render() asks for, since it passes at least 1 x 1, so the
            // next frame tries again instead of taking the failed buffer as ready.
            frameWidth = frameHeight = 0;
            return false;
        }
        frameWidth = width;
        frameHeight = height;
        // New storage has undefined contents, so the previous frame no longer counts as readable
        // until Render() has finished one at this size.
        hasFrame = false;
        return true;
    }

    // Returns the GL copy of a mesh, uploading only when it is new or its version changed. The
    // pointer stays valid while further meshes are added, because unordered_map does not move its
    // elements when it grows; only Evict() removes them.
    const GpuMesh* Upload(const Mesh& source) {
        GpuMesh& m = meshes[source.uid()];
        m.lastUsed = frame;
        // The vao test is needed as well as the version: a fresh entry starts at version 0 and
        // could otherwise match a source that is still at version 0.
        if (m.vao && m.version == source.version())
            return &m;
        if (!m.vao) {
            glGenVertexArrays(1, &m.vao);
            glGenBuffers(1, &m.vbo);
            glGenBuffers(1, &m.ebo);
        }
        m.version = source.version();
        std::size_t n = source.vertices().size();
        // Attributes whose length no longer matches the vertices are left
        // out (their defaults: no normal, UV 0, white).
        const auto& normals = source.normals();
        const auto& uv = source.uv();
        const auto& colors = source.colors();
        bool hasNormals = normals.size() == n;
        bool hasUv = uv.size() == n;
        bool hasColors = colors.size() == n;
        // Vertices are interleaved, 12 floats each: position 3, normal 3, UV 2, colour 4. The byte
        // offsets and the stride given to GL below depend on this order.
        std::vector<float> data;
        data.reserve(n * 12);
        for (std::size_t i = 0; i < n; ++i) {
            Vector3 p = source.vertices()[i];
            Vector3 nn = hasNormals ? normals[i] : Vector3::zero();
            Vector2 t = hasUv ? uv[i] : Vector2::zero();
            Color c = hasColors ? colors[i] : Color::white();
            data.insert(data.end(),
                        {p.x, p.y, p.z, nn.x, nn.y, nn.z, t.x, t.y, c.r, c.g, c.b, c.a});
        }
        std::vector<std::uint32_t> indices;
        // Starts every sub-mesh with a count of 0. One that fails the index check just keeps that,
        // and the positions still line up with sub-mesh numbers.
        m.ranges.assign(static_cast<std::size_t>(source.subMeshCount()), {});
        bool reported = false;
        for (int s = 0; s < source.subMeshCount(); ++s) {
            const std::vector<int>& list = source.GetIndices(s);
            // One bad index rejects the whole sub-mesh, since drawing it would make the GPU read
            // outside the vertex buffer. The other sub-meshes are still uploaded. With n = 4, the
            // indices 0 to 3 pass and -1 or 4 do not.
            bool valid = std::all_of(list.begin(), list.end(), [&](int i) {
                return i >= 0 && static_cast<std::size_t>(i) < n;
            });
            if (!valid) {
                if (!reported && reportedMeshes.insert({source.uid(), source.version()}).second) {
                    Log::Warning("renderer : mesh '" + source.name + "' sub-mesh " +
                                 std::to_string(s) + " has indices beyond its vertices; not drawn");
                }
                reported = true;
                continue;
            }
            GpuMesh::Range& r = m.ranges[static_cast<std::size_t>(s)];
            r.mode = ModeOf(source.GetTopology(s));
            r.count = static_cast<GLsizei>(list.size());
            // Taken before this sub-mesh's indices are appended, so it points at the first of
            // them. After a sub-mesh of 6 indices the next one starts at 6 * 4 = 24 bytes.
            r.offset = indices.size() * sizeof(std::uint32_t);
            for (int i : list)
                indices.push_back(static_cast<std::uint32_t>(i));
        }
        // The vertex array must be bound before the index buffer, because the index buffer binding
        // is stored in it. DrawCamera() binds only the vertex array and relies on finding both
        // buffers there.
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)),
                     data.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                     indices.data(), GL_STATIC_DRAW);
        const GLsizei stride = 12 * sizeof(float);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(6 * sizeof(float)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(8 * sizeof(float)));
        // Unbinding keeps a later index buffer binding from being recorded in this mesh's vertex
        // array.
        glBindVertexArray(0);
        return &m;
    }

    // Returns a usable GL texture for any input; null gives the white pixel, so untextured
    // surfaces run through the same shader unchanged. An upload leaves the texture bound on the
    // active unit, so callers must bind the one they want afterwards.
    GLuint TextureFor(const Texture2D* texture) {
        if (!texture)
            return whiteTexture;
        GpuTexture& t = textures[texture->uid()];
        t.lastUsed = frame;
        if (t.id && t.version == texture->version())
            return t.id;
        if (!t.id)
            glGenTextures(1, &t.id);
        t.version = texture->version();
        glBindTexture(GL_TEXTURE_2D, t.id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width(), texture->height(), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, texture->pixels().data());
        // Filter and wrap are set only during an upload, so a change to them reaches GL only
        // together with a new version(). No mipmaps are made, which is why minifying uses the same
        // plain filter as magnifying.
        GLint filter = texture->filterMode() == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
        GLint wrap = texture->wrapMode() == TextureWrapMode::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        return t.id;
    }

    // Returns the cached texture of a run, rasterising it on first use, or null when the run has
    // no picture. The pointer refers to a map element and stays valid until Evict() removes it.
    const GpuText* TextFor(const UiTextRun& run) {
        auto key = std::make_tuple(run.text, run.fontSize, run.bold);
        auto it = texts.find(key);
        if (it == texts.end()) {
            TextBitmap bitmap;
            GpuText made;
            if (Fonts::Rasterize(run.text, run.fontSize, run.bold, bitmap)) {
                glGenTextures(1, &made.id);
                glBindTexture(GL_TEXTURE_2D, made.id);
                // Rows are one byte per pixel and tightly packed. With GL's default alignment of
                // 4, a bitmap 5 wide would be read as 8 bytes per row and come out slanted.
                glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
                glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, bitmap.width, bitmap.height, 0, GL_RED,
                             GL_UNSIGNED_BYTE, bitmap.alpha.data());
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
                made.width = bitmap.width;
                made.height = bitmap.height;
                made.ascent = bitmap.ascent;
            }
            // Stored even when rasterising failed, with id 0. The entry ages like any other, so a
            // new attempt comes only after the text has gone unused long enough to be evicted.
            it = texts.emplace(std::move(key), made).first;
        }
        it->second.lastUsed = frame;
        return it->second.id ? &it->second : nullptr;
    }

    // Frees GL copies by age rather than by watching their sources, so the copy of a destroyed
    // mesh or texture goes here too. A resource that returns later is simply uploaded again.
    // Erasing yields the next iterator, so the loops advance in only one of their branches.
    void Evict() {
        for (auto it = meshes.begin(); it != meshes.end();) {
            if (frame - it->second.lastUsed > kEvictAfterFrames) {
                FreeMesh(it->second);
                it = meshes.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = textures.begin(); it != textures.end();) {
            if (frame - it->second.lastUsed > kEvictAfterFrames) {
                glDeleteTextures(1, &it->second.id);
                it = textures.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = texts.begin(); it != texts.end();) {
            if (frame - it->second.lastUsed > kEvictTextAfterFrames) {
                glDeleteTextures(1, &it->second.id);
                it = texts.erase(it);
            } else {
                ++it;
            }
        }
    }

    void Render() {
        ++frame;
        // A window reported as 0 in either direction still gets a 1 x 1 frame, since a frame
        // buffer without area would not be complete.
        int width = std::max(1, Screen::width());
        int height = std::max(1, Screen::height());
        if (!EnsureFrame(width, height))
            return;
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        // Scissoring limits glClear as well as drawing, and a depth mask that is off would make
        // the depth clear do nothing. Both are set here so that the whole frame is cleared
        // whatever state came before.
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, width, height);
        glDepthMask(GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

        // What every camera may draw, gathered once. `frames` never grows
        // past its reserve, so the items can point into it.
        frames.clear();
        items.clear();
        meshDraws = 0;
        const auto& renderers = Renderer::allRenderers();
        frames.reserve(renderers.size());
        for (Renderer* r : renderers) {
            auto* meshRenderer = dynamic_cast<MeshRenderer*>(r);
            if (!meshRenderer || !r->isActiveAndEnabled())
                continue;
            std::shared_ptr<Mesh> source = meshRenderer->mesh();
            if (!source || source->vertexCount() == 0)
                continue;
            const GpuMesh* gpu = Upload(*source);
            RendererFrame& f = frames.emplace_back();
            f.model = LocalToWorldMatrix(r->transform());
            // The result can be ignored because a singular matrix leaves zeros in the normal
            // matrix, which the shader handles; `mirrored` is set in both cases.
            NormalMatrix(f.model, f.normalMatrix, f.mirrored);
            const Bounds& local = source->bounds();
            Vector3 centre = f.model.MultiplyPoint3x4(local.center);
            Vector3 extents;
            for (int i = 0; i < 3; ++i) {
                // World half sizes of the turned box: each axis sums the absolute matrix row times
                // the local extents. A quarter turn about z makes extents (2, 1, 0) into (1, 2,
                // 0). The absolute values keep negative scales and rotations from shrinking the
                // box.
                extents[i] = std::fabs(f.model(i, 0)) * local.extents.x +
                             std::fabs(f.model(i, 1)) * local.extents.y +
                             std::fabs(f.model(i, 2)) * local.extents.z;
            }
            // A sub-mesh needs a material slot to be drawn, and slots beyond the sub-meshes are
            // ignored: 3 sub-meshes with 2 materials give 2 draws.
            int slots = std::min(source->subMeshCount(), r->materialCount());
            for (int s = 0; s < slots; ++s) {
                if (gpu->ranges[static_cast<std::size_t>(s)].count == 0)
                    continue;
                SurfaceLook look;
                if (const Material* material = r->GetSharedMaterial(s)) {
                    look = ResolveLook(*material, r->PropertyBlockFor(s));
                } else {
                    // A slot that exists but holds no material is drawn in magenta, so the gap
                    // shows on screen.
                    look.color = Color::magenta();
                }
                items.push_back({gpu, s, &f.model, f.normalMatrix, f.mirrored, look, centre, centre,
                                 extents, r->creationIndex()});
            }
        }

        Light* light = RenderSettings::ActiveLight();
        Vector3 lightDirection = Vector3::zero();
        Color lightColor = Color::black();
        if (light) {
            // The shader wants the direction towards the light, so that its dot product with a
            // normal facing the light is positive. Without a light both values stay zero and only
            // ambient light and emission remain.
            lightDirection = -light->transform().forward();
            lightColor = light->color * light->intensity;
        }
        Color ambient = RenderSettings::ambientLight();

        std::vector<Camera*> cameras = Camera::allCameras();
        // Sorts a local copy of the list. The stable sort keeps cameras of equal depth in list
        // order, so which of them paints last does not change between frames.
        std::stable_sort(cameras.begin(), cameras.end(),
                         [](Camera* a, Camera* b) { return a->depth < b->depth; });
        for (Camera* camera : cameras) {
            if (!camera->isActiveAndEnabled())
                continue;
            Rect r = camera->pixelRect();
            // The edges are rounded rather than the size, so neighbouring views meet without a gap
            // or overlap. Split at 50.5 in a frame 101 wide, both round to 51: one covers 0 to 51,
            // the other 51 to 101.
            int x0 = static_cast<int>(std::lround(r.xMin()));
            int y0 = static_cast<int>(std::lround(r.yMin()));
            int x1 = static_cast<int>(std::lround(r.xMax()));
            int y1 = static_cast<int>(std::lround(r.yMax()));
            if (x1 <= x0 || y1 <= y0)
                continue;
            glViewport(x0, y0, x1 - x0, y1 - y0);
            // The viewport does not limit glClear, but the scissor does. Without it each camera's
            // clear would wipe what earlier cameras drew elsewhere in the frame.
            glScissor(x0, y0, x1 - x0, y1 - y0);
            glEnable(GL_SCISSOR_TEST);
            Color bg = camera->backgroundColor;
            glClearColor(bg.r, bg.g, bg.b, 1.0f);
            glDepthMask(GL_TRUE);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            DrawCamera(*camera, items, lightDirection, lightColor, ambient);
        }
        glDisable(GL_SCISSOR_TEST);

        DrawUi(width, height);
        glBindVertexArray(0);
        hasFrame = true;
        // Without a swap (headless) nothing else would hand the frame's
        // commands to the driver, and they would pile up.
        glFlush();
        // Walking three maps is needless work on every frame. Entries used this frame have age 0,
        // so the sweep cannot free what was just drawn.
        if (frame % 60 == 0)
            Evict();
    }

    // Draws the shared items as one camera sees them: cull, measure depth, sort, then submit.
    // Render() has already set the viewport, scissor and clear. `order` holds pointers into
    // `items`, so the list must not grow during the call.
    void DrawCamera(const Camera& camera, std::vector<DrawItem>& items, Vector3 lightDirection,
                    Color lightColor, Color ambient) {
        Vector3 eye = camera.transform().position();
        Vector3 forward = camera.transform().forward();
        Matrix4x4 viewProjection = camera.projectionMatrix() * camera.worldToCameraMatrix();
        Frustum frustum(viewProjection);
        order.clear();
        for (DrawItem& item : items) {
            if (culling && !frustum.MayShow(item.boundsCentre, item.boundsExtents))
                continue;
            // Distance along the view direction, not straight-line distance: an object 5 ahead and
            // 3 to the side has depth 5. Using the bounds centre gives all sub-meshes of a
            // renderer the same depth, and their ties fall back to list order.
            item.depth = Vector3::Dot(item.centre - eye, forward);
            order.push_back(&item);
        }
        meshDraws += static_cast<int>(order.size());
        std::stable_sort(order.begin(), order.end(), [](const DrawItem* a, const DrawItem* b) {
            if (a->look.renderQueue != b->look.renderQueue)
                return a->look.renderQueue < b->look.renderQueue;
            if (a->depth != b->depth) {
                // Near opaque surfaces first lets the depth test reject hidden pixels behind them;
                // transparent ones need the far ones drawn first to blend correctly. The queue
                // number picks the direction here, while look.transparent separately decides
                // blending below.
                bool opaque = a->look.renderQueue <= Material::kLastOpaqueQueue;
                return opaque ? a->depth < b->depth : a->depth > b->depth;
            }
            return a->order < b->order;
        });

        glUseProgram(mesh.id);
        glUniformMatrix4fv(mesh.viewProjection, 1, GL_FALSE, viewProjection.m.data());
        glUniform3f(mesh.lightDirection, lightDirection.x, lightDirection.y, lightDirection.z);
        glUniform3f(mesh.lightColor, lightColor.r, lightColor.g, lightColor.b);
        glUniform3f(mesh.ambient, ambient.r, ambient.g, ambient.b);
        glUniform1i(mesh.mainTex, 0);
        glActiveTexture(GL_TEXTURE0);
        glEnable(GL_DEPTH_TEST);
        // Equal depth passes, so a surface drawn a second time at the same place shows the later
        // draw.
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        // Alpha has its own factors so that the frame stays opaque. Drawing alpha 0.5 over 1 gives
        // 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Only state that changes between neighbours is sent again.
        int blending = -1;
        int mirrored = -1;
        GLuint boundTexture = 0;
        GLuint boundVao = 0;
        for (const DrawItem* item : order) {
            const SurfaceLook& look = item->look;
            if (blending != static_cast<int>(look.transparent)) {
                blending = look.transparent;
                if (look.transparent) {
                    glEnable(GL_BLEND);
                    // Transparent surfaces are still hidden by nearer opaque ones through the
                    // depth test, but they write no depth, so they do not block other transparent
                    // surfaces drawn after them.
                    glDepthMask(GL_FALSE);
                } else {
                    glDisable(GL_BLEND);
                    glDepthMask(GL_TRUE);
                }
            }
            // Clockwise on screen is the front; a mirrored transform turns
            // its triangles around.
            if (mirrored != static_cast<int>(item->mirrored)) {
                mirrored = item->mirrored;
                glFrontFace(item->mirrored ? GL_CCW : GL_CW);
            }
            glUniformMatrix4fv(mesh.model, 1, GL_FALSE, item->model->m.data());
            glUniformMatrix3fv(mesh.normalMatrix, 1, GL_FALSE, item->normalMatrix);
            glUniform4f(mesh.color, look.color.r, look.color.g, look.color.b, look.color.a);
            glUniform3f(mesh.emission, look.emission.r, look.emission.g, look.emission.b);
            GLuint texture = TextureFor(look.texture);
            if (texture != boundTexture) {
                boundTexture = texture;
                glBindTexture(GL_TEXTURE_2D, texture);
            }
            if (item->mesh->vao != boundVao) {
                boundVao = item->mesh->vao;
                glBindVertexArray(boundVao);
            }
            const GpuMesh::Range& range = item->mesh->ranges[static_cast<std::size_t>(item->range)];
            // With an index buffer bound, the last argument is a byte offset into that buffer, not
            // an address in memory.
            glDrawElements(range.mode, range.count, GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(range.offset));
        }
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
    }

    // Paints the UI over the finished cameras. PaintUi() calls back into DrawQuad(),
    // DrawTriangles() and DrawText(), which collect vertices; they reach GL when the batch changes
    // and at the end.
    void DrawUi(int width, int height) {
        glViewport(0, 0, width, height);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(ui.id);
        glUniform2f(ui.screenSize, static_cast<float>(width), static_cast<float>(height));
        glUniform1i(ui.texture, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindVertexArray(uiVao);
        uiVertices.clear();
        // An empty batch on the white texture means that leading untextured quads join it without
        // a flush.
        uiBatchTexture = whiteTexture;
        uiBatchCoverage = false;
        PaintUi(*this);
        // Sends the last batch, which no later change of texture would push out.
        FlushUi();
        glDisable(GL_BLEND);
    }

    // Draws the collected triangles with the batch's texture and mode, then empties the list. It
    // relies on the program, vertex array and texture unit that DrawUi() set. The texture is bound
    // here because an upload since then may have bound another.
    void FlushUi() {
        if (uiVertices.empty())
            return;
        glBindTexture(GL_TEXTURE_2D, uiBatchTexture);
        glUniform1i(ui.coverageOnly, uiBatchCoverage ? 1 : 0);
        glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(uiVertices.size() * sizeof(UiGlVertex)),
                     uiVertices.data(), GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(uiVertices.size()));
        uiVertices.clear();
    }

    // Must be called before vertices are added. Pending ones are drawn with the old texture first,
    // which keeps paint order: elements are not regrouped by texture, so A, B, A costs three
    // draws.
    void UseUiBatch(GLuint texture, bool coverage) {
        if (texture != uiBatchTexture || coverage != uiBatchCoverage) {
            FlushUi();
            uiBatchTexture = texture;
            uiBatchCoverage = coverage;
        }
    }

    // Corners bottom left, top left, top right, bottom right, with their
    // texture coordinates.
    void AddUiQuad(const Vector2 (&p)[4], const Vector2 (&t)[4], Color c) {
        auto v = [&](int i) {
            return UiGlVertex{p[i].x, p[i].y, t[i].x, t[i].y, c.r, c.g, c.b, c.a};
        };
        // Two triangles, 0-1-2 and 0-2-3, sharing the diagonal from bottom left to top right.
        // Winding does not matter because DrawUi() turns culling off.
        uiVertices.insert(uiVertices.end(), {v(0), v(1), v(2), v(0), v(2), v(3)});
    }

    void DrawQuad(const UiQuad& quad) override {
        // Written as "not greater than zero" so that a NaN size is rejected along with zero and
        // negative ones.
        if (!(quad.rect.width > 0) || !(quad.rect.height > 0) || quad.color.a <= 0)
            return;
        UseUiBatch(TextureFor(quad.texture), false);
        const Rect& r = quad.rect;
        const Rect& uv = quad.uv;
        const Vector2 p[4] = {
            {r.xMin(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.yMin()}};
        const Vector2 t[4] = {{uv.xMin(), uv.yMin()},
                              {uv.xMin(), uv.yMax()},
                              {uv.xMax(), uv.yMax()},
                              {uv.xMax(), uv.yMin()}};
        AddUiQuad(p, t, quad.color);
    }

    void DrawTriangles(const std::vector<UiVertex>& vertices, const Texture2D* texture) override {
        if (vertices.size() < 3)
            return;
        UseUiBatch(TextureFor(texture), false);
        // Leftover vertices that do not complete a triangle are dropped, because they would shift
        // every later triangle in the batch: 7 vertices give 6.
        std::size_t whole = vertices.size() / 3 * 3;
        for (std::size_t i = 0; i < whole; ++i) {
            const UiVertex& v = vertices[i];
            uiVertices.push_back({v.position.x, v.position.y, v.uv.x, v.uv.y, v.color.r, v.color.g,
                                  v.color.b, v.color.a});
        }
    }

    void DrawText(const UiTextRun& run) override {
        if (run.text.empty() || run.color.a <= 0)
            return;
        const GpuText* text = TextFor(run);
        if (!text)
            return;
        auto w = static_cast<float>(text->width);
        auto h = static_cast<float>(text->height);
        auto ascent = static_cast<float>(text->ascent);
        UseUiBatch(text->id, true);
        // An exact comparison, so even a slight turn or scale takes the other path, where the quad
        // follows `right` and `up` without being snapped to pixels.
        bool upright = run.right == Vector2(1, 0) && run.up == Vector2(0, 1);
        if (!upright) {
            Vector2 top = run.baselineStart + run.up * ascent;
            // The bitmap reaches from `ascent` above the baseline to h - ascent below it, so with
            // ascent 12 and h 16 the bottom lies 4 below the baseline.
            Vector2 bottom = run.baselineStart + run.up * (ascent - h);
            const Vector2 p[4] = {bottom, top, top + run.right * w, bottom + run.right * w};
            // Texture row 0 is the top of the text.
            const Vector2 t[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
            AddUiQuad(p, t, run.color);
            return;
        }
        // Whole pixels keep the glyphs as sharp as they were rasterised.
        float left = std::round(run.baselineStart.x);
        // The ascent is a whole number, so adding it after rounding keeps the top edge on a pixel.
        // With nearest filtering each texel then covers exactly one pixel.
        float top = std::round(run.baselineStart.y) + ascent;
        Rect rect = Rect::MinMaxRect(left, top - h, left + w, top);
        float u0 = 0, u1 = 1, v0 = 1, v1 = 0;  // v at the bottom and at the top
        // A clip without area means no clipping at all, not that everything is hidden.
        if (run.clip.width > 0 && run.clip.height > 0) {
            float x0 = std::max(rect.xMin(), run.clip.xMin());
            float x1 = std::min(rect.xMax(), run.clip.xMax());
            float y0 = std::max(rect.yMin(), run.clip.yMin());
            float y1 = std::min(rect.yMax(), run.clip.yMax());
            if (x1 <= x0 || y1 <= y0)
                return;
            // Cuts the texture coordinates by the same share as the rectangle, so glyphs are
            // trimmed and not squeezed. For a run from x = 10 with w = 100, clipped to 30..60, u
            // runs from 0.2 to 0.5. v is measured down from the top: a run from y = 20 to 40 cut
            // at 25 has v0 = 15 / 20 = 0.75.
            u0 = (x0 - rect.xMin()) / w;
            u1 = (x1 - rect.xMin()) / w;
            v0 = (rect.yMax() - y0) / h;
            v1 = (rect.yMax() - y1) / h;
            rect = Rect::MinMaxRect(x0, y0, x1, y1);
        }
        const Vector2 p[4] = {{rect.xMin(), rect.yMin()},
                              {rect.xMin(), rect.yMax()},
                              {rect.xMax(), rect.yMax()},
                              {rect.xMax(), rect.yMin()}};
        const Vector2 t[4] = {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}};
        AddUiQuad(p, t, run.color);
    }
};

GlRenderBackend::GlRenderBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Defined here because destroying the held Impl needs its full definition, which only this source
// file has.
GlRenderBackend::~GlRenderBackend() = default;

// The GL context must be current and has to be so again when the object is destroyed. Returns null
// with `error` set when Init() fails.
std::unique_ptr<GlRenderBackend> GlRenderBackend::Create(std::string& error) {
    auto impl = std::make_unique<Impl>();
    if (!impl->Init(error))
        return nullptr;
    return std::unique_ptr<GlRenderBackend>(new GlRenderBackend(std::move(impl)));
}

void GlRenderBackend::Render() {
    impl_->Render();
}

// Copies the last finished frame to memory with the top row first, waiting for the GPU to finish
// it. Returns false and leaves `out` alone when there is no frame.
bool GlRenderBackend::ReadFrame(FrameImage& out) {
    Impl& s = *impl_;
    if (!s.hasFrame)
        return false;
    out.width = s.frameWidth;
    out.height = s.frameHeight;
    std::size_t rowBytes = static_cast<std::size_t>(out.width) * 4;
    std::vector<std::uint8_t> bottomUp(rowBytes * static_cast<std::size_t>(out.height));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, out.width, out.height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    out.rgba.resize(bottomUp.size());
    for (int y = 0; y < out.height; ++y) {
        // GL returns the bottom row first, so the rows are copied in reverse: with height 3,
        // output row 0 comes from row 2.
        std::memcpy(out.rgba.data() + static_cast<std::size_t>(y) * rowBytes,
                    bottomUp.data() + static_cast<std::size_t>(out.height - 1 - y) * rowBytes,
                    rowBytes);
    }
    // The screen has no transparency.
    for (std::size_t i = 3; i < out.rgba.size(); i += 4)
        out.rgba[i] = 255;
    return true;
}

// Shows the last frame on the window, stretched when the sizes differ, or plain black when there
// is none. Swapping buffers is left to the caller.
void GlRenderBackend::CopyToDefaultFramebuffer(int width, int height) {
    Impl& s = *impl_;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    if (!s.hasFrame || width <= 0 || height <= 0) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.fbo);
    bool same = width == s.frameWidth && height == s.frameHeight;
    // At equal size nearest copies the pixels exactly; otherwise linear smooths the scaling.
    // Scissoring would cut the blit, and Render() leaves it off.
    glBlitFramebuffer(0, 0, s.frameWidth, s.frameHeight, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                      same ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

const std::string& GlRenderBackend::description() const {
    return impl_->description;
}

void GlRenderBackend::SetFrustumCulling(bool on) {
    impl_->culling = on;
}

int GlRenderBackend::lastFrameMeshDraws() const {
    return impl_->meshDraws;
}

}  // namespace engine
