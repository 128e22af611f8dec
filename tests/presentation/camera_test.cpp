/*
 * Drives a camera with a MyDragCamera through simulated finger, wheel and focus input and checks
 * where it ends up. A test sets the component's fields, feeds InputSystem or CameraManager, lets
 * frames run, then compares the camera's position and size, or the ground point at the centre of
 * the view, with values worked out from the Camera's own projection. Dragging and gliding need
 * frames to show, whereas a direct zoom and the replacing of a running focus act within the call.
 * The last two tests cover a manager without a drag camera and the reading of scene fields.
 */
#include <cmath>

#include "platform/ui/Accessibility.h"
#include "presentation/CameraManager.h"
#include "presentation/PresentationTestSupport.h"

namespace terminus::testing {
namespace {

// Sensitivity 1 makes the camera move by exactly the ground distance the finger covers, which is
// what ExpectedMove works out. Inertia is 0 unless a test turns it on.
struct DragCameraTest : PresentationTest {
    SceneObject* cam = nullptr;
    MyDragCamera* drag = nullptr;

    void SetUp() override {
        BuildBootObjServices(ctx);
        cam = &MakeCamera();
        drag = &cam->AddComponent<MyDragCamera>();
        drag->cameraStartPos = {0, 60, -70};
        drag->Sensitivity = 1;
        drag->Inertia = 0;
        // Runs after the fields are set, so each test starts from a camera that has had its first
        // update with them.
        Frame();
    }
    // The ground point at the centre of the view.
    Vec3 Center(float height = 0) { return *cam->GetComponent<Camera>()->ViewportPointOnPlane({0.5f, 0.5f}, height); }
    // The world movement the camera makes for a finger moving from `a` to `b`.
    Vec3 ExpectedMove(Vec2 a, Vec2 b) { return -cam->GetComponent<Camera>()->ScreenDeltaOnPlane(a, b, 0); }
};

TEST_F(DragCameraTest, DampeningAtOrBelowZeroMovesWithTheFingerAndStopsDead) {
    // The second pass goes on from where the first one left the camera, so the start position is
    // read again each time.
    for (float dampening : {0.0f, -1.0f}) {
        SCOPED_TRACE(dampening);
        drag->Dampening = dampening;
        // Inertia is on to show that it adds no glide when there is no dampening.
        drag->Inertia = 0.5f;
        Vec3 start = cam->Position();
        InputSystem& input = InputSystem::Current();
        input.PointerDown(1, {500, 900});
        Frame();
        EXPECT_EQ(cam->Position(), start); // a press alone does not move
        input.PointerMove(1, {600, 1000});
        Frame();
        Vec3 expected = start + ExpectedMove({500, 900}, {600, 1000});
        EXPECT_NEAR(cam->Position().x, expected.x, 1e-3);
        EXPECT_NEAR(cam->Position().z, expected.z, 1e-3);
        EXPECT_FLOAT_EQ(cam->Position().y, start.y);
        input.PointerUp(1, {600, 1000});
        Frame();
        Vec3 released = cam->Position();
        // Half a second is about 30 frames in which any leftover movement would show up; the
        // comparison with the released position is exact.
        RunSeconds(0.5f);
        EXPECT_EQ(cam->Position(), released);
        EXPECT_EQ(drag->RemainingDelta(), Vec3::Zero());
    }
}

TEST_F(DragCameraTest, PositiveDampeningLagsThenGlidesAndSlowsAfterRelease) {
    drag->Dampening = 10;
    drag->Inertia = 0.5f;
    Vec3 start = cam->Position();
    InputSystem& input = InputSystem::Current();
    input.PointerDown(1, {500, 900});
    Frame();
    input.PointerMove(1, {700, 900});
    Frame();
    // The view size does not change during a drag, so the ground distance for the two screen
    // points can be worked out after the camera has moved.
    Vec3 full = ExpectedMove({500, 900}, {700, 900});
    float moved = cam->Position().x - start.x;
    // A frame lasts 1/60 s. With a dampening of 10 the first frame covers 1 - e^(-10/60), about
    // 0.154 of the finger's movement, and the rest is left for later frames.
    float f = 1 - std::exp(-10.0f / 60);
    EXPECT_NEAR(moved, full.x * f, 1e-3); // the dampening formula's share of the movement
    input.PointerUp(1, {700, 900});
    Frame();
    // The length of the first step after the release, taken without its sign, because the camera
    // moves against the finger and x goes down here.
    float prevStep = std::fabs(cam->Position().x - start.x - moved);
    EXPECT_GT(prevStep, 0); // keeps gliding after release
    for (int i = 0; i < 5; ++i) {
        float before = cam->Position().x;
        Frame();
        float step = std::fabs(cam->Position().x - before);
        EXPECT_LT(step, prevStep); // slowing down
        prevStep = step;
    }
    // Bounds the whole path, drag and glide together, to one and a half times the finger's own
    // movement.
    EXPECT_LT(std::fabs(cam->Position().x - start.x), std::fabs(full.x) * 1.5f);
}

TEST_F(DragCameraTest, DragStopsAtTheRangeEdges) {
    drag->Dampening = 0;
    drag->rangeX[0] = -10;
    drag->rangeX[1] = 10;
    drag->rangeZ[0] = -80;
    drag->rangeZ[1] = -60;
    InputSystem& input = InputSystem::Current();
    input.PointerDown(1, {540, 900});
    Frame();
    for (int i = 1; i <= 20; ++i) {
        // The finger goes left and down, so the camera goes towards +x and +z and meets the upper
        // end of both ranges. The 20 steps add up to 2000 pixels each way, far more than the
        // ranges allow, and the camera must rest exactly on the limits.
        input.PointerMove(1, {540.0f - 100.0f * static_cast<float>(i), 900.0f - 100.0f * static_cast<float>(i)});
        Frame();
    }
    EXPECT_FLOAT_EQ(cam->Position().x, 10);
    EXPECT_FLOAT_EQ(cam->Position().z, -60);
    EXPECT_FLOAT_EQ(cam->Position().y, 60);
}

TEST_F(DragCameraTest, FocusGlideEndsWithThePointInTheCentreAndRunsItsAction) {
    int arrived = 0;
    Vec3 target{30, 0, 40};
    CameraManager::GetInstance()->OnCameraFocus(target, false, [&] { ++arrived; });
    Frame();
    EXPECT_TRUE(CameraManager::GetInstance()->IsMoving());
    // Long enough for the glide to end. The action must have run once by then, not once per frame
    // after arrival.
    RunSeconds(0.6f);
    EXPECT_FALSE(CameraManager::GetInstance()->IsMoving());
    EXPECT_EQ(arrived, 1);
    EXPECT_NEAR(Center().x, 30, 1e-2);
    EXPECT_NEAR(Center().z, 40, 1e-2);
    EXPECT_FLOAT_EQ(cam->Position().y, 60);

    // With reduced motion the camera is there at the next step, and the action has run.
    UiAccess::Current().SetReducedMotion(true);
    CameraManager::GetInstance()->OnCameraFocus({-20, 0, 10}, false, [&] { ++arrived; });
    // A single frame stands in for the whole glide; the count goes from 1 to 2 because both focus
    // calls share the counter.
    Frame();
    EXPECT_FALSE(CameraManager::GetInstance()->IsMoving());
    EXPECT_EQ(arrived, 2);
    EXPECT_NEAR(Center().x, -20, 1e-2);
    EXPECT_NEAR(Center().z, 10, 1e-2);
}

TEST_F(DragCameraTest, ASecondFocusRunsTheFirstActionAtOnceAndGlidesToItsOwnTarget) {
    std::vector<int> order;
    drag->OnCameraFocus({30, 0, 40}, false, [&] { order.push_back(1); });
    RunSeconds(0.2f);
    drag->OnCameraFocus({-20, 5, 10}, false, [&] { order.push_back(2); });
    // No frame runs between the second call and this check, so the first action was run by the
    // second call itself. A caller waiting for its focus to end is not left hanging when another
    // focus takes over.
    EXPECT_EQ(order, std::vector<int>{1});
    RunSeconds(0.6f);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    // The second target lies at height 5, so it is looked up on the plane at that height. The view
    // is slanted, so the ground point at the centre of the screen has another z.
    EXPECT_NEAR(Center(5).x, -20, 1e-2);
    EXPECT_NEAR(Center(5).z, 10, 1e-2);
}

TEST_F(DragCameraTest, ZeroPointFocusCentresTheGroundBelowTheTarget) {
    // With the second argument true the target's height of 8 is ignored, and the ground point (10,
    // 0, 20) comes to the centre. The empty action must be accepted too.
    drag->OnCameraFocus({10, 8, 20}, true, {});
    RunSeconds(0.6f);
    EXPECT_NEAR(Center(0).x, 10, 1e-2);
    EXPECT_NEAR(Center(0).z, 20, 1e-2);
}

TEST_F(DragCameraTest, FollowKeepsTheTargetCentredUnlessDraggingIsOff) {
    SceneObject& bus = World().CreateObject("Bus");
    bus.SetPosition({5, 0, 5});
    CameraManager::GetInstance()->StartFollow(&bus);
    Frame();
    EXPECT_NEAR(Center().x, 5, 1e-2);
    EXPECT_NEAR(Center().z, 5, 1e-2);
    // Turning dragging off suspends the follow without ending it: the bus moves on while the view
    // stays, and one frame after dragging is back the camera has caught up.
    CameraManager::GetInstance()->SetCanDrag(false);
    bus.SetPosition({40, 0, 30});
    Frame();
    EXPECT_NEAR(Center().x, 5, 1e-2); // suspended
    CameraManager::GetInstance()->SetCanDrag(true);
    Frame();
    EXPECT_NEAR(Center().x, 40, 1e-2);
    EXPECT_NEAR(Center().z, 30, 1e-2);
    CameraManager::GetInstance()->EndFollow();
    EXPECT_FALSE(drag->IsFollowing());
    // Following a null target is the same as not following.
    CameraManager::GetInstance()->StartFollow(nullptr);
    EXPECT_FALSE(drag->IsFollowing());
}

TEST_F(DragCameraTest, WheelZoomStaysInItsRangeAndKeepsThePointUnderThePointer) {
    Camera& c = *cam->GetComponent<Camera>();
    drag->zoomRange[0] = 20;
    drag->zoomRange[1] = 60;
    InputSystem& input = InputSystem::Current();
    const Vec2 pointer{300, 1200};
    // Taken before the zoom, as the wheel must leave this same ground point under the pointer.
    const Vec3 ground = *c.ScreenPointOnPlane(pointer, 0);
    input.MouseWheel(2, pointer);
    Frame();
    // Each wheel step divides the size by 1.1, so two steps take the start size of 40 to about
    // 33.06.
    EXPECT_NEAR(c.OrthographicSize(), 40 / (1.1f * 1.1f), 1e-3);
    Vec3 under = *c.ScreenPointOnPlane(pointer, 0);
    EXPECT_NEAR(under.x, ground.x, 1e-3);
    EXPECT_NEAR(under.z, ground.z, 1e-3);
    EXPECT_FLOAT_EQ(cam->Position().y, 60);

    // Fifty steps in and a hundred steps out would both overshoot by far, so the size has to land
    // exactly on 20 and then on 60.
    for (float steps : {50.0f, -100.0f}) {
        input.MouseWheel(steps, pointer);
        Frame();
        EXPECT_FLOAT_EQ(c.OrthographicSize(), steps > 0 ? 20 : 60) << steps;
    }
    // Off while dragging is off (the tutorial holds the view).
    CameraManager::GetInstance()->SetCanDrag(false);
    CameraManager::GetInstance()->Zoom(3);
    EXPECT_FLOAT_EQ(c.OrthographicSize(), 60);
}

TEST_F(DragCameraTest, ZoomKeepsTheCameraInsideItsRange) {
    drag->rangeX[0] = -5;
    drag->rangeX[1] = 5;
    drag->rangeZ[0] = -75;
    drag->rangeZ[1] = -65;
    // Zooming in towards a far corner would carry the camera past the range.
    drag->ZoomAt(5, {1080, 1920});
    EXPECT_FLOAT_EQ(drag->MinZoomSize(), 20) << "half the start size without an authored range";
    EXPECT_FLOAT_EQ(drag->MaxZoomSize(), 60);
    // Five steps give 40 / 1.61051, about 24.84. That is above the minimum of 20, so the size is
    // not clamped here while the position is.
    EXPECT_FLOAT_EQ(cam->GetComponent<Camera>()->OrthographicSize(), 40 / std::pow(1.1f, 5.0f));
    EXPECT_FLOAT_EQ(cam->Position().x, 5);
    EXPECT_FLOAT_EQ(cam->Position().z, -65);
}

TEST_F(DragCameraTest, TheViewPansAndGlidesWhileTheGameClockIsPaused) {
    drag->Dampening = 0;
    // Stops the game clock. The drag and the glide below must still advance, and the focus action
    // must still run.
    MyGameEntry::Time().SetPaused(true);
    Vec3 start = cam->Position();
    InputSystem& input = InputSystem::Current();
    input.PointerDown(1, {500, 900});
    Frame();
    input.PointerMove(1, {600, 900});
    Frame();
    EXPECT_NEAR(cam->Position().x, start.x + ExpectedMove({500, 900}, {600, 900}).x, 1e-3);
    input.PointerUp(1, {600, 900});
    Frame();
    int arrived = 0;
    drag->OnCameraFocus({30, 0, 40}, false, [&] { ++arrived; });
    RunSeconds(0.6f);
    EXPECT_EQ(arrived, 1);
    EXPECT_NEAR(Center().x, 30, 1e-2);
}

// Builds its own context instead of using the fixture, so no camera exists. The action has to run
// inside the call, as there is nothing that could arrive later and run it.
TEST(CameraManagerAlone, FocusWithoutADragCameraRunsTheActionAtOnce) {
    Context ctx;
    ContextScope scope(ctx);
    BuildServices(ctx);
    int ran = 0;
    CameraManager::GetInstance()->OnCameraFocus({1, 0, 1}, false, [&] { ++ran; });
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(CameraManager::GetInstance()->IsMoving());
}

TEST_F(DragCameraTest, SceneFieldsAreRead) {
    SceneObject& o = World().CreateObject("Cam2");
    ComponentRegistry& r = ComponentRegistry::Current();
    auto c = r.Create("MyDragCamera");
    ASSERT_TRUE(c);
    // The component is created by its registered name and handed over to the object, which owns it
    // from here on. The cast holds because that name is the one for MyDragCamera.
    auto& comp = static_cast<MyDragCamera&>(o.AddComponent(std::move(c)));
    // The ranges for x and zoom are written high to low on purpose: they must be stored in
    // ascending order, so {60, 20} becomes 20 and 60.
    json::Value fields = {{"rangeX", {90, -90}}, {"rangeZ", {-70, 90}}, {"cameraStartPos", {0, 60, -70}}, {"Sensitivity", 1.5},
                          {"Dampening", 0},      {"Inertia", 3},        {"zoomRange", {60, 20}},          {"zoomStep", 1.25}};
    // The result counts the fields that were accepted, here all eight. An Inertia of 3 counts as
    // accepted although it is clamped to 1.
    EXPECT_EQ(r.ApplyFields("MyDragCamera", comp, fields), 8);
    EXPECT_FLOAT_EQ(comp.zoomRange[0], 20);
    EXPECT_FLOAT_EQ(comp.zoomRange[1], 60);
    EXPECT_FLOAT_EQ(comp.zoomStep, 1.25f);
    EXPECT_EQ(r.ApplyFields("MyDragCamera", comp, {{"zoomRange", {0, 20}}, {"zoomStep", 0.5}}), 0) << "no zero size, no shrinking step";
    EXPECT_FLOAT_EQ(comp.rangeX[0], -90);
    EXPECT_FLOAT_EQ(comp.rangeX[1], 90);
    EXPECT_FLOAT_EQ(comp.cameraStartPos.y, 60);
    EXPECT_FLOAT_EQ(comp.Sensitivity, 1.5f);
    EXPECT_FLOAT_EQ(comp.Dampening, 0);
    EXPECT_FLOAT_EQ(comp.Inertia, 1); // clamped to its 0..1 range
}

} // namespace
} // namespace terminus::testing
