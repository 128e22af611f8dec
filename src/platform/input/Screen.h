#pragma once
// The display the game draws to, in pixels. Screen points have their origin at the bottom-left corner
// with y growing upwards (a host whose window y grows downwards flips it when it feeds pointer events).
// Held by the context; the host sets the size at start and on every resize.
#include <optional>

#include "platform/context/Context.h"
#include "platform/physics/Geometry.h"

namespace terminus {

class Screen {
public:
    static Screen& Current() { return Context::Current().Get<Screen>(); }

    int Width() const { return _width; }
    int Height() const { return _height; }
    Vec2 Size() const { return {static_cast<float>(_width), static_cast<float>(_height)}; }
    float Aspect() const { return _height > 0 ? static_cast<float>(_width) / static_cast<float>(_height) : 1.0f; }
    // Sizes below one pixel are taken as one.
    void SetSize(int width, int height) {
        _width = width > 0 ? width : 1;
        _height = height > 0 ? height : 1;
    }
    // The part of the screen clear of notches and rounded corners, in screen pixels; the whole screen
    // unless the host has set one.
    struct Area {
        float x = 0, y = 0, width = 0, height = 0;
        bool operator==(const Area& o) const = default;
    };
    Area SafeArea() const { return _safeArea ? *_safeArea : Area{0, 0, static_cast<float>(_width), static_cast<float>(_height)}; }
    void SetSafeArea(const Area& area) { _safeArea = area; }
    void ClearSafeArea() { _safeArea.reset(); }
    bool IsPortrait() const { return _height >= _width; }

    // Dots per inch (for thresholds given in physical size); 160 when unknown.
    float Dpi() const { return _dpi; }
    void SetDpi(float dpi) { _dpi = dpi > 0 ? dpi : 160.0f; }

private:
    // A portrait phone until the host says otherwise.
    int _width = 1080;
    int _height = 1920;
    float _dpi = 160.0f;
    std::optional<Area> _safeArea;
};

} // namespace terminus
