// An image with holes: what is left of it to draw, and where hits pass through it.
#include "UiTestSupport.h"

#include "platform/render/Renderer.h"
#include "platform/ui/Controls.h"
#include "platform/ui/CutOut.h"

namespace terminus::uitest {
namespace {

// Overlapping rectangles are counted twice here, so a sum that matches the expected area could
// still hide an overlap and a gap of equal size.
float Area(const std::vector<UiRect>& rects) {
    float a = 0;
    for (const UiRect& r : rects) a += r.width * r.height;
    return a;
}

bool Overlap(const UiRect& a, const UiRect& b) {
    // A rectangle of no size overlaps nothing, even inside another. The strict comparisons below
    // let neighbours share an edge, as pieces around a hole do.
    if (!(a.width > 0 && a.height > 0 && b.width > 0 && b.height > 0)) return false;
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

TEST(SubtractRects, ThePiecesCoverTheAreaOutsideTheHolesOnceAndNothingInside) {
    const UiRect area{0, 0, 100, 60};
    struct Case {
        const char* name;
        std::vector<UiRect> holes;
        float holeArea; // of the holes inside the area, overlaps counted once
    };
    // Only the part of a hole inside the 100 x 60 area counts: "at an edge" leaves 20 x 10 = 200.
    // "two overlapping" is 400 + 400 less the shared 10 x 10, so 700.
    const Case cases[] = {
        {"none", {}, 0},
        {"inside", {{20, 10, 30, 20}}, 600},
        {"at an edge", {{-10, -10, 30, 20}}, 200},
        {"two apart", {{10, 10, 10, 10}, {70, 30, 20, 20}}, 500},
        {"two overlapping", {{10, 10, 20, 20}, {20, 20, 20, 20}}, 700},
        {"outside", {{200, 200, 10, 10}}, 0},
        {"of no size", {{30, 30, 0, 10}}, 0},
        {"covering all", {{-5, -5, 200, 200}}, 6000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<UiRect> pieces = SubtractRects(area, c.holes);
        EXPECT_FLOAT_EQ(Area(pieces), 6000 - c.holeArea);
        // The area alone is not proof; with no piece touching a hole or another piece, the right
        // sum means an exact cover.
        for (size_t i = 0; i < pieces.size(); ++i) {
            for (const UiRect& h : c.holes) EXPECT_FALSE(Overlap(pieces[i], h));
            for (size_t j = i + 1; j < pieces.size(); ++j) EXPECT_FALSE(Overlap(pieces[i], pieces[j]));
        }
    }
    // One full-width piece below the hole, one above it and one on each side of it.
    EXPECT_EQ(SubtractRects(area, {{20, 10, 30, 20}}).size(), 4u) << "runs of a row are merged";
}

struct CutOutTest : UiFixture {};

TEST_F(CutOutTest, PressesInsideAnActiveHoleReachTheControlBelowAndAreDrawnAround) {
    SceneObject& game = MakeCanvas("Game", 0);
    SceneObject& button = Box(game, "Button", {100, 100}, {80, 40});
    auto& click = button.AddComponent<Button>();
    int clicks = 0;
    click.OnClick.Add(this, [&] { ++clicks; });
    SceneObject& overlay = MakeCanvas("Overlay", 10);
    SceneObject& dim = Box(overlay, "Dim", {0, 0}, {800, 600}, false);
    auto& cutOut = dim.AddComponent<CutOutImage>();
    SceneObject& hole = Box(overlay, "Hole", {100, 100}, {80, 40}, false);
    cutOut.AddHole(*hole.GetComponent<RectTransform>());
    ui.UpdateLayout(world);

    Tap({140, 120});
    EXPECT_EQ(clicks, 1) << "through the hole";
    Tap({300, 300});
    EXPECT_EQ(ui.RaycastTop({300, 300}), &cutOut) << "the dim takes the rest";

    render::RenderFrame frame;
    render::CollectUi(world, frame);
    float drawn = 0;
    for (const auto& e : frame.ui) drawn += e.rect.width * e.rect.height;
    // The hole takes 3200 from the dim's 480000 and the button drawn in it brings 3200 back.
    EXPECT_FLOAT_EQ(drawn, 800 * 600 - 80 * 40 + 80 * 40) << "the pieces of the dim and the button";

    // The same tap now stops at the dim, so the count stays at 1.
    hole.SetActive(false);
    Tap({140, 120});
    EXPECT_EQ(clicks, 1) << "a hidden hole cuts nothing";
}

} // namespace
} // namespace terminus::uitest
