#include "platform/ui/SafeArea.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/log/Log.h"
#include "platform/ui/Layout.h"
#include "platform/ui/UiFields.h"

namespace terminus {

using namespace uifields;

void SafeArea::Awake() {
    _panel.Reset(Object().GetComponent<RectTransform>());
    if (!_panel) {
        log::Error("Cannot apply safe area - no RectTransform found on " + Object().Name());
        return;
    }
    if (LayoutGroup* g = Object().GetComponent<LayoutGroup>()) {
        _group.Reset(g);
        _groupTopPadding = g->GetPadding().top;
    }
    Refresh();
}

void SafeArea::SetConform(bool x, bool y) {
    _conformX = x;
    _conformY = y;
    _applied = false;
    Refresh();
}

void SafeArea::SetSimulatedInsets(float left, float bottom, float right, float top) {
    _insetLeft = left;
    _insetBottom = bottom;
    _insetRight = right;
    _insetTop = top;
    Refresh();
}

Screen::Area SafeArea::CurrentArea() const {
    Screen::Area a = Screen::Current().SafeArea();
    a.x += _insetLeft;
    a.y += _insetBottom;
    a.width = std::max(0.0f, a.width - _insetLeft - _insetRight);
    a.height = std::max(0.0f, a.height - _insetBottom - _insetTop);
    return a;
}

void SafeArea::Refresh() {
    if (!_panel) return;
    const Screen& screen = Screen::Current();
    const Screen::Area area = CurrentArea();
    const Vec2 size = screen.Size();
    const bool portrait = screen.IsPortrait();
    if (_applied && area == _lastSafeArea && size == _lastScreenSize && portrait == _lastPortrait) return;
    _lastScreenSize = size;
    _lastPortrait = portrait;
    Apply(area);
}

void SafeArea::Apply(Screen::Area r) {
    _lastSafeArea = r;
    _applied = true;
    const Vec2 screen = _lastScreenSize;
    if (!_conformX) {
        r.x = 0;
        r.width = screen.x;
    }
    if (!_conformY) {
        r.y = 0;
        r.height = screen.y;
    }
    if (LayoutGroup* g = _group.Get()) {
        // The offset replaces the one applied before: a change of safe area does not pile up padding.
        Padding p = g->GetPadding();
        p.top = _groupTopPadding + std::trunc(r.y);
        g->SetPadding(p);
    } else if (RectTransform* panel = _panel.Get(); panel && screen.x > 0 && screen.y > 0) {
        panel->SetAnchors({r.x / screen.x, r.y / screen.y}, {(r.x + r.width) / screen.x, (r.y + r.height) / screen.y});
    }
    if (_logging)
        log::Info(fmt::format("New safe area applied to {0}: x={1}, y={2}, w={3}, h={4} on full extents w={5}, h={6}", Object().Name(), r.x,
                              r.y, r.width, r.height, screen.x, screen.y));
}

bool SafeArea::SetField(const std::string& field, const json::Value& value) {
    if (field == "conformX") return ReadBool(value, _conformX);
    if (field == "conformY") return ReadBool(value, _conformY);
    if (field == "logging") return ReadBool(value, _logging);
    if (field == "simulatedInsets" && value.is_array() && value.size() == 4) {
        for (auto& e : value)
            if (!e.is_number()) return false;
        _insetLeft = value[0].get<float>();
        _insetBottom = value[1].get<float>();
        _insetRight = value[2].get<float>();
        _insetTop = value[3].get<float>();
        return true;
    }
    return false;
}

} // namespace terminus
