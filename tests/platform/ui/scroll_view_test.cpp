/*
 * Drives a ScrollView with simulated drags, taps and wheel notches and reads the result from the
 * content's anchored position. The fixture builds one list of button rows over a canvas, and the
 * rows share a click counter, so a test can tell a scroll from a click. Input goes in through the
 * fixture, frames are run to let the view react, and then offset, velocity, hits or clip rectangle
 * are checked. Positions are in screen pixels with y upwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "UiTestSupport.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ScrollView.h"

using namespace terminus;
using namespace terminus::uitest;

namespace {

// A 400x300 viewport at (100, 250)-(500, 550) over ten 100-high rows (content 1000 high, so 700 of it
// hidden), each row a button; a panel under the list covers the screen below it.
struct ScrollTest : UiFixture {
    // These members initialise in the order they are declared, and the constructor body runs after
    // them. canvas has to stay above the boxes built on it, and view above scroll.
    SceneObject& canvas = MakeCanvas();
    SceneObject& under = Box(canvas, "Under", {0, 0}, {800, 250});
    // Created after Under, so the list draws above it. Rows that hang below y = 250 would take
    // Under's hits if the viewport did not clip them.
    SceneObject& view = Box(canvas, "Scroll", {100, 250}, {400, 300});
    ScrollView& scroll = view.AddComponent<ScrollView>();
    RectTransform* content = nullptr;
    int clicks = 0;

    ScrollTest() {
        SceneObject& c = world.CreateObject("Content", &view);
        content = &c.AddComponent<RectTransform>();
        // Anchor and pivot both sit at the top-left, so an anchored y of 0 shows the top and a
        // larger y moves the content up to reveal lower rows.
        content->SetAnchors({0, 1}, {0, 1});
        content->SetPivot({0, 1});
        content->SetSizeDelta({400, 1000});
        for (int i = 0; i < 10; ++i) {
            SceneObject& row = Box(c, "Row" + std::to_string(i), {0, -100.0f * static_cast<float>(i + 1)}, {400, 100});
            // Moves the anchor to the content's top, from where the negative y counts down: row 0
            // has its bottom at -100, row 9 at -1000.
            row.GetComponent<RectTransform>()->SetAnchors({0, 1}, {0, 1});
            row.AddComponent<Button>().OnClick.Add(this, [this] { ++clicks; });
        }
        scroll.SetContent(content);
        Frame();
    }
    // 0 at the top of the list and 700 at its bottom end; an elastic pull can take it outside that
    // range.
    float Y() const { return content->AnchoredPosition().y; }
    // The rows are the content's children in creation order, so the child index is the row number,
    // 0 to 9.
    SceneObject& Row(int i) const { return *content->Object().Child(static_cast<size_t>(i)); }
};

TEST_F(ScrollTest, DragMovesTheContentAndTheReleaseGlides) {
    EXPECT_TRUE(view.GetComponent<RectMask>()) << "the viewport clips";
    // With false the finger stays down after the move, so the offset can be read before any glide
    // adds to it.
    Drag({300, 300}, {300, 400}, 5, false);
    EXPECT_FLOAT_EQ(Y(), 100) << "the content follows the finger";
    EXPECT_TRUE(scroll.IsDragging());
    input.PointerUp(0, {300, 400});
    Frame();
    EXPECT_EQ(clicks, 0) << "a drag that began on a row's button scrolls and does not click";

    // It glides on, slowing down, and stops.
    const float released = Y();
    const float speed = scroll.Velocity().y;
    EXPECT_GT(speed, 200);
    Frame();
    EXPECT_GT(Y(), released);
    EXPECT_LT(scroll.Velocity().y, speed);
    Run(5);
    // Exactly 0: the glide has to end, not creep on ever more slowly.
    EXPECT_EQ(scroll.Velocity().y, 0);
    const float rest = Y();
    // Well short of the 700 end, so it was the slowing down that stopped the glide and not the
    // edge.
    EXPECT_GT(rest, 200);
    EXPECT_LT(rest, 400);

    // A press stops a glide at once.
    Drag({300, 300}, {300, 400}, 5);
    input.PointerDown(0, {300, 400});
    Frame();
    EXPECT_EQ(scroll.Velocity(), Vec2::Zero());
    const float held = Y();
    Frame();
    EXPECT_EQ(Y(), held);
    input.PointerUp(0, {300, 400});
    Frame();
    // The count is still 1 after two drags, so this press and release without movement is the one
    // click.
    EXPECT_EQ(clicks, 1) << "a tap on a row still clicks its button";
}

TEST_F(ScrollTest, UnusableRowsStillLetTheListBeDragged) {
    Button& row = *Row(1).GetComponent<Button>();
    row.SetInteractable(false);
    EXPECT_EQ(ui.WidgetAt(Center(Row(1))), &scroll) << "the press goes to the list";
    EXPECT_FALSE(ui.IsCovered(row)) << "not usable is not covered";
    Drag(Center(Row(1)), Center(Row(1)) + Vec2{0, 60}, 3, false);
    EXPECT_FLOAT_EQ(Y(), 60);
    // Row 1 moved with the content, so its centre is now 60 higher, just where the finger is. The
    // release therefore adds no movement.
    input.PointerUp(0, Center(Row(1)));
    Frame();
    Tap(Center(Row(1)));
    EXPECT_EQ(clicks, 0);
}

TEST_F(ScrollTest, ElasticEndsResistAndSpringBackClampedEndsHold) {
    // Pulled 150 down past the top, the content follows less than the finger.
    Drag({300, 400}, {300, 250}, 5, false);
    const float pulled = Y();
    EXPECT_LT(pulled, -20);
    EXPECT_GT(pulled, -150);
    // 150 * 0.55 / 300 = 0.275, and 300 * (1 - 1 / 1.275) is about 64.7. The offset nears the
    // viewport height of 300 but never reaches it, however long the pull.
    EXPECT_NEAR(pulled, -300 * (1 - 1 / (150 * 0.55f / 300 + 1)), 0.01f);
    input.PointerUp(0, {300, 250});
    Frame();
    Run(1);
    EXPECT_NEAR(Y(), 0, 0.5f) << "springs back to the top";

    // Past the bottom end likewise.
    Drag({300, 260}, {300, 540}, 4); // 280 up from the top
    Drag({300, 260}, {300, 540}, 4); // 560
    Drag({300, 260}, {300, 540}, 4); // past 700
    Run(2);
    EXPECT_NEAR(Y(), 700, 0.5f);

    // A normalized y of 1 is the top, so the clamped pull starts right at the end it must not
    // pass.
    scroll.SetNormalizedPosition({0, 1});
    scroll.SetMovement(ScrollView::MovementType::Clamped);
    Drag({300, 400}, {300, 250}, 5);
    EXPECT_EQ(Y(), 0);
    Run(1);
    EXPECT_EQ(Y(), 0);
}

TEST_F(ScrollTest, WheelNormalizedPositionAndScrollToChild) {
    EXPECT_TRUE(ui.Scroll({300, 400}, {0, -1}));
    EXPECT_FLOAT_EQ(Y(), 40) << "a notch down shows what is further down";
    // From 40, two notches up would lead to -40; the result is held at 0.
    EXPECT_TRUE(ui.Scroll({300, 400}, {0, 2}));
    EXPECT_FLOAT_EQ(Y(), 0) << "the wheel stops at the end";
    EXPECT_TRUE(ui.Scroll({300, 100}, {0, -1})) << "over other UI: taken, nothing scrolls";
    EXPECT_FLOAT_EQ(Y(), 0);
    EXPECT_FALSE(ui.Scroll({700, 580}, {0, -1})) << "over the world";

    EXPECT_FLOAT_EQ(scroll.NormalizedPosition().y, 1);
    scroll.SetNormalizedPosition({0, 0});
    EXPECT_FLOAT_EQ(Y(), 700);
    // The offset is 700 * (1 - y), so 0.5 gives 350.
    scroll.SetNormalizedPosition({0, 0.5f});
    EXPECT_FLOAT_EQ(Y(), 350);

    // Row 5 starts 500 below the content's top, so the offset becomes 500.
    const Vec2 n = scroll.ScrollToChild(*Row(5).GetComponent<RectTransform>());
    EXPECT_NEAR(n.y, 1 - 500.0f / 700.0f, 1e-5f);
    EXPECT_NEAR(ScreenRect(Row(5)).y + 100, 550, 1e-3f) << "the row's top at the viewport's top";
    // Row 9 would need an offset of 900, but 700 is the limit, so its top stays below the
    // viewport's top.
    EXPECT_NEAR(scroll.ScrollToChild(*Row(9).GetComponent<RectTransform>()).y, 0, 1e-6f) << "as far as the end allows";
    EXPECT_FLOAT_EQ(Y(), 700);
}

TEST_F(ScrollTest, RowsOutsideTheViewportTakeNoHits) {
    // Row 3 lies below the viewport, over the panel under the list.
    const Vec2 below{300, 200};
    // Unscrolled, row 3 spans y 150 to 250, so the point lies inside both the row and Under.
    EXPECT_EQ(ui.RaycastTop(below), under.GetComponent<Image>());
    EXPECT_TRUE(ui.IsCovered(*Row(3).GetComponent<Button>()));
    EXPECT_FALSE(ui.IsCovered(*Row(1).GetComponent<Button>()));
    Tap(below);
    EXPECT_EQ(clicks, 0);

    // Scrolled into view, it takes hits.
    scroll.SetNormalizedPosition({0, 1 - 300.0f / 700.0f});
    // The offset is now 300, which puts row 3 at y 450 to 550, the top of the viewport.
    EXPECT_FALSE(ui.IsCovered(*Row(3).GetComponent<Button>()));
    EXPECT_EQ(ui.WidgetAt(Center(Row(3))), Row(3).GetComponent<Button>());

    // The draw order hands the renderer the viewport as the rows' scissor rectangle.
    bool found = false;
    for (const UiDrawItem& item : ui.DrawOrder(world)) {
        if (item.graphic != Row(3).GetComponent<Image>()) continue;
        found = true;
        EXPECT_TRUE(item.clipped);
        EXPECT_EQ(item.clipRect, (UiRect{100, 250, 400, 300}));
        EXPECT_EQ(item.clipRect, scroll.ClipRect());
    }
    // Without this the loop would pass even if row 3 were missing from the draw order.
    EXPECT_TRUE(found);
}

TEST_F(ScrollTest, HorizontalListsMoveSidewaysOnly) {
    scroll.SetAxes(true, false);
    // 1200 wide in a 400 viewport leaves 800 hidden sideways.
    content->SetSizeDelta({1200, 300});
    // The drag goes 200 left and 100 up; the upward part must have no effect.
    Drag({450, 400}, {250, 500});
    Run(3);
    EXPECT_EQ(Y(), 0);
    EXPECT_LT(content->AnchoredPosition().x, -200);
    EXPECT_GE(content->AnchoredPosition().x, -800.5f);

    // A normalized x of 0 is the left start, whereas a y of 0 is the bottom end.
    scroll.SetNormalizedPosition({0, 0});
    EXPECT_FLOAT_EQ(content->AnchoredPosition().x, 0);
    ui.Scroll({300, 400}, {0, -1}); // the wheel of a lone horizontal list moves it along
    EXPECT_FLOAT_EQ(content->AnchoredPosition().x, -40);
}

} // namespace
