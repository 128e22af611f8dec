/*
 * Draws one frame of world primitives, blob shadows, world texts and UI with OpenGL. Draw is the
 * centre: it fixes the camera, fills CPU arrays in Impl through PrepareWorld, PrepareShadows and
 * BuildUi, and then uploads and submits them in DrawWorld, DrawShadows and DrawUiBatch. The
 * picture goes into an offscreen target that is resolved if multisampled and copied to the window;
 * ReadPixels and SaveScreenshot read that resolved copy. Init has to succeed first with a GL
 * context current, and the order world, shadows, UI matters because the later passes blend over
 * the earlier ones.
 */
#include "platform/render/GlRenderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>

#include "platform/log/Log.h"
#include "platform/render/ShapeMeshes.h"

namespace terminus::render {
namespace {

// Init casts 0 to 5 to PrimitiveShape and PrepareWorld indexes the meshes by a primitive's shape,
// so a shape with a higher value needs this raised, or the index runs past the array.
constexpr int kShapeCount = 6;

// ---- shaders: the common subset of GLSL 3.30 and GLSL ES 3.00 ----

// The corners come in world space (built on the CPU, see PrepareWorld).
const char* kWorldVs = R"(
layout(location = 0) in vec3 a_world;
layout(location = 1) in vec4 a_color;
uniform mat4 u_viewProj;
out vec3 v_world;
flat out vec4 v_color;
void main() {
    v_world = a_world;
    v_color = a_color;
    gl_Position = u_viewProj * vec4(a_world, 1.0);
}
)";

// Flat shading: each face's normal from the plane of its points on screen (towards the viewer).
const char* kWorldFs = R"(
in vec3 v_world;
flat in vec4 v_color;
uniform vec3 u_sunDir;
uniform vec3 u_sunColor;
uniform vec3 u_skyColor;
uniform vec3 u_groundColor;
layout(location = 0) out vec4 o_color;
void main() {
    vec3 n = normalize(cross(dFdy(v_world), dFdx(v_world)));
    vec3 ambient = mix(u_groundColor, u_skyColor, n.y * 0.5 + 0.5);
    vec3 lit = v_color.rgb * (ambient + u_sunColor * max(dot(n, u_sunDir), 0.0));
    o_color = vec4(min(lit, vec3(1.0)) * v_color.a, v_color.a);
}
)";

// Lays the quad flat on the ground: the corner is scaled to half the size, turned by the yaw about
// the vertical axis and raised 0.04 units so that it does not fight with the floor for depth. At a
// yaw of 90 degrees the quad's x side points along -z.
const char* kShadowVs = R"(
layout(location = 0) in vec2 a_corner;
layout(location = 1) in vec4 i_center;
layout(location = 2) in vec4 i_params;
uniform mat4 u_viewProj;
out vec2 v_uv;
flat out float v_opacity;
void main() {
    float c = cos(i_center.w), s = sin(i_center.w);
    vec2 p = a_corner * i_params.xy * 0.5;
    vec3 world = vec3(i_center.x + p.x * c + p.y * s, i_center.y + 0.04, i_center.z - p.x * s + p.y * c);
    v_uv = a_corner;
    v_opacity = i_params.z;
    gl_Position = u_viewProj * vec4(world, 1.0);
}
)";

// The distance from the centre is 1 at the middle of an edge, so the blob is an ellipse: full
// opacity up to 0.25, fading to nothing at 1, and blank in the quad's corners. The colour leaves
// multiplied by its alpha, as DrawShadows' blend function expects.
const char* kShadowFs = R"(
in vec2 v_uv;
flat in float v_opacity;
layout(location = 0) out vec4 o_color;
void main() {
    float d = length(v_uv);
    float a = v_opacity * (1.0 - smoothstep(0.25, 1.0, d));
    o_color = vec4(vec3(0.20, 0.16, 0.26) * a, a);
}
)";

