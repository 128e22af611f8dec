/*
 * Scrolls a content rectangle by rewriting its anchored position, with limits worked out from the
 * content's and the viewport's rectangles in the viewport's local space. Drags, the wheel and the
 * per-frame glide build a wanted position, ask CalculateOffset how far it lies outside the limits,
 * and hand the corrected result to SetContentPosition, which moves the content and signals the
 * change. Drag handlers just record state and place the content; Update measures the speed during
 * a drag and, once the drag flag is down, uses that speed for the glide or the spring back.
 * Normalized positions are derived from the same rectangles on demand and are not stored.
 */
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/ui/UiFields.h"
#include "platform/ui/UiSystem.h"

namespace terminus {

namespace {

using namespace uifields;

// Axis 0 is x and any other value y. This overload returns a reference, so the per-axis loops
// below can write through it.
float& At(Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }
float At(const Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }

// Resistance of elastic content pulled past its end: the further, the less it follows.
float RubberDelta(float overStretching, float viewSize) {
    // An empty view would divide by zero. The result stays under viewSize however far the pull
    // goes: 100 past the end of a 200 view gives 1 - 1 / 1.275, about 0.216, times 200, so about
    // 43.
    if (viewSize <= 0) return 0;
    return (1 - 1 / (std::fabs(overStretching) * 0.55f / viewSize + 1)) * viewSize * (overStretching < 0 ? -1.0f : 1.0f);
}

// A critically damped spring towards `target` (the game-programming-gems smoothing).
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    // Keeps the division below finite when the time is zero or tiny.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2 / smoothTime;
    const float x = omega * dt;
    const float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;
    // Both sides are true when the output passed a target above the start, and both are false when
    // it reached or passed one below, so one comparison covers both directions.
    if ((target - current > 0) == (output > target)) { // overshot: stop on the target
        output = target;
        velocity = 0;
    }
    return output;
}

} // namespace

// May still be null when the object has no rectangle of its own, which is why callers test the
// result.
RectTransform* ScrollView::Viewport() const {
    if (RectTransform* v = _viewport.Get()) return v;
    return Rect();
}

void ScrollView::SetViewport(RectTransform* viewport) {
    _viewport.Reset(viewport);
    EnsureMask();
}

void ScrollView::EnsureMask() {
    if (RectTransform* v = Viewport())
        if (!v->Object().GetComponent<RectMask>()) v->Object().AddComponent<RectMask>();
}

// SetReference stores a viewport without giving it a mask, so one stored before this call gets its
// mask here, as does the view's own rectangle when no viewport is set.
void ScrollView::Awake() { EnsureMask(); }

ScrollView::Bounds ScrollView::ViewBounds() const {
    RectTransform* v = Viewport();
    if (!v) return {};
    const UiRect r = v->Rect();
    return {r.Min(), r.Max()};
}

ScrollView::Bounds ScrollView::ContentBounds() const {
    RectTransform* c = _content.Get();
    RectTransform* v = Viewport();
    if (!c || !v) return {};
    // Starts inside out, so the first corner replaces both ends. Taking the extremes over the
    // corners gives an enclosing box even when the content is rotated or scaled against the
    // viewport.
    Bounds b{{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()},
             {std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()}};
    for (const Vec3& corner : c->WorldCorners()) {
        const Vec2 p = v->WorldToLocal(corner);
        b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y)};
        b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y)};
    }
    return b;
}

