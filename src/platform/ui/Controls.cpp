/*
 * Implements the interactive controls: the shared press, hover and drag handling, then buttons,
 * toggles, toggle groups and tabs. Pointer events change flags in UiControl, which derives a state
 * from them and tints its graphic; drags are passed on to an ancestor that handles them. A toggle
 * that turns on tells its group, which turns the others off through the same Set method. Tabs
 * listens to the toggles among its children and shows the page with the matching index. Callbacks
 * can change groups and lists, so the code works on handles and on copies of lists.
 */
#include "platform/ui/Controls.h"

#include <algorithm>

#include "platform/scene/SceneWorld.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiFields.h"
#include "platform/ui/UiSystem.h"

namespace terminus {

namespace {

using namespace uifields;

Color Multiply(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

} // namespace

// ---- UiControl ----

Graphic* UiControl::TargetGraphic() const {
    // An explicitly set graphic wins over the one on the control's own object. The result may be
    // null, which callers check.
    if (Graphic* g = _target.Get()) return g;
    return Object().GetComponent<Graphic>();
}

UiControl::State UiControl::CurrentState() const {
    // The order is the priority: a disabled control shows as disabled even while it is pressed or
    // hovered.
    if (!IsInteractable()) return State::Disabled;
    if (_pressed) return State::Pressed;
    if (_hovered) return State::Highlighted;
    return State::Normal;
}

void UiControl::RefreshTint() {
    Graphic* g = TargetGraphic();
    if (!g) return;
    Color tint;
    switch (CurrentState()) {
    case State::Normal: tint = _colors.normal; break;
    case State::Highlighted: tint = _colors.highlighted; break;
    case State::Pressed: tint = _colors.pressed; break;
    case State::Disabled: tint = _colors.disabled; break;
    }
    // With a "Gray" child the child provides the grey look, so the tint is not darkened as well.
    if (_gray && !Object().FindChild("Gray")) tint = Multiply(tint, _grayTint);
    if (g->Tint() != tint) g->SetTint(tint);
}

void UiControl::SetGray(bool gray) {
    _gray = gray;
    // A Grayscale component takes precedence; the "Gray" child is switched only when there is
    // none.
    if (Grayscale* effect = Object().GetComponent<Grayscale>()) effect->SetEnabled(gray);
    else if (SceneObject* child = Object().FindChild("Gray"); child && child->ActiveSelf() != gray) child->SetActive(gray);
    RefreshTint();
    // _marked keeps the refresh going after the palette is switched off, so that a mark made
    // earlier still gets hidden.
    if (_marked || UiAccess::ColorBlind()) RefreshStateMark();
}

void UiControl::RefreshStateMark() {
    const UiAccess& access = UiAccess::Current();
    SceneObject& owner = Object();
    SceneObject* mark = owner.FindChild("StateMark");
    const bool show = access.IsColorBlind() && _gray;
    if (!show) {
        if (mark && mark->ActiveSelf()) mark->SetActive(false);
        return;
    }
    // The mark is built the first time it is needed and then only shown or hidden, so later
    // changes to the glyph, colours or size do not reach a mark that exists.
    if (!mark) {
        _marked = true;
        // A disc at the control's top-left corner, inside its rectangle, out of its layout and of hits.
        mark = &owner.World().CreateObject("StateMark", &owner);
        auto& rt = mark->AddComponent<RectTransform>();
        rt.SetAnchors({0, 1}, {0, 1});
        rt.SetPivot({0, 1});
        rt.SetSizeDelta({access.markSize, access.markSize});
        // Anchor and pivot are both the top-left corner, so this insets the disc by 2 units from
        // the left and from the top.
        rt.SetAnchoredPosition({2, -2});
        mark->AddComponent<LayoutElement>().SetIgnoreLayout(true);
        auto& disc = mark->AddComponent<Image>();
        disc.SetColor(access.markDisc);
        // Half the size makes the square image a circle: size 22 gives radius 11, and the glyph
        // below gets font size 14 (13.64 rounded).
        disc.SetCornerRadius(access.markSize * 0.5f);
        disc.SetRaycastTarget(false);
        SceneObject& glyph = owner.World().CreateObject("Glyph", mark);
        auto& grt = glyph.AddComponent<RectTransform>();
        grt.SetAnchors({0, 0}, {1, 1});
        grt.SetSizeDelta({0, 0});
        auto& text = glyph.AddComponent<Text>();
        text.SetText(access.markGlyph);
        text.SetFontSize(static_cast<int>(std::lround(access.markSize * 0.62f)));
        text.SetColor(access.markColor);
        text.SetAlignment(Text::Alignment::MiddleCenter);
        text.SetRaycastTarget(false);
    }
    // Siblings added since the last refresh would otherwise be drawn over the mark.
    mark->SetAsLastSibling();
    if (!mark->ActiveSelf()) mark->SetActive(true);
}

void UiControl::OnPointerDown(const PointerEvent& e) {
    _pressed = true;
    // A press stops a list that is still gliding under it.
    if (ForwardsDrags())
        if (Widget* taker = DragTaker()) taker->OnPointerDown(e);
    RefreshTint();
}

void UiControl::OnPointerUp(const PointerEvent&) {
    _pressed = false;
    RefreshTint();
}

void UiControl::OnPointerCancel(const PointerEvent& e) {
    _pressed = false;
    // The taker must hear of the cancel too, or it would keep waiting for the end of a drag it has
    // begun.
    if (Widget* taker = _dragTarget.Get()) taker->OnPointerCancel(e);
    _dragTarget.Reset();
    RefreshTint();
}

void UiControl::OnPointerEnter() {
    _hovered = true;
    RefreshTint();
}

void UiControl::OnPointerExit() {
    _hovered = false;
    RefreshTint();
}

Widget* UiControl::DragTaker() const {
    // Starts at the parent, so a control never picks itself, and the nearest ancestor with a
    // usable drag handler wins.
    for (SceneObject* o = Object().Parent(); o; o = o->Parent())
        for (Widget* w : o->GetComponents<Widget>())
            if (w->HandlesDrag() && w->IsActiveAndEnabled() && w->IsInteractable()) return w;
    return nullptr;
}

void UiControl::OnBeginDrag(const PointerEvent& e) {
    // Once a drag starts the control no longer looks pressed, whether or not the drag is
    // forwarded.
    _pressed = false;
    RefreshTint();
    if (!ForwardsDrags()) return;
    // The taker is chosen once per drag and held by handle; OnDrag and OnEndDrag go to the same
    // widget and do nothing if it is gone.
    _dragTarget.Reset(DragTaker());
    if (Widget* taker = _dragTarget.Get()) taker->OnBeginDrag(e);
}

void UiControl::OnDrag(const PointerEvent& e) {
    if (Widget* taker = _dragTarget.Get()) taker->OnDrag(e);
}

void UiControl::OnEndDrag(const PointerEvent& e) {
    if (Widget* taker = _dragTarget.Get()) taker->OnEndDrag(e);
    _dragTarget.Reset();
}

void UiControl::OnDisable() {
    // Without this, a control disabled in the middle of a press would come back looking pressed or
    // hovered.
    _pressed = _hovered = false;
    if (Widget* taker = _dragTarget.Get()) taker->OnPointerCancel(PointerEvent{});
    _dragTarget.Reset();
    // White is the neutral tint, so the graphic is left with its own colours while the control is
    // off.
    if (Graphic* g = TargetGraphic()) g->SetTint(Color::White());
}

bool UiControl::SetField(const std::string& field, const json::Value& value) {
    if (field == "colors" && value.is_object()) {
        // Keys are read into a copy, so an unknown key or a bad colour leaves the current colours
        // untouched. Keys that are absent keep their values.
        ColorBlock c = _colors;
        for (auto& [key, v] : value.items()) {
            Color* target = key == "normal" ? &c.normal
                : key == "highlighted"      ? &c.highlighted
                : key == "pressed"          ? &c.pressed
                : key == "disabled"         ? &c.disabled
                                            : nullptr;
            if (!target || !ReadColor(v, *target)) return false;
        }
        _colors = c;
        return true;
    }
    if (field == "grayTint") return ReadColor(value, _grayTint);
    // Only stores the flag; unlike SetGray it touches neither the effect, the tint nor the mark.
    if (field == "gray") return ReadBool(value, _gray);
    return Widget::SetField(field, value);
}

bool UiControl::SetReference(const std::string& field, SceneObject& target) {
    if (field != "targetGraphic") return false;
    Graphic* g = target.GetComponent<Graphic>();
    if (!g) return false;
    _target.Reset(g);
    return true;
}

// ---- Button ----

bool Button::Click() {
    if (!IsActiveAndEnabled() || !IsInteractable()) return false;
    OnClick.Invoke();
    return true;
}

void Button::SetHoldRepeat(bool on, float delay, float interval) {
    _holdRepeat = on;
    // Written so that NaN also fails the test and falls back to 0; the interval below falls back
    // to 0.01 in the same way.
    _repeatDelay = delay >= 0 ? delay : 0;
    _repeatInterval = interval >= 0.01f ? interval : 0.01f;
    if (!on) _holding = false;
}

void Button::OnPointerDown(const PointerEvent& e) {
    UiControl::OnPointerDown(e);
    // Reset on press and not on release, because OnPointerClick still needs the count after the
    // button has come up.
    _repeats = 0;
    _holding = _holdRepeat;
    // The frame of the press does not count: its time passed before the press.
    _held = -1;
    _nextRepeat = _repeatDelay;
}

void Button::OnPointerUp(const PointerEvent& e) {
    _holding = false;
    UiControl::OnPointerUp(e);
}

void Button::OnPointerClick(const PointerEvent&) {
    if (!IsInteractable()) return;
    // A hold that has already fired repeats does not count as a click too, unless clickAfterRepeat
    // asks for it.
    if (_repeats > 0 && !_clickAfterRepeat) return;
    OnClick.Invoke();
}

void Button::OnPointerCancel(const PointerEvent& e) {
    _holding = false;
    UiControl::OnPointerCancel(e);
}

void Button::OnBeginDrag(const PointerEvent& e) {
    _holding = false; // a drag is no hold
    UiControl::OnBeginDrag(e);
}

void Button::OnDisable() {
    _holding = false;
    UiControl::OnDisable();
}

void Button::Update(float elapseSeconds, float realElapseSeconds) {
    UiControl::Update(elapseSeconds, realElapseSeconds);
    if (!_holding) return;
    if (!IsInteractable()) {
        // Ends the hold for good: becoming interactable again does not resume it without a new
        // press.
        _holding = false;
        return;
    }
    if (_held < 0) {
        _held = 0;
        return;
    }
    // Holds are timed in real seconds, so a changed or paused game speed does not affect them.
    _held += realElapseSeconds > 0 ? realElapseSeconds : 0;
    // Frame times summed in floats fall a hair short of round values; a microsecond of slack keeps
    // 20 frames of 0.05 s at one second.
    constexpr double kSlack = 1e-6;
    if (_held + kSlack < _nextRepeat) return;
    ++_repeats;
    // Adding to the due time rather than to _held keeps the rhythm free of frame jitter: with
    // delay 0.5 and interval 0.1 the repeats are due at 0.5, 0.6 and 0.7.
    _nextRepeat += _repeatInterval;
    // If _held jumps to 1.0 while 0.5 was due, the next due time would be 0.6; it is moved to 1.1,
    // so that frame fires once.
    if (_nextRepeat <= _held) _nextRepeat = _held + _repeatInterval; // a long frame does not fire a burst
    OnRepeat.Invoke();
}

bool Button::SetField(const std::string& field, const json::Value& value) {
    if (field == "holdRepeat") return ReadBool(value, _holdRepeat);
    if (field == "repeatDelay" && value.is_number() && value.get<float>() >= 0) {
        _repeatDelay = value.get<float>();
        return true;
    }
    if (field == "repeatInterval" && value.is_number() && value.get<float>() >= 0.01f) {
        _repeatInterval = value.get<float>();
        return true;
    }
    if (field == "clickAfterRepeat") return ReadBool(value, _clickAfterRepeat);
    return UiControl::SetField(field, value);
}

// ---- Toggle ----

void Toggle::SetIsOn(bool on) { Set(on, true); }
void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

void Toggle::Set(bool on, bool notify) {
    ToggleGroup* group = _group.Get();
    // Group rules apply only while both the group and this toggle are active; otherwise the toggle
    // changes freely.
    const bool grouped = group && group->IsActiveAndEnabled() && IsActiveAndEnabled();
    if (grouped && !on && _isOn && !group->AllowSwitchOff()) {
        bool otherOn = false;
        for (auto& h : group->_toggles)
            if (Toggle* t = h.Get(); t && t != this && t->_isOn) otherOn = true;
        if (!otherOn) return; // the group's one toggle that is on stays on
    }
    if (_isOn == on) return;
    // Set before the group is told: when the group turns the old toggle off, the check above must
    // already find this one on, or the old one would refuse.
    _isOn = on;
    ShowCheckmark();
    // Callbacks run by the group may destroy this toggle, so the handle is tested before its own
    // event is raised.
    ObjectHandle<Toggle> self(this);
    if (on && grouped) group->NotifyToggleOn(*this, notify);
    if (notify && self) OnValueChanged.Invoke(on);
}

bool Toggle::Click() {
    if (!IsActiveAndEnabled() || !IsInteractable()) return false;
    SetIsOn(!_isOn);
    return true;
}

void Toggle::OnPointerClick(const PointerEvent&) { Click(); }

void Toggle::ShowCheckmark() {
    if (SceneObject* mark = _checkmark.Get(); mark && mark != &Object() && mark->ActiveSelf() != _isOn) mark->SetActive(_isOn);
}

void Toggle::SetGroup(ToggleGroup* group) {
    ToggleGroup* old = _group.Get();
    if (old == group) return;
    if (old) old->Unregister(*this);
    _group.Reset(group);
    // A toggle that is not active only remembers its group; OnEnable registers it later.
    if (!group || !IsActiveAndEnabled()) return;
    group->Register(*this);
    // A toggle that joins while on takes over, and the other members are switched off with
    // notification.
    if (_isOn && group->IsActiveAndEnabled()) group->NotifyToggleOn(*this, true);
}

void Toggle::OnEnable() {
    UiControl::OnEnable();
    if (ToggleGroup* g = _group.Get()) g->Register(*this);
    ShowCheckmark();
}

void Toggle::OnDisable() {
    // Leaving the group may turn another toggle on, while this one keeps its own _isOn value.
    if (ToggleGroup* g = _group.Get()) g->Unregister(*this);
    UiControl::OnDisable();
}

bool Toggle::SetField(const std::string& field, const json::Value& value) {
    // Writes the flag directly, with no event and no group check; the checkmark follows in
    // OnEnable.
    if (field == "isOn") return ReadBool(value, _isOn);
    return UiControl::SetField(field, value);
}

bool Toggle::SetReference(const std::string& field, SceneObject& target) {
    if (field == "group") {
        ToggleGroup* g = target.GetComponent<ToggleGroup>();
        if (!g) return false;
        _group.Reset(g); // registers when enabled
        return true;
    }
    if (field == "graphic") {
        _checkmark.Reset(&target);
        return true;
    }
    return UiControl::SetReference(field, target);
}

// ---- ToggleGroup ----

Toggle* ToggleGroup::ActiveToggle() const {
    for (auto& h : _toggles)
        if (Toggle* t = h.Get(); t && t->IsOn()) return t;
    return nullptr;
}

std::vector<Toggle*> ToggleGroup::Toggles() const {
    std::vector<Toggle*> out;
    for (auto& h : _toggles)
        if (Toggle* t = h.Get()) out.push_back(t);
    return out;
}

void ToggleGroup::SetAllTogglesOff() {
    if (!_allowSwitchOff) return;
    // Toggles() returns a copy, so handlers that register or unregister toggles do not disturb
    // this loop.
    for (Toggle* t : Toggles()) t->SetIsOn(false);
}

void ToggleGroup::Register(Toggle& t) {
    // Handles of destroyed toggles are cleared here, and the search below makes a second
    // registration harmless.
    std::erase_if(_toggles, [](const ObjectHandle<Toggle>& h) { return !h.Get(); });
    for (auto& h : _toggles)
        if (h.Get() == &t) return;
    _toggles.emplace_back(&t);
}

void ToggleGroup::Unregister(Toggle& t) {
    const bool wasOn = t.IsOn();
    std::erase_if(_toggles, [&t](const ObjectHandle<Toggle>& h) { return !h.Get() || h.Get() == &t; });
    // Only the loss of a toggle that was on can leave the group without one.
    if (wasOn) EnsureValidState();
}

void ToggleGroup::NotifyToggleOn(Toggle& on, bool notify) {
    for (Toggle* t : Toggles())
        if (t != &on && t->IsOn()) t->Set(false, notify);
}

void ToggleGroup::EnsureValidState() {
    // An inactive group leaves its toggles alone, so they are not switched on one after another as
    // they unregister.
    if (!IsActiveAndEnabled()) return;
    std::vector<Toggle*> toggles = Toggles();
    Toggle* first = ActiveToggle();
    // When switching off is not allowed, the earliest registered toggle is turned on, with its
    // event.
    if (!first && !_allowSwitchOff && !toggles.empty()) {
        toggles.front()->SetIsOn(true);
        return;
    }
    // Reached with a toggle on, or where none is required; the first one found on stays and the
    // rest go off.
    for (Toggle* t : toggles)
        if (t != first && t->IsOn()) t->SetIsOn(false);
}

bool ToggleGroup::SetField(const std::string& field, const json::Value& value) {
    if (field == "allowSwitchOff") return ReadBool(value, _allowSwitchOff);
    return false;
}

// ---- Tabs ----

void Tabs::Unsubscribe() {
    for (auto& h : _tabs)
        if (Toggle* t = h.Get()) t->OnValueChanged.Remove(this);
}

void Tabs::OnDestroy() { Unsubscribe(); }

void Tabs::Refresh() {
    // Listeners must go before the list is cleared, as the handles in it are the only way back to
    // the toggles; otherwise a second Refresh would subscribe twice.
    Unsubscribe();
    _tabs.clear();
    ToggleGroup* group = Object().GetComponent<ToggleGroup>();
    if (!group) group = &Object().AddComponent<ToggleGroup>();
    int selected = -1;
    for (size_t i = 0; i < Object().ChildCount(); ++i) {
        Toggle* t = Object().Child(i)->GetComponent<Toggle>();
        if (!t) continue;
        // Children without a Toggle get no index: with a toggle, a label and a toggle, the second
        // toggle is tab 1.
        const int index = static_cast<int>(_tabs.size());
        _tabs.emplace_back(t);
        // The first toggle that is on decides the selection; later ones are turned off silently,
        // before they join the group.
        if (t->IsOn() && selected < 0) selected = index;
        else if (t->IsOn()) t->SetIsOnWithoutNotify(false);
        t->SetGroup(group);
        t->OnValueChanged.Add(this, [this, index](bool on) {
            // Turning off is ignored because the tab that turns on does the switching, so one
            // change of tab raises one event.
            if (!on || index == _selected) return;
            _selected = index;
            ShowPages();
            OnTabChanged.Invoke(index);
        });
    }
    _selected = selected;
    // Selecting the first tab goes through its toggle, so the listener added above sets _selected
    // and raises OnTabChanged. A tab that was already on raises nothing here.
    if (_selected < 0 && !_tabs.empty()) Select(0);
    ShowPages();
}

void Tabs::Select(int index) {
    if (index < 0 || static_cast<size_t>(index) >= _tabs.size()) return;
    // Does nothing if the toggle is already on, since Set returns early when the value is
    // unchanged.
    if (Toggle* t = _tabs[static_cast<size_t>(index)].Get()) t->SetIsOn(true);
}

void Tabs::ShowPages() {
    SceneObject* pages = _pages.Get();
    if (!pages) return;
    for (size_t i = 0; i < pages->ChildCount(); ++i) {
        SceneObject* page = pages->Child(i);
        // Pages are matched by child position, each child counting. With _selected at -1 no page
        // matches and all are hidden.
        const bool show = static_cast<int>(i) == _selected;
        if (page->ActiveSelf() != show) page->SetActive(show);
    }
}

bool Tabs::SetReference(const std::string& field, SceneObject& target) {
    if (field != "pages") return false;
    _pages.Reset(&target);
    return true;
}

} // namespace terminus
