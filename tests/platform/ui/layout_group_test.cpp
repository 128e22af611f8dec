/*
 * Checks where layout groups put their children, and how a list grows and shrinks by a row count.
 * A test builds a group in a box at (100, 100), changes its settings or its children, runs a frame
 * so that the layout is worked out again, and compares corners in screen pixels. Screen y grows
 * upwards while groups fill from the top, so expected positions start at 100 plus the group's
 * height and go down. The list tests use a template written as JSON instead, whose rows are made
 * once and then shown or hidden.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "UiTestSupport.h"
#include "platform/ui/Layout.h"
#include "platform/ui/UiHooks.h"

using namespace terminus;
using namespace terminus::uitest;

namespace {

struct LayoutTest : UiFixture {
    SceneObject& canvas = MakeCanvas();

    // A group box at (100, 100) with `n` children of the given size.
    template <class G> G& Group(const Vec2& size, int n, const Vec2& childSize) {
        SceneObject& o = Box(canvas, "Group", {100, 100}, size, false);
        for (int i = 0; i < n; ++i) Box(o, "C" + std::to_string(i), {0, 0}, childSize);
        return o.AddComponent<G>();
    }
    // The child's top-left corner in screen pixels.
    static Vec2 TopLeft(const SceneObject& group, size_t i) {
        UiRect r = ScreenRect(*group.Child(i));
        // The rectangle's origin is its lower left corner, so the top is y plus the height.
        return {r.x, r.y + r.height};
    }
    void ExpectTopLeft(const SceneObject& group, size_t i, const Vec2& expected) {
        const Vec2 got = TopLeft(group, i);
        EXPECT_NEAR(got.x, expected.x, 1e-3f) << group.Child(i)->Name();
        EXPECT_NEAR(got.y, expected.y, 1e-3f) << group.Child(i)->Name();
    }
};

TEST_F(LayoutTest, VerticalGroupPlacesChildrenAtEverySize) {
    auto& g = Group<VerticalLayoutGroup>({300, 400}, 3, {100, 50});
    // The first two numbers pad the sides, the last two the top and bottom.
    g.SetPadding({10, 10, 20, 20});
    g.SetSpacing(5);
    g.SetChildAlignment(ChildAlignment::UpperCenter);
    SceneObject& o = g.Object();
    auto* rt = o.GetComponent<RectTransform>();

    // Columns of three: centred across, from the top down.
    for (Vec2 size : {Vec2{300, 400}, Vec2{500, 600}}) {
        rt->SetSizeDelta(size);
        Frame();
        const float top = 100 + size.y;
        // Each step down is 50 of child and 5 of spacing. At 300 wide the inner width is 280, so a
        // child of 100 has 90 free on each side and starts at x = 200.
        for (size_t i = 0; i < 3; ++i) ExpectTopLeft(o, i, {100 + 10 + (size.x - 20 - 100) / 2, top - 20 - 55.0f * static_cast<float>(i)});
    }

    // Other alignments move the block in the free space.
    struct Case {
        ChildAlignment alignment;
        Vec2 firstTopLeft; // in a 500x600 group at (100, 100): 160 high content, 480 x 560 inside
    };
    // LowerRight puts the first child's top a whole block of 160 above the bottom padding, at 280.
    // MiddleLeft halves the free 400, which puts it 200 below the inner top, at 480.
    for (const Case& c : {Case{ChildAlignment::LowerRight, {100 + 490 - 100, 100 + 20 + 160}},
                          Case{ChildAlignment::MiddleLeft, {110, 100 + 600 - 20 - (560 - 160) / 2.0f}}}) {
        g.SetChildAlignment(c.alignment);
        Frame();
        ExpectTopLeft(o, 0, c.firstTopLeft);
    }

    // A hidden child leaves no gap; controlled widths fill the inner width.
    g.SetChildAlignment(ChildAlignment::UpperLeft);
    o.Child(0)->SetActive(false);
    // Control lets the group set the width, and the forced expansion hands the child the free
    // space; the heights stay the children's own.
    g.SetChildControlSize(true, false);
    g.SetChildForceExpand(true, false);
    Frame();
    // The second child takes the first place: the group's top at 700 less the padding of 20.
    ExpectTopLeft(o, 1, {110, 680});
    EXPECT_NEAR(ScreenRect(*o.Child(1)).width, 480, 1e-3f);
}

TEST_F(LayoutTest, HorizontalGroupSharesSpaceByFlexibility) {
    auto& g = Group<HorizontalLayoutGroup>({400, 100}, 3, {10, 10});
    g.SetSpacing(10);
    g.SetChildControlSize(true, true);
    SceneObject& o = g.Object();
    for (size_t i = 0; i < 3; ++i) {
        auto& e = o.Child(i)->AddComponent<LayoutElement>();
        e.SetPreferredSize({50, 40});
        // Only the last child may grow, and in both directions.
        if (i == 2) e.SetFlexibleSize({1, 1});
    }
    for (float width : {400.0f, 300.0f}) {
        o.GetComponent<RectTransform>()->SetSizeDelta({width, 100});
        Frame();
        ExpectTopLeft(o, 0, {100, 200});
        ExpectTopLeft(o, 1, {160, 200});
        ExpectTopLeft(o, 2, {220, 200});
        EXPECT_NEAR(ScreenRect(*o.Child(0)).width, 50, 1e-3f);
        EXPECT_NEAR(ScreenRect(*o.Child(0)).height, 40, 1e-3f) << "controlled height: its preferred";
        // 120 is the two fixed children of 50 and two gaps of 10, so the last one gets 280 at 400
        // wide and 180 at 300.
        EXPECT_NEAR(ScreenRect(*o.Child(2)).width, width - 120, 1e-3f) << "the flexible child takes what is left";
        // Flexible height makes it fill the group, while its neighbours stop at their preferred
        // 40.
        EXPECT_NEAR(ScreenRect(*o.Child(2)).height, 100, 1e-3f);
    }

    // Too narrow for the preferred sizes: children shrink to their minimum sizes in proportion.
    for (size_t i = 0; i < 3; ++i) o.Child(i)->GetComponent<LayoutElement>()->SetMinSize({20, 0});
    // The gaps do not shrink: 125 less 20 leaves 105 for three equal children, 35 each. With space
    // short, the flexible child gets no more than the others.
    o.GetComponent<RectTransform>()->SetSizeDelta({125, 100});
    Frame();
    EXPECT_NEAR(ScreenRect(*o.Child(0)).width, 35, 1e-3f); // 125 wide: halfway from the minimum 80 to the preferred 170
}

TEST_F(LayoutTest, GridFillsRowsByConstraint) {
    auto& g = Group<GridLayoutGroup>({330, 400}, 7, {10, 10});
    g.SetCellSize({100, 50});
    g.SetSpacing({10, 10});
    g.SetConstraint(GridLayoutGroup::Constraint::FixedColumnCount, 3);
    SceneObject& o = g.Object();
    Frame();
    ExpectTopLeft(o, 0, {100, 500});
    ExpectTopLeft(o, 2, {320, 500});
    // A row step is 50 of cell and 10 of spacing, so the rows start at 500, 440 and 380.
    ExpectTopLeft(o, 3, {100, 440});
    ExpectTopLeft(o, 6, {100, 380});
    EXPECT_NEAR(ScreenRect(*o.Child(4)).width, 100, 1e-3f);
    // Axis 1 is the height: seven cells in three columns make three rows, 3 x 50 + 2 x 10.
    EXPECT_FLOAT_EQ(g.CalculateSizes(1).preferred, 170);

    // Flexible: as many columns as fit the width.
    g.SetConstraint(GridLayoutGroup::Constraint::Flexible);
    // Four columns need 430 and a fifth would need 540, so the fourth cell stays in the first row
    // and the fifth starts the second.
    o.GetComponent<RectTransform>()->SetSizeDelta({440, 400});
    Frame();
    ExpectTopLeft(o, 3, {430, 500});
    ExpectTopLeft(o, 4, {100, 440});
    g.SetStartCorner(GridLayoutGroup::Corner::UpperRight);
    Frame();
    // The columns are filled in mirrored order, but the block stays at the left: the first cell
    // takes the fourth column at 430, not the group's right edge, which would put it at 440.
    ExpectTopLeft(o, 0, {430, 500});
}

TEST_F(LayoutTest, LayoutFollowsChangesNobodyAnnounces) {
    // A column of a label sized by its text and two icons sized by their sprites.
    auto& g = Group<VerticalLayoutGroup>({300, 400}, 0, {0, 0});
    SceneObject& o = g.Object();
    g.SetChildControlSize(true, true);
    SceneObject& label = Box(o, "Label", {0, 0}, {10, 10}, false);
    Text& text = label.AddComponent<Text>();
    text.SetFontSize(20);
    text.SetText("ab");
    SceneObject& first = Box(o, "First", {0, 0}, {10, 10});
    SceneObject& second = Box(o, "Second", {0, 0}, {10, 10});
    Vec2 spriteSize{40, 40};
    // The hook reads the variable by reference, so the test can resize both sprites later without
    // a new hook.
    UiHooks::Current().SetSpriteSize([&spriteSize](std::string_view) { return spriteSize; });
    first.GetComponent<Image>()->SetSprite("a");
    second.GetComponent<Image>()->SetSprite("b");
    Frame();
    EXPECT_NEAR(ScreenRect(label).height, 24, 1e-3f);
    ExpectTopLeft(o, 1, {100, 500 - 24});
    // Idle frames let the layout come to rest, so the next change has to wake it by itself.
    Frames(2);

    text.SetText("ab\ncd"); // two lines
    Frame();
    EXPECT_NEAR(ScreenRect(label).height, 48, 1e-3f);
    // The icon below moves down by the label's added line.
    ExpectTopLeft(o, 1, {100, 500 - 48});

    // The children and their sizes are the same as before; only their order differs.
    second.SetSiblingIndex(0); // no hook tells of a new order
    Frame();
    ExpectTopLeft(o, 0, {100, 500});
    EXPECT_EQ(o.Child(0), &second);

    spriteSize = {60, 60};
    // The variable changed behind the hook, and this call is what tells the layout that sizes read
    // earlier are out of date.
    UiHooks::Current().SpriteSizesChanged();
    Frame();
    EXPECT_NEAR(ScreenRect(first).height, 60, 1e-3f);
}

// A list written in data: a column that grows with its rows, made from its row template.
constexpr const char* kList = R"({"name": "List", "components": [
    {"type": "RectTransform", "fields": {"anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1], "sizeDelta": [300, 10]}},
    {"type": "VerticalLayoutGroup", "fields": {"spacing": 10, "padding": [0, 0, 5, 5], "childControlWidth": true,
                                               "childForceExpandWidth": true}},
    {"type": "ContentSizeFitter", "fields": {"verticalFit": "PreferredSize"}},
    {"type": "ChildTemplate", "fields": {"template": {"name": "Row", "components": [
        {"type": "RectTransform", "fields": {"sizeDelta": [100, 40]}}, {"type": "Image"}]}}}]})";

TEST_F(LayoutTest, SetChildByCountReusesItsRows) {
    auto tmpl = SceneTemplate::FromJson(json::Value::parse(kList));
    ASSERT_TRUE(tmpl);
    SceneObject& list = world.Instantiate(*tmpl, &canvas);
    ASSERT_TRUE(SetChildByCount(list, 5));
    Frame();
    ASSERT_EQ(list.ChildCount(), 5u);
    EXPECT_EQ(list.Child(0)->Name(), "Row(Clone)");
    // Padding of 5 above and below, five rows of 40 and four gaps of 10 make 250, in place of the
    // 10 written in the template.
    EXPECT_NEAR(ScreenRect(list).height, 5 + 5 + 5 * 40 + 4 * 10, 1e-3f) << "the fitter follows the rows";
    // The list hangs from the top of the 600 high canvas by its upper left pivot, so it grows
    // downwards and its first row stays put.
    ExpectTopLeft(list, 4, {0, 600 - 5 - 4 * 50});
    // The group stretches the row over its own width; the template's 100 does not hold.
    EXPECT_NEAR(ScreenRect(*list.Child(4)).width, 300, 1e-3f);

    // A copy of the pointers, to prove later that the same rows are still there in the same order.
    std::vector<SceneObject*> rows = list.Children();
    ASSERT_TRUE(SetChildByCount(list, 3));
    Frame();
    EXPECT_EQ(list.Children(), rows) << "fewer rows hide the rest";
    EXPECT_TRUE(list.Child(2)->ActiveSelf());
    EXPECT_FALSE(list.Child(3)->ActiveSelf());
    EXPECT_NEAR(ScreenRect(list).height, 5 + 5 + 3 * 40 + 2 * 10, 1e-3f);

    // Once warm, counts up to the rows made allocate nothing.
    ASSERT_TRUE(SetChildByCount(list, 5));
    ASSERT_TRUE(SetChildByCount(list, 2));
    {
        // Counting begins here, so only calls to SetChildByCount stand between this and the check.
        // They cover growing, shrinking, the same count twice and zero.
        AllocationCount allocations;
        ASSERT_TRUE(SetChildByCount(list, 5));
        ASSERT_TRUE(SetChildByCount(list, 4));
        ASSERT_TRUE(SetChildByCount(list, 4));
        ASSERT_TRUE(SetChildByCount(list, 0));
        EXPECT_EQ(allocations.Count(), 0u);
    }
    EXPECT_EQ(list.Children(), rows);
    EXPECT_FALSE(list.Child(0)->ActiveSelf());

    // More rows than made: new ones from the template; without a template none can be made.
    ASSERT_TRUE(SetChildByCount(list, 7));
    // The five hidden rows are used first and only two are made, added after them.
    EXPECT_EQ(list.ChildCount(), 7u);
    EXPECT_EQ(list.Child(0), rows[0]);
    SceneObject& bare = Box(canvas, "Bare", {0, 0}, {10, 10}, false);
    // Failure adds nothing, while a count of zero succeeds below because it needs no row and so no
    // template.
    EXPECT_FALSE(SetChildByCount(bare, 1));
    EXPECT_EQ(bare.ChildCount(), 0u);
    EXPECT_TRUE(SetChildByCount(bare, 0));
}

} // namespace
