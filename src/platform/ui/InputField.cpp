/*
 * Holds a line of edited text and keeps a label and a placeholder in step with it. Set and typed
 * text is filtered by Accept, then stored by Assign, which updates the display through Show and
 * may notify. The keyboard focus itself lives in UiSystem: an edit is ended by clearing that
 * focus, and OnTextFocusLost then does the closing work.
 */
#include "platform/ui/InputField.h"

#include "platform/input/InputSystem.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UiFields.h"
#include "platform/ui/UiSystem.h"

namespace terminus {

using namespace uifields;

// The prefix counts towards the limit but is not returned: with a limit of 5, prefix "abc" and
// text "defg" give "de". Refused characters are skipped without using up the limit.
std::string InputField::Accept(std::string_view prefix, std::string_view text) const {
    std::string out;
    size_t count = CodePointCount(prefix);
    for (size_t i = 0; i < text.size();) {
        const size_t at = i;
        const char32_t c = NextCodePoint(text, i);
        if (_limit > 0 && count >= static_cast<size_t>(_limit)) break;
        if (c < 0x20 || c == 0x7F || c == 0xFFFD) continue; // one line, no control characters
        if (_contentType == ContentType::IntegerNumber) {
            const bool digit = c >= '0' && c <= '9';
            // A minus passes only as the first character of the whole value: "-5-3" becomes "-53",
            // and one typed after "4" is dropped.
            const bool sign = c == '-' && prefix.empty() && out.empty();
            if (!digit && !sign) continue;
        }
        out.append(text.substr(at, i - at));
        ++count;
    }
    return out;
}

void InputField::Assign(std::string text, bool notify) {
    // An unchanged text stops here, so re-filtering after a new content type or limit notifies
    // only when characters were really lost.
    if (text == _text) return;
    _text = std::move(text);
    // Shown before listeners run, so they find the label and placeholder already up to date.
    Show();
    if (notify) OnValueChanged.Invoke(_text);
}

void InputField::SetText(std::string_view text) { Assign(Accept("", text), true); }
void InputField::SetTextWithoutNotify(std::string_view text) { Assign(Accept("", text), false); }

void InputField::SetContentType(ContentType t) {
    _contentType = t;
    SetText(_text);
}

void InputField::SetCharacterLimit(int limit) {
    _limit = limit > 0 ? limit : 0;
    SetText(_text);
}

void InputField::SetTextComponent(Text* t) {
    _textComponent.Reset(t);
    Show();
}

void InputField::Show() {
    if (Text* t = _textComponent.Get()) {
        if (t->RichText()) t->SetRichText(false); // typed '<' is text, not a tag
        t->SetText(_text);
    }
    if (SceneObject* p = _placeholder.Get(); p && p->ActiveSelf() != _text.empty()) p->SetActive(_text.empty());
}

bool InputField::IsFocused() const { return UiSystem::Current().TextFocus() == this; }

void InputField::Focus() {
    // A second click during an edit must not get past here, or _original would take the
    // half-edited text and Escape would restore that instead.
    if (!IsActiveAndEnabled() || !IsInteractable() || IsFocused()) return;
    _original = _text;
    UiSystem::Current().SetTextFocus(this);
    WatchPresses(true);
}

void InputField::EndEdit() {
    if (IsFocused()) UiSystem::Current().SetTextFocus(nullptr); // OnTextFocusLost finishes
}

void InputField::WatchPresses(bool on) {
    if (on == _watching) return;
    _watching = on;
    Signal<const Finger&>& downs = InputSystem::Current().OnFingerDown;
    if (!on) {
        downs.Remove(this);
        return;
    }
    // The listener holds a handle rather than `this` and checks it on each press, because the
    // field may be gone by then.
    ObjectHandle<InputField> self(this);
    downs.Add(this, [self](const Finger& f) {
        InputField* field = self.Get();
        if (!field || !field->IsFocused()) return;
        if (UiSystem::Current().WidgetAt(f.screenPosition) != field) field->EndEdit();
    });
}

void InputField::OnPointerClick(const PointerEvent&) { Focus(); }

void InputField::OnTextInput(std::string_view utf8) {
    if (!IsInteractable()) return;
    std::string add = Accept(_text, utf8);
    if (!add.empty()) Assign(_text + add, true);
}

void InputField::OnTextKey(TextKey key) {
    switch (key) {
    case TextKey::Backspace: {
        if (_text.empty() || !IsInteractable()) return;
        // Steps back over UTF-8 continuation bytes (10xxxxxx) to cut a whole code point: for the
        // bytes 61 C3 A9, end goes from 2 to 1 and 61 stays.
        size_t end = _text.size() - 1;
        while (end > 0 && (static_cast<unsigned char>(_text[end]) & 0xC0) == 0x80) --end;
        Assign(_text.substr(0, end), true);
        return;
    }
    case TextKey::Enter:
        // Submit listeners run before the edit is ended, so OnSubmit comes ahead of OnEndEdit.
        OnSubmit.Invoke(_text);
        EndEdit();
        return;
    case TextKey::Escape:
        Assign(_original, true);
        EndEdit();
        return;
    }
}

void InputField::OnTextFocusLost() {
    WatchPresses(false);
    OnEndEdit.Invoke(_text);
}

void InputField::OnEnable() {
    UiControl::OnEnable();
    // Written directly, so OnValueChanged does not fire. Filtering again matters because SetField
    // may have read the text before the content type or limit.
    _text = Accept("", _text); // the layout's text, under the layout's content type and limit
    Show();
}

void InputField::OnDisable() {
    EndEdit();
    UiControl::OnDisable();
}

void InputField::OnDestroy() {
    EndEdit();
    WatchPresses(false);
}

bool InputField::SetField(const std::string& field, const json::Value& value) {
    if (field == "text" && value.is_string()) {
        _text = Accept("", value.get<std::string>());
        return true;
    }
    if (field == "characterLimit" && value.is_number_integer() && value.get<int>() >= 0) return ReadInt(value, _limit);
    if (field == "contentType") return ReadEnum(value, std::array<std::string_view, 2>{"Standard", "IntegerNumber"}, _contentType);
    return UiControl::SetField(field, value);
}

bool InputField::SetReference(const std::string& field, SceneObject& target) {
    if (field == "textComponent") {
        Text* t = target.GetComponent<Text>();
        if (!t) return false;
        _textComponent.Reset(t);
        return true;
    }
    if (field == "placeholder") {
        _placeholder.Reset(&target);
        return true;
    }
    return UiControl::SetReference(field, target);
}

} // namespace terminus
