#pragma once
// Screen-space overlay canvases: layout, draw order and pointer hit tests, all headless.
//
// A root canvas is an object with a Canvas (platform/scene/Canvas.h) and a RectTransform that has no
// Canvas above it. It covers the screen: its rectangle is the screen size divided by its scale factor
// (a CanvasScaler on it chooses the factor; 1 without one), centred on the screen, and its world units
// are screen pixels. Canvases draw in ascending sorting order (a nested canvas with override sorting
// draws by its own order, else it belongs to its parent's); within one order, in hierarchy order, so
// later siblings draw over earlier ones. Hit tests run the other way: the topmost hit first.
//
// The layout pass also runs the layout groups and fitters (Layout.h). Masks clip what is under them
// for drawing and for hits; the renderer reads the clip rectangles from the draw order. The host feeds
// hover, the mouse wheel and keyboard text here; pointer presses come through the input system.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/context/Context.h"
#include "platform/physics/Geometry.h"
#include "platform/scene/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Widget.h"

namespace terminus {

class ComponentRegistry;
class LayoutController;
class SceneWorld;

class CanvasScaler : public Component {
public:
    // ShortSide: the canvas's short side is `ReferenceShortSide` units times 1 / `UserScale` (the
    // player's UI scale), whatever the window's size and orientation.
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize, ShortSide };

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

    float ReferenceShortSide() const { return _referenceShortSide; }
    void SetReferenceShortSide(float units) {
        if (units > 0) _referenceShortSide = units;
    }
    float UserScale() const { return _userScale; }
    void SetUserScale(float s) {
        if (s > 0) _userScale = s;
    }

    // The factor for a screen of this size.
    float ScaleFactorFor(const Vec2& screen) const;

    bool SetField(const std::string& field, const json::Value& value) override;

private:
    ScaleMode _mode = ScaleMode::ConstantPixelSize;
    float _scaleFactor = 1;
    Vec2 _referenceResolution{1080, 1920};
    float _match = 0;
    float _referenceShortSide = 960;
    float _userScale = 1;
};

// Clips its subtree to its rectangle: nothing under it is drawn or hit outside it (scroll viewports).
class RectMask : public Component {
public:
    void Awake() override { RectTransform::JoinParts(*this); }
    void OnDestroy() override { RectTransform::LeaveParts(*this); }
};

// Draws its subtree without colour (the grey look of controls that cannot be used right now).
class Grayscale : public Component {
public:
    void Awake() override { RectTransform::JoinParts(*this); }
    void OnDestroy() override { RectTransform::LeaveParts(*this); }
};

// One graphic in draw order, with what its canvases, groups and masks add, and where it is: its
// rectangle in its own space (pivot at the origin) and that space's world placement (world units of
// overlay canvases are screen pixels).
struct UiDrawItem {
    Graphic* graphic = nullptr;
    int sortingOrder = 0;
    float alpha = 1; // the graphic's alpha times its canvas groups'
    bool blocksRaycasts = true; // false under a canvas group that lets hits through
    Color color; // the graphic's draw colour (tint applied) with that alpha
    bool clipped = false; // under a mask: drawn and hit only inside clipRect
    UiRect clipRect; // screen pixels (the scissor rectangle)
    bool grayscale = false; // under an enabled Grayscale
    UiRect rect;
    Vec3 position;
    Quat rotation;
    Vec3 scale{1, 1, 1};

    // A local point of the rectangle's space in the world, and back (x, y of the local plane).
    Vec3 ToWorld(const Vec3& local) const { return rotation * Vec3::Scale(scale, local) + position; }
    Vec2 ToLocal(const Vec2& screen) const {
        const Vec3 l = Vec3::InverseScale(rotation.Inverse() * (Vec3{screen.x, screen.y, 0} - position), scale);
        return {l.x, l.y};
    }
    // World corners: bottom-left, top-left, top-right, bottom-right.
    std::array<Vec3, 4> Corners() const {
        return {ToWorld({rect.x, rect.y, 0}), ToWorld({rect.x, rect.y + rect.height, 0}),
                ToWorld({rect.x + rect.width, rect.y + rect.height, 0}), ToWorld({rect.x + rect.width, rect.y, 0})};
    }
    bool Contains(const Vec2& screen) const { return rect.Contains(ToLocal(screen)) && (!clipped || clipRect.Contains(screen)); }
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
    void DrawOrder(SceneWorld& world, std::vector<UiDrawItem>& out);

    // Graphics under a screen point that take hits, topmost first.
    std::vector<Graphic*> Raycast(const Vec2& screen);
    Graphic* RaycastTop(const Vec2& screen);
    // True when the point is over a graphic that takes hits (such a pointer never reaches the world).
    bool IsPointerOverUi(const Vec2& screen) { return RaycastTop(screen) != nullptr; }