// Returns the correction to add after moving by `delta`; zero means the move is within limits.
// With a view from 0 to 100 and content from 0 to 200, a delta.x of 30 puts the left end at 30 and
// returns -30, while a delta.x of -130 puts the right end at 70 and returns 30. Axes that are
// switched off report zero.
Vec2 ScrollView::CalculateOffset(const Vec2& delta) const {
    Vec2 offset;
    if (_movement == MovementType::Unrestricted || !_content) return offset;
    Bounds c = ContentBounds();
    const Bounds v = ViewBounds();
    const Vec2 pivot = _content->Pivot();
    for (int axis = 0; axis < 2; ++axis) {
        if (!(axis == 0 ? _horizontal : _vertical)) continue;
        float min = At(c.min, axis) + At(delta, axis), max = At(c.max, axis) + At(delta, axis);
        // Content smaller than the view counts as the view's size, pinned by the content's pivot.
        const float excess = At(v.Size(), axis) - (max - min);
        // Content 40 wide in a view of 100 has 60 to spare. Pivot 0 adds it all at the right,
        // which pins the left end; pivot 1 pins the right end, and 0.5 adds 30 on both sides,
        // which centres it.
        if (excess > 0) {
            const float p = At(pivot, axis);
            min -= excess * p;
            max += excess * (1 - p);
        }
        const float maxOffset = At(v.max, axis) - max, minOffset = At(v.min, axis) - min;
        // Horizontally the left end wins, vertically the top (when both are off, the content is small).
        if (axis == 0) {
            // The small tolerance keeps rounding noise from counting as out of bounds; otherwise
            // Update would see a nonzero offset and keep correcting content that is at rest.
            if (minOffset < -0.001f) offset.x = minOffset;
            else if (maxOffset > 0.001f) offset.x = maxOffset;
        } else {
            if (maxOffset > 0.001f) offset.y = maxOffset;
            else if (minOffset < -0.001f) offset.y = minOffset;
        }
    }
    return offset;
}

// The parent's space stands still while the content moves, so the difference of two pointer
// readings can be added to the anchored position. In the content's own space the reading would
// shift with every move the drag makes.
Vec2 ScrollView::PointerLocal(const Vec2& screen) const {
    RectTransform* c = _content.Get();
    RectTransform* space = c && c->ParentRect() ? c->ParentRect() : Viewport();
    return space ? space->WorldToLocal({screen.x, screen.y, 0}) : screen;
}

void ScrollView::SetContentPosition(const Vec2& position) {
    RectTransform* c = _content.Get();
    if (!c) return;
    Vec2 p = position;
    const Vec2 now = c->AnchoredPosition();
    // An axis that is off keeps its present coordinate, so callers may pass a full position
    // without checking the axes.
    if (!_horizontal) p.x = now.x;
    if (!_vertical) p.y = now.y;
    // No movement means no signal. Listeners run after the content has been placed, so they read
    // the new position.
    if (p == now) return;
    c->SetAnchoredPosition(p);
    OnValueChanged.Invoke(NormalizedPosition());
}

// Catches gliding content under the finger. Content beyond its limits is still brought back by
// Update until a drag begins.
void ScrollView::OnPointerDown(const PointerEvent&) {
    if (IsInteractable()) StopMovement();
}

void ScrollView::OnBeginDrag(const PointerEvent& e) {
    if (!_content || !IsInteractable()) return;
    // From the press: the content follows the finger from where it went down.
    _pointerStart = PointerLocal(e.pressPosition);
    _contentStart = _content->AnchoredPosition();
    _dragging = true;
    // Drops the old glide; Update builds a new speed from the drag's own movement.
    _velocity = Vec2::Zero();
}

// Works from the positions saved at the start of the drag rather than adding up steps, so a
// correction made in one event does not carry into the next. The content therefore comes off its
// end exactly when the finger returns to where it met it.
void ScrollView::OnDrag(const PointerEvent& e) {
    if (!_dragging || !_content) return;
    const Vec2 delta = PointerLocal(e.position) - _pointerStart;
    Vec2 position = _contentStart + delta;
    // The bounds are measured where the content is now, so the limits are asked about the
    // difference from there, not about the absolute position.
    const Vec2 offset = CalculateOffset(position - _content->AnchoredPosition());
    position += offset;
    if (_movement == MovementType::Elastic) {
        const Vec2 view = ViewBounds().Size();
        // The position already sits on the limit, and elastic movement gives back part of the
        // pull. With the finger 100 past the end of a 200 view, the offset is -100 and the rubber
        // value about -43, so the content rests about 43 past the end.
        for (int axis = 0; axis < 2; ++axis)
            if (At(offset, axis) != 0) At(position, axis) -= RubberDelta(At(offset, axis), At(view, axis));
    }
    SetContentPosition(position);
}

// The speed is left alone, so Update carries on from it as a glide in the next frame.
void ScrollView::OnEndDrag(const PointerEvent&) { _dragging = false; }
void ScrollView::OnPointerCancel(const PointerEvent&) { _dragging = false; }

void ScrollView::OnDisable() {
    _dragging = false;
    _velocity = Vec2::Zero();
    // Without this, the first frame of a drag after enabling again could take its speed from a
    // position saved before the pause.
    _havePrev = false;
}

