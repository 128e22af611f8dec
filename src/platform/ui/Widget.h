#pragma once
// The base of UI components. A widget lives on an object with a RectTransform; widgets that take
// pointer input (buttons, toggles, sliders, scroll views...) override HandlesPointer and the pointer
// hooks. The input system gives a press to the nearest such widget at or above the graphic that was
// hit, and keeps sending that pointer's events to it until release. Hover and the mouse wheel come
// through UiSystem (Hover, Scroll), which the host feeds.
#include <string>
#include <string_view>

#include "platform/physics/Geometry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/RectTransform.h"

namespace terminus {

// One pointer as a widget sees it. Positions are screen pixels (see Screen).
struct PointerEvent {
    int pointerId = 0;
    Vec2 position;
    Vec2 pressPosition;
    Vec2 delta; // movement since the previous event of this pointer
    float pressDuration = 0; // seconds since the press (unscaled)
    bool dragging = false; // moved beyond the drag threshold since the press
};

// Editing keys the host sends to the widget that has the keyboard (UiSystem::SendKey).
enum class TextKey { Backspace, Enter, Escape };

class Widget : public Component {
public:
    RectTransform* Rect() const { return RectTransform::Of(Object()); }

    // Interactable itself and under no canvas group that switches interaction off.
    bool IsInteractable() const;
    bool InteractableSelf() const { return _interactable; }
    void SetInteractable(bool value) { _interactable = value; }

    // True for widgets that take pointer events.
    virtual bool HandlesPointer() const { return false; }
    virtual void OnPointerDown(const PointerEvent&) {}
    // Release of a press this widget took, wherever the pointer is.
    virtual void OnPointerUp(const PointerEvent&) {}
    // Release over this widget of a press it took, without a drag.
    virtual void OnPointerClick(const PointerEvent&) {}
    virtual void OnBeginDrag(const PointerEvent&) {}
    virtual void OnDrag(const PointerEvent&) {}
    virtual void OnEndDrag(const PointerEvent&) {}
    // The press was taken away (the widget became unusable, or input was reset).
    virtual void OnPointerCancel(const PointerEvent&) {}
    // A mouse without a pressed button came over this widget / left it.
    virtual void OnPointerEnter() {}
    virtual void OnPointerExit() {}
    // True for widgets that take over the drags of pressed widgets below them that do not drag
    // themselves (a scroll view under its buttons); such drags reach them through the child.
    virtual bool HandlesDrag() const { return false; }
    // True for widgets that take the mouse wheel; the wheel goes to the nearest one above the hit.
    virtual bool HandlesScroll() const { return false; }
    // Wheel movement in notches: y > 0 away from the user, x > 0 to the right.
    virtual void OnScroll(const Vec2& delta) {}
    // Keyboard input while this widget has the text focus (UiSystem::SetTextFocus), and its loss.
    virtual void OnTextInput(std::string_view utf8) {}
    virtual void OnTextKey(TextKey key) {}
    virtual void OnTextFocusLost() {}

    bool SetField(const std::string& field, const json::Value& value) override;

private:
    bool _interactable = true;
};

// Alpha, raycast blocking and interaction for a whole subtree (show/hide animations fade through it).
class CanvasGroup : public Component {
public:
    float Alpha() const { return _alpha; }
    void SetAlpha(float a) { _alpha = !(a >= 0) ? 0 : (a > 1 ? 1 : a); }
    bool BlocksRaycasts() const { return _blocksRaycasts; }
    void SetBlocksRaycasts(bool v) { _blocksRaycasts = v; }
    bool Interactable() const { return _interactable; }
    void SetInteractable(bool v) { _interactable = v; }
    // Stops the effect of groups further up.
    bool IgnoreParentGroups() const { return _ignoreParentGroups; }
    void SetIgnoreParentGroups(bool v) { _ignoreParentGroups = v; }

    void Awake() override { RectTransform::JoinParts(*this); }
    void OnDestroy() override { RectTransform::LeaveParts(*this); }
    bool SetField(const std::string& field, const json::Value& value) override;

private:
    float _alpha = 1;
    bool _blocksRaycasts = true;
    bool _interactable = true;
    bool _ignoreParentGroups = false;
};

// The combined effect of the canvas groups over an object (its own included).
struct CanvasGroupState {
    float alpha = 1;
    bool blocksRaycasts = true;
    bool interactable = true;
};
CanvasGroupState EffectiveCanvasGroup(const SceneObject& object);

} // namespace terminus