// Positions arrive in pixels from the bottom-left with y up; at a viewport 1280 wide, x = 640
// becomes 0 in clip space. The parameters are flat, so the corners of a triangle have to carry
// equal values, while the offset from the shape's centre is interpolated to give each fragment its
// own.
const char* kUiVs = R"(
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_shape;
layout(location = 3) in vec4 a_params;
layout(location = 4) in vec4 a_color;
uniform vec2 u_viewport;
out vec2 v_uv;
out vec4 v_shape;
flat out vec4 v_params;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_shape = a_shape;
    v_params = a_params;
    v_color = a_color;
    gl_Position = vec4(a_pos / u_viewport * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Modes: 0 rounded rectangle (x: radius, y: softness), 1 picture (atlas), 2 ring (x: thickness,
// w: fill, negative counter-clockwise).
const char* kUiFs = R"(
in vec2 v_uv;
in vec4 v_shape;
flat in vec4 v_params;
in vec4 v_color;
uniform sampler2D u_atlas;
layout(location = 0) out vec4 o_color;
float roundBox(vec2 p, vec2 b, float r) {
    vec2 q = abs(p) - b + vec2(r);
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
void main() {
    int mode = int(v_params.z + 0.5);
    vec4 c = vec4(v_color.rgb * v_color.a, v_color.a);
    if (mode == 1) {
        o_color = texture(u_atlas, v_uv) * c;
        return;
    }
    float a;
    if (mode == 0) {
        float r = min(v_params.x, min(v_shape.z, v_shape.w));
        float d = roundBox(v_shape.xy, v_shape.zw, r);
        float soft = v_params.y;
        a = soft > 0.0 ? 1.0 - smoothstep(-soft, soft, d) : clamp(0.5 - d, 0.0, 1.0);
    } else {
        float outer = min(v_shape.z, v_shape.w);
        float t = v_params.x;
        float rr = length(v_shape.xy);
        a = clamp(0.5 - (abs(rr - (outer - t * 0.5)) - t * 0.5), 0.0, 1.0);
        float fill = abs(v_params.w);
        float x = v_params.w < 0.0 ? -v_shape.x : v_shape.x;
        float angle = atan(x, v_shape.y);
        if (angle < 0.0) angle += 6.2831853;
        // Soft end of the arc: one pixel at the ring's middle radius.
        float arc = (fill * 6.2831853 - angle) * max(rr, 1.0);
        a *= fill >= 1.0 ? 1.0 : clamp(arc + 0.5, 0.0, 1.0);
    }
    o_color = c * a;
}
)";

// A corner of the world pass: its world position and its primitive's colour.
struct WorldVertex {
    // World units, already scaled, turned and moved by PrepareWorld; the vertex shader only
    // applies the camera.
    float x, y, z;
    // Alpha is not multiplied in here: the fragment shader does that after lighting.
    uint8_t color[4];
};
// Init's attribute setup counts on this layout: 12 bytes of position, then 4 of colour, with no
// padding.
static_assert(sizeof(WorldVertex) == 16);

// Read by the shadow shader as two vec4 attributes at byte offsets 0 and 16 that advance once per
// instance, so the order and size of the fields must match Init.
struct ShadowInstance {
    float center[4]; // xyz, yaw in radians
    float params[4]; // size x, size z, opacity, unused
};

// Init names these fields by byte offset: 0, 8, 16, 32 and 48. Moving or inserting a field means
// changing those offsets and the inputs of kUiVs as well.
struct UiVertex {
    // Window pixels, y up from the bottom edge.
    float x, y;
    // Atlas coordinates, sampled only in picture mode.
    float u, v;
    // The corner's offset from the shape's centre and the shape's half size, in pixels. The quad
    // may be larger than the shape, and the shader finds the edge from these.
    float lx, ly, hw, hh;
    // What p0, p1 and p3 mean depends on the mode, which travels as a float and is rounded back to
    // an integer in the shader.
    float p0, p1, mode, p3;
    // Straight alpha; kUiFs multiplies it in.
    uint8_t color[4];
};

// Clamps first, so that 1.2 gives 255 instead of wrapping round; 0.5 gives 127.5, which rounds to
// 128.
uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Returns 0 with the compiler's log in error on failure; otherwise the caller owns the shader. The
// bodies carry no version line, since the one needed depends on the context.
GLuint Compile(GLenum type, const char* body, std::string& error) {
    // Asks the current context, so one must be current by now.
    const bool es = !epoxy_is_desktop_gl();
    // The version directive has to come before any code, hence a prefix. GLSL ES gives fragment
    // shaders no default precision for floats, so it is stated there.
    std::string source = es ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
    source += body;
    GLuint s = glCreateShader(type);
    const char* src = source.c_str();
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // A longer log is cut to fit, with its terminating zero.
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("a shader does not compile: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Builds a program from two shader bodies; 0 with a message when a step fails, leaving no GL
// object behind.
GLuint Link(const char* vs, const char* fs, std::string& error) {
    GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
    // Compile has already written the message.
    if (!v) return 0;
    GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // An attached shader is only marked here and goes away together with its program, so the
    // success and failure paths below need no further cleanup of shaders.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("a shader program does not link: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// With a buffer bound, GL takes the pointer argument of its attribute and index calls as a byte
// offset into that buffer.
void* Offset(size_t bytes) { return reinterpret_cast<void*>(bytes); }

// Column-major 4x4.
using Mat4 = std::array<float, 16>;

} // namespace

// The GL objects and the per-frame arrays. A name of 0 means that there is no object, which the
// glDelete calls ignore, so partly filled sets can be deleted without tests. The vectors are
// members so that their memory is reused from frame to frame.
struct GlRenderer::Impl {
    GLuint worldProgram = 0, shadowProgram = 0, uiProgram = 0;
    // GL silently ignores setting a uniform at location -1, which is also what a name missing from
    // the program yields.
    GLint uWorldViewProj = -1, uSunDir = -1, uSunColor = -1, uSky = -1, uGround = -1;
    GLint uShadowViewProj = -1;
    GLint uViewport = -1, uAtlas = -1;
    // Indexed by the numeric value of PrimitiveShape.
    std::array<IndexedShapeMesh, kShapeCount> meshes; // each shape at unit size
    GLuint worldVao = 0, worldVbo = 0, worldEbo = 0;
    GLuint shadowVao = 0, shadowQuadVbo = 0, shadowInstanceVbo = 0;
    GLuint uiVao = 0, uiVbo = 0;
    GLuint atlasTexture = 0;
    // The atlas generation the texture was last filled from; when it differs from the atlas's own,
    // UploadAtlas sends the whole picture.
    uint64_t atlasGeneration = 0;
    // Targets: multisampled (when samples > 0) and the resolved one the window and screenshots read.
    GLuint msaaFbo = 0, msaaColor = 0, msaaDepth = 0;
    // The depth buffer here exists only without multisampling, when the scene is drawn straight
    // into this target; otherwise it merely receives the resolved colour.
    GLuint resolveFbo = 0, resolveColor = 0, resolveDepth = 0;
    // The size the targets were made for, set only once they are complete; BuildTargets compares
    // it with the wanted size.
    int targetW = 0, targetH = 0;

    Mat4 viewProj{};
    // Half the view's extent in world units, used for the projection, the culling and the size of
    // world texts.
    float halfW = 1, halfH = 1;
    // The camera of the last Draw; WorldToPixel goes on using it between frames.
    CameraView camera;
    // Kept so that OutOfView does not invert the rotation for each primitive and shadow.
    Quat inverseRotation;

    // The frame's primitives as triangles in world space: the opaque ones, then the translucent ones
    // in their back-to-front order; passIndices[pass] indices of each from passFirst[pass] on.
    std::vector<WorldVertex> worldVertices;
    // 32 bits wide, because a frame's shapes share one vertex array that can outgrow the 16-bit
    // indices of a single mesh.
    std::vector<uint32_t> worldIndices;
    // Counted in indices; DrawWorld turns the start into bytes.
    std::array<size_t, 2> passFirst{}, passIndices{};
    std::vector<ShadowInstance> shadowInstances;
    std::vector<UiVertex> uiVertices;
    // A run of consecutive UI vertices drawn with one scissor setting.
    struct Command {
        GLint first = 0;
        GLsizei count = 0;
        bool clip = false;
        // Pixels from the bottom-left, as glScissor takes them; meaningful only when clip is set.
        int x = 0, y = 0, w = 0, h = 0;
    };
    // In drawing order, each run starting where the one before it ends.
    std::vector<Command> commands;
    // Scratch for the text being built; the next text overwrites it, so its glyphs must be turned
    // into quads first.
    TextLayout layout;
    // Holds one run for good. BuildUi replaces only its text, so size and colour stay as
    // constructed and the layout falls back on its defaults.
    std::vector<TextRun> oneRun{TextRun{}};
    // A working copy whose sizes are turned into pixels, leaving the percentages in the cache
    // untouched.
    std::vector<TextRun> styledRuns;
    // The runs of the world texts with tags as parsed, by their place in the frame's list, so that an
    // unchanged text is not parsed again.
    struct ParsedText {
        std::string text;
        std::vector<TextRun> runs;
    };
    // Grows to the longest list of texts seen and does not shrink.
    std::vector<ParsedText> parsed;
    // The horizontal shift of each line of the current text, for its alignment.
    std::vector<float> offsets;
};

GlRenderer::GlRenderer() : _impl(std::make_unique<Impl>()) {}

// Makes GL calls if the renderer is still set up, so the context must still be current then.
GlRenderer::~GlRenderer() { Shutdown(); }

// Deletes the GL objects and resets Impl to its empty state; the fonts and the atlas are left as
// they are.
void GlRenderer::Shutdown() {
    // A second call, such as the destructor's after an explicit Shutdown, ends here.
    if (!_ready) return;
    _ready = false;
    Impl& m = *_impl;
    glDeleteProgram(m.worldProgram);
    glDeleteProgram(m.shadowProgram);
    glDeleteProgram(m.uiProgram);
    GLuint buffers[] = {m.worldVbo, m.worldEbo, m.shadowQuadVbo, m.shadowInstanceVbo, m.uiVbo};
    glDeleteBuffers(5, buffers);
    GLuint vaos[] = {m.worldVao, m.shadowVao, m.uiVao};
    glDeleteVertexArrays(3, vaos);
    glDeleteTextures(1, &m.atlasTexture);
    GLuint fbos[] = {m.msaaFbo, m.resolveFbo};
    glDeleteFramebuffers(2, fbos);
    GLuint rbos[] = {m.msaaColor, m.msaaDepth, m.resolveColor, m.resolveDepth};
    glDeleteRenderbuffers(4, rbos);
    *_impl = Impl{};
}

// Sets up in order of dependence: fonts, the atlas drawn from them, programs, buffers, the atlas
// texture and last the targets. Returns false with a message at the first step that fails; until
// it succeeds, Draw and ReadPixels do nothing.
bool GlRenderer::Init(const GlRendererSettings& settings, std::string& error) {
    _settings = settings;
    if (!_fonts.Open(settings.fonts, error)) return false;
    _atlas = std::make_unique<UiAtlas>(_fonts, settings.resolveSprite, settings.atlasSize);
    Impl& m = *_impl;
    m.worldProgram = Link(kWorldVs, kWorldFs, error);
    // Each program is linked only if the one before it was, so error keeps the first message and
    // the single test of uiProgram covers all three.
    m.shadowProgram = m.worldProgram ? Link(kShadowVs, kShadowFs, error) : 0;
    m.uiProgram = m.shadowProgram ? Link(kUiVs, kUiFs, error) : 0;
    if (!m.uiProgram) return false;
    m.uWorldViewProj = glGetUniformLocation(m.worldProgram, "u_viewProj");
    m.uSunDir = glGetUniformLocation(m.worldProgram, "u_sunDir");
    m.uSunColor = glGetUniformLocation(m.worldProgram, "u_sunColor");
    m.uSky = glGetUniformLocation(m.worldProgram, "u_skyColor");
    m.uGround = glGetUniformLocation(m.worldProgram, "u_groundColor");
    m.uShadowViewProj = glGetUniformLocation(m.shadowProgram, "u_viewProj");
    m.uViewport = glGetUniformLocation(m.uiProgram, "u_viewport");
    m.uAtlas = glGetUniformLocation(m.uiProgram, "u_atlas");

    // The world pass: one vertex and one index buffer refilled each frame.
    for (int s = 0; s < kShapeCount; ++s) m.meshes[static_cast<size_t>(s)] = BuildIndexedShapeMesh(static_cast<PrimitiveShape>(s));
    glGenVertexArrays(1, &m.worldVao);
    glGenBuffers(1, &m.worldVbo);
    glGenBuffers(1, &m.worldEbo);
    glBindVertexArray(m.worldVao);
    glBindBuffer(GL_ARRAY_BUFFER, m.worldVbo);
    // The vertex array records this binding, so DrawWorld can refill the index buffer after
    // binding only the vertex array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.worldEbo);
    glEnableVertexAttribArray(0);
    // The attribute remembers the buffer bound at this moment; refilling that buffer later does
    // not call for setting the pointers again.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(WorldVertex), Offset(0));
    glEnableVertexAttribArray(1);
    // GL_TRUE maps the bytes 0 to 255 onto 0 to 1; the colour follows 12 bytes of position.
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(WorldVertex), Offset(12));
    // Shadows: a unit quad from (-1, -1) to (1, 1), instanced.
    const float corners[] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
    glGenVertexArrays(1, &m.shadowVao);
    glGenBuffers(1, &m.shadowQuadVbo);
    glGenBuffers(1, &m.shadowInstanceVbo);
    glBindVertexArray(m.shadowVao);
    glBindBuffer(GL_ARRAY_BUFFER, m.shadowQuadVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // The stride is one corner: two floats, 8 bytes.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, Offset(0));
    glBindBuffer(GL_ARRAY_BUFFER, m.shadowInstanceVbo);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ShadowInstance), Offset(0));
    // Advance once per instance rather than per corner, so that the six corners of a quad see the
    // same shadow.
    glVertexAttribDivisor(1, 1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ShadowInstance), Offset(16));
    glVertexAttribDivisor(2, 1);
    // UI: one vertex buffer a frame.
    glGenVertexArrays(1, &m.uiVao);
    glGenBuffers(1, &m.uiVbo);
    glBindVertexArray(m.uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, m.uiVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), Offset(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), Offset(8));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), Offset(16));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), Offset(32));
    glEnableVertexAttribArray(4);
    // The colour follows twelve floats, hence 48.
    glVertexAttribPointer(4, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex), Offset(48));
    // Unbinds, so that later buffer calls cannot alter the UI's vertex array.
    glBindVertexArray(0);

    glGenTextures(1, &m.atlasTexture);
    glBindTexture(GL_TEXTURE_2D, m.atlasTexture);
    // The default minifying filter wants mipmaps; with a single level the texture would be
    // incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Allocates the storage once and sends the first picture. UploadAtlas only overwrites rows
    // afterwards, so the atlas has to keep this size.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, _atlas->Size(), _atlas->Size(), 0, GL_RGBA, GL_UNSIGNED_BYTE, _atlas->Pixels());
    _atlas->MarkUploaded();
    m.atlasGeneration = _atlas->Generation();

    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // A request above what the driver offers is lowered to its limit, and a negative one becomes
    // 0.
    _samples = std::clamp(settings.samples, 0, std::max(0, static_cast<int>(maxSamples)));
    // One sample smooths nothing, so the extra target and the resolve step are spared.
    if (_samples == 1) _samples = 0;
    _ready = true;
    // A size given through SetViewport before Init is kept.
    if (_width <= 0 || _height <= 0) SetViewport(1280, 720);
    if (!BuildTargets(error)) {
        _ready = false;
        return false;
    }
    // GL keeps an error until it is asked for, so this one check covers the calls above; an error
    // still pending from before Init counts too.
    if (glGetError() != GL_NO_ERROR) {
        error = "OpenGL reported an error while the renderer was set up";
        _ready = false;
        return false;
    }
    return true;
}