void ScrollView::OnScroll(const Vec2& delta) {
    if (!_content) return;
    // A wheel step replaces any glide instead of adding to it.
    _velocity = Vec2::Zero();
    Vec2 move;
    // With a sensitivity of 40, a delta.y of -1 raises the content by 40 and so shows what lies
    // below.
    if (_vertical) move.y = -delta.y * _sensitivity;
    if (_horizontal) move.x = (_vertical ? -delta.x : delta.y - delta.x) * _sensitivity; // a lone horizontal list takes the wheel too
    Vec2 position = _content->AnchoredPosition() + move;
    // The wheel never pulls the content past its ends.
    if (_movement != MovementType::Unrestricted) position += CalculateOffset(position - _content->AnchoredPosition());
    SetContentPosition(position);
}

void ScrollView::Update(float, float realElapseSeconds) {
    RectTransform* c = _content.Get();
    const float dt = realElapseSeconds;
    // Written as a negated comparison so that a NaN time is turned away along with zero and
    // negative ones; the speed below is divided by dt.
    if (!c || !(dt > 0)) return;
    Vec2 offset = CalculateOffset(Vec2::Zero());
    // Content at rest inside its limits skips this block, so an idle view costs one bounds check.
    if (!_dragging && (offset != Vec2::Zero() || _velocity != Vec2::Zero())) {
        Vec2 position = c->AnchoredPosition();
        for (int axis = 0; axis < 2; ++axis) {
            float& speed = At(_velocity, axis);
            if (_movement == MovementType::Elastic && At(offset, axis) != 0) {
                // The spring starts from the speed of the glide and updates it in place, so
                // content that runs past its end slows down and returns without a jerk.
                At(position, axis) = SmoothDamp(At(position, axis), At(position, axis) + At(offset, axis), speed, _elasticity, dt);
                if (std::fabs(speed) < 1) speed = 0;
            } else if (_inertia) {
                // The power makes the slowdown independent of the frame rate: at a rate of 0.135,
                // a speed of 1000 is 135 after one second whether that took 30 frames or 60.
                speed *= std::pow(_deceleration, dt);
                // Decay alone would creep towards zero for a long time; under one unit per second
                // the glide ends.
                if (std::fabs(speed) < 1) speed = 0;
                At(position, axis) += speed * dt;
            } else {
                speed = 0;
            }
        }
        if (_movement == MovementType::Clamped) {
            // Measured again for the new position, since the glide may just have crossed an end.
            // Clearing that axis's speed keeps it from pushing against the limit in later frames.
            offset = CalculateOffset(position - c->AnchoredPosition());
            position += offset;
            if (offset.x != 0) _velocity.x = 0;
            if (offset.y != 0) _velocity.y = 0;
        }
        SetContentPosition(position);
    }
    if (_dragging && _inertia && _havePrev) {
        const Vec2 fresh = (c->AnchoredPosition() - _prevPosition) / dt;
        // Blends over roughly a tenth of a second so that one uneven frame does not decide the
        // throw. At 0.02 seconds a fifth of the new reading is taken, and from 0.1 seconds on all
        // of it. Holding the finger still feeds in zeros, so the speed dies before release.
        const float k = std::min(1.0f, dt * 10);
        _velocity = _velocity + (fresh - _velocity) * k;
    }
    // Saved after the move and outside drags too, so the first frame of a drag has a fresh
    // position to compare with.
    _prevPosition = c->AnchoredPosition();
    _havePrev = true;
}

Vec2 ScrollView::NormalizedPosition() {
    Vec2 n;
    if (!_content) return n;
    const Bounds c = ContentBounds(), v = ViewBounds();
    for (int axis = 0; axis < 2; ++axis) {
        const float hidden = At(c.Size(), axis) - At(v.Size(), axis);
        // With 300 of content in a view of 100, 200 is hidden; a view starting 50 above the
        // content's minimum gives 0.25. Content pulled past an end yields values outside 0 to 1.
        // An axis that fits reports 0 or 1, depending on which minimum is lower.
        At(n, axis) = hidden <= 0 ? (At(v.min, axis) > At(c.min, axis) ? 1.0f : 0.0f) : (At(v.min, axis) - At(c.min, axis)) / hidden;
    }
    return n;
}

