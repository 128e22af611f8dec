#pragma once
// A horizontal slider: a value in [min, max] (optionally whole numbers) set by code, by a press on its
// track (the value jumps there) or by dragging. The fill rectangle stretches from the start to the
// value and the handle sits at the value; both are placed through their anchors inside their parents
// (the track areas), so they follow any size.
#include <string>

#include "platform/input/Signal.h"
#include "platform/ui/Controls.h"

namespace terminus {

class Slider : public UiControl {
public:
    enum class Direction { LeftToRight, RightToLeft };

    Signal<float> OnValueChanged;

    float Value() const { return _value; }
    // Clamped to the range and rounded with whole numbers; OnValueChanged only when it changed.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    // The value as a fraction of the range, 0 at min.
    float NormalizedValue() const;
    void SetNormalizedValue(float t);
    float MinValue() const { return _min; }
    float MaxValue() const { return _max; }
    // A range whose max is below its min is refused; the value is clamped into the new range.
    bool SetRange(float min, float max);
    bool WholeNumbers() const { return _wholeNumbers; }
    void SetWholeNumbers(bool v);
    Direction GetDirection() const { return _direction; }
    void SetDirection(Direction d) {
        _direction = d;
        UpdateVisuals();
    }

    RectTransform* FillRect() const { return _fill.Get(); }
    void SetFillRect(RectTransform* r) {
        _fill.Reset(r);
        UpdateVisuals();
    }
    RectTransform* HandleRect() const { return _handle.Get(); }
    void SetHandleRect(RectTransform* r) {
        _handle.Reset(r);
        UpdateVisuals();
    }

    void OnPointerDown(const PointerEvent& e) override;
    void OnBeginDrag(const PointerEvent& e) override;
    void OnDrag(const PointerEvent& e) override;
    void OnEnable() override;

    bool SetField(const std::string& field, const json::Value& value) override;
    bool SetReference(const std::string& field, SceneObject& target) override;

protected:
    bool ForwardsDrags() const override { return false; }

private:
    float Clamp(float v) const;
    void Set(float v, bool notify);
    void UpdateVisuals();
    // The rectangle the pointer is read against: the handle's parent, else the fill's, else the slider's.
    RectTransform* TrackRect() const;
    void SetFromPointer(const Vec2& screen);

    float _min = 0, _max = 1, _value = 0;
    bool _wholeNumbers = false;
    Direction _direction = Direction::LeftToRight;
    ObjectHandle<RectTransform> _fill, _handle;
    float _grabOffset = 0; // a press on the handle keeps the handle under the finger where it was grabbed
};

} // namespace terminus
