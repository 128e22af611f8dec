#pragma once
// An image drawn over its whole rectangle except inside its holes: other rectangles (usually
// siblings) whose screen areas are cut out of it while they are active. A dim layer with a
// highlighted control showing through it is one such image with one hole over the control. A press
// inside an active hole is no hit on the image, so it reaches what lies below.
#include <vector>

#include "platform/ui/Graphic.h"

namespace terminus {

// The parts of `area` outside every hole, as non-overlapping rectangles (rows of the grid that the
// holes' edges make, runs of a row merged). Holes outside the area or of no size change nothing.
std::vector<UiRect> SubtractRects(const UiRect& area, const std::vector<UiRect>& holes);

class CutOutImage : public Image {
public:
    CutOutImage* AsCutOut() override { return this; }
    void AddHole(RectTransform& hole);
    void ClearHoles() { _holes.clear(); }
    // The screen rectangles of the holes that are active in the hierarchy.
    std::vector<UiRect> HoleRects() const;

    bool TakesHitAt(const Vec2& screen) const override;

private:
    std::vector<ObjectHandle<RectTransform>> _holes;
};

} // namespace terminus
