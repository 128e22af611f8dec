#include <gtest/gtest.h>

#include "TestServices.h"
#include "platform/context/Context.h"
#include "platform/input/Camera.h"
#include "platform/input/InputSystem.h"
#include "platform/input/Screen.h"
#include "platform/input/Selectable.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneWorld.h"

using namespace terminus;

namespace {

void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

struct CameraTest : ::testing::Test {
    Context ctx;
    ContextScope scope{ctx};
    terminus::testing::BuiltServices services{ctx, BuildPlatformServices};
    SceneWorld& world = SceneWorld::Current();

    CameraTest() { Screen::Current().SetSize(800, 600); }

    Camera& MakeCamera(const Vec3& pos, const Vec3& euler, float size = 5) {
        SceneObject& o = world.CreateObject("Main Camera");
        o.SetPosition(pos);
        o.SetRotation(Quat::Euler(euler));
        auto& cam = o.AddComponent<Camera>();
        cam.SetOrthographicSize(size);
        return cam;
    }
};

TEST_F(CameraTest, ProjectsOrthographicallyAndRoundTrips) {
    // Looking straight down from y = 10: screen right is +x, screen up is +z.
    Camera& top = MakeCamera({0, 10, 0}, {90, 0, 0});
    ExpectNear(top.WorldToScreenPoint({0, 0, 0}), {400, 300, 10});
    ExpectNear(top.WorldToScreenPoint({5.0f * 4 / 3, 0, 5}), {800, 600, 10});
    ExpectNear(top.WorldToViewportPoint({-5.0f * 4 / 3, 3, -5}), {0, 0, 7});
    ExpectNear(top.ViewportToWorldPoint({0.5f, 1, 2}), {0, 8, 5});

    // A tilted, turned camera: every point comes back where it was.
    Camera& tilted = MakeCamera({3, 20, -15}, {45, 30, 0}, 12);
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{10, 0, 4}, Vec3{-7, 2.5f, 30}, Vec3{3, 20, -15}}) {
        Vec3 s = tilted.WorldToScreenPoint(p);
        ExpectNear(tilted.ScreenToWorldPoint(s), p);
        ExpectNear(tilted.ViewportToWorldPoint(tilted.WorldToViewportPoint(p)), p);
    }
    // Moving along the view direction does not move the screen point.
    Vec3 forward = tilted.Object().Rotation() * Vec3{0, 0, 1};
    Vec3 a = tilted.WorldToScreenPoint({1, 0, 1}), b = tilted.WorldToScreenPoint(Vec3{1, 0, 1} + forward * 9);
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
    EXPECT_NEAR(b.z - a.z, 9, 1e-3f);

    // The aspect follows the screen.
    Screen::Current().SetSize(600, 600);
    ExpectNear(top.WorldToScreenPoint({5, 0, 5}), {600, 600, 10});
}

TEST_F(CameraTest, AWindowNarrowerThanTheMinimumAspectWidensTheView) {
    Camera& top = MakeCamera({0, 10, 0}, {90, 0, 0});
    top.SetMinAspect(0.9f);
    // Landscape and square windows keep the orthographic size.
    EXPECT_FLOAT_EQ(top.ViewHalfHeight(), 5);
    Screen::Current().SetSize(600, 600);
    EXPECT_FLOAT_EQ(top.ViewHalfHeight(), 5);
    // A portrait window sees as far to the sides as a 0.9 window would: half-width 4.5.
    Screen::Current().SetSize(450, 800);
    EXPECT_FLOAT_EQ(top.ViewHalfHeight(), 5 * 0.9f * 800 / 450);
    ExpectNear(top.WorldToScreenPoint({4.5f, 0, 0}), {450, 400, 10});
    ExpectNear(top.ScreenToWorldPoint({0, 400, 10}), {-4.5f, 0, 0});
    top.SetMinAspect(0); // off: the sides are cut
    ExpectNear(top.WorldToScreenPoint({5.0f * 450 / 800, 0, 0}), {450, 400, 10});
}

