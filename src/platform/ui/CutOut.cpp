/*
 * Works out what remains of a rectangle once others are cut from it, and lets an image refuse
 * presses inside its holes. The image keeps handles to the hole objects, not their rectangles.
 * Screen areas are therefore read afresh on each query, and a hole that moves or is switched off
 * needs no update here.
 */
#include "platform/ui/CutOut.h"

#include <algorithm>

#include "platform/ui/UiSystem.h"

namespace terminus {

std::vector<UiRect> SubtractRects(const UiRect& area, const std::vector<UiRect>& holes) {
    const float x0 = area.x, x1 = area.x + area.width, y0 = area.y, y1 = area.y + area.height;
    // Written as a negated test so that a NaN size also yields no parts.
    if (!(area.width > 0) || !(area.height > 0)) return {};
    std::vector<UiRect> cut; // the holes clipped to the area
    for (const UiRect& h : holes) {
        const float hx0 = std::max(x0, h.x), hx1 = std::min(x1, h.x + h.width);
        const float hy0 = std::max(y0, h.y), hy1 = std::min(y1, h.y + h.height);
        if (hx1 > hx0 && hy1 > hy0) cut.push_back({hx0, hy0, hx1 - hx0, hy1 - hy0});
    }
    if (cut.empty()) return {area};
    std::vector<float> xs{x0, x1}, ys{y0, y1};
    for (const UiRect& h : cut) {
        xs.push_back(h.x), xs.push_back(h.x + h.width);
        ys.push_back(h.y), ys.push_back(h.y + h.height);
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::vector<UiRect> out;
    for (size_t j = 0; j + 1 < ys.size(); ++j) {
        const float cy = (ys[j] + ys[j + 1]) * 0.5f;
        // A runStart of xs.size() means that no run is open.
        size_t runStart = xs.size();
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            const Vec2 c{(xs[i] + xs[i + 1]) * 0.5f, cy};
            const bool inHole = std::any_of(cut.begin(), cut.end(), [&](const UiRect& h) { return h.Contains(c); });
            if (!inHole && runStart == xs.size()) runStart = i;
            const bool runEnds = inHole || i + 2 == xs.size();
            if (runEnds && runStart != xs.size()) {
                // A hole ends the run at its own left edge; the last column ends it at the area's
                // right edge. For a 10 by 10 area with a 2 by 2 hole at (4, 4), the middle row
                // gives x 0 to 4 and 6 to 10, so four parts come out in all.
                const size_t end = inHole ? i : i + 1;
                out.push_back({xs[runStart], ys[j], xs[end] - xs[runStart], ys[j + 1] - ys[j]});
                runStart = xs.size();
            }
        }
    }
    return out;
}

void CutOutImage::AddHole(RectTransform& hole) { _holes.emplace_back(&hole); }

std::vector<UiRect> CutOutImage::HoleRects() const {
    std::vector<UiRect> rects;
    for (const auto& h : _holes)
        if (RectTransform* rt = h.Get(); rt && rt->Object().ActiveInHierarchy()) rects.push_back(UiSystem::ScreenRect(*rt));
    return rects;
}

// Tests the holes alone; the image's own rectangle plays no part here.
bool CutOutImage::TakesHitAt(const Vec2& screen) const {
    for (const UiRect& r : HoleRects())
        if (r.Contains(screen)) return false;
    return true;
}

} // namespace terminus