// Only notes the size; the targets follow in the next Draw. The minimum of 1 keeps the aspect
// ratio from dividing by zero, as for a minimised window.
void GlRenderer::SetViewport(int width, int height) {
    _width = std::max(1, width);
    _height = std::max(1, height);
}

// Makes the offscreen targets for the current size, or returns at once when they already fit.
// Called from Draw for each frame, so a resize takes effect there.
bool GlRenderer::BuildTargets(std::string& error) {
    Impl& m = *_impl;
    if (m.targetW == _width && m.targetH == _height && m.resolveFbo) return true;
    GLuint fbos[] = {m.msaaFbo, m.resolveFbo};
    glDeleteFramebuffers(2, fbos);
    GLuint rbos[] = {m.msaaColor, m.msaaDepth, m.resolveColor, m.resolveDepth};
    glDeleteRenderbuffers(4, rbos);
    // Cleared so that no deleted name is kept when a step below ends early.
    m.msaaFbo = m.msaaColor = m.msaaDepth = m.resolveFbo = m.resolveColor = m.resolveDepth = 0;
    // Makes a colour or depth buffer of the current size; 0 samples means an ordinary one.
    auto renderbuffer = [&](GLenum format, int samples) {
        GLuint rb = 0;
        glGenRenderbuffers(1, &rb);
        glBindRenderbuffer(GL_RENDERBUFFER, rb);
        if (samples > 0) glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, _width, _height);
        else glRenderbufferStorage(GL_RENDERBUFFER, format, _width, _height);
        return rb;
    };
    if (_samples > 0) {
        glGenFramebuffers(1, &m.msaaFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, m.msaaFbo);
        m.msaaColor = renderbuffer(GL_RGBA8, _samples);
        m.msaaDepth = renderbuffer(GL_DEPTH_COMPONENT24, _samples);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m.msaaColor);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m.msaaDepth);
        // Falls back to plain drawing instead of failing.
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            log::Warning("Multisampling is not available; drawing without it");
            glDeleteFramebuffers(1, &m.msaaFbo);
            GLuint drop[] = {m.msaaColor, m.msaaDepth};
            glDeleteRenderbuffers(2, drop);
            m.msaaFbo = m.msaaColor = m.msaaDepth = 0;
            // Lasts for later rebuilds as well, and makes the code below give the resolve target
            // the depth buffer it now needs.
            _samples = 0;
        }
    }
    glGenFramebuffers(1, &m.resolveFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, m.resolveFbo);
    m.resolveColor = renderbuffer(GL_RGBA8, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m.resolveColor);
    // With multisampling the depth test happens in the other target and only colour is copied
    // here.
    if (_samples == 0) {
        m.resolveDepth = renderbuffer(GL_DEPTH_COMPONENT24, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m.resolveDepth);
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        error = "the renderer's drawing target cannot be made";
        return false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Recorded only after success, as this is what makes the next call return early.
    m.targetW = _width;
    m.targetH = _height;
    return true;
}