    // The widget that takes pointer events for a hit on this graphic: the nearest one at or above the
    // graphic's object that handles pointers, unless it cannot be used and a widget further up takes
    // drags (a greyed-out button in a scroll list still lets the list be dragged); nullptr for none.
    static Widget* PointerHandlerFor(Graphic& hit);
    // The widget a press at the point would go to, or nullptr.
    Widget* WidgetAt(const Vec2& screen);
    // True when a press at the centre of the widget's rectangle would not reach it: another graphic
    // is on top there, a mask clips it, or nothing there takes hits. Scripted clicks refuse such widgets.
    bool IsCovered(const Widget& widget);
    // The centre of a rectangle and its bounds, in screen pixels.
    static Vec2 ScreenCenter(const RectTransform& rect);
    static UiRect ScreenRect(const RectTransform& rect);

    // Host: a mouse without a pressed button is at the point (the widget under it gets OnPointerEnter,
    // the one it left OnPointerExit); ClearHover when it leaves the window.
    void Hover(const Vec2& screen);
    void ClearHover();
    // Host: the mouse wheel turned by `delta` notches at the point. It goes to the nearest scroll
    // taker above the top hit; returns true when the point is over the UI (the world must not zoom).
    bool Scroll(const Vec2& screen, const Vec2& delta);

    // Keyboard text for the focused widget (an input field takes the focus when clicked). The host's
    // handler hears when text input starts (true, with the field's screen rectangle for the on-screen
    // keyboard) and stops.
    using TextInputHandler = std::function<void(bool active, const UiRect& screenRect)>;
    void SetTextInputHandler(TextInputHandler handler) { _textInputHandler = std::move(handler); }
    void SetTextFocus(Widget* widget);
    Widget* TextFocus() const { return _textFocus.Get(); }
    // UTF-8 text typed or pasted, and editing keys; ignored without a focused widget.
    void SendText(std::string_view utf8);
    void SendKey(TextKey key);

    // Keyboard play: the focus moves over the controls a tap could reach now (usable, shown, not
    // covered: so only those of the popup on top), in reading order (rows from the top, left to
    // right), `step` places forward or back, wrapping; a ring is drawn around the focused control.
    // ActivateFocus presses it (a button's or a toggle's click); false when nothing is focused.
    void MoveFocus(int step);
    bool ActivateFocus();
    Widget* KeyboardFocus() const { return _keyFocus.Get(); }
    void ClearKeyboardFocus();
    // The ring's rectangle on the screen while it shows.
    std::optional<UiRect> FocusRingRect() const;

    // Labels with a text key (Text::SetTextKey) take their text again (language change), inactive
    // ones included.
    void RefreshTextKeys(SceneWorld& world);

    // Layout groups and fitters register themselves while enabled.
    void AddLayoutController(LayoutController& controller);
    void RemoveLayoutController(LayoutController& controller);

private:
    void RunLayoutControllers();
    // Root canvases laid out by the last pass: the rectangles under them stay laid out by their own
    // setters, enabling and re-parenting, so a full pass runs only for a canvas seen the first time.
    std::vector<ObjectHandle<Canvas>> _laidOut;
    std::vector<Canvas*> _roots;
    std::vector<UiDrawItem> _items; // scratch of the hit tests
    std::vector<const SceneObject*> _canvasObjects; // every object with a canvas, sorted (RootCanvases)
    std::vector<ObjectHandle<LayoutController>> _controllers;
    struct Pending {
        int phase, depth;
        size_t index;
    };
    std::vector<Pending> _pending; // scratch of the layout pass
    uint64_t _laidOutVersion = 0, _laidOutChildren = 0; // what the last layout pass saw
    void UpdateFocusRing(SceneWorld& world);
    std::vector<Widget*> FocusCandidates(SceneWorld& world);
    ObjectHandle<Widget> _keyFocus;
    bool _inFocusUpdate = false;
    ObjectHandle<SceneObject> _focusRing; // its own canvas over everything, made at the first focus
    ObjectHandle<Widget> _hovered;
    ObjectHandle<Widget> _textFocus;
    TextInputHandler _textInputHandler;
};

// The component of type T on the object at `path` below `root` ("SafeArea/Dialog/Text"), or nullptr.
template <class T> T* FindWidget(const SceneObject& root, std::string_view path) {
    SceneObject* o = root.Find(path);
    return o ? o->GetComponent<T>() : nullptr;
}

// The screen point in the rectangle's local plane, pivot at the origin (for overlay canvases, whose
// world units are screen pixels).
Vec2 ScreenPointToLocalPointInRectangle(const RectTransform& rect, const Vec2& screen);
// The world position of a rectangle's pivot as a screen point.
Vec2 RectScreenPosition(const RectTransform& rect);

// Registers the toolkit's components by their class names: "RectTransform", "CanvasScaler",
// "CanvasGroup", "Image", "Text", "RectMask", "Grayscale", the layout components, the controls, the
// panels and the helpers.
void RegisterUiComponents(ComponentRegistry& registry);

} // namespace terminus
