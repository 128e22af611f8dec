/*
 * Checks where rectangles land on the screen, which graphic a point hits, and how widgets are
 * built from JSON. The fixture sets up a context with the platform services and an 800x600 screen,
 * and its helpers create canvases and boxes in the scene world. Tests change anchors, scale,
 * sorting or active state, run UpdateLayout where a canvas has to be fitted to the screen, and
 * compare corners or hit lists. Screen coordinates start at the bottom-left.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestServices.h"
#include "platform/context/Context.h"
#include "platform/input/Screen.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneWorld.h"
#include "platform/ui/UiSystem.h"

using namespace terminus;

namespace {

// Compares x and y and ignores z, since corners come back as Vec3 while the expected places are
// 2D.
void ExpectNear(const Vec3& a, const Vec2& b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
}

struct UiTest : ::testing::Test {
    // The order of these members matters: the context comes first, then the scope that uses it,
    // then the services built into it, and last the two references from Current(). They are torn
    // down in reverse.
    Context ctx;
    ContextScope scope{ctx};
    terminus::testing::BuiltServices services{ctx, BuildPlatformServices};
    SceneWorld& world = SceneWorld::Current();
    UiSystem& ui = UiSystem::Current();

    UiTest() { Screen::Current().SetSize(800, 600); }

    SceneObject& MakeCanvas(const std::string& name, int sortingOrder = 0) {
        SceneObject& c = world.CreateObject(name);
        c.AddComponent<Canvas>().SetSortingOrder(sortingOrder);
        c.AddComponent<RectTransform>();
        return c;
    }
    // A rectangle anchored at its parent's bottom-left with its pivot there too.
    SceneObject& Box(SceneObject& parent, const std::string& name, const Vec2& pos, const Vec2& size, bool image = true) {
        SceneObject& o = world.CreateObject(name, &parent);
        auto& rt = o.AddComponent<RectTransform>();
        // With both anchors on one point, sizeDelta is the size itself and the position is the
        // offset from the parent's corner.
        rt.SetAnchors({0, 0}, {0, 0});
        rt.SetPivot({0, 0});
        rt.SetSizeDelta(size);
        rt.SetAnchoredPosition(pos);
        // Raycast returns graphics, so a box made without an Image can hold children but never
        // shows up in HitNames.
        if (image) o.AddComponent<Image>();
        return o;
    }
    // Keeps the order Raycast gives, topmost first, so comparing the lists checks the stacking as
    // well as the hits.
    std::vector<std::string> HitNames(const Vec2& p) {
        std::vector<std::string> names;
        for (Graphic* g : ui.Raycast(p)) names.push_back(g->Object().Name());
        return names;
    }
};

TEST_F(UiTest, AnchorsPivotAndSizePlaceRectangles) {
    SceneObject& canvas = MakeCanvas("Canvas");
    SceneObject& parent = Box(canvas, "Parent", {100, 100}, {400, 300}, false); // spans (100,100)-(500,400)
    ui.UpdateLayout();

    struct Case {
        const char* name;
        Vec2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
        Vec2 size, bottomLeft; // expected, bottom-left in screen pixels
    };
    // Two rows worked out. Centred: the parent's middle is (300, 250), less half of 100x50 gives
    // (250, 225). Stretched: the size is the parent's 400x300 plus the negative sizeDelta,
    // 380x260, and centring that leaves margins of 10 and 20, so the corner is (110, 120).
    const std::vector<Case> cases = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {0, 0}, {100, 50}, {250, 225}},
        {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {100, 50}, {10, 20}, {100, 50}, {110, 120}},
        {"top-right corner, pivot there", {1, 1}, {1, 1}, {1, 1}, {100, 50}, {-10, -20}, {100, 50}, {390, 330}},
        {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -40}, {0, 0}, {380, 260}, {110, 120}},
        {"top band", {0, 1}, {1, 1}, {0.5f, 1}, {0, 80}, {0, 0}, {400, 80}, {100, 320}},
        {"pivot moves the rectangle", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 1}, {100, 50}, {0, 0}, {100, 50}, {300, 200}},
    };
    for (const Case& c : cases) {
        SceneObject& o = world.CreateObject(c.name, &parent);
        auto& rt = o.AddComponent<RectTransform>();
        // Anchors, pivot, size and position are each set from the row, so no default plays a part
        // in the expected numbers.
        rt.SetAnchors(c.anchorMin, c.anchorMax);
        rt.SetPivot(c.pivot);
        rt.SetSizeDelta(c.sizeDelta);
        rt.SetAnchoredPosition(c.anchoredPosition);
        EXPECT_EQ(rt.Size(), c.size) << c.name;
        // Corners run from bottom-left through top-left to top-right, so 0 and 2 span the
        // rectangle.
        auto corners = rt.WorldCorners();
        ExpectNear(corners[0], c.bottomLeft);
        ExpectNear(corners[2], c.bottomLeft + c.size);
    }

    // Resizing the parent re-places stretched and anchored children at once.
    SceneObject* band = parent.FindChild("top band");
    // The parent's pivot is its bottom-left, so that corner stays at (100, 100) and the top edge
    // drops from 400 to 200. No UpdateLayout follows: the children must answer with their new
    // places straight away.
    parent.GetComponent<RectTransform>()->SetSizeDelta({200, 100});
    EXPECT_EQ(band->GetComponent<RectTransform>()->Size(), Vec2(200, 80));
    ExpectNear(band->GetComponent<RectTransform>()->WorldCorners()[1], {100, 200});

    // SetSize keeps the anchors and works out sizeDelta.
    auto* stretched = parent.FindChild("stretched with margins")->GetComponent<RectTransform>();
    stretched->SetSize({150, 90});
    // The parent is now 200x100 and the anchors span it fully, so 150 - 200 = -50 and 90 - 100 =
    // -10.
    EXPECT_EQ(stretched->SizeDelta(), Vec2(-50, -10));
    EXPECT_EQ(stretched->Size(), Vec2(150, 90));
}

TEST_F(UiTest, CanvasCoversTheScreenAtItsScaleFactor) {
    Screen::Current().SetSize(540, 960);
    SceneObject& canvas = MakeCanvas("Canvas");
    auto& scaler = canvas.AddComponent<CanvasScaler>();
    scaler.SetMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
    // 540x960 is half the reference in both directions, so one canvas unit covers 0.5 pixels.
    scaler.SetReferenceResolution({1080, 1920});
    SceneObject& corner = Box(canvas, "Corner", {100, 100}, {200, 200});
    SceneObject& rotated = Box(canvas, "Rotated", {540, 960}, {400, 100});
    // Moves the pivot from the corner to the middle, so that (540, 960) becomes the bar's centre
    // and the rotation turns it in place.
    rotated.GetComponent<RectTransform>()->SetPivot({0.5f, 0.5f});
    rotated.SetLocalRotation(Quat::Euler(0, 0, 90));
    ui.UpdateLayout();

    EXPECT_EQ(canvas.GetComponent<RectTransform>()->Size(), Vec2(1080, 1920)) << "canvas units stay the reference size";
    // Units 100 to 300 at scale 0.5 are pixels 50 to 150.
    ExpectNear(corner.GetComponent<RectTransform>()->WorldCorners()[0], {50, 50});
    ExpectNear(corner.GetComponent<RectTransform>()->WorldCorners()[2], {150, 150});

    // Hits follow scale and rotation: the turned bar stands upright around the screen centre.
    EXPECT_EQ(HitNames({270, 480 + 90}), std::vector<std::string>{"Rotated"});
    // Turned, the 400x100 bar covers x 245 to 295 and y 380 to 580 in pixels. Unturned it would be
    // 200 wide and 50 high, and this point would hit while the one above it would miss.
    EXPECT_TRUE(HitNames({270 + 90, 480}).empty());
    EXPECT_EQ(HitNames({100, 100}), std::vector<std::string>{"Corner"});

    // A screen point into a rectangle's local space (as the world overlays place themselves).
    auto* crt = corner.GetComponent<RectTransform>();
    // The result is in canvas units from the rectangle's pivot at pixel (50, 50): (150 - 50) / 0.5
    // = 200 and (100 - 50) / 0.5 = 100.
    Vec2 local = ScreenPointToLocalPointInRectangle(*crt, {150, 100});
    EXPECT_NEAR(local.x, 200, 1e-3f);
    EXPECT_NEAR(local.y, 100, 1e-3f);

    // A new screen size takes effect at the next layout.
    Screen::Current().SetSize(1080, 1920);
    ui.UpdateLayout();
    ExpectNear(corner.GetComponent<RectTransform>()->WorldCorners()[0], {100, 100});
    // A match of 1 looks at the height alone: 960 / 1920 = 0.5.
    scaler.SetMatchWidthOrHeight(1);
    EXPECT_FLOAT_EQ(scaler.ScaleFactorFor({1080, 960}), 0.5f);
    scaler.SetMatchWidthOrHeight(0.5f);
    // Width gives a scale of 1 and height 0.5. The halfway mix is the geometric one, the square
    // root of 1 * 0.5, and not the average 0.75.
    EXPECT_NEAR(scaler.ScaleFactorFor({1080, 960}), 0.70710678f, 1e-5f);
}

TEST_F(UiTest, HitTestsGoTopmostFirstBySortingOrderThenHierarchy) {
    // Created first but drawn last: the higher sorting order wins.
    SceneObject& popups = MakeCanvas("Popups", 5);
    SceneObject& views = MakeCanvas("Views", 1);
    Box(popups, "Popup", {0, 0}, {200, 200});
    SceneObject& view = Box(views, "View", {0, 0}, {300, 300});
    Box(view, "ViewChild", {0, 0}, {100, 100});
    Box(views, "LaterSibling", {50, 50}, {100, 100});
    // A nested canvas with its own order rises above the popups; without override it stays in its parent's.
    SceneObject& badge = Box(view, "Badge", {0, 0}, {20, 20});
    auto& badgeCanvas = badge.AddComponent<Canvas>();

    // Within one canvas a child lies above its parent and a later sibling above an earlier one.
    // LaterSibling starts at 50 and so is not at this point.
    EXPECT_EQ(HitNames({10, 10}), (std::vector<std::string>{"Popup", "Badge", "ViewChild", "View"}));
    // LaterSibling comes after View, so it beats ViewChild too, which lies deeper in the tree but
    // inside View. Badge is 20 wide and ends before this point.
    EXPECT_EQ(HitNames({60, 60}), (std::vector<std::string>{"Popup", "LaterSibling", "ViewChild", "View"}));
    // The order of 9 needs the override to count; with it Badge leaves View's place in the stack
    // and passes Popup's 5.
    badgeCanvas.SetOverrideSorting(true);
    badgeCanvas.SetSortingOrder(9);
    EXPECT_EQ(HitNames({10, 10}), (std::vector<std::string>{"Badge", "Popup", "ViewChild", "View"}));
    EXPECT_EQ(ui.RaycastTop({10, 10})->Object().Name(), "Badge");

    // Graphics that take no hits, inactive ones, switched-off canvases and non-blocking groups are passed over.
    popups.FindChild("Popup")->GetComponent<Image>()->SetRaycastTarget(false);
    views.FindChild("LaterSibling")->SetActive(false);
    // Switching off the nested canvas takes Badge out of the hits, although its object and its
    // Image stay on.
    badgeCanvas.SetEnabled(false);
    view.FindChild("ViewChild")->AddComponent<CanvasGroup>().SetBlocksRaycasts(false);
    EXPECT_EQ(HitNames({10, 10}), (std::vector<std::string>{"View"}));
    EXPECT_EQ(HitNames({60, 60}), (std::vector<std::string>{"View"}));
    EXPECT_TRUE(HitNames({350, 350}).empty());
    EXPECT_FALSE(ui.IsPointerOverUi({350, 350}));

    // Draw order is the same list back to front, with the groups' alpha applied.
    view.AddComponent<CanvasGroup>().SetAlpha(0.5f);
    // Group and image alpha multiply: 0.5 * 0.5 = 0.25 for View.
    view.GetComponent<Image>()->SetAlpha(0.5f);
    auto order = ui.DrawOrder(world);
    // Popup and ViewChild take no hits but are still drawn, while the inactive LaterSibling and
    // the switched-off Badge are left out. ASSERT stops here on a wrong count, before the indexing
    // below.
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0].graphic->Object().Name(), "View");
    EXPECT_FLOAT_EQ(order[0].alpha, 0.25f);
    EXPECT_EQ(order[1].graphic->Object().Name(), "ViewChild");
    EXPECT_FALSE(order[1].blocksRaycasts);
    EXPECT_EQ(order[2].graphic->Object().Name(), "Popup");
    EXPECT_EQ(order[2].sortingOrder, 5);
}

TEST_F(UiTest, WidgetsAreAuthoredFromData) {
    ComponentRegistry& registry = ComponentRegistry::Current();
    // Comes before Instantiate so that the type names in the JSON stand for known components.
    RegisterUiComponents(registry);
    // Some values are there to test the reading: a fillAmount above 1, a hex colour with alpha, a
    // colour of three numbers, and sprite and fill types given by name.
    auto tmpl = SceneTemplate::FromJson(json::Value::parse(R"({"name": "HUD", "components": [
        {"type": "Canvas", "fields": {"sortingOrder": 2}}, {"type": "RectTransform"},
        {"type": "CanvasScaler", "fields": {"uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [400, 300]}}],
      "children": [
        {"name": "Ring", "components": [
          {"type": "RectTransform", "fields": {"anchorMin": [1, 0], "anchorMax": [1, 0], "pivot": [1, 0],
                                               "sizeDelta": [40, 30], "anchoredPosition": [-5, 5]}},
          {"type": "Image", "fields": {"sprite": "ring", "type": "Filled", "fillMethod": "Radial360", "fillAmount": 1.7,
                                       "color": "#FF000080", "raycastTarget": false}}]},
        {"name": "Count", "components": [
          {"type": "RectTransform", "fields": {"sizeDelta": [100, 40]}},
          {"type": "Text", "fields": {"text": "<size=30>3</size>/10", "fontSize": 24, "color": [0, 1, 0],
                                      "alignment": "MiddleCenter"}}]}]})"));
    ASSERT_TRUE(tmpl);
    SceneObject& hud = world.Instantiate(*tmpl);
    // Needed before the corner check below: it fits the canvas to the screen. In pixels the ring's
    // left edge is then (40 + 5) * 2 = 90 from the right and its bottom 5 * 2 = 10 up.
    ui.UpdateLayout();

    EXPECT_EQ(hud.GetComponent<Canvas>()->SortingOrder(), 2);
    auto* ring = hud.Find("Ring")->GetComponent<Image>();
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->Sprite(), "ring");
    EXPECT_EQ(ring->Type(), Image::ImageType::Filled);
    EXPECT_FLOAT_EQ(ring->FillAmount(), 1.0f) << "clamped";
    EXPECT_FALSE(ring->RaycastTarget());
    EXPECT_NEAR(ring->Alpha(), 128 / 255.0f, 1e-6f);
    // Scale factor 2 (800x600 over 400x300): the ring's 40x30 at the bottom-right, 5 units in.
    ExpectNear(ring->Rect()->WorldCorners()[0], {800 - 90, 10});

    auto* count = hud.Find("Count")->GetComponent<Text>();
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->DisplayedText(), "3/10");
    // The two runs are the tagged 3 and the untagged /10; the first has its own size of 30, while
    // FontSize stays at 24.
    ASSERT_EQ(count->Runs().size(), 2u);
    EXPECT_EQ(count->Runs()[0].size, 30);
    EXPECT_EQ(count->FontSize(), 24);
    EXPECT_EQ(count->GetColor(), Color(0, 1, 0, 1));
    EXPECT_EQ(count->GetAlignment(), Text::Alignment::MiddleCenter);
    // With rich text off the tags are shown as typed, so the source text must have been kept
    // beside the parsed runs.
    count->SetRichText(false);
    EXPECT_EQ(count->DisplayedText(), "<size=30>3</size>/10");

    // The setter clamps just as the reading from data does, here at the lower end.
    ring->SetFillAmount(-0.5f);
    EXPECT_EQ(ring->FillAmount(), 0.0f);
    ring->SetFillAmount(0.25f);
    EXPECT_EQ(ring->FillAmount(), 0.25f);
}

} // namespace