// Orthographic projection to pixels, y up from the bottom; z is the distance along the camera's
// forward. With 1280 x 720 and a size of 5, a point one unit above the view's centre lands at y =
// (1 / 5 * 0.5 + 0.5) * 720 = 432.
Vec3 ProjectToPixel(const CameraView& camera, int width, int height, const Vec3& world) {
    const float w = static_cast<float>(std::max(1, width)), h = static_cast<float>(std::max(1, height));
    // The same fallback of 5 as in Draw; if the two differed, names would drift away from the
    // things they label.
    const float halfH = camera.orthographicSize > 0 ? camera.orthographicSize : 5, halfW = halfH * w / h;
    // From world to camera space: move the camera to the origin, then undo its rotation.
    Vec3 local = camera.rotation.Inverse() * (world - camera.position);
    return {(local.x / halfW * 0.5f + 0.5f) * w, (local.y / halfH * 0.5f + 0.5f) * h, local.z};
}

// Uses the camera of the last Draw but the current viewport size.
Vec3 GlRenderer::WorldToPixel(const Vec3& world) const { return ProjectToPixel(_impl->camera, _width, _height, world); }

// The view is 2 * halfH units tall, spread over the viewport's height. At 720 pixels and halfH 5,
// a size of 20 is 2 units and so 144 pixels.
float GlRenderer::WorldTextPixels(int fontSize) const {
    // A world text of size N is N tenths of a world unit tall.
    return static_cast<float>(fontSize) * 0.1f * static_cast<float>(_height) / (2.0f * _impl->halfH);
}

