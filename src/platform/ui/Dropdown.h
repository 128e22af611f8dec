#pragma once
// A drop-down list: a caption shows the chosen option; a click opens the list of options over
// everything else (a canvas of its own on top, below the drop-down, or above it when there is no room
// below), with a full-screen blocker under it. A click on an option chooses it and closes the list; a
// click on the blocker only closes it. The list is made when it opens and destroyed when it closes.
// Objects of the open list: "Dropdown List/Content/Item {i}: {option}" with a Button and an
// "Item Label" text, and the blocker "Blocker" under the root canvas.
#include <string>
#include <vector>

#include "platform/input/Signal.h"
#include "platform/ui/Controls.h"

namespace terminus {

class Dropdown : public UiControl {
public:
    Signal<int> OnValueChanged;

    const std::vector<std::string>& Options() const { return _options; }
    void ClearOptions();
    void AddOptions(const std::vector<std::string>& options);
    void SetOptions(std::vector<std::string> options);
    int Value() const { return _value; }
    // Clamped to the options; OnValueChanged only when it changed.
    void SetValue(int value);
    void SetValueWithoutNotify(int value);
    // The chosen option's text ("" without options).
    std::string CaptionString() const;

    Text* CaptionText() const { return _caption.Get(); }
    void SetCaptionText(Text* text) {
        _caption.Reset(text);
        RefreshShownValue();
    }
    void RefreshShownValue();

    void Show();
    void Hide();
    bool IsExpanded() const { return static_cast<bool>(_list); }
    // The open list's root, and its option rows (nullptr when closed or out of range).
    SceneObject* List() const { return _list.Get(); }
    SceneObject* Item(size_t index) const;

    float ItemHeight() const { return _itemHeight; }
    void SetItemHeight(float h) { _itemHeight = h > 1 ? h : 1; }
    void SetMaxListHeight(float h) { _maxListHeight = h > 1 ? h : 1; }
    void SetListSortingOrder(int order) { _listOrder = order; }

    void OnPointerClick(const PointerEvent& e) override;
    void OnEnable() override;
    void OnDisable() override;

    bool SetField(const std::string& field, const json::Value& value) override;
    bool SetReference(const std::string& field, SceneObject& target) override;

private:
    void Set(int value, bool notify);
    void Choose(int index);

    std::vector<std::string> _options;
    int _value = 0;
    ObjectHandle<Text> _caption;
    ObjectHandle<SceneObject> _list, _blocker, _content;
    float _itemHeight = 60, _maxListHeight = 400;
    int _fontSize = 28;
    int _listOrder = 30000;
    Color _listColor = Color::White(), _itemColor = Color::White(), _selectedColor{0.85f, 0.9f, 1, 1}, _textColor{0.2f, 0.2f, 0.2f, 1};
};

} // namespace terminus
