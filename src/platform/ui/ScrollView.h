#pragma once
// A scroll view: a content rectangle larger than its viewport, moved by dragging (with inertia once
// let go), by the mouse wheel and by code. Elastic movement lets the content be pulled past its ends
// with growing resistance and springs it back; clamped movement stops it at the ends. The viewport
// carries a RectMask, so the renderer clips to it (UiDrawItem::clipRect) and hits outside it miss.
// Time is real (unscaled) time.
//
// Normalized position: x 0 shows the content's left end, 1 its right end; y 0 its bottom, 1 its top.
#include <string>

#include "platform/input/Signal.h"
#include "platform/ui/Widget.h"

namespace terminus {

class ScrollView : public Widget {
public:
    enum class MovementType { Unrestricted, Elastic, Clamped };

    Signal<const Vec2&> OnValueChanged; // the normalized position, whenever the content moved

    RectTransform* Content() const { return _content.Get(); }
    void SetContent(RectTransform* content) { _content.Reset(content); }
    // The viewport set, else the scroll view's own rectangle.
    RectTransform* Viewport() const;
    void SetViewport(RectTransform* viewport);
    bool Horizontal() const { return _horizontal; }
    bool Vertical() const { return _vertical; }
    void SetAxes(bool horizontal, bool vertical) {
        _horizontal = horizontal;
        _vertical = vertical;
    }
    MovementType Movement() const { return _movement; }
    void SetMovement(MovementType m) { _movement = m; }
    // Seconds the elastic spring takes back (about).
    float Elasticity() const { return _elasticity; }
    void SetElasticity(float s) { _elasticity = s > 0 ? s : 0.01f; }
    bool Inertia() const { return _inertia; }
    void SetInertia(bool v) { _inertia = v; }
    // Part of the speed left after one second of gliding.
    float DecelerationRate() const { return _deceleration; }
    void SetDecelerationRate(float r) { _deceleration = r < 0 ? 0 : (r > 1 ? 1 : r); }
    // Canvas units moved per wheel notch.
    float ScrollSensitivity() const { return _sensitivity; }
    void SetScrollSensitivity(float s) { _sensitivity = s; }

    const Vec2& Velocity() const { return _velocity; }
    void StopMovement() { _velocity = Vec2::Zero(); }
    bool IsDragging() const { return _dragging; }

    Vec2 NormalizedPosition();
    // Moves the content to the position (each axis clamped to [0, 1]); an axis whose content fits the
    // viewport does not move.
    void SetNormalizedPosition(const Vec2& position);
    // The normalized position that brings `child` (anywhere below the content) to the viewport's top
    // (vertical) and left edge (horizontal), as far as the content's ends allow. Lays out first.
    Vec2 NormalizedPositionOf(const RectTransform& child);
    // Moves there at once and stops any glide; returns the position.
    Vec2 ScrollToChild(const RectTransform& child);
    // The viewport in screen pixels: the scissor rectangle of what is drawn inside.
    UiRect ClipRect() const;

    bool HandlesPointer() const override { return true; }
    bool HandlesDrag() const override { return true; }
    bool HandlesScroll() const override { return true; }
    void OnPointerDown(const PointerEvent& e) override;
    void OnBeginDrag(const PointerEvent& e) override;
    void OnDrag(const PointerEvent& e) override;
    void OnEndDrag(const PointerEvent& e) override;
    void OnPointerCancel(const PointerEvent& e) override;
    void OnScroll(const Vec2& delta) override;
    void Awake() override;
    void OnDisable() override;
    void Update(float elapseSeconds, float realElapseSeconds) override;

    bool SetField(const std::string& field, const json::Value& value) override;
    bool SetReference(const std::string& field, SceneObject& target) override;

private:
    struct Bounds {
        Vec2 min, max;
        Vec2 Size() const { return max - min; }
    };
    // The content's and the viewport's rectangles in the viewport's local space.
    Bounds ContentBounds() const;
    Bounds ViewBounds() const;
    // How far the content must move (by `delta` from where it is) to sit inside its limits.
    Vec2 CalculateOffset(const Vec2& delta) const;
    // A screen point in the content parent's local space.
    Vec2 PointerLocal(const Vec2& screen) const;
    void SetContentPosition(const Vec2& position);
    void EnsureMask();

    ObjectHandle<RectTransform> _content, _viewport;
    bool _horizontal = false, _vertical = true;
    MovementType _movement = MovementType::Elastic;
    float _elasticity = 0.1f;
    bool _inertia = true;
    float _deceleration = 0.135f;
    float _sensitivity = 40;

    bool _dragging = false;
    Vec2 _pointerStart, _contentStart;
    Vec2 _velocity;
    Vec2 _prevPosition;
    bool _havePrev = false;
};

} // namespace terminus