// Does the CPU work first and the GL calls after it, which lets the two be timed apart. It fills
// the window's back buffer but does not swap it.
void GlRenderer::Draw(const RenderFrame& frame) {
    // Reset before the early returns, so a frame that is not drawn reports empty figures.
    _stats = RenderStats{};
    if (!_ready) return;
    std::string error;
    if (!BuildTargets(error)) {
        log::Error("The frame cannot be drawn: " + error);
        return;
    }
    Impl& m = *_impl;
    // The camera: orthographic along its forward, aspect from the drawable.
    m.camera = frame.camera;
    // Has to be set, like the camera and the half extents, before the Prepare calls, whose culling
    // reads them.
    m.inverseRotation = frame.camera.rotation.Inverse();
    m.halfH = frame.camera.orthographicSize > 0 ? frame.camera.orthographicSize : 5;
    m.halfW = m.halfH * static_cast<float>(_width) / static_cast<float>(_height);
    {
        const Quat inv = frame.camera.rotation.Inverse();
        // The world axes seen from the camera; they form the columns of the view's rotation.
        const Vec3 ax = inv * Vec3{1, 0, 0}, ay = inv * Vec3{0, 1, 0}, az = inv * Vec3{0, 0, 1};
        const Vec3 t = inv * (Vec3{0, 0, 0} - frame.camera.position);
        // A far plane not beyond the near one is put one unit past it, which avoids dividing by
        // zero below.
        const float n = frame.camera.nearClip, f = frame.camera.farClip > n ? frame.camera.farClip : n + 1;
        // Depth maps near to -1 and far to 1. With near 1 and far 101, sz is 0.02 and tz is -1.02:
        // z = 1 gives -1 and z = 101 gives 1. The camera looks along +z, so sz is positive.
        const float sx = 1 / m.halfW, sy = 1 / m.halfH, sz = 2 / (f - n), tz = -(f + n) / (f - n);
        // Rows of the view (world to camera) scaled by the projection, stored column-major.
        m.viewProj = {ax.x * sx, ax.y * sy, ax.z * sz, 0, ay.x * sx, ay.y * sy, ay.z * sz,     0,
                      az.x * sx, az.y * sy, az.z * sz, 0, t.x * sx,  t.y * sy,  t.z * sz + tz, 1};
    }
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    // Without a camera the arrays keep an earlier frame's content, but the same test below skips
    // drawing them.
    if (frame.hasCamera) {
        PrepareWorld(frame);
        PrepareShadows(frame);
    }
    // Comes before BuildUi, which asks the atlas for glyphs and pictures.
    _atlas->BeginFrame();
    BuildUi(frame);
    const auto t1 = Clock::now();
    glBindFramebuffer(GL_FRAMEBUFFER, m.msaaFbo ? m.msaaFbo : m.resolveFbo);
    glViewport(0, 0, _width, _height);
    // glClear obeys the scissor and the depth mask, so both are opened first; otherwise parts of
    // the last frame could remain.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    const Color& bg = _settings.background;
    glClearColor(bg.r, bg.g, bg.b, 1);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Starting both at t1 makes the world and shadow times zero when there is no camera.
    auto ta = t1, tb = t1;
    if (frame.hasCamera) {
        // Shadows come after the world because they are tested against its depth, and the UI goes
        // over both.
        DrawWorld();
        ta = Clock::now();
        DrawShadows();
        tb = Clock::now();
    }
    DrawUiBatch();
    const auto t2 = Clock::now();
    // Time spent in the calls on this thread, which is not the time the GPU takes.
    _stats.worldSubmitSeconds = std::chrono::duration<double>(ta - t1).count();
    _stats.shadowSubmitSeconds = std::chrono::duration<double>(tb - ta).count();
    _stats.uiSubmitSeconds = std::chrono::duration<double>(t2 - tb).count();
    _stats.prepareSeconds = std::chrono::duration<double>(t1 - t0).count();
    _stats.submitSeconds = std::chrono::duration<double>(t2 - t1).count();
    // Resolve, then show.
    if (m.msaaFbo) {
        // Averages the samples into the resolve target. Such a copy needs equal rectangles on both
        // sides.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m.msaaFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m.resolveFbo);
        glBlitFramebuffer(0, 0, _width, _height, 0, 0, _width, _height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m.resolveFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Pixel for pixel into the window's framebuffer; the resolve target keeps the picture for
    // ReadPixels.
    glBlitFramebuffer(0, 0, _width, _height, 0, 0, _width, _height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool GlRenderer::OutOfView(const Vec3& centre, float radius) const {
    // The bounding sphere against the sides of the view (near and far were cut by the collection).
    const Impl& m = *_impl;
    // In camera space the sides of the view are planes of constant x and y, so two comparisons are
    // enough.
    Vec3 local = m.inverseRotation * (centre - m.camera.position);
    // A sphere just touching the edge is kept. Near a corner one slightly outside may be kept as
    // well, which costs a little drawing but hides nothing visible.
    return std::fabs(local.x) > m.halfW + radius || std::fabs(local.y) > m.halfH + radius;
}

// The primitives in view become triangles in world space here rather than instances for the GPU to
// place: a software rasteriser pays a fixed cost per instance on the submitting thread, and a
// station's thousand primitives are a few tens of thousands of corners, cheap to place here and drawn
// in one call per pass. The placement is the one the shapes are authored for (see ShapeMeshes.h).
void GlRenderer::PrepareWorld(const RenderFrame& frame) {
    Impl& m = *_impl;
    m.worldVertices.clear();
    m.worldIndices.clear();
    size_t drawn = 0;
    // In an orthographic view one direction holds for the whole picture, so faces can be tested
    // against it without regard to their position.
    const Vec3 forward = m.camera.rotation * Vec3{0, 0, 1};
    for (int pass = 0; pass < 2; ++pass) {
        m.passFirst[static_cast<size_t>(pass)] = m.worldIndices.size();
        for (const DrawPrimitive& p : frame.primitives) {
            // A visible primitive enters exactly one pass: alpha from 0.999 up is opaque. Within a
            // pass the frame's order is kept, which blending in the second pass relies on.
            if (p.color.a <= 0 || (p.color.a < 0.999f) != (pass == 1)) continue;
            // Half the diagonal of the box encloses it whatever its rotation.
            if (OutOfView(p.position, 0.5f * std::sqrt(p.size.x * p.size.x + p.size.y * p.size.y + p.size.z * p.size.z))) continue;
            ++drawn;
            const IndexedShapeMesh& mesh = m.meshes[static_cast<size_t>(p.shape)];
            // A floor for the sizes, so that a zero does not collapse faces to no area and leave
            // them without a normal.
            const Vec3 size{std::max(p.size.x, 0.0001f), std::max(p.size.y, 0.0001f), std::max(p.size.z, 0.0001f)};
            // A capsule keeps its caps round: the part between them takes the rest of its height.
            const bool capsule = p.shape == PrimitiveShape::Capsule;
            // The height is scaled by the width, so that a tall capsule does not stretch its caps.
            const Vec3 scale = capsule ? Vec3{size.x, size.x, size.z} : size;
            // For a capsule 1 wide and 3 tall the lift is 1, and each vertex moves up or down by
            // its stretch times that. One lower than it is wide gets no lift.
            const float lift = std::max(size.y - size.x, 0.0f) * 0.5f;
            const Vec3 q{p.rotation.x, p.rotation.y, p.rotation.z};
            const float w = p.rotation.w;
            const WorldVertex base{0, 0, 0, {Byte(p.color.r), Byte(p.color.g), Byte(p.color.b), Byte(p.color.a)}};
            // Mesh indices count from 0, so they are shifted by where this primitive's vertices
            // begin.
            const auto first = static_cast<uint32_t>(m.worldVertices.size());
            for (const ShapeVertex& v : mesh.vertices) {
                const Vec3 local{v.px * scale.x, v.py * scale.y + v.stretch * lift, v.pz * scale.z};
                // v + 2 q x (q x v + w v): the rotation by a unit quaternion.
                const Vec3 t = Vec3::Cross(q, local) + local * w;
                const Vec3 world = local + Vec3::Cross(q, t) * 2.0f + p.position;
                WorldVertex& out = m.worldVertices.emplace_back(base);
                out.x = world.x, out.y = world.y, out.z = world.z;
            }
            // An opaque closed shape shows only the faces turned to the camera: the others are left
            // out here (the meshes' windings are not uniform, so the GL's face culling cannot do it).
            // The shapes are convex around their centre, so a face's outer side is the one away from it.
            if (pass == 1 || p.shape == PrimitiveShape::Quad) {
                // A quad can be seen from both sides, and through a translucent shape its far
                // faces show, so nothing is left out.
                for (uint16_t i : mesh.indices) m.worldIndices.push_back(first + i);
                continue;
            }
            for (size_t k = 0; k + 2 < mesh.indices.size(); k += 3) {
                const uint32_t i0 = first + mesh.indices[k], i1 = first + mesh.indices[k + 1], i2 = first + mesh.indices[k + 2];
                // References into the vertex array hold here, because this loop adds only indices.
                const WorldVertex &a = m.worldVertices[i0], &b = m.worldVertices[i1], &c = m.worldVertices[i2];
                const Vec3 pa{a.x, a.y, a.z};
                // Only the sign of the products with this normal matters, so it is not normalised.
                // It may point inwards, depending on the winding.
                const Vec3 n = Vec3::Cross(Vec3{b.x, b.y, b.z} - pa, Vec3{c.x, c.y, c.z} - pa);
                // From the primitive's centre to the middle of the face.
                const Vec3 outward = Vec3{a.x + b.x + c.x, a.y + b.y + c.y, a.z + b.z + c.z} * (1.0f / 3) - p.position;
                const float facing = Vec3::Dot(n, forward);
                // If n points inwards the outer normal is -n, so the test flips. With forward (0,
                // 0, 1), a face with outer normal (0, 0, -1) is kept: facing is -1 when n points
                // outwards and 1 when it points inwards.
                if (Vec3::Dot(n, outward) < 0 ? facing <= 0 : facing >= 0) continue; // its outer side looks away or is edge-on
                m.worldIndices.push_back(i0);
                m.worldIndices.push_back(i1);
                m.worldIndices.push_back(i2);
            }
        }
        m.passIndices[static_cast<size_t>(pass)] = m.worldIndices.size() - m.passFirst[static_cast<size_t>(pass)];
    }
    // Counts the primitives in view, including those in both passes.
    _stats.instances = drawn;
    _stats.triangles = m.worldIndices.size() / 3;
}

// Sends the arrays PrepareWorld filled and draws at most twice: opaque, then translucent.
void GlRenderer::DrawWorld() {
    Impl& m = *_impl;
    if (m.worldIndices.empty()) return;
    glBindVertexArray(m.worldVao);
    // Unlike the index buffer, this binding is not part of the vertex array, so it is made again
    // for the upload.
    glBindBuffer(GL_ARRAY_BUFFER, m.worldVbo);
    // Giving the buffer new storage for the frame lets the driver keep the old one for draws still
    // in progress, instead of waiting.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.worldVertices.size() * sizeof(WorldVertex)), m.worldVertices.data(),
                 GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.worldIndices.size() * sizeof(uint32_t)), m.worldIndices.data(),
                 GL_STREAM_DRAW);

    glUseProgram(m.worldProgram);
    glUniformMatrix4fv(m.uWorldViewProj, 1, GL_FALSE, m.viewProj.data());
    // Warm light from the upper left behind the viewer; up-facing surfaces show their own colour.
    const float sun[3] = {-0.35f, 0.75f, -0.56f};
    // The shader takes the product of two unit vectors, so the direction is normalised.
    float len = std::sqrt(sun[0] * sun[0] + sun[1] * sun[1] + sun[2] * sun[2]);
    glUniform3f(m.uSunDir, sun[0] / len, sun[1] / len, sun[2] / len);
    // An upward face gets the sky colour plus about 0.75 of the sun: 0.64 + 0.48 * 0.75 = 1.00 in
    // red, and about 0.99 in green and blue.
    glUniform3f(m.uSunColor, 0.48f, 0.46f, 0.42f);
    glUniform3f(m.uSky, 0.64f, 0.645f, 0.68f);
    glUniform3f(m.uGround, 0.52f, 0.46f, 0.42f);
    glEnable(GL_DEPTH_TEST);
    // At equal depth the primitive drawn later wins.
    glDepthFunc(GL_LEQUAL);
    // The windings are mixed, and PrepareWorld has already dropped the hidden faces of opaque
    // shapes.
    glDisable(GL_CULL_FACE);
    for (int pass = 0; pass < 2; ++pass) {
        const size_t count = m.passIndices[static_cast<size_t>(pass)];
        if (count == 0) continue;
        if (pass == 0) {
            glDisable(GL_BLEND);
            glDepthMask(GL_TRUE);
        } else {
            glEnable(GL_BLEND);
            // The shader's colours are already multiplied by alpha, hence GL_ONE for the source.
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            // Translucent shapes are hidden by opaque ones but write no depth, so they do not cut
            // off each other or the shadows drawn later.
            glDepthMask(GL_FALSE);
        }
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                       Offset(m.passFirst[static_cast<size_t>(pass)] * sizeof(uint32_t)));
        ++_stats.drawCalls;
    }
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
}

// Collects the visible shadows as instances; size.x and size.y are the footprint along x and z
// before the yaw.
void GlRenderer::PrepareShadows(const RenderFrame& frame) {
    Impl& m = *_impl;
    m.shadowInstances.clear();
    for (const DrawShadow& s : frame.shadows) {
        if (s.opacity <= 0 || s.size.x <= 0 || s.size.y <= 0) continue;
        // The blob's longer half axis is 0.65 of the larger side plus 0.15, so this radius covers
        // it at any yaw: for a side of 2 it reaches 1.45 against 1.7 here.
        if (OutOfView(s.position, 0.7f * std::max(s.size.x, s.size.y) + 0.3f)) continue;
        // The blob reaches a little past the footprint so that its soft edge shows around it.
        m.shadowInstances.push_back({{s.position.x, s.position.y, s.position.z, s.yawDegrees * 0.0174532925f},
                                     {s.size.x * 1.3f + 0.3f, s.size.y * 1.3f + 0.3f, s.opacity, 0}});
    }
    _stats.shadows = m.shadowInstances.size();
}

// Draws the shadows in one instanced call over the finished world.
void GlRenderer::DrawShadows() {
    Impl& m = *_impl;
    if (m.shadowInstances.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, m.shadowInstanceVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.shadowInstances.size() * sizeof(ShadowInstance)), m.shadowInstances.data(),
                 GL_STREAM_DRAW);
    glUseProgram(m.shadowProgram);
    glUniformMatrix4fv(m.uShadowViewProj, 1, GL_FALSE, m.viewProj.data());
    glEnable(GL_DEPTH_TEST);
    // No depth is written, so overlapping shadows darken each other instead of one cutting out the
    // other.
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pulls the quads a little towards the viewer in depth, in addition to the shader's lift, to
    // win against the ground.
    glPolygonOffset(-2, -2);
    glBindVertexArray(m.shadowVao);
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(m.shadowInstances.size()));
    ++_stats.drawCalls;
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
}

