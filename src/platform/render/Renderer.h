#pragma once
// What a renderer is handed each frame and the interface every renderer implements. The frame is
// collected from the loaded scenes as the main camera sees it: the primitive meshes and world texts of
// active objects, in world space, sorted back to front, so a renderer only projects and fills.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/RenderComponents.h"
#include "platform/scene/Math.h"
#include "platform/ui/Color.h"

namespace terminus {

class Camera;
class SceneWorld;

namespace render {

struct DrawPrimitive {
    PrimitiveShape shape = PrimitiveShape::Box;
    Vec3 position;     // world centre
    Quat rotation;     // world
    Vec3 size;         // world extents (mesh size times world scale)
    Color color;
    float depth = 0;   // distance along the camera's forward
};

struct DrawText {
    std::string text;
    Vec3 position;     // world anchor
    int fontSize = 14;
    Color color;
    float depth = 0;
};

struct CameraView {
    Vec3 position;
    Quat rotation;     // looks along rotation * +z, up is rotation * +y
    float orthographicSize = 5;
    float nearClip = 0.3f;
    float farClip = 1000;
};

struct RenderFrame {
    bool hasCamera = false; // without a camera the lists stay empty
    CameraView camera;
    std::vector<DrawPrimitive> primitives; // back to front; ties keep scene order
    std::vector<DrawText> texts;           // back to front; ties keep scene order
};

// Everything drawable in the loaded scenes of `world` seen from `camera` (the main camera when null):
// enabled components on objects active in the hierarchy, between the near and far planes.
RenderFrame CollectRenderFrame(const SceneWorld& world, const Camera* camera = nullptr);

class Renderer {
public:
    virtual ~Renderer() = default;
    virtual const char* Name() const = 0;
    // Draws one collected frame.
    virtual void Draw(const RenderFrame& frame) = 0;
    // Writes the last drawn frame as a PNG image; false with a message when that is not possible.
    virtual bool SaveScreenshot(const std::string& path, std::string& error) = 0;
};

// Draws nothing; keeps the counts of what it was handed (for the headless game and tests).
class HeadlessRenderer : public Renderer {
public:
    const char* Name() const override { return "headless"; }
    void Draw(const RenderFrame& frame) override;
    bool SaveScreenshot(const std::string& path, std::string& error) override;

    uint64_t FramesDrawn() const { return _frames; }
    size_t LastPrimitiveCount() const { return _lastPrimitives; }
    size_t LastTextCount() const { return _lastTexts; }

private:
    uint64_t _frames = 0;
    size_t _lastPrimitives = 0;
    size_t _lastTexts = 0;
};

} // namespace render
} // namespace terminus
