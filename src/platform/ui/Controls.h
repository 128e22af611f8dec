#pragma once
// Controls: the widgets a player presses. They share a look that follows their state (the target
// graphic is tinted normal, hovered, pressed or disabled) and a grey look that tells "not possible
// now" without changing whether the control can be used. Buttons, toggles, toggle groups and tabs live
// here; sliders, scroll views, input fields and drop-downs in headers of their own.
//
// A control does not drag: the drags of a press that started on it go to the nearest widget above it
// that takes drags (the scroll view of a list of buttons), and such a press is then no click.
#include <string>
#include <vector>

#include "platform/input/Signal.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Widget.h"

namespace terminus {

struct ColorBlock {
    Color normal = Color::White();
    Color highlighted{0.96f, 0.96f, 0.96f, 1};
    Color pressed{0.78f, 0.78f, 0.78f, 1};
    Color disabled{0.78f, 0.78f, 0.78f, 0.5f};
};

class UiControl : public Widget {
public:
    enum class State { Normal, Highlighted, Pressed, Disabled };

    // The graphic the state tints: the one set, else the object's own graphic.
    Graphic* TargetGraphic() const;
    void SetTargetGraphic(Graphic* graphic) { _target.Reset(graphic); }
    const ColorBlock& Colors() const { return _colors; }
    void SetColors(const ColorBlock& colors) {
        _colors = colors;
        RefreshTint();
    }
    State CurrentState() const;
    bool IsPressed() const { return _pressed; }

    // The grey look: an enabled Grayscale on the object is switched on, else a child named "Gray" is
    // shown; without a "Gray" child the target graphic is also tinted with the grey tint. Whether the
    // control can be used is left as it was.
    bool IsGray() const { return _gray; }
    void SetGray(bool gray);
    // Under the colour-blind palette a grey control also carries a mark (see UiAccess).
    void RefreshStateMark();
    const Color& GrayTint() const { return _grayTint; }
    void SetGrayTint(const Color& c) {
        _grayTint = c;
        RefreshTint();
    }

    bool HandlesPointer() const override { return true; }
    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e) override;
    void OnPointerCancel(const PointerEvent& e) override;
    void OnPointerEnter() override;
    void OnPointerExit() override;
    void OnBeginDrag(const PointerEvent& e) override;
    void OnDrag(const PointerEvent& e) override;
    void OnEndDrag(const PointerEvent& e) override;
    void OnEnable() override { RefreshTint(); }
    void OnDisable() override;
    void Update(float elapseSeconds, float realElapseSeconds) override { RefreshTint(); }

    bool SetField(const std::string& field, const json::Value& value) override;
    bool SetReference(const std::string& field, SceneObject& target) override;

protected:
    // False for controls that drag themselves (sliders).
    virtual bool ForwardsDrags() const { return true; }
    void RefreshTint();

private:
    Widget* DragTaker() const;

    ObjectHandle<Graphic> _target;
    ColorBlock _colors;
    Color _grayTint{0.6f, 0.6f, 0.6f, 1};
    bool _pressed = false, _hovered = false, _gray = false, _marked = false;
    ObjectHandle<Widget> _dragTarget;
};

class Button : public UiControl {
public:
    Signal<> OnClick;
    // Hold-to-repeat: while the button is held, OnRepeat fires first `RepeatDelay` seconds after the
    // press, then every `RepeatInterval` seconds (unscaled time, at most once a frame). The release of a
    // hold that repeated is no click, unless ClickAfterRepeat is set.
    Signal<> OnRepeat;

    // A click as from a tap: false, and nothing happens, when the button is not active or not usable.
    bool Click();

    bool HoldRepeat() const { return _holdRepeat; }
    // Delays below 0 are taken as 0; intervals below 0.01 s as 0.01 s.
    void SetHoldRepeat(bool on, float delay = 1.0f, float interval = 0.2f);
    float RepeatDelay() const { return _repeatDelay; }
    float RepeatInterval() const { return _repeatInterval; }
    bool ClickAfterRepeat() const { return _clickAfterRepeat; }
    void SetClickAfterRepeat(bool v) { _clickAfterRepeat = v; }
    bool IsHolding() const { return _holding; }
    // Repeats of the current (or last) hold.
    int RepeatCount() const { return _repeats; }
    // Ends the hold now (the owner's state no longer allows repeats).
    void StopHold() { _holding = false; }

    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e) override;
    void OnPointerClick(const PointerEvent& e) override;
    void OnPointerCancel(const PointerEvent& e) override;
    void OnBeginDrag(const PointerEvent& e) override;
    void OnDisable() override;
    void Update(float elapseSeconds, float realElapseSeconds) override;

    bool SetField(const std::string& field, const json::Value& value) override;

