/*
 * Keeps one number within a range and shows it by moving the anchors of a fill and a handle. Code,
 * presses and drags all end in Set, which clamps, redraws and then signals a real change. Pointer
 * input is first turned into a fraction of the track's width. Loaded fields go in raw and are put
 * in order by OnEnable, which does not signal.
 */
#include "platform/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/UiFields.h"

namespace terminus {

using namespace uifields;

float Slider::Clamp(float v) const {
    if (!std::isfinite(v)) v = _min;
    // std::clamp is undefined when its bounds are reversed, hence the test before it.
    v = _max >= _min ? std::clamp(v, _min, _max) : _min; // a range still being authored may be upside down
    return _wholeNumbers ? std::round(v) : v;
}

void Slider::Set(float v, bool notify) {
    v = Clamp(v);
    if (v == _value) {
        // The same value can need a new picture: going from range 0 to 1 to range 0 to 2 with the
        // value at 1 moves the handle from the end to the middle.
        UpdateVisuals();
        return;
    }
    // Stored before the signal, so a listener reads the new value, and one that sets the same
    // value again ends at the equality test above.
    _value = v;
    UpdateVisuals();
    if (notify) OnValueChanged.Invoke(_value);
}

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

// A range of no length would divide by zero and counts as being at its start.
float Slider::NormalizedValue() const { return _max > _min ? (_value - _min) / (_max - _min) : 0.0f; }

void Slider::SetNormalizedValue(float t) {
    if (!std::isfinite(t)) return;
    Set(_min + (_max - _min) * std::clamp(t, 0.0f, 1.0f), true);
}

bool Slider::SetRange(float min, float max) {
    // The negated comparison also turns away NaN.
    if (!(max >= min) || !std::isfinite(min) || !std::isfinite(max)) return false;
    _min = min;
    _max = max;
    Set(_value, true);
    return true;
}

void Slider::SetWholeNumbers(bool v) {
    _wholeNumbers = v;
    Set(_value, true);
}

void Slider::UpdateVisuals() {
    float t = NormalizedValue();
    // Mirrors the fraction into a position from the left. A value at 0.25 running right to left
    // puts the handle at 0.75 and the fill from 0.75 to 1. The vertical anchors are kept as laid
    // out.
    if (_direction == Direction::RightToLeft) t = 1 - t;
    if (RectTransform* fill = _fill.Get()) {
        const Vec2 min{_direction == Direction::LeftToRight ? 0.0f : t, fill->AnchorMin().y};
        const Vec2 max{_direction == Direction::LeftToRight ? t : 1.0f, fill->AnchorMax().y};
        if (fill->AnchorMin() != min || fill->AnchorMax() != max) fill->SetAnchors(min, max);
    }
    if (RectTransform* handle = _handle.Get()) {
        const Vec2 min{t, handle->AnchorMin().y}, max{t, handle->AnchorMax().y};
        if (handle->AnchorMin() != min || handle->AnchorMax() != max) handle->SetAnchors(min, max);
    }
}

RectTransform* Slider::TrackRect() const {
    if (RectTransform* h = _handle.Get())
        if (RectTransform* p = h->ParentRect()) return p;
    if (RectTransform* f = _fill.Get())
        if (RectTransform* p = f->ParentRect()) return p;
    return Rect();
}

void Slider::SetFromPointer(const Vec2& screen) {
    RectTransform* track = TrackRect();
    if (!track) return;
    const UiRect r = track->Rect();
    if (r.width <= 0) return;
    const Vec2 local = track->WorldToLocal({screen.x, screen.y, 0});
    // On a track from -100 to 100, a local x of 0 gives 0.5. Taking off the grab offset makes this
    // the handle's centre rather than the finger.
    float t = (local.x - _grabOffset - r.x) / r.width;
    if (_direction == Direction::RightToLeft) t = 1 - t;
    SetNormalizedValue(t);
}

void Slider::OnPointerDown(const PointerEvent& e) {
    UiControl::OnPointerDown(e);
    // Cleared at each press, or a press on the bare track would inherit the shift of an earlier
    // grab.
    _grabOffset = 0;
    RectTransform* handle = _handle.Get();
    RectTransform* track = TrackRect();
    if (handle && track && handle->ContainsWorldPoint({e.position.x, e.position.y, 0})) {
        // Grabbed on the handle: keep the finger where it holds the handle.
        const UiRect hr = handle->Rect();
        const Vec3 centre = handle->Object().TransformPoint({hr.x + hr.width * 0.5f, hr.y + hr.height * 0.5f, 0});
        // Both points are taken in the track's space, the one SetFromPointer reads. A press 5
        // right of the centre stores 5, and the value stays put until the finger moves.
        _grabOffset = track->WorldToLocal({e.position.x, e.position.y, 0}).x - track->WorldToLocal(centre).x;
        return;
    }
    SetFromPointer(e.position);
}

void Slider::OnBeginDrag(const PointerEvent& e) { SetFromPointer(e.position); }
void Slider::OnDrag(const PointerEvent& e) { SetFromPointer(e.position); }

void Slider::OnEnable() {
    UiControl::OnEnable();
    if (_max < _min) _max = _min;
    _value = Clamp(_value);
    UpdateVisuals();
}

bool Slider::SetField(const std::string& field, const json::Value& value) {
    // The value is clamped when the slider starts, once every field is in.
    if (field == "minValue") return ReadFloat(value, _min);
    if (field == "maxValue") return ReadFloat(value, _max);
    if (field == "wholeNumbers") return ReadBool(value, _wholeNumbers);
    if (field == "value") return ReadFloat(value, _value);
    if (field == "direction") return ReadEnum(value, std::array<std::string_view, 2>{"LeftToRight", "RightToLeft"}, _direction);
    return UiControl::SetField(field, value);
}

bool Slider::SetReference(const std::string& field, SceneObject& target) {
    if (field == "fillRect" || field == "handleRect") {
        RectTransform* rt = target.GetComponent<RectTransform>();
        // The visuals are not touched here; OnEnable places the fill and the handle.
        if (!rt) return false;
        (field == "fillRect" ? _fill : _handle).Reset(rt);
        return true;
    }
    return UiControl::SetReference(field, target);
}

} // namespace terminus