// Writes the anchored position directly, so unlike SetContentPosition it also moves an axis that
// is switched off for dragging.
void ScrollView::SetNormalizedPosition(const Vec2& position) {
    RectTransform* content = _content.Get();
    if (!content) return;
    const Bounds c = ContentBounds(), v = ViewBounds();
    Vec2 anchored = content->AnchoredPosition();
    for (int axis = 0; axis < 2; ++axis) {
        const float hidden = At(c.Size(), axis) - At(v.Size(), axis);
        if (hidden <= 0) continue;
        const float t = std::clamp(At(position, axis), 0.0f, 1.0f);
        // The content's minimum belongs t times the hidden length before the view's minimum. With
        // 200 hidden, a view from 0 and t 0.25, it belongs at -50; the shift is the distance from
        // where it is now.
        At(anchored, axis) += (At(v.min, axis) - t * hidden) - At(c.min, axis);
    }
    if (anchored != content->AnchoredPosition()) {
        content->SetAnchoredPosition(anchored);
        OnValueChanged.Invoke(NormalizedPosition());
    }
}

Vec2 ScrollView::NormalizedPositionOf(const RectTransform& child) {
    // The corners and bounds read below come from the layout, so pending changes such as newly
    // added rows must be applied first.
    UiSystem::Current().UpdateLayout(Object().World());
    Vec2 n = NormalizedPosition();
    RectTransform* v = Viewport();
    if (!_content || !v) return n;
    const Bounds c = ContentBounds(), view = ViewBounds();
    Vec2 childMin{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    Vec2 childMax{std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
    for (const Vec3& corner : child.WorldCorners()) {
        const Vec2 p = v->WorldToLocal(corner);
        childMin = {std::min(childMin.x, p.x), std::min(childMin.y, p.y)};
        childMax = {std::max(childMax.x, p.x), std::max(childMax.y, p.y)};
    }
    const Vec2 delta{view.min.x - childMin.x, view.max.y - childMax.y}; // child's left to the left, top to the top
    for (int axis = 0; axis < 2; ++axis) {
        const float hidden = At(c.Size(), axis) - At(view.Size(), axis);
        if (hidden <= 0) continue;
        // Computes the position as if the content had been shifted by delta. With a view from 0 to
        // 100, content from -200 to 100 and the child's top at 40, the delta is 60 and the result
        // (0 + 140) / 200, or 0.7. The clamp stops a child near the end from asking for more than
        // the content has.
        At(n, axis) = std::clamp((At(view.min, axis) - (At(c.min, axis) + At(delta, axis))) / hidden, 0.0f, 1.0f);
    }
    return n;
}

Vec2 ScrollView::ScrollToChild(const RectTransform& child) {
    Vec2 n = NormalizedPositionOf(child);
    // A remaining glide would carry the content away from the child in the following frames.
    StopMovement();
    SetNormalizedPosition(n);
    return n;
}

UiRect ScrollView::ClipRect() const {
    RectTransform* v = Viewport();
    return v ? UiSystem::ScreenRect(*v) : UiRect{};
}

bool ScrollView::SetField(const std::string& field, const json::Value& value) {
    if (field == "horizontal") return ReadBool(value, _horizontal);
    if (field == "vertical") return ReadBool(value, _vertical);
    // The names stand in the order of the MovementType enumerators; change both together.
    if (field == "movementType") return ReadEnum(value, std::array<std::string_view, 3>{"Unrestricted", "Elastic", "Clamped"}, _movement);
    // A value that is not a positive number fails the condition and goes on to Widget::SetField,
    // leaving the elasticity as it was.
    if (field == "elasticity" && value.is_number() && value.get<float>() > 0) return ReadFloat(value, _elasticity);
    if (field == "inertia") return ReadBool(value, _inertia);
    if (field == "decelerationRate" && value.is_number() && value.get<float>() >= 0 && value.get<float>() <= 1)
        return ReadFloat(value, _deceleration);
    if (field == "scrollSensitivity") return ReadFloat(value, _sensitivity);
    return Widget::SetField(field, value);
}

bool ScrollView::SetReference(const std::string& field, SceneObject& target) {
    if (field != "content" && field != "viewport") return false;
    RectTransform* rt = target.GetComponent<RectTransform>();
    // A target without a rectangle is refused and the earlier reference stays in place.
    if (!rt) return false;
    (field == "content" ? _content : _viewport).Reset(rt);
    return true;
}

} // namespace terminus