namespace {

// Appends UI quads as two triangles each, six vertices without indices; uiQuads in the stats
// relies on that six.
struct UiBuilder {
    std::vector<UiVertex>& out;

    // A quad from (x0, y0) to (x1, y1) in pixels; uv of the top-left and bottom-right corners.
    void Quad(float x0, float y0, float x1, float y1, float u0, float vTop, float u1, float vBottom, float mode, float p0, float p1,
              float p3, const Color& c, float hw, float hh, float cx, float cy) {
        // Converted once for the six corners.
        uint8_t col[4] = {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)};
        auto v = [&](float x, float y, float u, float vv) {
            UiVertex vert{x, y, u, vv, x - cx, y - cy, hw, hh, p0, p1, mode, p3, {col[0], col[1], col[2], col[3]}};
            out.push_back(vert);
        };
        // y0 is the lower edge on screen, so it takes the picture's bottom v.
        v(x0, y0, u0, vBottom);
        v(x1, y0, u1, vBottom);
        v(x1, y1, u1, vTop);
        v(x0, y0, u0, vBottom);
        v(x1, y1, u1, vTop);
        v(x0, y1, u0, vTop);
    }
};

} // namespace

// Turns the world texts, then the UI elements, into vertices in drawing order, and splits them
// into commands where the clip changes. It makes no GL calls; glyphs and pictures asked for here
// enter the atlas, which DrawUiBatch uploads before drawing.
void GlRenderer::BuildUi(const RenderFrame& frame) {
    Impl& m = *_impl;
    m.uiVertices.clear();
    m.commands.clear();
    UiBuilder b{m.uiVertices};
    const AtlasRegion& white = _atlas->White();
    const float wu = (white.u0 + white.u1) * 0.5f, wv = (white.v0 + white.v1) * 0.5f;
    // Closes the current command at the vertices built so far and starts another, unless the clip
    // is unchanged. Neighbouring elements with equal clips therefore share one draw call.
    auto setClip = [&](const std::optional<UiRect>& clip) {
        Impl::Command c;
        c.first = static_cast<GLint>(m.uiVertices.size());
        if (clip) {
            c.clip = true;
            // Rounded outwards so that partly covered pixels stay visible: x 10.4 with width 5.2
            // becomes 10 to 16, a width of 6.
            c.x = static_cast<int>(std::floor(clip->x));
            c.y = static_cast<int>(std::floor(clip->y));
            c.w = std::max(0, static_cast<int>(std::ceil(clip->x + clip->width)) - c.x);
            c.h = std::max(0, static_cast<int>(std::ceil(clip->y + clip->height)) - c.y);
        }
        if (!m.commands.empty()) {
            Impl::Command& last = m.commands.back();
            // Provisional if the command goes on: the next setClip, or the end of BuildUi,
            // computes it again.
            last.count = static_cast<GLsizei>(c.first - last.first);
            if (last.clip == c.clip && (!c.clip || (last.x == c.x && last.y == c.y && last.w == c.w && last.h == c.h))) return;
            // The last clip drew nothing, so its command is taken over instead of leaving an empty
            // one.
            if (last.count == 0) {
                last = c;
                return;
            }
        }
        m.commands.push_back(c);
    };
    auto rect = [&](const UiRect& r, const Color& c, float radius, float softness) {
        // The quad grows beyond the shape to leave room for its soft or smoothed edge, while the
        // half sizes passed on stay those of the true rectangle. A softness of 4 adds 5 pixels on
        // each side.
        float pad = softness + 1;
        float cx = r.x + r.width * 0.5f, cy = r.y + r.height * 0.5f;
        b.Quad(r.x - pad, r.y - pad, r.x + r.width + pad, r.y + r.height + pad, wu, wv, wu, wv, 0, radius, softness, 0, c, r.width * 0.5f,
               r.height * 0.5f, cx, cy);
    };
    // Glyphs of a laid-out block whose top-left is at (left, top) in pixels (y up).
    auto glyphs = [&](const TextLayout& layout, float left, float top, const std::vector<float>& lineOffsets, float alpha) {
        for (size_t l = 0; l < layout.lines.size(); ++l) {
            const LayoutLine& line = layout.lines[l];
            for (size_t i = line.first; i < line.end; ++i) {
                const LaidGlyph& g = layout.glyphs[i];
                const AtlasRegion* region = _atlas->Glyph(g.codepoint, g.pixelSize, g.icon);
                // A glyph that cannot be had is left out; the layout has already reserved its
                // advance.
                if (!region) continue;
                // Whole pixels keep the glyph's texels aligned with the screen, so the filtering
                // does not blur it.
                float x0 = std::round(left + lineOffsets[l] + g.x), y1 = std::round(top - g.y);
                Color c = g.color;
                c.a *= alpha;
                b.Quad(x0, y1 - static_cast<float>(region->height), x0 + static_cast<float>(region->width), y1, region->u0, region->v0,
                       region->u1, region->v1, 1, 0, 0, 0, c, 1, 1, x0, y1);
            }
        }
    };
    std::vector<float>& offsets = m.offsets;

    // World texts: names and boards, centred over their anchors on a soft plate.
    setClip(std::nullopt);
    // Only ever enlarged, so that cached parses survive a frame with fewer texts.
    if (m.parsed.size() < frame.texts.size()) m.parsed.resize(frame.texts.size());
    for (size_t ti = 0; ti < frame.texts.size(); ++ti) {
        const DrawText& t = frame.texts[ti];
        float px = WorldTextPixels(t.fontSize);
        if (px < 9) continue; // too small to read at this zoom
        Vec3 p = WorldToPixel(t.position);
        // The margin keeps texts whose anchor is just off screen but whose near part may still
        // show.
        if (p.x < -200 || p.y < -100 || p.x > static_cast<float>(_width) + 200 || p.y > static_cast<float>(_height) + 100) continue;
        // Tags as in the UI; a <size=N> of a world text is N percent of the text's own size.
        std::vector<TextRun>* runs = &m.oneRun;
        // Texts without a tag skip the parser and its cache.
        if (t.text.find('<') != std::string::npos) {
            Impl::ParsedText& cached = m.parsed[ti];
            // A new slot has an empty text, which never equals one containing '<', so it is parsed
            // on first use. When the list shifts, the affected slots are simply parsed again.
            if (cached.text != t.text) {
                cached.text.assign(t.text);
                cached.runs = ParseRichText(t.text);
            }
            m.styledRuns = cached.runs;
            // At px = 40 a run of size 50 becomes 20 pixels; runs without a size take the text's
            // own.
            for (TextRun& r : m.styledRuns)
                if (r.size) r.size = std::max(1, static_cast<int>(std::lround(px * static_cast<float>(*r.size) / 100.0f)));
            runs = &m.styledRuns;
        } else {
            m.oneRun[0].text.assign(t.text);
        }
        // Sizes are already in pixels, hence the scale of 1; a wrap width of 0 breaks lines only
        // where the text does.
        _fonts.Layout(*runs, static_cast<int>(std::lround(px)), 1.0f, t.color, 0, m.layout);
        if (m.layout.glyphs.empty()) continue;
        float w = m.layout.width, h = m.layout.height;
        float padX = px * 0.45f, padY = px * 0.12f;
        UiRect plate{p.x - w * 0.5f - padX, p.y - h * 0.5f - padY, w + 2 * padX, h + 2 * padY};
        // A soft, fainter copy of the plate, shifted down by 0.06 of the text size, goes first so
        // that the plate covers its middle.
        rect({plate.x, plate.y - px * 0.06f, plate.width, plate.height}, Color(0.10f, 0.08f, 0.16f, 0.18f), plate.height * 0.5f,
             px * 0.12f);
        rect(plate, Color(0.22f, 0.20f, 0.30f, 0.62f), plate.height * 0.5f, 0);
        offsets.assign(m.layout.lines.size(), 0);
        // The widest line gets 0 and shorter ones half of what they lack.
        for (size_t l = 0; l < m.layout.lines.size(); ++l) offsets[l] = (w - m.layout.lines[l].width) * 0.5f;
        glyphs(m.layout, std::round(p.x - w * 0.5f), std::round(p.y + h * 0.5f), offsets, 1);
        ++_stats.worldTexts;
    }

    // In list order, so later elements cover earlier ones.
    for (const DrawUi& e : frame.ui) {
        setClip(e.clip);
        const UiRect& r = e.rect;
        switch (e.kind) {
        case DrawUi::Kind::Rect: rect(r, e.color, e.cornerRadius, e.softness); break;
        case DrawUi::Kind::Ring: {
            float cx = r.x + r.width * 0.5f, cy = r.y + r.height * 0.5f;
            // The sign carries the direction to the shader: a quarter ring running
            // counter-clockwise is sent as -0.25.
            float fill = e.fillClockwise ? e.fill : -e.fill;
            if (e.fill <= 0) break;
            b.Quad(r.x - 1, r.y - 1, r.x + r.width + 1, r.y + r.height + 1, wu, wv, wu, wv, 2, e.thickness, 0, fill, e.color,
                   r.width * 0.5f, r.height * 0.5f, cx, cy);
            break;
        }
        case DrawUi::Kind::Sprite: {
            // Asks for the size the whole picture would have on screen: 50 pixels showing a
            // quarter of its width ask for 200. The floor of 0.01 avoids dividing by zero.
            const AtlasRegion* region = _atlas->Sprite(e.sprite, static_cast<int>(std::ceil(r.width / std::max(e.uv.width, 0.01f))),
                                                       static_cast<int>(std::ceil(r.height / std::max(e.uv.height, 0.01f))));
            // Without a picture a faint rounded plate in the element's colour marks its place.
            if (!region) {
                rect(r, Color(e.color.r, e.color.g, e.color.b, e.color.a * 0.35f), std::min(r.width, r.height) * 0.2f, 0);
                break;
            }
            float du = region->u1 - region->u0, dv = region->v1 - region->v0;
            float u0 = region->u0 + du * e.uv.x, u1 = region->u0 + du * (e.uv.x + e.uv.width);
            // The element's uv counts from the picture's bottom and the atlas's v from its top, so
            // it is turned over: y 0 and height 1 give v1 at the bottom and v0 at the top.
            float vBottom = region->v1 - dv * e.uv.y, vTop = region->v1 - dv * (e.uv.y + e.uv.height);
            b.Quad(r.x, r.y, r.x + r.width, r.y + r.height, u0, vTop, u1, vBottom, 1, 0, 0, 0, e.color, 1, 1, r.x, r.y);
            break;
        }
        case DrawUi::Kind::Text: {
            const std::vector<TextRun>& runs = e.Runs();
            if (runs.empty()) break;
            // The extra half pixel keeps a text as wide as its box from wrapping through a
            // rounding error.
            _fonts.Layout(runs, static_cast<int>(std::lround(e.fontSize)), e.textScale, e.color, e.wrap ? r.width + 0.5f : 0, m.layout);
            // The y of the block's upper edge. For a box at 100 that is 60 tall and a text 20
            // tall: 160 for top, 120 for bottom, 140 for middle.
            float top = e.vAlign == DrawUi::VAlign::Top ? r.y + r.height
                : e.vAlign == DrawUi::VAlign::Bottom    ? r.y + m.layout.height
                                                        : r.y + (r.height + m.layout.height) * 0.5f;
            offsets.assign(m.layout.lines.size(), 0);
            for (size_t l = 0; l < m.layout.lines.size(); ++l) {
                // Negative when the line is wider than the box: a centred line then sticks out on
                // both sides, a right-aligned one on the left.
                float slack = r.width - m.layout.lines[l].width;
                offsets[l] = e.hAlign == DrawUi::HAlign::Left ? 0 : e.hAlign == DrawUi::HAlign::Right ? slack : slack * 0.5f;
            }
            // Tagged runs keep their colour but fade with the element.
            glyphs(m.layout, std::round(r.x), std::round(top), offsets, runs.size() > 1 || runs[0].color ? e.color.a : 1.0f);
            break;
        }
        }
    }
    // The last command has no following setClip to close it.
    if (!m.commands.empty())
        m.commands.back().count = static_cast<GLsizei>(static_cast<GLint>(m.uiVertices.size()) - m.commands.back().first);
    _stats.uiQuads = m.uiVertices.size() / 6;
}