TEST_F(CameraTest, RayThroughAScreenPointMeetsAHorizontalPlane) {
    Camera& cam = MakeCamera({0, 10, -10}, {45, 0, 0});
    // The view centre looks at the origin.
    auto centre = cam.ViewportPointOnPlane({0.5f, 0.5f}, 0);
    ASSERT_TRUE(centre);
    ExpectNear(*centre, {0, 0, 0});
    // A plane one unit higher is met one unit earlier along z.
    ExpectNear(*cam.ViewportPointOnPlane({0.5f, 0.5f}, 1), {0, 1, -1});

    // The ray starts on the near plane and runs along forward; its hit projects back to its pixel.
    Vec2 pixel{650, 120};
    Ray r = cam.ScreenPointToRay(pixel);
    ExpectNear(r.direction, cam.Object().Rotation() * Vec3{0, 0, 1});
    auto hit = cam.ScreenPointOnPlane(pixel, 0);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->y, 0, 1e-4f);
    Vec3 back = cam.WorldToScreenPoint(*hit);
    EXPECT_NEAR(back.x, pixel.x, 1e-2f);
    EXPECT_NEAR(back.y, pixel.y, 1e-2f);

    // A drag of 80 pixels to the right moves the ground point by 80 / 800 of the view width.
    Vec3 d = cam.ScreenDeltaOnPlane({400, 300}, {480, 300}, 0);
    ExpectNear(d, {0.1f * 2 * 5 * 4 / 3, 0, 0});

    // A camera looking along the plane, or away from it, never meets it.
    Camera& level = MakeCamera({0, 10, 0}, {0, 0, 0});
    EXPECT_FALSE(level.ScreenPointOnPlane({400, 300}, 0));
    EXPECT_EQ(level.ScreenDeltaOnPlane({400, 300}, {500, 300}, 0), Vec3::Zero());
    Camera& up = MakeCamera({0, 10, 0}, {-90, 0, 0});
    EXPECT_FALSE(up.ScreenPointOnPlane({400, 300}, 0));
}

TEST_F(CameraTest, MainIsTheFirstActiveEnabledMainCamera) {
    EXPECT_EQ(Camera::Main(), nullptr);
    Camera& side = MakeCamera({0, 0, 0}, {0, 0, 0});
    side.SetMain(false);
    Camera& main = MakeCamera({0, 0, 0}, {0, 0, 0});
    EXPECT_EQ(Camera::Main(), &main);
    main.SetEnabled(false);
    EXPECT_EQ(Camera::Main(), nullptr);
    main.SetEnabled(true);
    main.Object().SetActive(false);
    EXPECT_EQ(Camera::Main(), nullptr);
    side.SetMain(true);
    EXPECT_EQ(Camera::Main(), &side);
}

TEST_F(CameraTest, CameraAndTapDetectorAreAuthoredFromData) {
    RegisterInputComponents(ComponentRegistry::Current());
    auto tmpl = SceneTemplate::FromJson(json::Value::parse(R"({"name": "Rig", "children": [
        {"name": "Main Camera", "transform": {"position": [0, 30, -30], "rotation": [45, 0, 0]},
         "components": [{"type": "Camera", "fields": {"orthographicSize": 8, "nearClipPlane": 1, "farClipPlane": 200}}]},
        {"name": "Minimap", "components": [{"type": "Camera", "fields": {"main": false, "orthographicSize": -1}}]},
        {"name": "Manager", "components": [{"type": "Selectable", "fields": {"deselectOnUp": false}}]}]})"));
    ASSERT_TRUE(tmpl);
    SceneObject& rig = world.Instantiate(*tmpl);
    Camera* main = Camera::Main();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(&main->Object(), rig.Find("Main Camera"));
    EXPECT_EQ(main->OrthographicSize(), 8);
    EXPECT_EQ(main->NearClipPlane(), 1);
    EXPECT_EQ(main->FarClipPlane(), 200);
    ExpectNear(*main->ViewportPointOnPlane({0.5f, 0.5f}, 0), {0, 0, 0});
    auto* minimap = rig.Find("Minimap")->GetComponent<Camera>();
    EXPECT_FALSE(minimap->IsMain());
    EXPECT_EQ(minimap->OrthographicSize(), 5) << "a size at or below zero is refused";
    EXPECT_FALSE(rig.Find("Manager")->GetComponent<Selectable>()->DeselectOnUp());
}

} // namespace
