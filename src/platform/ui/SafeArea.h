#pragma once
// Keeps a panel inside the screen's safe area (clear of notches and rounded corners; the whole window on
// a desktop). Each frame, when the safe area, the screen size or the orientation changed, the panel's
// anchors become the safe rectangle as fractions of the screen (its offsets stay as laid out, normally
// zero), so the panel's parent is expected to cover the screen. ConformX / ConformY off leave that axis
// spanning the whole screen. With a layout group on the same object the anchors stay and the group's
// top padding is its laid-out value plus the safe rectangle's whole y offset instead.
#include <string>

#include "platform/input/Screen.h"
#include "platform/ui/RectTransform.h"

namespace terminus {

class LayoutGroup;

class SafeArea : public Component {
public:
    RectTransform* Panel() const { return _panel.Get(); }
    bool ConformX() const { return _conformX; }
    bool ConformY() const { return _conformY; }
    void SetConform(bool x, bool y);
    bool Logging() const { return _logging; }
    void SetLogging(bool v) { _logging = v; }
    // Pixels taken off each side of the screen's safe area, to try a notch in a desktop window.
    void SetSimulatedInsets(float left, float bottom, float right, float top);

    const Screen::Area& LastSafeArea() const { return _lastSafeArea; }
    // Applies the safe area when it (or the screen size or orientation) changed since the last time.
    void Refresh();

    void Awake() override;
    void Update(float, float) override { Refresh(); }
    bool SetField(const std::string& field, const json::Value& value) override;

private:
    Screen::Area CurrentArea() const;
    void Apply(Screen::Area r);

    ObjectHandle<RectTransform> _panel;
    ObjectHandle<LayoutGroup> _group;
    float _groupTopPadding = 0; // the padding as laid out, before the safe area's offset
    Screen::Area _lastSafeArea{-1, -1, -1, -1};
    Vec2 _lastScreenSize;
    bool _lastPortrait = false;
    bool _applied = false;
    bool _conformX = true, _conformY = true;
    bool _logging = false;
    float _insetLeft = 0, _insetBottom = 0, _insetRight = 0, _insetTop = 0;
};

} // namespace terminus
