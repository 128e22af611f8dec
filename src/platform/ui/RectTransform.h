#pragma once
// The rectangle of a UI object inside its parent's rectangle. Anchors (fractions of the parent's size,
// (0, 0) its bottom-left, (1, 1) its top-right) give the reference area; the size is that area's size
// plus `sizeDelta`; the pivot (fractions of its own size) is the point placed at `anchoredPosition`
// from the anchors' reference point (the anchors' area blended by the pivot).
//
// The layout writes the object's local position (x, y; z is left alone): the pivot's place in the
// parent's space, whose origin is the parent's pivot. Rotation and scale stay the object's own, so
// corners and hit tests follow them. A rectangle whose parent has no RectTransform (a canvas root) is
// not placed by the layout; its size is `sizeDelta`.
#include <array>
#include <cstdint>
#include <string>

#include "platform/context/Context.h"
#include "platform/physics/Geometry.h"
#include "platform/scene/SceneObject.h"

namespace terminus {

class CanvasGroup;
class Graphic;
class Grayscale;
class LayoutController;
class LayoutElement;
class LayoutGroup;
class RectMask;

// Change counters of the context's rectangles: `sizes` moves whenever a rectangle's size may have
// changed (rectangles cache their size against it), `layout` whenever what a layout pass computes may
// have changed (the pass is skipped while it stands still).
struct UiLayoutVersion {
    uint64_t sizes = 1;
    uint64_t layout = 1;
    // The context's counters; null outside a context or before the platform services are built.
    static UiLayoutVersion* Find() {
        Context* c = Context::TryCurrent();
        return c ? c->Find<UiLayoutVersion>() : nullptr;
    }
};
// What a layout pass computes may have changed (a text, a sprite, a layout setting).
inline void NoteLayoutChange() {
    if (UiLayoutVersion* v = UiLayoutVersion::Find()) ++v->layout;
}

// The toolkit components on a rectangle's object that the per-frame passes (layout, draw order, hit
// tests, interactability) read. They join when they wake and leave when destroyed, so those passes
// look nothing up. The flags tell that the object holds more than one of a kind.
struct UiParts {
    Graphic* graphic = nullptr;
    bool moreGraphics = false;
    CanvasGroup* group = nullptr;
    bool moreGroups = false;
    RectMask* mask = nullptr;
    Grayscale* grayscale = nullptr;
    LayoutGroup* layoutGroup = nullptr;
    LayoutController* controller = nullptr; // a layout group or a size fitter
    LayoutElement* layoutElement = nullptr;
};

struct UiRect {
    float x = 0, y = 0, width = 0, height = 0; // x, y: the bottom-left corner

    Vec2 Min() const { return {x, y}; }
    Vec2 Max() const { return {x + width, y + height}; }
    Vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    Vec2 Size() const { return {width, height}; }
    // Edges included; a rectangle of negative size contains nothing.
    bool Contains(const Vec2& p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    bool operator==(const UiRect& o) const = default;
};

class RectTransform : public Component {
public:
    // The object's rectangle, found without a search once it has woken.
    static RectTransform* Of(const SceneObject& o) {
        if (Component* part = o.RectPart(); part && !part->IsDestroying()) return static_cast<RectTransform*>(part);
        return o.GetComponent<RectTransform>();
    }
    const Vec2& AnchorMin() const { return _anchorMin; }
    const Vec2& AnchorMax() const { return _anchorMax; }
    const Vec2& Pivot() const { return _pivot; }
    const Vec2& SizeDelta() const { return _sizeDelta; }
    const Vec2& AnchoredPosition() const { return _anchoredPosition; }
    // Each setter places this object (and, when the size may change, its descendants) at once.
    void SetAnchorMin(const Vec2& v);
    void SetAnchorMax(const Vec2& v);
    void SetAnchors(const Vec2& min, const Vec2& max);
    void SetPivot(const Vec2& v);
    void SetSizeDelta(const Vec2& v);
    void SetAnchoredPosition(const Vec2& v);
    // Sets sizeDelta so that the rectangle gets this size with the current anchors.
    void SetSize(const Vec2& size);
    // One axis (0 x, 1 y) of the size, keeping the anchors.
    void SetSizeAlongAxis(int axis, float size);
    // What a layout group writes along one axis: both anchors at `anchor`, the size (when `size` is
    // 0 or more) and the anchored position. Nothing is written, and nothing laid out again, when the
    // values are already these.
    void SetAxisPlacement(int axis, float anchor, float size, float anchoredPosition);

    // The rectangle's size; cached until any rectangle's size may have changed.
    Vec2 Size() const;
    // The rectangle in its own local space (the pivot at the origin).
    UiRect Rect() const;
    // The parent's RectTransform, or nullptr for a root rectangle.
    RectTransform* ParentRect() const;
    // World corners: bottom-left, top-left, top-right, bottom-right.
    std::array<Vec3, 4> WorldCorners() const;
    // The world point in this rectangle's local plane (x, y).
    Vec2 WorldToLocal(const Vec3& world) const;
    bool ContainsWorldPoint(const Vec3& world) const { return Rect().Contains(WorldToLocal(world)); }

    // Writes the local position from the layout; with `recursive` the descendants' too.
    void ApplyLayout(bool recursive = true);

    // True when a layout pass reads this rectangle: it is a layout group or fitter, or its parent
    // is a layout group.
    bool TakesPartInLayout() const;
    // The toolkit components on this object (see UiParts). Before the rectangle wakes (an object never
    // active yet) they are looked up at each call.
    const UiParts& Parts() const {
        if (!_awake) Rescan(nullptr);
        return _parts;
    }
    // A part's arrival and departure; parts call them from Awake and OnDestroy.
    static void JoinParts(Component& part);
    static void LeaveParts(Component& part);

    bool SetField(const std::string& field, const json::Value& value) override;
    void Awake() override;
    void OnEnable() override { ApplyLayout(false); }
    void OnDisable() override;
    void OnDestroy() override;
    void OnParentChanged() override;

private:
    void Record(Component& part) const;
    void Rescan(const Component* leaving) const;
    // Tells the children's rectangles that their parent now has a rectangle.
    void ForgetChildrensParent() const;
    // Moves both change counters: sizes may differ, and so may layouts.
    void SizesChanged();

    mutable UiParts _parts;
    bool _awake = false;
    // The parent's rectangle as last looked up, valid while the parent is `_parentObject` (and the
    // rectangle, when there was one, lives).
    mutable ObjectHandle<RectTransform> _parentRect;
    mutable const SceneObject* _parentObject = nullptr;
    mutable bool _parentKnown = false, _parentHadRect = false;
    UiLayoutVersion* _versions = UiLayoutVersion::Find();
    mutable Vec2 _size; // valid while _sizeStamp is the counter's `sizes`
    mutable uint64_t _sizeStamp = 0;
    Vec2 _anchorMin{0.5f, 0.5f};
    Vec2 _anchorMax{0.5f, 0.5f};
    Vec2 _pivot{0.5f, 0.5f};
    Vec2 _sizeDelta{100, 100};
    Vec2 _anchoredPosition;
};

// Reads [x, y] into a Vec2; false for anything else.
bool ReadVec2(const json::Value& value, Vec2& out);

} // namespace terminus