private:
    bool _holdRepeat = false;
    float _repeatDelay = 1.0f, _repeatInterval = 0.2f;
    bool _clickAfterRepeat = false;
    bool _holding = false;
    double _held = 0, _nextRepeat = 0;
    int _repeats = 0;
};

class ToggleGroup;

class Toggle : public UiControl {
public:
    Signal<bool> OnValueChanged;

    bool IsOn() const { return _isOn; }
    // In a group that allows no switch-off the toggle that is on stays on; turning one on turns the
    // group's other toggles off (each tells its change).
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    // A click as from a tap: flips the toggle (see SetIsOn); false when it is not active or not usable.
    bool Click();

    ToggleGroup* Group() const { return _group.Get(); }
    void SetGroup(ToggleGroup* group);
    // The mark shown while on (the "graphic" field): an object switched active with the state.
    SceneObject* Checkmark() const { return _checkmark.Get(); }
    void SetCheckmark(SceneObject* mark) {
        _checkmark.Reset(mark);
        ShowCheckmark();
    }

    void OnPointerClick(const PointerEvent& e) override;
    void OnEnable() override;
    void OnDisable() override;

    bool SetField(const std::string& field, const json::Value& value) override;
    bool SetReference(const std::string& field, SceneObject& target) override;

private:
    friend class ToggleGroup;
    void Set(bool on, bool notify);
    void ShowCheckmark();
    bool _isOn = false;
    ObjectHandle<ToggleGroup> _group;
    ObjectHandle<SceneObject> _checkmark;
};

class ToggleGroup : public Component {
public:
    // Off by default: one toggle of the group is always on.
    bool AllowSwitchOff() const { return _allowSwitchOff; }
    void SetAllowSwitchOff(bool v) { _allowSwitchOff = v; }
    // The first toggle that is on, or nullptr.
    Toggle* ActiveToggle() const;
    bool AnyTogglesOn() const { return ActiveToggle() != nullptr; }
    // The active toggles of the group, in the order they joined.
    std::vector<Toggle*> Toggles() const;
    // Turns every toggle off (only with switch-off allowed; otherwise nothing happens).
    void SetAllTogglesOff();

    void Start() override { EnsureValidState(); }
    bool SetField(const std::string& field, const json::Value& value) override;

private:
    friend class Toggle;
    void Register(Toggle& t);
    void Unregister(Toggle& t);
    void NotifyToggleOn(Toggle& on, bool notify);
    // At most one on, and one on unless switch-off is allowed.
    void EnsureValidState();
    bool _allowSwitchOff = false;
    std::vector<ObjectHandle<Toggle>> _toggles;
};

// Tabs: the toggles on this object's direct children form one group; the page of the toggle that is
// on (child i of the pages object, for the toggle of child i) is shown, the other pages are hidden.
class Tabs : public Component {
public:
    Signal<int> OnTabChanged;

    SceneObject* Pages() const { return _pages.Get(); }
    void SetPages(SceneObject* pages) {
        _pages.Reset(pages);
        ShowPages();
    }
    int SelectedIndex() const { return _selected; }
    // Turns the tab's toggle on (and so shows its page); indexes out of range are ignored.
    void Select(int index);
    size_t TabCount() const { return _tabs.size(); }
    Toggle* Tab(size_t index) const { return index < _tabs.size() ? _tabs[index].Get() : nullptr; }
    // Reads the tabs again (after tabs were added or removed).
    void Refresh();

    void Start() override { Refresh(); }
    void OnDestroy() override;
    bool SetReference(const std::string& field, SceneObject& target) override;

private:
    void ShowPages();
    void Unsubscribe();
    std::vector<ObjectHandle<Toggle>> _tabs;
    ObjectHandle<SceneObject> _pages;
    int _selected = -1;
};

} // namespace terminus
