#pragma once
// What a renderer is handed each frame and the interface every renderer implements. The frame is
// collected from the loaded scenes as the main camera sees it: the primitive meshes, world texts and
// contact shadows of active objects, in world space, sorted back to front, so a renderer only projects
// and fills; then the screen-space UI in draw order (the canvases' widgets and whatever the front end
// adds over them).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/RenderComponents.h"
#include "platform/scene/Math.h"
#include "platform/ui/Color.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RichText.h"

namespace terminus {

class Camera;
class SceneWorld;

namespace render {

struct DrawPrimitive {
    PrimitiveShape shape = PrimitiveShape::Box;
    Vec3 position; // world centre
    Quat rotation; // world
    Vec3 size; // world extents (mesh size times world scale)
    Color color;
    float depth = 0; // distance along the camera's forward
};

struct DrawText {
    std::string text;
    Vec3 position; // world anchor
    int fontSize = 14;
    Color color;
    float depth = 0;
};

// A soft blob on the ground: centre, extents along the owner's local x and z, turned with its yaw.
struct DrawShadow {
    Vec3 position;
    Vec2 size;
    float yawDegrees = 0;
    float opacity = 0.45f;
};

// One screen-space element of the UI pass. Rectangles are screen pixels from the bottom-left.
struct DrawUi {
    enum class Kind {
        Rect, // a rounded rectangle (cornerRadius) with an optional soft edge (softness: shadows)
        Sprite, // a picture by asset name, tinted by the colour
        Text, // styled runs laid out in the rectangle
        Ring, // a ring filling clockwise from the top (fill 0..1), `thickness` wide
    };
    enum class HAlign { Left, Center, Right };
    enum class VAlign { Top, Middle, Bottom };
    Kind kind = Kind::Rect;
    UiRect rect;
    Color color = Color::White();
    float cornerRadius = 0;
    float softness = 0;
    float thickness = 0;
    float fill = 1;
    bool fillClockwise = true;
    // The part of a sprite shown, as fractions from its bottom-left (filled bars cut it).
    UiRect uv{0, 0, 1, 1};
    // The sprite's asset name and the text's runs, pointing into the widget that draws them, so
    // collecting a frame copies no strings; a frame drawn on another thread is made to own them before
    // it is handed over (see GameView). `runs` holds runs of the element's own (labels made for this
    // frame only, recoloured runs) when `textRuns` is unset.
    std::string_view sprite;
    const std::vector<TextRun>* textRuns = nullptr;
    std::vector<TextRun> runs;
    const std::vector<TextRun>& Runs() const { return textRuns ? *textRuns : runs; }
    float fontSize = 14; // size of the runs without a <size> of their own
    float textScale = 1; // pixels per unit of size
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wrap = false;
    std::optional<UiRect> clip; // scissor rectangle
};

struct CameraView {
    Vec3 position;
    Quat rotation; // looks along rotation * +z, up is rotation * +y
    float orthographicSize = 5;
    float nearClip = 0.3f;
    float farClip = 1000;
};

struct RenderFrame {
    bool hasCamera = false; // without a camera the lists stay empty
    CameraView camera;
    std::vector<DrawPrimitive> primitives; // back to front; ties keep scene order
    std::vector<DrawText> texts; // back to front; ties keep scene order
    std::vector<DrawShadow> shadows; // scene order
    std::vector<DrawUi> ui; // in draw order, last on top
};

// Everything drawable in the loaded scenes of `world` seen from `camera` (the main camera when null):
// enabled components on objects active in the hierarchy, between the near and far planes. Components
// are taken by their exact type (PrimitiveMesh, TextMesh, ContactShadow), not by subclasses.
// The world keeps the drawn components and what each draws between frames (see Drawables.h), so a
// frame costs what changed since the last one: the first call takes them in with one walk.
RenderFrame CollectRenderFrame(const SceneWorld& world, const Camera* camera = nullptr);
// The same into a kept frame, reusing its storage (the per-frame path of a window).
void CollectRenderFrame(const SceneWorld& world, const Camera* camera, RenderFrame& frame);
// What the last kept collection from a world worked through (for benchmarks and tuning).
struct CollectStats {
    size_t members = 0; // the world's drawn components and cameras
    size_t changed = 0; // records worked out again (joined, moved or changed)
    size_t removed = 0;
    bool viewMoved = false; // every depth was taken again
    bool orderChanged = false; // the tree order was brought up to date
    double seconds = 0; // the collection's time
};
const CollectStats& LastCollectStats(const SceneWorld& world);
// The same frame from a walk over every object, keeping nothing: the reference the kept collection
// must equal element for element.
void CollectRenderFrameByWalk(const SceneWorld& world, const Camera* camera, RenderFrame& frame);
// Appends what the root canvases of the context's UI system draw, in their order (see UiSystem):
// images as rounded rectangles, rings or sprites, texts with their tags. Lays the canvases out first.
void CollectUi(SceneWorld& world, RenderFrame& frame);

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
    size_t LastShadowCount() const { return _lastShadows; }
    size_t LastUiCount() const { return _lastUi; }

private:
    uint64_t _frames = 0;
    size_t _lastPrimitives = 0;
    size_t _lastTexts = 0;
    size_t _lastShadows = 0;
    size_t _lastUi = 0;
};

} // namespace render
} // namespace terminus
