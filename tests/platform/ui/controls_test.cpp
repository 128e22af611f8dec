#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Slider.h"

using namespace terminus;
using namespace terminus::uitest;

namespace {

struct ControlsTest : UiFixture {
    SceneObject& canvas = MakeCanvas();
    int clicks = 0;

    Button& MakeButton(const std::string& name, const Vec2& pos, const Vec2& size = {100, 50}) {
        SceneObject& o = Box(canvas, name, pos, size);
        auto& b = o.AddComponent<Button>();
        b.OnClick.Add(this, [this] { ++clicks; });
        return b;
    }
    Toggle& MakeToggle(SceneObject& parent, const std::string& name, const Vec2& pos, ToggleGroup* group) {
        SceneObject& o = Box(parent, name, pos, {50, 50});
        auto& t = o.AddComponent<Toggle>();
        t.SetGroup(group);
        return t;
    }
};

TEST_F(ControlsTest, TapAtTheCentreClicksAndTheStateTintsTheFace) {
    Button& b = MakeButton("Buy", {100, 100});
    const Vec2 c = Center(b.Object());
    Image& face = *b.Object().GetComponent<Image>();

    input.PointerDown(0, c);
    Frame();
    EXPECT_TRUE(b.IsPressed());
    EXPECT_EQ(face.Tint(), b.Colors().pressed);
    EXPECT_EQ(clicks, 0) << "a click comes with the release";
    input.PointerUp(0, c);
    Frame();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(face.Tint(), b.Colors().normal);

    // Hover comes from the host, outside the input path.
    ui.Hover(c);
    EXPECT_EQ(face.Tint(), b.Colors().highlighted);
    ui.Hover({700, 500});
    EXPECT_EQ(face.Tint(), b.Colors().normal);

    // A scripted click goes through the same gate as a tap.
    EXPECT_TRUE(b.Click());
    EXPECT_EQ(clicks, 2);
}

TEST_F(ControlsTest, DragsAndReleasesElsewhereAreNoClicks) {
    Button& b = MakeButton("Buy", {100, 100});
    const Vec2 c = Center(b.Object());

    // Beyond the drag threshold and back over the button: a drag, no click.
    input.PointerDown(0, c);
    Frame();
    input.PointerMove(0, c + Vec2{30, 0});
    Frame();
    input.PointerUp(0, c);
    Frame();
    EXPECT_EQ(clicks, 0);

    // Within the threshold but released off a small button: no click either.
    Button& small = MakeButton("Small", {400, 400}, {8, 8});
    const Vec2 sc = Center(small.Object());
    input.PointerDown(0, sc);
    Frame();
    input.PointerUp(0, sc + Vec2{7, 0});
    Frame();
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(small.IsPressed());

    // Within the threshold and released on it: a click.
    Tap(sc + Vec2{2, 2});
    EXPECT_EQ(clicks, 1);
}

TEST_F(ControlsTest, UnusableButtonsDoNotClickAndTheGreyLookLeavesThemUsable) {
    Button& b = MakeButton("Buy", {100, 100});
    SceneObject& gray = Box(b.Object(), "Gray", {0, 0}, {100, 50});
    gray.SetActive(false);
    const Vec2 c = Center(b.Object());

    b.SetGray(true);
    EXPECT_TRUE(gray.ActiveSelf()) << "the Gray child shows the look";
    EXPECT_TRUE(b.IsInteractable());
    Tap(c);
    EXPECT_EQ(clicks, 1) << "a grey button still clicks";
    b.SetGray(false);
    EXPECT_FALSE(gray.ActiveSelf());

    b.SetInteractable(false);
    Tap(c);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(b.Click());
    EXPECT_EQ(b.Object().GetComponent<Image>()->Tint(), b.Colors().disabled);
    b.SetInteractable(true);
    b.Object().AddComponent<CanvasGroup>().SetInteractable(false);
    Tap(c);
    EXPECT_EQ(clicks, 1) << "a canvas group switches interaction off below it";

    // Without a Gray child the grey look tints the face.
    Button& plain = MakeButton("Plain", {400, 100});
    plain.SetGray(true);
    Frame();
    EXPECT_EQ(plain.Object().GetComponent<Image>()->Tint(), plain.GrayTint());
    Tap(Center(plain.Object()));
    EXPECT_EQ(clicks, 2);
}

TEST_F(ControlsTest, HoldRepeatsAfterOneSecondThenEveryFifthOfASecond) {
    Button& b = MakeButton("Upgrade", {100, 100});
    b.SetHoldRepeat(true);
    std::vector<float> at;
    int pressFrame = 0;
    b.OnRepeat.Add(this, [&] { at.push_back(static_cast<float>(frames - pressFrame) * kDt); });

    const Vec2 c = Center(b.Object());
    input.PointerDown(0, c);
    Frame();
    pressFrame = frames;
    Run(2.0f);
    ASSERT_EQ(at.size(), 6u);
    const std::vector<float> expected{1.0f, 1.2f, 1.4f, 1.6f, 1.8f, 2.0f};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(at[i], expected[i], 1e-4f) << i;
    input.PointerUp(0, c);
    Frame();
    EXPECT_EQ(clicks, 0) << "the release of a hold that repeated is no extra click";
    Run(1.5f);
    EXPECT_EQ(at.size(), 6u) << "released: no more repeats";

    // A short hold is a plain click; a hold stops when the button becomes unusable.
    Tap(c);
    EXPECT_EQ(clicks, 1);
    input.PointerDown(0, c);
    Frame();
    Run(1.1f);
    EXPECT_EQ(at.size(), 7u);
    b.SetInteractable(false);
    Run(1.0f);
    EXPECT_EQ(at.size(), 7u);
    EXPECT_FALSE(b.IsHolding());
    input.PointerUp(0, c);
    Frame();

    // A hold turned into a drag does not repeat; the repeat counts real time, not game time.
    b.SetInteractable(true);
    Drag(c, c + Vec2{0, 20}, 1, false);
    Run(1.5f);
    EXPECT_EQ(at.size(), 7u);
    input.PointerUp(0, c);
    Frame();
    input.PointerDown(0, c);
    Frame();
    for (int i = 0; i < 20; ++i) {
        input.Update(kDt);
        world.Update(0, kDt); // paused game
    }
    EXPECT_EQ(at.size(), 8u);
}

TEST_F(ControlsTest, ToggleGroupKeepsOneOn) {
    SceneObject& row = Box(canvas, "Row", {0, 0}, {800, 100}, false);
    auto& group = row.AddComponent<ToggleGroup>();
    std::vector<Toggle*> t;
    for (int i = 0; i < 3; ++i) t.push_back(&MakeToggle(row, "T" + std::to_string(i), {static_cast<float>(100 * i), 0}, &group));
    std::vector<std::string> events;
    for (int i = 0; i < 3; ++i)
        t[static_cast<size_t>(i)]->OnValueChanged.Add(this,
                                                      [&events, i](bool on) { events.push_back(std::to_string(i) + (on ? "+" : "-")); });
    Frame();
    EXPECT_TRUE(t[0]->IsOn()) << "a group without switch-off starts with its first toggle on";

    events.clear();
    Tap(Center(t[2]->Object()));
    EXPECT_EQ(events, (std::vector<std::string>{"0-", "2+"}));
    EXPECT_FALSE(t[0]->IsOn());
    EXPECT_TRUE(t[2]->IsOn());
    EXPECT_EQ(group.ActiveToggle(), t[2]);

    events.clear();
    Tap(Center(t[2]->Object()));
    EXPECT_TRUE(t[2]->IsOn()) << "the toggle that is on stays on";
    EXPECT_TRUE(events.empty());
    t[2]->SetIsOn(false);
    EXPECT_TRUE(t[2]->IsOn());

    // Switching the on toggle's object off hands the state to the first one left.
    t[2]->Object().SetActive(false);
    EXPECT_TRUE(t[0]->IsOn());

    group.SetAllowSwitchOff(true);
    Tap(Center(t[0]->Object()));
    EXPECT_FALSE(group.AnyTogglesOn());
    Tap(Center(t[1]->Object()));
    EXPECT_EQ(group.ActiveToggle(), t[1]);
}

TEST_F(ControlsTest, TabsShowThePageOfTheToggleThatIsOn) {
    SceneObject& bar = Box(canvas, "Tabs", {0, 500}, {800, 100}, false);
    SceneObject& pages = Box(canvas, "Pages", {0, 0}, {800, 500}, false);
    for (int i = 0; i < 3; ++i) {
        MakeToggle(bar, "Tab" + std::to_string(i), {static_cast<float>(200 * i), 0}, nullptr);
        Box(pages, "Page" + std::to_string(i), {0, 0}, {800, 500});
    }
    auto& tabs = bar.AddComponent<Tabs>();
    tabs.SetPages(&pages);
    std::vector<int> changes;
    tabs.OnTabChanged.Add(this, [&](int i) { changes.push_back(i); });
    Frame();
    EXPECT_EQ(tabs.SelectedIndex(), 0);
    EXPECT_TRUE(pages.Child(0)->ActiveSelf());
    EXPECT_FALSE(pages.Child(1)->ActiveSelf());

    Tap(Center(*bar.Child(2)));
    EXPECT_EQ(tabs.SelectedIndex(), 2);
    EXPECT_EQ(changes.back(), 2);
    EXPECT_FALSE(pages.Child(0)->ActiveSelf());
    EXPECT_TRUE(pages.Child(2)->ActiveSelf());
    EXPECT_FALSE(tabs.Tab(0)->IsOn());

    tabs.Select(1);
    EXPECT_TRUE(pages.Child(1)->ActiveSelf());
    EXPECT_FALSE(pages.Child(2)->ActiveSelf());
    tabs.Select(7); // out of range: ignored
    EXPECT_EQ(tabs.SelectedIndex(), 1);
}

TEST_F(ControlsTest, SliderFollowsPressesAndDrags) {
    // A 400-wide track from x = 200 with a fill and a 20-wide handle.
    SceneObject& o = Box(canvas, "Slider", {200, 300}, {400, 20});
    auto& slider = o.AddComponent<Slider>();
    SceneObject& fill = world.CreateObject("Fill", &o);
    auto& frt = fill.AddComponent<RectTransform>();
    frt.SetAnchors({0, 0}, {0, 1});
    frt.SetSizeDelta({0, 0});
    fill.AddComponent<Image>().SetRaycastTarget(false);
    SceneObject& handle = world.CreateObject("Handle", &o);
    auto& hrt = handle.AddComponent<RectTransform>();
    hrt.SetSizeDelta({20, 40});
    handle.AddComponent<Image>();
    slider.SetFillRect(&frt);
    slider.SetHandleRect(&hrt);
    ASSERT_TRUE(slider.SetRange(0, 10));
    std::vector<float> values;
    slider.OnValueChanged.Add(this, [&](float v) { values.push_back(v); });

    // A press on the track sets the value there.
    Tap({300, 310});
    EXPECT_FLOAT_EQ(slider.Value(), 2.5f);
    EXPECT_FLOAT_EQ(frt.AnchorMax().x, 0.25f);
    EXPECT_NEAR(Center(handle).x, 300, 1e-3f);

    // Dragging on the track moves it along, clamped at the ends.
    Drag({300, 310}, {500, 310});
    EXPECT_FLOAT_EQ(slider.Value(), 7.5f);
    Drag({500, 310}, {750, 310});
    EXPECT_FLOAT_EQ(slider.Value(), 10.0f);
    EXPECT_NEAR(ScreenRect(fill).width, 400, 1e-3f);

    // Grabbed off its centre, the handle does not jump; it keeps the finger's offset.
    slider.SetValue(5);
    Drag({405, 310}, {445, 310});
    EXPECT_FLOAT_EQ(slider.Value(), 6.0f);

    // Whole numbers round; values outside the range clamp; a set to the same value tells nothing.
    slider.SetWholeNumbers(true);
    Tap({313, 310}); // 2.825
    EXPECT_FLOAT_EQ(slider.Value(), 3.0f);
    const size_t told = values.size();
    slider.SetValue(3.2f);
    EXPECT_EQ(values.size(), told);
    slider.SetValue(-4);
    EXPECT_FLOAT_EQ(slider.Value(), 0.0f);
    EXPECT_FALSE(slider.SetRange(5, 1));
}

} // namespace
