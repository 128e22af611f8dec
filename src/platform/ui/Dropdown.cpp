/*
 * Keeps a chosen index within a list of options and builds the pop-up list from scratch at each
 * opening. Changes of the value meet in one setter, which clamps, updates the caption and then
 * signals; loaded fields bypass it and are put in range when the control is enabled. Showing
 * creates a blocker under the root canvas and a scrolling list under the control itself. Clicks on
 * either come back through handles to the control, and hiding destroys both objects and clears the
 * handles that tell whether the list is open.
 */
#include "platform/ui/Dropdown.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/scene/SceneWorld.h"
#include "platform/ui/Panels.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/UiFields.h"
#include "platform/ui/UiSystem.h"

namespace terminus {

using namespace uifields;

void Dropdown::ClearOptions() {
    _options.clear();
    // With no options left this gives value 0 and an empty caption, and no signal is sent.
    Set(0, false);
}

void Dropdown::AddOptions(const std::vector<std::string>& options) {
    _options.insert(_options.end(), options.begin(), options.end());
    // The value stays, but its caption may not: value 0 showed an empty text while there were no
    // options and now shows the first one.
    RefreshShownValue();
}

void Dropdown::SetOptions(std::vector<std::string> options) {
    _options = std::move(options);
    // Clamps the old value to the new options: value 5 with three options becomes 2, without a
    // signal.
    Set(_value, false);
}

void Dropdown::Set(int value, bool notify) {
    const int last = static_cast<int>(_options.size()) - 1;
    // The empty case must come first, since std::clamp is undefined when its upper bound (here -1)
    // lies below its lower one.
    value = last < 0 ? 0 : std::clamp(value, 0, last);
    const bool changed = value != _value;
    _value = value;
    RefreshShownValue();
    // Signalled last, so that listeners already read the new value and caption.
    if (changed && notify) OnValueChanged.Invoke(_value);
}

void Dropdown::SetValue(int value) { Set(value, true); }
void Dropdown::SetValueWithoutNotify(int value) { Set(value, false); }

std::string Dropdown::CaptionString() const {
    // The range is checked because a value loaded by SetField is not clamped until the control is
    // enabled.
    return _value >= 0 && static_cast<size_t>(_value) < _options.size() ? _options[static_cast<size_t>(_value)] : std::string();
}

void Dropdown::RefreshShownValue() {
    if (Text* caption = _caption.Get()) caption->SetText(CaptionString());
}

SceneObject* Dropdown::Item(size_t index) const {
    SceneObject* content = _content.Get();
    // Relies on the rows being the only children of the content, created in option order.
    return content && _list && index < content->ChildCount() ? content->Child(index) : nullptr;
}

void Dropdown::OnPointerClick(const PointerEvent&) {
    if (!IsInteractable()) return;
    if (IsExpanded()) Hide();
    else Show();
}

void Dropdown::Show() {
    if (IsExpanded() || !IsActiveAndEnabled() || !IsInteractable()) return;
    SceneWorld& world = Object().World();
    // The click callbacks hold this handle rather than a plain pointer and check it before use.
    ObjectHandle<Dropdown> self(this);

    // The blocker covers the root canvas (the screen), just below the list.
    SceneObject* root = &Object();
    // The walk goes on to the top, so the outermost canvas wins; with no canvas above, the
    // drop-down's own object is the root.
    for (SceneObject* o = root; o; o = o->Parent())
        if (o->GetComponent<Canvas>()) root = o;
    SceneObject& blocker = world.CreateObject("Blocker", root);
    auto& brt = blocker.AddComponent<RectTransform>();
    brt.SetAnchors({0, 0}, {1, 1});
    brt.SetSizeDelta({0, 0});
    auto& bcanvas = blocker.AddComponent<Canvas>();
    bcanvas.SetOverrideSorting(true);
    bcanvas.SetSortingOrder(_listOrder - 1);
    // Fully transparent, so opening the list does not dim the screen.
    blocker.AddComponent<Image>().SetColor(Color::Clear());
    blocker.AddComponent<PointerListener>().OnClick.Add(this, [self](const PointerEvent&) {
        if (Dropdown* d = self.Get()) d->Hide();
    });
    _blocker.Reset(&blocker);

    const float contentHeight = _itemHeight * static_cast<float>(_options.size());
    // With rows of 60 and a limit of 400, five options make a list 300 high; ten make content of
    // 600 in a list of 400, which scrolls.
    const float height = std::min(contentHeight, _maxListHeight);
    SceneObject& list = world.CreateObject("Dropdown List", &Object());
    auto& lrt = list.AddComponent<RectTransform>();
    // Anchored to the drop-down's bottom edge with the pivot at its own top, so the list hangs
    // below at the same width.
    lrt.SetAnchors({0, 0}, {1, 0});
    lrt.SetPivot({0.5f, 1});
    lrt.SetSizeDelta({0, height});
    lrt.SetAnchoredPosition({0, 0});
    auto& lcanvas = list.AddComponent<Canvas>();
    lcanvas.SetOverrideSorting(true);
    lcanvas.SetSortingOrder(_listOrder);
    list.AddComponent<Image>().SetColor(_listColor);
    // From here on IsExpanded() is true.
    _list.Reset(&list);

    SceneObject& content = world.CreateObject("Content", &list);
    auto& crt = content.AddComponent<RectTransform>();
    crt.SetAnchors({0, 1}, {1, 1});
    crt.SetPivot({0.5f, 1});
    crt.SetSizeDelta({0, contentHeight});
    crt.SetAnchoredPosition({0, 0});
    _content.Reset(&content);
    auto& scroll = list.AddComponent<ScrollView>();
    scroll.SetContent(&crt);
    scroll.SetAxes(false, true);
    scroll.SetMovement(ScrollView::MovementType::Clamped);

    for (size_t i = 0; i < _options.size(); ++i) {
        SceneObject& item = world.CreateObject(fmt::format("Item {0}: {1}", i, _options[i]), &content);
        auto& irt = item.AddComponent<RectTransform>();
        irt.SetAnchors({0, 1}, {1, 1});
        irt.SetPivot({0.5f, 1});
        irt.SetSizeDelta({0, _itemHeight});
        // Rows run downwards from the content's top: with a height of 60, row 2 sits at -120.
        irt.SetAnchoredPosition({0, -_itemHeight * static_cast<float>(i)});
        item.AddComponent<Image>().SetColor(static_cast<int>(i) == _value ? _selectedColor : _itemColor);
        const int index = static_cast<int>(i);
        item.AddComponent<Button>().OnClick.Add(this, [self, index] {
            if (Dropdown* d = self.Get()) d->Choose(index);
        });
        SceneObject& label = world.CreateObject("Item Label", &item);
        auto& trt = label.AddComponent<RectTransform>();
        trt.SetAnchors({0, 0}, {1, 1});
        // The anchors stretch the label over the row, and the negative width makes it 40 units
        // narrower.
        trt.SetSizeDelta({-40, 0});
        auto& text = label.AddComponent<Text>();
        // Options are shown literally, so one that contains tags is not parsed as markup.
        text.SetRichText(false);
        text.SetText(_options[i]);
        text.SetFontSize(_fontSize);
        text.SetColor(_textColor);
        text.SetAlignment(Text::Alignment::MiddleLeft);
        // The label lies over the row's button and must not take the press meant for it.
        text.SetRaycastTarget(false);
    }

    // No room below the drop-down: open upwards.
    UiSystem::Current().UpdateLayout(world);
    if (UiSystem::ScreenRect(lrt).y < 0) {
        lrt.SetAnchors({0, 1}, {1, 1});
        lrt.SetPivot({0.5f, 0});
    }
    // Done after the list has its final place.
    if (static_cast<size_t>(_value) < _options.size())
        if (SceneObject* chosen = Item(static_cast<size_t>(_value))) scroll.ScrollToChild(*chosen->GetComponent<RectTransform>());
}

void Dropdown::Hide() {
    // The content is a child of the list, so only its handle needs clearing below.
    for (ObjectHandle<SceneObject>* h : {&_list, &_blocker})
        if (SceneObject* o = h->Get()) {
            o->SetActive(false); // out of hit tests at once; gone at the end of the frame
            o->Destroy();
        }
    // Cleared now because the objects last until the end of the frame; IsExpanded() must be false
    // at once, so that Show can open a new list in the same frame.
    _list.Reset();
    _blocker.Reset();
    _content.Reset();
}

void Dropdown::Choose(int index) {
    // Closed first, so that listeners of OnValueChanged find the list shut. Choosing the current
    // option closes the list and signals nothing.
    Hide();
    SetValue(index);
}

void Dropdown::OnEnable() {
    UiControl::OnEnable();
    // Brings a loaded value into range and fills the caption, now that the fields are set, without
    // a signal.
    Set(_value, false);
}

void Dropdown::OnDisable() {
    // The blocker hangs under the root canvas, not under this object, so without this it would
    // stay behind and cover the screen.
    Hide();
    UiControl::OnDisable();
}

bool Dropdown::SetField(const std::string& field, const json::Value& value) {
    if (field == "options" && value.is_array()) {
        // Collected apart, so that an entry that is no string leaves the present options
        // untouched.
        std::vector<std::string> options;
        for (auto& e : value) {
            if (!e.is_string()) return false;
            options.push_back(e.get<std::string>());
        }
        _options = std::move(options);
        return true;
    }
    // Stored as read, since the options may be loaded after it; OnEnable clamps it.
    if (field == "value") return ReadInt(value, _value);
    // A height below 1 is not taken here and falls through to the base class, whereas
    // SetItemHeight raises it to 1.
    if (field == "itemHeight" && value.is_number() && value.get<float>() >= 1) return ReadFloat(value, _itemHeight);
    if (field == "maxListHeight" && value.is_number() && value.get<float>() >= 1) return ReadFloat(value, _maxListHeight);
    if (field == "fontSize" && value.is_number_integer() && value.get<int>() >= 1) return ReadInt(value, _fontSize);
    if (field == "listSortingOrder") return ReadInt(value, _listOrder);
    if (field == "listColor") return ReadColor(value, _listColor);
    if (field == "itemColor") return ReadColor(value, _itemColor);
    if (field == "selectedColor") return ReadColor(value, _selectedColor);
    if (field == "textColor") return ReadColor(value, _textColor);
    return UiControl::SetField(field, value);
}

bool Dropdown::SetReference(const std::string& field, SceneObject& target) {
    if (field == "captionText") {
        Text* t = target.GetComponent<Text>();
        if (!t) return false;
        _caption.Reset(t);
        return true;
    }
    return UiControl::SetReference(field, target);
}

} // namespace terminus
