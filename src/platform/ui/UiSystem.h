#pragma once
// Screen-space overlay canvases: layout, draw order and pointer hit tests, all headless.
//
// A root canvas is an object with a Canvas (platform/scene/Canvas.h) and a RectTransform that has no
// Canvas above it. It covers the screen: its rectangle is the screen size divided by its scale factor
// (a CanvasScaler on it chooses the factor; 1 without one), centred on the screen, and its world units
// are screen pixels. Canvases draw in ascending sorting order (a nested canvas with override sorting
// draws by its own order, else it belongs to its parent's); within one order, in hierarchy order, so
// later siblings draw over earlier ones. Hit tests run the other way: the topmost hit first.
#include <string>
#include <vector>

#include "platform/context/Context.h"
#include "platform/physics/Geometry.h"
#include "platform/scene/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Widget.h"

namespace terminus {

class ComponentRegistry;
class SceneWorld;

class CanvasScaler : public Component {
public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

    ScaleMode Mode() const { return _mode; }
    void SetMode(ScaleMode m) { _mode = m; }
    // The factor of ConstantPixelSize (values at or below 0 are refused).
    float ConstantScaleFactor() const { return _scaleFactor; }
    void SetConstantScaleFactor(float f) {
        if (f > 0) _scaleFactor = f;
    }
    const Vec2& ReferenceResolution() const { return _referenceResolution; }
    void SetReferenceResolution(const Vec2& r) {
        if (r.x > 0 && r.y > 0) _referenceResolution = r;
    }
    // 0 matches the width, 1 the height, between them a logarithmic blend.
    float MatchWidthOrHeight() const { return _match; }
    void SetMatchWidthOrHeight(float m) { _match = !(m >= 0) ? 0 : (m > 1 ? 1 : m); }

    // The factor for a screen of this size.
    float ScaleFactorFor(const Vec2& screen) const;

    bool SetField(const std::string& field, const json::Value& value) override;

private:
    ScaleMode _mode = ScaleMode::ConstantPixelSize;
    float _scaleFactor = 1;
    Vec2 _referenceResolution{1080, 1920};
    float _match = 0;
};

// Clips the drawing of everything below it to its rectangle (scroll views). Hit tests are not clipped.
class RectMask2D : public Component {};

// One graphic in draw order, with what its canvases and groups add.
struct UiDrawItem {
    Graphic* graphic = nullptr;
    int sortingOrder = 0;
    float alpha = 1;            // the graphic's alpha times its canvas groups'
    bool blocksRaycasts = true; // false under a canvas group that lets hits through
};

class UiSystem {
public:
    static UiSystem& Current() { return Context::Current().Get<UiSystem>(); }

    // Sizes and places every root canvas for the current screen and lays out all rectangles under it.
    // Run once per frame before drawing; the queries below run it themselves.
    void UpdateLayout(SceneWorld& world);
    void UpdateLayout();

    // The root canvases, in draw order (the system's own list, valid until the next call).
    const std::vector<Canvas*>& RootCanvases(SceneWorld& world);
    // Every active and enabled graphic under a root canvas, in draw order (back to front).
    std::vector<UiDrawItem> DrawOrder(SceneWorld& world);

    // Graphics under a screen point that take hits, topmost first.
    std::vector<Graphic*> Raycast(const Vec2& screen);
    Graphic* RaycastTop(const Vec2& screen);
    // True when the point is over a graphic that takes hits (such a pointer never reaches the world).
    bool IsPointerOverUi(const Vec2& screen) { return RaycastTop(screen) != nullptr; }

    // The widget that takes pointer events for a hit on this graphic: the nearest one at or above the
    // graphic's object that handles pointers; nullptr when there is none.
    static Widget* PointerHandlerFor(Graphic& hit);

private:
    // Root canvases laid out by the last pass: the rectangles under them stay laid out by their own
    // setters, enabling and re-parenting, so a full pass runs only for a canvas seen the first time.
    std::vector<ObjectHandle<Canvas>> _laidOut;
    std::vector<Canvas*> _roots;
};

// The screen point in the rectangle's local plane, pivot at the origin (for overlay canvases, whose
// world units are screen pixels).
Vec2 ScreenPointToLocalPointInRectangle(const RectTransform& rect, const Vec2& screen);
// The world position of a rectangle's pivot as a screen point.
Vec2 RectScreenPosition(const RectTransform& rect);

// Registers "RectTransform", "CanvasScaler", "CanvasGroup", "RectMask2D", "Image" and "Text".
void RegisterUiComponents(ComponentRegistry& registry);

} // namespace terminus
