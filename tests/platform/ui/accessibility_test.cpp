// The accessibility choices in the toolkit: the colour-blind-safe palette (colours drawn, the mark of a
// grey control) and reduced motion (popups and toasts only fade).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "UiTestSupport.h"
#include "platform/render/Renderer.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/Controls.h"
#include "platform/ui/UiAnimation.h"

using namespace terminus;
using namespace terminus::uitest;

namespace {

// The base fixture is complete before these members are set, so the screen size and the UI
// components are in place when MakeCanvas runs.
struct AccessibilityTest : UiFixture {
    SceneObject& canvas = MakeCanvas();
    UiAccess& access = UiAccess::Current();

    static Color Hex(const char* hex) { return Color::FromHex(hex).value(); }
    // The hue in degrees of a saturated colour.
    static float Hue(const Color& c) {
        // The colour must not be grey: with equal channels d is 0 and the division has no meaning.
        const float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b}), d = mx - mn;
        // The largest channel picks the 120-degree sector. For #4CBB62 green leads: 60 * ((98 -
        // 76) / 111 + 2) is about 132.
        float h = mx == c.r ? 60 * std::fmod((c.g - c.b) / d, 6.0f) : mx == c.g ? 60 * ((c.b - c.r) / d + 2) : 60 * ((c.r - c.g) / d + 4);
        return h < 0 ? h + 360 : h;
    }
};

TEST_F(AccessibilityTest, TheSafePaletteTurnsGreensBlueAndRedsVermilionAndLeavesTheRest) {
    struct Case {
        const char* hex;
        float hue; // < 0: unchanged
    };
    // The kit's buy green, bar green and "can build" green; its marker red and a warning red; then the
    // colours that tell no state: grey, white, ink, premium gold, navigation blue.
    const Case cases[] = {{"#4CBB62", 205}, {"#56C46C", 205}, {"#00CB20", 205}, {"#E55A5A", 24}, {"#FF5A5A", 24},
                          {"#B3B9C4", -1},  {"#FFFFFF", -1},  {"#3A3F4B", -1},  {"#F2A93B", -1}, {"#4A8FE0", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        Color in = Hex(c.hex);
        // An alpha other than 1 shows that the mapping carries it over.
        in.a = 0.7f;
        const Color out = UiAccess::SafeColor(in);
        EXPECT_FLOAT_EQ(out.a, 0.7f);
        if (c.hue < 0) {
            // Exact equality: a colour that tells no state must come back untouched, not merely
            // close.
            EXPECT_EQ(out, in);
            continue;
        }
        EXPECT_NEAR(Hue(out), c.hue, 1.0f);
    }
    // Drawn colours follow the palette; the graphic keeps its own colour.
    SceneObject& box = Box(canvas, "Buy", {100, 100}, {100, 50});
    box.GetComponent<Image>()->SetColor(Hex("#4CBB62"));
    // Collects a new frame on each call, so a change of palette shows up. An empty frame yields
    // the clear colour, which fails the comparison instead of reading back() of nothing.
    auto drawn = [&] {
        render::RenderFrame frame;
        render::CollectUi(world, frame);
        return frame.ui.empty() ? Color::Clear() : frame.ui.back().color;
    };
    EXPECT_EQ(drawn(), Hex("#4CBB62"));
    access.SetColorBlind(true, &world);
    EXPECT_EQ(drawn(), UiAccess::SafeColor(Hex("#4CBB62")));
    EXPECT_EQ(box.GetComponent<Image>()->GetColor(), Hex("#4CBB62"));
}

TEST_F(AccessibilityTest, AGreyControlCarriesAMarkOnlyUnderTheSafePaletteAndStillClicks) {
    SceneObject& o = Box(canvas, "Upgrade", {100, 100}, {120, 60});
    auto& button = o.AddComponent<Button>();
    int clicks = 0;
    button.OnClick.Add(this, [&] { ++clicks; });
    // Looked up anew each time, because the child does not exist until the safe palette first
    // needs it.
    auto mark = [&] { return o.FindChild("StateMark"); };

    button.SetGray(true);
    EXPECT_EQ(mark(), nullptr) << "no mark under the usual palette";
    access.SetColorBlind(true, &world); // the open controls take their marks at once
    ASSERT_NE(mark(), nullptr);
    EXPECT_TRUE(mark()->ActiveSelf());
    // Runs the layout pass, so that the mark has its place before the rectangles are read.
    Frame();
    const UiRect face = ScreenRect(o), badge = ScreenRect(*mark());
    EXPECT_GE(badge.x, face.x);
    EXPECT_LE(badge.x + badge.width, face.x + face.width);
    EXPECT_GE(badge.y, face.y);
    EXPECT_LE(badge.y + badge.height, face.y + face.height);
    // The press lands on the mark itself. It has to pass through to the button, which still clicks
    // while grey.
    Tap(Center(*mark()));
    EXPECT_EQ(clicks, 1) << "the mark takes no press from its control";

    button.SetGray(false);
    // The mark is switched off, not removed: mark() must still find it here.
    EXPECT_FALSE(mark()->ActiveSelf());
    button.SetGray(true);
    EXPECT_TRUE(mark()->ActiveSelf());
    // The button is still grey, so the palette alone decides this time.
    access.SetColorBlind(false, &world);
    EXPECT_FALSE(mark()->ActiveSelf());
}

TEST_F(AccessibilityTest, WithReducedMotionPopupsAndToastsOnlyFade) {
    access.SetReducedMotion(true);
    SceneObject& card = Box(canvas, "Card", {0, 0}, {100, 100});
    bool popped = false;
    PopIn(card, 0.25f, [&] { popped = true; });
    EXPECT_EQ(card.LocalScale(), Vec3(1, 1, 1)) << "at its size from the start";
    Frame();
    // The card was made without a CanvasGroup, so PopIn has to supply one. After one frame, 0.05 s
    // of the 0.25 s, the fade is under way.
    const float alpha = card.GetComponent<CanvasGroup>()->Alpha();
    EXPECT_GT(alpha, 0);
    EXPECT_LT(alpha, 1) << "but fading in";
    // 0.3 s is six frames, which with the one above passes the 0.25 s of the fade.
    Run(0.3f);
    EXPECT_TRUE(popped);
    PopOut(card, 0.2f);
    Frame();
    EXPECT_EQ(card.LocalScale(), Vec3(1, 1, 1));

    SceneObject& layer = Box(canvas, "Toasts", {0, 0}, {800, 600}, false);
    auto& pool = layer.AddComponent<ToastPool>();
    // The result 1 stands for the single field, "template", having been applied. Without it the
    // pool would have no toast to show.
    ASSERT_TRUE(ComponentRegistry::Current().ApplyFields("ToastPool", pool, json::Value::parse(R"({"template":
        {"name": "Tip", "components": [{"type": "RectTransform", "fields": {"sizeDelta": [400, 80]}}, {"type": "Image"}]}})")) == 1);
    SceneObject* toast = pool.Show("Saved", 95);
    ASSERT_NE(toast, nullptr);
    auto* rt = toast->GetComponent<RectTransform>();
    // The bound of 50 frames, 2.5 s, keeps a toast that never leaves from hanging the test: the
    // check after the loop fails instead. The height is read before each frame, so the starting
    // position is covered too.
    for (int i = 0; i < 50 && toast->ActiveSelf(); ++i) {
        EXPECT_FLOAT_EQ(rt->AnchoredPosition().y, 95) << "frame " << i;
        Frame();
    }
    EXPECT_FALSE(toast->ActiveSelf()) << "and it leaves after its time, faded";
}

} // namespace