// Brings the texture up to date with the atlas, sending only the rows changed since the last
// upload, or everything after a change of generation.
void GlRenderer::UploadAtlas() {
    Impl& m = *_impl;
    int y0 = _atlas->DirtyY0(), y1 = _atlas->DirtyY1();
    if (m.atlasGeneration != _atlas->Generation()) {
        y0 = 0;
        y1 = _atlas->Size();
        m.atlasGeneration = _atlas->Generation();
    }
    if (y0 >= y1) return;
    glBindTexture(GL_TEXTURE_2D, m.atlasTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Whole rows are sent, since they lie end to end in memory, 4 bytes a pixel; the start is
    // simply y0 rows in.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y0, _atlas->Size(), y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE,
                    _atlas->Pixels() + static_cast<size_t>(y0) * static_cast<size_t>(_atlas->Size()) * 4);
    _atlas->MarkUploaded();
}

// Uploads and draws what BuildUi made, one call per command.
void GlRenderer::DrawUiBatch() {
    Impl& m = *_impl;
    // Has to follow BuildUi, which may have added glyphs, and come before the draws that sample
    // them. It runs even when there is nothing to draw.
    UploadAtlas();
    if (m.uiVertices.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, m.uiVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.uiVertices.size() * sizeof(UiVertex)), m.uiVertices.data(), GL_STREAM_DRAW);
    glUseProgram(m.uiProgram);
    glUniform2f(m.uViewport, static_cast<float>(_width), static_cast<float>(_height));
    glUniform1i(m.uAtlas, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m.atlasTexture);
    // The order of the vertices alone decides what lies on top.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(m.uiVao);
    for (const Impl::Command& c : m.commands) {
        if (c.count <= 0) continue;
        if (c.clip) {
            // An empty clip rectangle hides its elements entirely.
            if (c.w <= 0 || c.h <= 0) continue;
            glEnable(GL_SCISSOR_TEST);
            glScissor(c.x, c.y, c.w, c.h);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glDrawArrays(GL_TRIANGLES, c.first, c.count);
        ++_stats.drawCalls;
    }
    // Draw's copies to the window come next and obey the scissor too.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
}

