/*
 * Feeds pointer and wheel events to the input system and checks who hears them: world tap
 * detectors, UI widgets, or the finger handlers and queries a camera uses. Pointer calls are
 * queued, and Update delivers them, so tests alternate the two and then compare recorded event
 * names in order. A press is first tested against the UI; if nothing there takes it, a ray from
 * the main camera looks for a collider whose detector is then selected. The fixture's camera makes
 * one world unit 100 pixels, so screen positions can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "TestServices.h"
#include "platform/context/Context.h"
#include "platform/input/Camera.h"
#include "platform/input/InputSystem.h"
#include "platform/input/Screen.h"
#include "platform/input/Selectable.h"
#include "platform/log/Log.h"
#include "platform/physics/Physics.h"
#include "platform/scene/SceneWorld.h"
#include "platform/ui/UiSystem.h"

using namespace terminus;

namespace {

// Records what a world tap detector hears.
struct TapLog {
    std::vector<std::string> events;
    // The log is the key of each handler, and the detector's name goes in front of each event, so
    // the order across several detectors shows in one list.
    void Watch(Selectable& s, const std::string& name) {
        s.OnSelected.Add(this, [this, name](const Finger&) { events.push_back(name + ":select"); });
        s.OnSelectUp.Add(this, [this, name](const Finger&) { events.push_back(name + ":up"); });
        s.OnDeselected.Add(this, [this, name] { events.push_back(name + ":deselect"); });
    }
};

// A UI widget that takes pointers and records them.
struct ProbeWidget : Widget {
    // Recording the plain callback names lets a test see both their order and what is missing,
    // such as a click after a drag.
    std::vector<std::string> events;
    bool HandlesPointer() const override { return true; }
    void OnPointerDown(const PointerEvent&) override { events.push_back("down"); }
    void OnPointerUp(const PointerEvent&) override { events.push_back("up"); }
    void OnPointerClick(const PointerEvent&) override { events.push_back("click"); }
    void OnBeginDrag(const PointerEvent&) override { events.push_back("begin"); }
    void OnDrag(const PointerEvent& e) override {
        events.push_back("drag");
        lastDelta = e.delta;
    }
    void OnEndDrag(const PointerEvent&) override { events.push_back("end"); }
    void OnPointerCancel(const PointerEvent&) override { events.push_back("cancel"); }
    Vec2 lastDelta;
};

// A top-down camera over the ground: screen 800x600, 100 pixels per world unit, the screen centre over
// the origin, screen x along world x and screen y along world z.
struct InputTest : ::testing::Test {
    // The order matters: the services need the current context, and the two references below need
    // the services to exist already.
    Context ctx;
    ContextScope scope{ctx};
    terminus::testing::BuiltServices services{ctx, BuildPlatformServices};
    SceneWorld& world = SceneWorld::Current();
    InputSystem& input = InputSystem::Current();
    TapLog log;

    InputTest() {
        Screen::Current().SetSize(800, 600);
        SceneObject& cam = world.CreateObject("Main Camera");
        cam.SetPosition({0, 50, 0});
        cam.SetRotation(Quat::Euler(90, 0, 0));
        // The size is half the view's height, so 600 pixels show 6 units, which gives the 100
        // pixels per unit that ScreenOf uses.
        cam.AddComponent<Camera>().SetOrthographicSize(3);
        // Set here so that the distances in the tests have a known meaning: a move of 6 pixels is
        // jitter and one of 30 is a drag.
        input.SetDragThreshold(10);
    }
    // Maps a ground point to its pixel; (2.3, -0.4) gives (630, 260).
    static Vec2 ScreenOf(float x, float z) { return {400 + x * 100, 300 + z * 100}; }

    // Makes a detector with a one-unit tap area around its position, so taps up to half a unit to
    // either side hit it. Parent and child both get the layer, so a mask or ranking sees the same
    // layer on either.
    Selectable& Building(const std::string& name, const Vec3& pos, const std::string& layer = "Buildings") {
        SceneObject& o = world.CreateObject(name);
        o.SetPosition(pos);
        o.SetLayer(layer);
        // The collider sits on a child, as in the room templates.
        SceneObject& area = world.CreateObject("TapArea", &o);
        area.AddComponent<BoxCollider>().SetSize({1, 1, 1});
        auto& s = o.AddComponent<Selectable>();
        log.Watch(s, name);
        area.SetLayer(layer);
        return s;
    }
    // Press and release fall in separate frames. The second Update is needed for the release to be
    // delivered, and with it the up and deselect events.
    void Tap(const Vec2& p) {
        input.PointerDown(0, p);
        input.Update(0.016f);
        input.PointerUp(0, p);
        input.Update(0.016f);
    }
    // A full-screen overlay canvas.
    SceneObject& Canvas() {
        SceneObject& c = world.CreateObject("UIRoot");
        // Qualified because inside this class the plain name means the function above.
        c.AddComponent<terminus::Canvas>();
        c.AddComponent<RectTransform>();
        return c;
    }
    // Anchors and pivot sit at the lower left corner, so pos is the panel's lower left corner in
    // its parent and size its extent in pixels. The Image is what makes the panel take hits.
    SceneObject& Panel(SceneObject& parent, const Vec2& pos, const Vec2& size) {
        SceneObject& p = world.CreateObject("Panel", &parent);
        auto& rt = p.AddComponent<RectTransform>();
        rt.SetAnchors({0, 0}, {0, 0});
        rt.SetPivot({0, 0});
        rt.SetSizeDelta(size);
        rt.SetAnchoredPosition(pos);
        p.AddComponent<Image>();
        return p;
    }
};

// Three buildings are stacked at heights 4, 2 and 0 under a camera at height 50, so the ray meets
// Roof, then Hall, then Cellar. Each step takes the top one out of play by other means, and the
// next tap must reach the one below.
TEST_F(InputTest, TapSelectsTheNearestColliderInTheMaskThenDeselectsOnRelease) {
    Selectable& roof = Building("Roof", {0, 4, 0}, "Default");
    Selectable& hall = Building("Hall", {0, 2, 0});
    Selectable& cellar = Building("Cellar", {0, 0, 0});
    Selectable& beside = Building("Beside", {2, 0, 0});

    Tap(ScreenOf(0, 0));
    EXPECT_EQ(log.events, (std::vector<std::string>{"Roof:select", "Roof:up", "Roof:deselect"}));
    EXPECT_FALSE(roof.IsSelected());

    log.events.clear();
    input.SetWorldLayerMask(LayerMask::Of({"Buildings"}));
    Tap(ScreenOf(0, 0));
    EXPECT_EQ(log.events, (std::vector<std::string>{"Hall:select", "Hall:up", "Hall:deselect"})) << "the roof's layer is masked";

    log.events.clear();
    hall.Object().FindChild("TapArea")->GetComponent<BoxCollider>()->SetEnabled(false);
    Tap(ScreenOf(0, 0));
    EXPECT_EQ(log.events, (std::vector<std::string>{"Cellar:select", "Cellar:up", "Cellar:deselect"})) << "disabled collider skipped";

    log.events.clear();
    // The tap lands off centre but inside the one-unit area, which spans 1.5 to 2.5 in x and -0.5
    // to 0.5 in z.
    Tap(ScreenOf(2.3f, -0.4f));
    EXPECT_EQ(log.events, (std::vector<std::string>{"Beside:select", "Beside:up", "Beside:deselect"}));

    log.events.clear();
    // The roof is still masked and the hall's collider still off, so the ray reaches the cellar's
    // collider and finds its detector disabled.
    cellar.SetEnabled(false);
    Tap(ScreenOf(0, 0));
    EXPECT_TRUE(log.events.empty()) << "a disabled tap detector hears nothing, and its collider still blocks";
    Tap(ScreenOf(-2, 0));
    EXPECT_TRUE(log.events.empty()) << "empty ground";
    (void)beside;
}

TEST_F(InputTest, RankedLayersWinOverNearerHitsOfWorseOnes) {
    Building("Hall", {0, 2, 0}); // a big tap area above ...
    Building("Porter", {0, 0, 0}, "Roles"); // ... someone standing inside it
    Building("Bus", {2, 0, 0}, "Vehicles");
    Building("Shed", {2, 2, 0});
    // At the origin Hall is nearer, but Buildings is not in the list, so Porter's layer ranks
    // above it; in the same way Bus wins over Shed at x = 2.
    input.SetWorldLayerPriority({"Roles", "Vehicles"});
    Tap(ScreenOf(0, 0));
    Tap(ScreenOf(2, 0));
    EXPECT_EQ(log.events,
              (std::vector<std::string>{"Porter:select", "Porter:up", "Porter:deselect", "Bus:select", "Bus:up", "Bus:deselect"}));

    log.events.clear();
    // Leaves Roles out while the ranking still lists it, so Porter is no longer a candidate.
    input.SetWorldLayerMask(LayerMask::Of({"Buildings", "Vehicles"}));
    Tap(ScreenOf(0, 0));
    EXPECT_EQ(log.events, (std::vector<std::string>{"Hall:select", "Hall:up", "Hall:deselect"})) << "a masked layer ranks nothing";

    log.events.clear();
    // Without a ranking distance decides again: Shed at height 2 is nearer to the camera than Bus
    // at 0.
    input.SetWorldLayerPriority({});
    Tap(ScreenOf(2, 0));
    EXPECT_EQ(log.events, (std::vector<std::string>{"Shed:select", "Shed:up", "Shed:deselect"})) << "unranked: the nearest";
}

TEST_F(InputTest, WheelTurnsAreRaisedInOrderAndSayWhetherTheyWereOverUi) {
    SceneObject& canvas = Canvas();
    // Covers the pixels from 0 to 100 both ways, so the turn at (50, 50) is over UI and those at
    // (400, 300) are not.
    Panel(canvas, {0, 0}, {100, 100});
    std::vector<std::pair<float, bool>> turns;
    input.OnWheel.Add(this, [&](const WheelEvent& e) { turns.emplace_back(e.steps, e.overUi); });
    input.MouseWheel(1, {50, 50});
    input.MouseWheel(-0.5f, {400, 300});
    // A turn of zero, and the NaN after it, raise nothing: four calls give two events.
    input.MouseWheel(0, {400, 300});
    input.MouseWheel(std::nanf(""), {400, 300});
    EXPECT_TRUE(turns.empty()) << "raised in the frame's input step";
    input.Update(0.016f);
    EXPECT_EQ(turns, (std::vector<std::pair<float, bool>>{{1.0f, true}, {-0.5f, false}}));
}

TEST_F(InputTest, APointerOverUiNeverReachesTheWorld) {
    Building("Hall", {0, 0, 0});
    SceneObject& canvas = Canvas();
    // Centred on the hall's pixel (400, 300), so it spans 350 to 450 across and 250 to 350 up.
    SceneObject& panel = Panel(canvas, ScreenOf(0, 0) - Vec2{50, 50}, {100, 100});

    std::vector<bool> overUi;
    // Finger taps are raised for presses over UI as well, and this flag is how a handler tells
    // them apart. The four taps below give true, false, false, true.
    input.OnFingerTap.Add(this, [&](const Finger& f) { overUi.push_back(f.startedOverUi); });
    Tap(ScreenOf(0, 0));
    EXPECT_TRUE(log.events.empty()) << "the panel covers the hall";
    EXPECT_TRUE(UiSystem::Current().IsPointerOverUi(ScreenOf(0, 0)));

    // A graphic that takes no hits lets the press through; so does a canvas group that does not block.
    panel.GetComponent<Image>()->SetRaycastTarget(false);
    Tap(ScreenOf(0, 0));
    EXPECT_EQ(log.events, (std::vector<std::string>{"Hall:select", "Hall:up", "Hall:deselect"}));

    log.events.clear();
    panel.GetComponent<Image>()->SetRaycastTarget(true);
    panel.AddComponent<CanvasGroup>().SetBlocksRaycasts(false);
    Tap(ScreenOf(0, 0));
    EXPECT_EQ(log.events.size(), 3u);

    // A non-interactable widget still blocks the world but hears nothing.
    log.events.clear();
    // The group blocks again, so the panel takes the press while the widget on it is switched off.
    panel.GetComponent<CanvasGroup>()->SetBlocksRaycasts(true);
    auto& probe = panel.AddComponent<ProbeWidget>();
    probe.SetInteractable(false);
    Tap(ScreenOf(0, 0));
    EXPECT_TRUE(log.events.empty());
    EXPECT_TRUE(probe.events.empty());
    EXPECT_EQ(overUi, (std::vector<bool>{true, false, false, true}));
}

TEST_F(InputTest, ADragIsNotATap) {
    Selectable& hall = Building("Hall", {0, 0, 0});
    int taps = 0, ups = 0;
    input.OnFingerTap.Add(this, [&](const Finger&) { ++taps; });
    input.OnFingerUp.Add(this, [&](const Finger&) { ++ups; });

    // Small jitter under the threshold is still a tap.
    input.PointerDown(0, ScreenOf(0, 0));
    // The offset (6, -6) is about 8.5 pixels long, under the threshold of 10.
    input.PointerMove(0, ScreenOf(0, 0) + Vec2{6, -6});
    input.Update(0.016f);
    input.PointerUp(0, ScreenOf(0, 0) + Vec2{7, 0});
    input.Update(0.016f);
    EXPECT_EQ(log.events, (std::vector<std::string>{"Hall:select", "Hall:up", "Hall:deselect"}));
    EXPECT_EQ(taps, 1);

    // Beyond it: the selection is cancelled at once, the release is no tap, even back at the start.
    log.events.clear();
    input.PointerDown(0, ScreenOf(0, 0));
    input.Update(0.016f);
    EXPECT_TRUE(hall.IsSelected());
    input.PointerMove(0, ScreenOf(0, 0) + Vec2{30, 0});
    input.Update(0.016f);
    EXPECT_FALSE(hall.IsSelected());
    // The release is back at the pressed point, yet stays no tap: once a finger has passed the
    // threshold, returning does not undo it.
    input.PointerUp(0, ScreenOf(0, 0));
    input.Update(0.016f);
    EXPECT_EQ(log.events, (std::vector<std::string>{"Hall:select", "Hall:deselect"}));
    EXPECT_EQ(taps, 1);
    // The up event is raised for a drag too, so it counts two releases against one tap.
    EXPECT_EQ(ups, 2);

    // A jump that only shows in the release position counts as a drag too.
    log.events.clear();
    input.PointerDown(0, ScreenOf(0, 0));
    // Both events are queued for one frame with no move between them, so the 40 pixels must be
    // measured at the release itself.
    input.PointerUp(0, ScreenOf(0, 0) + Vec2{0, 40});
    input.Update(0.016f);
    EXPECT_EQ(log.events, (std::vector<std::string>{"Hall:select", "Hall:deselect"}));
    EXPECT_EQ(taps, 1);
}

TEST_F(InputTest, SelectionKeptWithoutDeselectOnUpUntilAnotherWorldPress) {
    Selectable& hall = Building("Hall", {0, 0, 0});
    Selectable& shop = Building("Shop", {2, 0, 0});
    // Makes the hall keep its selection after a tap, as a building with an open menu would; the
    // shop keeps the default and deselects on release.
    hall.SetDeselectOnUp(false);

    Tap(ScreenOf(0, 0));
    EXPECT_TRUE(hall.IsSelected());
    EXPECT_EQ(log.events, (std::vector<std::string>{"Hall:select", "Hall:up"}));

    log.events.clear();
    Tap(ScreenOf(0, 0));
    EXPECT_EQ(log.events, (std::vector<std::string>{"Hall:up"})) << "selected already: the tap still counts";

    log.events.clear();
    // The press drops the old selection before it makes the new one, so Hall:deselect comes before
    // Shop:select.
    Tap(ScreenOf(2, 0));
    EXPECT_EQ(log.events, (std::vector<std::string>{"Hall:deselect", "Shop:select", "Shop:up", "Shop:deselect"}));

    // Selects the hall again, and the log is cleared afterwards so that just the press on empty
    // ground shows.
    Tap(ScreenOf(0, 0));
    log.events.clear();
    Tap(ScreenOf(-2, 0));
    EXPECT_EQ(log.events, (std::vector<std::string>{"Hall:deselect"})) << "a press on nothing";

    // Switching the detector off deselects it.
    Tap(ScreenOf(0, 0));
    log.events.clear();
    // The deselect comes from the call itself, with no Update in between.
    hall.SetEnabled(false);
    EXPECT_EQ(log.events, (std::vector<std::string>{"Hall:deselect"}));
    (void)shop;
}

TEST_F(InputTest, HandlersThatDestroyCancelOrThrowLeaveInputWorking) {
    Selectable& hall = Building("Hall", {0, 0, 0});
    input.PointerDown(0, ScreenOf(0, 0));
    input.Update(0.016f);
    hall.Object().Destroy();
    // Destroys the object for real between press and release, so the release must cope with a
    // selection that no longer exists.
    world.FlushDestroyed();
    input.PointerUp(0, ScreenOf(0, 0));
    input.Update(0.016f);
    EXPECT_EQ(log.events, (std::vector<std::string>{"Hall:select", "Hall:deselect"})) << "deselected as it goes, no tap after";

    // A handler that cancels input in the middle of an event.
    Building("Shop", {2, 0, 0});
    // Runs while Update is still delivering events, with the release waiting in the queue, so the
    // finger list is emptied in the middle of its own dispatch.
    input.OnFingerDown.Add(this, [&](const Finger&) { input.CancelAll(); });
    input.PointerDown(0, ScreenOf(2, 0));
    input.PointerUp(0, ScreenOf(2, 0));
    input.Update(0.016f);
    EXPECT_TRUE(input.AllFingers().empty());
    EXPECT_EQ(log.events.back(), "Shop:deselect");

    // A throwing handler is logged; the finger and the events after it go on.
    input.OnFingerDown.Remove(this);
    input.OnFingerDown.Add(this, [](const Finger&) { throw std::runtime_error("boom"); });
    log::Capture captured;
    log.events.clear();
    input.PointerDown(0, ScreenOf(2, 0));
    input.PointerUp(0, ScreenOf(2, 0));
    input.Update(0.016f);
    // The exception must not leave Update: it becomes one logged error, and the selection and the
    // tap go on as if the handler had returned.
    EXPECT_EQ(captured.Count(log::Level::Error, "boom"), 1);
    EXPECT_EQ(log.events, (std::vector<std::string>{"Shop:select", "Shop:up", "Shop:deselect"}));
}

TEST_F(InputTest, UiPressesGoToTheirWidgetWithClicksOnlyWithoutDrag) {
    SceneObject& canvas = Canvas();
    // Spans 100 to 300 across and 100 to 200 up; the presses below are chosen against these edges.
    SceneObject& button = Panel(canvas, {100, 100}, {200, 100});
    auto& probe = button.AddComponent<ProbeWidget>();
    // A child graphic without its own handler passes presses to the widget above it.
    SceneObject& label = Panel(button, {10, 10}, {50, 50});

    // The point lies on the label, which covers 110 to 160 both ways, so the press has to climb to
    // the button to be recorded.
    Tap({120, 120});
    EXPECT_EQ(probe.events, (std::vector<std::string>{"down", "up", "click"}));

    probe.events.clear();
    input.PointerDown(1, {150, 150});
    input.Update(0.016f);
    // The first move, 20 pixels, passes the threshold and gives begin and drag; the second gives
    // another drag. Each carries its own delta, so the last is (0, 5) and not the frame's total of
    // 25.
    input.PointerMove(1, {150, 170});
    input.PointerMove(1, {150, 175});
    input.Update(0.016f);
    EXPECT_EQ(probe.lastDelta, Vec2(0, 5));
    input.PointerUp(1, {150, 175});
    input.Update(0.016f);
    EXPECT_EQ(probe.events, (std::vector<std::string>{"down", "begin", "drag", "drag", "up", "end"}));

    // Released outside after a small move: up, no click.
    probe.events.clear();
    // Raised so that the 30-pixel move below is no drag; the click is then missing just because x
    // = 320 lies beyond the button's right edge at 300.
    input.SetDragThreshold(1000);
    input.PointerDown(0, {290, 150});
    input.PointerUp(0, {320, 150});
    input.Update(0.016f);
    EXPECT_EQ(probe.events, (std::vector<std::string>{"down", "up"}));

    probe.events.clear();
    input.PointerDown(0, {150, 150});
    input.Update(0.016f);
    // Acts at once, without an Update, and the widget hears cancel in place of up, so it can tell
    // an aborted press from a finished one.
    input.CancelAll();
    EXPECT_EQ(probe.events, (std::vector<std::string>{"down", "cancel"}));
    (void)label;
}

TEST_F(InputTest, FingersGiveTheCameraItsDragAndPinch) {
    SceneObject& canvas = Canvas();
    Panel(canvas, {0, 0}, {100, 100});

    input.PointerDown(0, {300, 300});
    input.PointerDown(1, {500, 300});
    input.PointerDown(2, {50, 50}); // over the panel
    input.Update(0.016f);
    auto all = input.GetFingers();
    // Passing true leaves out fingers that went down over UI, so a camera does not move from
    // touches on a panel.
    auto onWorld = input.GetFingers(true);
    EXPECT_EQ(all.size(), 3u);
    ASSERT_EQ(onWorld.size(), 2u);
    EXPECT_EQ(InputSystem::ScreenDelta(onWorld), Vec2::Zero()) << "no movement in the press frame";

    input.PointerMove(0, {250, 320});
    input.PointerMove(1, {550, 320});
    input.Update(0.016f);
    onWorld = input.GetFingers(true);
    // The centres are means of the finger positions: x stays (250 + 550) / 2 = 400 and y goes from
    // 300 to 320, which makes the delta (0, 20).
    EXPECT_EQ(InputSystem::LastScreenCenter(onWorld), Vec2(400, 300));
    EXPECT_EQ(InputSystem::ScreenCenter(onWorld), Vec2(400, 320));
    EXPECT_EQ(InputSystem::ScreenDelta(onWorld), Vec2(0, 20));
    // The fingers were 200 pixels apart and are now 300, and 300 / 200 is 1.5. A single finger has
    // no spread, so its scale is the neutral 1.
    EXPECT_FLOAT_EQ(InputSystem::PinchScale(onWorld), 1.5f);
    EXPECT_FLOAT_EQ(InputSystem::PinchScale({onWorld[0]}), 1.0f);
    // Two updates have run, but the press frame does not count, so the age is one step.
    EXPECT_NEAR(input.FindFinger(0)->age, 0.016f, 1e-6f);

    // A released finger stays listed for its frame but is no longer down.
    input.PointerUp(0, {250, 320});
    input.Update(0.016f);
    // The released finger and the one over the panel are both left out here, while AllFingers
    // still lists all three until the next Update.
    EXPECT_EQ(input.GetFingers(true).size(), 1u);
    EXPECT_EQ(input.AllFingers().size(), 3u);
    input.Update(0.016f);
    EXPECT_EQ(input.AllFingers().size(), 2u);

    // Events of unknown pointers are ignored.
    input.PointerMove(7, {1, 1});
    input.PointerUp(7, {1, 1});
    input.Update(0.016f);
    EXPECT_EQ(input.AllFingers().size(), 2u);
}

} // namespace
