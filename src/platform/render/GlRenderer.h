#pragma once
// The OpenGL renderer (3.3 core; shaders in the subset GLSL ES 3.00 shares). A frame draws into the
// renderer's own target (4x multisampled where the driver offers it), then is resolved and copied to
// the window, so a screenshot reads exactly what the window shows.
// - World pass, depth tested: the primitives' triangles placed in world space on the CPU into one
//   buffer, one draw for the opaque ones and one for the translucent ones (back to front), lit flat by
//   a sun and a sky/ground ambient; then the contact shadows in one instanced draw.
// - UI pass: the world texts at their projected points (glyphs facing the camera, on a soft plate),
//   then the UI elements in order, all as screen-space quads from one vertex buffer and one atlas:
//   rounded rectangles and rings by distance field, sprites, glyphs; scissor rectangles split it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/Fonts.h"
#include "platform/render/Renderer.h"
#include "platform/render/UiAtlas.h"

namespace terminus::render {

struct GlRendererSettings {
    int samples = 4; // multisampling wanted; fewer (or none) when the driver offers fewer
    FontPaths fonts = DefaultFontPaths();
    SpriteResolver resolveSprite;
    Color background{0.80f, 0.89f, 0.90f, 1}; // around the station
    int atlasSize = 1024; // the UI atlas's side in pixels (it starts over when full)
};

struct RenderStats {
    int drawCalls = 0; // draws submitted for the frame
    size_t instances = 0; // primitives drawn (those in view)
    size_t triangles = 0; // of the world pass (an opaque closed shape sends only its faces turned to the camera)
    size_t shadows = 0; // in view
    size_t uiQuads = 0;
    size_t worldTexts = 0; // world texts drawn (big enough to read)
    double prepareSeconds = 0; // CPU: instance lists, text layout and UI quads built for the frame
    double submitSeconds = 0; // CPU: the GL calls of the passes (the driver may still be drawing after)
    double worldSubmitSeconds = 0, shadowSubmitSeconds = 0, uiSubmitSeconds = 0; // its parts, pass by pass
};

// Where a world point lands on a drawable of this size seen by this camera, in pixels from the
// bottom-left, as the renderer projects it; z is the depth along the view.
Vec3 ProjectToPixel(const CameraView& camera, int width, int height, const Vec3& world);

class GlRenderer : public Renderer {
public:
    GlRenderer();
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Builds the meshes, shaders and atlas in the current GL context; false with a message.
    bool Init(const GlRendererSettings& settings, std::string& error);
    // Frees the GL objects while their context is still current (before the window closes).
    void Shutdown();
    // The size of the drawable in pixels (the window calls this on every resize).
    void SetViewport(int width, int height);
    int Width() const { return _width; }
    int Height() const { return _height; }

    const char* Name() const override { return "opengl"; }
    // Draws the frame and copies it to the window's framebuffer (the caller swaps).
    void Draw(const RenderFrame& frame) override;
    bool SaveScreenshot(const std::string& path, std::string& error) override;

    // Pixels of the last drawn frame, RGBA rows from the bottom; false outside the frame.
    bool ReadPixels(int x, int y, int width, int height, std::vector<uint8_t>& rgba);
    // One pixel of the last frame (x, y from the bottom-left); transparent black outside.
    Color PixelAt(int x, int y);

    // Where a world point lands on the drawable, in pixels from the bottom-left (as the last frame's
    // camera sees it); z is the depth along the view.
    Vec3 WorldToPixel(const Vec3& world) const;

    const RenderStats& LastStats() const { return _stats; }
    int Samples() const { return _samples; }
    FontLibrary& Fonts() { return _fonts; }
    UiAtlas& Atlas() { return *_atlas; }

    // Pixel size of a world text of this font size at the last frame's zoom.
    float WorldTextPixels(int fontSize) const;

private:
    struct Impl;
    bool BuildTargets(std::string& error);
    bool OutOfView(const Vec3& centre, float radius) const;
    void PrepareWorld(const RenderFrame& frame);
    void PrepareShadows(const RenderFrame& frame);
    void DrawWorld();
    void DrawShadows();
    void BuildUi(const RenderFrame& frame);
    void DrawUiBatch();
    void UploadAtlas();

    std::unique_ptr<Impl> _impl;
    FontLibrary _fonts;
    std::unique_ptr<UiAtlas> _atlas;
    GlRendererSettings _settings;
    RenderStats _stats;
    int _width = 0, _height = 0;
    int _samples = 0;
    bool _ready = false;
};

} // namespace terminus::render