// Reads the last drawn picture as RGBA bytes, with x, y and the rows counted from the bottom-left.
// Returns false, leaving rgba alone, when the renderer is not ready or the rectangle is empty or
// reaches outside the viewport.
bool GlRenderer::ReadPixels(int x, int y, int width, int height, std::vector<uint8_t>& rgba) {
    if (!_ready || x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > _width || y + height > _height) return false;
    rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    // The resolved target, since multisampled buffers cannot be read directly.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _impl->resolveFbo);
    // Rows are packed without padding, matching the size reserved above.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return true;
}

// Returns the clear colour when the pixel cannot be read. Each call waits for the GPU to finish,
// so read larger areas with ReadPixels at once.
Color GlRenderer::PixelAt(int x, int y) {
    std::vector<uint8_t> p;
    if (!ReadPixels(x, y, 1, 1, p)) return Color::Clear();
    return Color(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
}

// Writes the last drawn picture as a PNG at the viewport's size; false with a message when
// reading, allocating or writing fails.
bool GlRenderer::SaveScreenshot(const std::string& path, std::string& error) {
    std::vector<uint8_t> pixels;
    if (!ReadPixels(0, 0, _width, _height, pixels)) {
        error = "nothing has been drawn yet";
        return false;
    }
    // RGBA32 means the byte order red, green, blue, alpha on any machine, the order ReadPixels
    // delivers.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, _width, _height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        error = std::string("no picture for the screenshot: ") + SDL_GetError();
        return false;
    }
    // GL rows run from the bottom; the picture's from the top. The window shows no transparency.
    const size_t row = static_cast<size_t>(_width) * 4;
    for (int j = 0; j < _height; ++j) {
        // Steps by the surface's pitch, which may be larger than a row of pixels.
        uint8_t* dst = static_cast<uint8_t*>(surface->pixels) + static_cast<ptrdiff_t>(j) * surface->pitch;
        // In a picture 720 high, row 0 takes GL row 719.
        std::memcpy(dst, &pixels[static_cast<size_t>(_height - 1 - j) * row], row);
        for (int i = 0; i < _width; ++i) dst[i * 4 + 3] = 255;
    }
    int rc = IMG_SavePNG(surface, path.c_str());
    // Freed before the result is checked, so that both outcomes release it.
    SDL_FreeSurface(surface);
    if (rc != 0) {
        error = "cannot write '" + path + "': " + IMG_GetError();
        return false;
    }
    return true;
}

} // namespace terminus::render
