#pragma once
// A one-line text input. A click gives it the keyboard (UiSystem::SetTextFocus; the host starts its
// text input); typed text is appended at the end, Backspace removes the last character, Enter submits
// and Escape restores the text the edit began with. A press anywhere else ends the edit. The content
// type filters what may be typed; the character limit counts characters (code points), 0 for none.
#include <string>
#include <string_view>

#include "platform/input/Signal.h"
#include "platform/ui/Controls.h"

namespace terminus {

class InputField : public UiControl {
public:
    enum class ContentType { Standard, IntegerNumber };

    Signal<const std::string&> OnValueChanged; // every change of the text, typed or set
    Signal<const std::string&> OnSubmit; // Enter
    Signal<const std::string&> OnEndEdit; // the edit ended (submit, Escape, a press elsewhere)

    const std::string& GetText() const { return _text; }
    // Filtered by the content type and cut at the limit, as typing would.
    void SetText(std::string_view text);
    void SetTextWithoutNotify(std::string_view text);
    ContentType GetContentType() const { return _contentType; }
    void SetContentType(ContentType t);
    int CharacterLimit() const { return _limit; }
    void SetCharacterLimit(int limit);

    // The text that shows the value (rich text is switched off on it) and the object shown while empty.
    Text* TextComponent() const { return _textComponent.Get(); }
    void SetTextComponent(Text* t);
    SceneObject* Placeholder() const { return _placeholder.Get(); }
    void SetPlaceholder(SceneObject* p) {
        _placeholder.Reset(p);
        Show();
    }

    bool IsFocused() const;
    void Focus();
    void EndEdit();

    void OnPointerClick(const PointerEvent& e) override;
    void OnTextInput(std::string_view utf8) override;
    void OnTextKey(TextKey key) override;
    void OnTextFocusLost() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    bool SetField(const std::string& field, const json::Value& value) override;
    bool SetReference(const std::string& field, SceneObject& target) override;

private:
    // What of `text` may follow `prefix` (filter and limit).
    std::string Accept(std::string_view prefix, std::string_view text) const;
    void Assign(std::string text, bool notify);
    void Show();
    void WatchPresses(bool on);

    std::string _text;
    std::string _original; // the text when the edit began
    ContentType _contentType = ContentType::Standard;
    int _limit = 0;
    ObjectHandle<Text> _textComponent;
    ObjectHandle<SceneObject> _placeholder;
    bool _watching = false;
};

} // namespace terminus
