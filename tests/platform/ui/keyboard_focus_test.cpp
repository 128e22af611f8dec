// Keyboard play: the focus walks the controls a tap could reach, in reading order and wrapping; a ring
// frames the focused control; Enter presses it; a control that goes away takes the focus with it.
#include "UiTestSupport.h"

#include "platform/ui/Controls.h"

namespace terminus::uitest {
namespace {

struct KeyboardFocusTest : UiFixture {
    SceneObject& canvas = MakeCanvas();
    Button& MakeButton(const std::string& name, const Vec2& pos, int& clicks) {
        SceneObject& o = Box(canvas, name, pos, {100, 50});
        auto& b = o.AddComponent<Button>();
        b.OnClick.Add(this, [&clicks] { ++clicks; });
        return b;
    }
};

TEST_F(KeyboardFocusTest, TheFocusWalksReachableControlsInReadingOrderAndEnterPressesIt) {
    int a = 0, b = 0, c = 0, hidden = 0, unusable = 0;
    Button& topLeft = MakeButton("A", {100, 450}, a);
    Button& topRight = MakeButton("B", {500, 452}, b); // the same row, a little higher
    Button& bottom = MakeButton("C", {300, 100}, c);
    MakeButton("UnderCover", {300, 250}, hidden);
    Box(canvas, "Cover", {280, 230}, {140, 90}); // an image over it takes the taps
    MakeButton("Unusable", {600, 250}, unusable).SetInteractable(false);
    Frame();

    ui.MoveFocus(1);
    EXPECT_EQ(ui.KeyboardFocus(), &topLeft);
    ui.MoveFocus(1);
    EXPECT_EQ(ui.KeyboardFocus(), &topRight) << "a row reads left to right";
    ui.MoveFocus(1);
    EXPECT_EQ(ui.KeyboardFocus(), &bottom) << "covered and unusable controls are skipped";
    ui.MoveFocus(1);
    EXPECT_EQ(ui.KeyboardFocus(), &topLeft) << "wraps";
    ui.MoveFocus(-1);
    EXPECT_EQ(ui.KeyboardFocus(), &bottom);

    Frame();
    const std::optional<UiRect> ring = ui.FocusRingRect();
    ASSERT_TRUE(ring.has_value());
    const UiRect target = ScreenRect(bottom.Object());
    EXPECT_LT(ring->x, target.x);
    EXPECT_GT(ring->x + ring->width, target.x + target.width);
    EXPECT_LT(ring->y, target.y);
    EXPECT_GT(ring->y + ring->height, target.y + target.height);

    EXPECT_TRUE(ui.ActivateFocus());
    EXPECT_EQ(c, 1);
    EXPECT_EQ(a + b + hidden + unusable, 0);

    // The focused control goes away: the focus and the ring with it.
    bottom.Object().SetActive(false);
    Frame();
    EXPECT_EQ(ui.KeyboardFocus(), nullptr);
    EXPECT_FALSE(ui.FocusRingRect().has_value());
    EXPECT_FALSE(ui.ActivateFocus());
}

TEST_F(KeyboardFocusTest, WithNothingToReachTheFocusStaysEmpty) {
    Box(canvas, "Picture", {100, 100}, {200, 200});
    Frame();
    ui.MoveFocus(1);
    EXPECT_EQ(ui.KeyboardFocus(), nullptr);
    EXPECT_FALSE(ui.FocusRingRect().has_value());
}

} // namespace
} // namespace terminus::uitest
