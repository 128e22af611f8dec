/*
 * Checks ray casts against box colliders, first through the world-wide queries in physics and then
 * on single boxes. The fixture stands up a context, its services and the current scene world, and
 * Box adds one object with one collider to that world. The query tests move from the nearest hit
 * to layer masks, switched-off colliders and maximum distance. The single-box tests compare
 * distances and bounds with values worked out by hand from rotation, scale and centre. The last
 * test builds a collider from JSON and hits it with a masked ray.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "TestServices.h"
#include "platform/context/Context.h"
#include "platform/physics/Physics.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneWorld.h"

using namespace terminus;

namespace {

// Members are built in declaration order, so the context is in scope and its services exist before
// SceneWorld::Current() is asked for.
struct ColliderTest : ::testing::Test {
    Context ctx;
    ContextScope scope{ctx};
    terminus::testing::BuiltServices services{ctx, BuildPlatformServices};
    SceneWorld& world = SceneWorld::Current();

    BoxCollider& Box(const std::string& name, const Vec3& pos, const Vec3& size = Vec3::One(), const std::string& layer = "Default") {
        SceneObject& o = world.CreateObject(name);
        o.SetPosition(pos);
        o.SetLayer(layer);
        auto& c = o.AddComponent<BoxCollider>();
        c.SetSize(size);
        return c;
    }
    // Straight down from high above (x, z).
    static Ray Down(float x, float z) { return Ray({x, 100, z}, {0, -1, 0}); }
};

TEST_F(ColliderTest, NearestHitInMaskSkippingDisabledInactiveAndMaskedColliders) {
    BoxCollider& top = Box("Top", {0, 5, 0});
    BoxCollider& middle = Box("Middle", {0, 3, 0}, Vec3::One(), "Buildings");
    BoxCollider& bottom = Box("Bottom", {0, 1, 0}, Vec3::One(), "Buildings");

    // The unit box at y = 5 has its top face at 5.5, so a ray starting at y = 100 travels 94.5.
    auto hit = physics::Raycast(world, Down(0, 0));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, &top);
    EXPECT_NEAR(hit->distance, 100 - 5.5f, 1e-4f);
    EXPECT_NEAR(hit->point.y, 5.5f, 1e-4f);

    EXPECT_EQ(physics::Raycast(world, Down(0, 0), LayerMask::Of({"Buildings"}))->collider, &middle) << "masked layer skipped";

    middle.SetEnabled(false);
    EXPECT_EQ(physics::Raycast(world, Down(0, 0), LayerMask::Of({"Buildings"}))->collider, &bottom) << "disabled skipped";

    // Enabled again first, so that the inactive object is the one remaining reason for the skip.
    middle.SetEnabled(true);
    middle.Object().SetActive(false);
    EXPECT_EQ(physics::Raycast(world, Down(0, 0), LayerMask::Of({"Buildings"}))->collider, &bottom) << "inactive skipped";

    EXPECT_FALSE(physics::Raycast(world, Down(3, 0))) << "beside every box";
    EXPECT_FALSE(physics::Raycast(world, Down(0, 0), LayerMask::Nothing()));
    // From y = 100 a length of 90 ends at y = 10, still above the top face at 5.5.
    EXPECT_FALSE(physics::Raycast(world, Down(0, 0), LayerMask::Everything(), 90.0f)) << "beyond the maximum distance";

    // Middle is still inactive here, which leaves two hits, listed nearest first.
    auto all = physics::RaycastAll(world, Down(0, 0));
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].collider, &top);
    EXPECT_EQ(all[1].collider, &bottom);
}

TEST_F(ColliderTest, BoxFollowsRotationScaleAndCentreOfItsObject) {
    // A 2x2 square turned 45 degrees reaches sqrt(2) from its centre along z: a ray at z = 1.2 hits it,
    // while the unturned square would be missed.
    BoxCollider& turned = Box("Turned", {0, 0, 0}, {2, 2, 2});
    Ray alongX({-10, 0, 1.2f}, {1, 0, 0});
    EXPECT_FALSE(turned.Raycast(alongX));
    turned.Object().SetRotation(Quat::Euler(0, 45, 0));
    auto d = turned.Raycast(alongX);
    ASSERT_TRUE(d);
    // Entry where |x| + |z| = sqrt(2) on the far side of the centre: x = -(sqrt2 - 1.2).
    EXPECT_NEAR(*d, 10 - (std::sqrt(2.0f) - 1.2f), 1e-3f);

    // The world bounds stay aligned to the axes and grow around the turned box. Its half width
    // becomes cos 45 + sin 45 = 1.414, while y keeps 1 because the turn is about y.
    Bounds b = turned.WorldBounds();
    EXPECT_NEAR(b.Extents().x, std::sqrt(2.0f), 1e-4f);
    EXPECT_NEAR(b.Extents().y, 1.0f, 1e-4f);

    // Centre offset and a scaled parent.
    SceneObject& parent = world.CreateObject("Parent");
    parent.SetLocalScale({2, 2, 2});
    parent.SetPosition({20, 0, 0});
    SceneObject& child = world.CreateObject("Child", &parent);
    auto& box = child.AddComponent<BoxCollider>();
    box.SetCenter({1, 0, 0}); // world centre (22, 0, 0), world size 2
    // This ray runs through the child's own origin and misses, since the box spans x 21 to 23.
    EXPECT_FALSE(box.Raycast(Down(20, 0)));
    auto h = box.Raycast(Down(22.9f, 0));
    ASSERT_TRUE(h);
    EXPECT_NEAR(*h, 99.0f, 1e-3f);
    Bounds wb = box.WorldBounds();
    EXPECT_NEAR(wb.center.x, 22, 1e-4f);
    EXPECT_NEAR(wb.size.x, 2, 1e-4f);

    // A ray starting inside reports distance 0; a flattened object has no area.
    EXPECT_EQ(box.Raycast(Ray({22, 0, 0}, {0, 1, 0})), 0.0f);
    // A zero y scale leaves the box no height, so even a ray through its centre misses.
    child.SetLocalScale({1, 0, 1});
    EXPECT_FALSE(box.Raycast(Down(22, 0)));
}

TEST_F(ColliderTest, AuthoredFromData) {
    ComponentRegistry& registry = ComponentRegistry::Current();
    // The template names its component by a type string, so the physics types are registered
    // before it is read and instantiated.
    RegisterPhysicsComponents(registry);
    auto tmpl = SceneTemplate::FromJson(json::Value::parse(R"({"name": "Room", "layer": "Buildings",
        "components": [{"type": "BoxCollider", "fields": {"center": [0, 1, 0], "size": [4, 2, 6]}}]})"));
    ASSERT_TRUE(tmpl);
    SceneObject& room = world.Instantiate(*tmpl);
    auto* c = room.GetComponent<BoxCollider>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Center(), Vec3(0, 1, 0));
    EXPECT_EQ(c->Size(), Vec3(4, 2, 6));
    // The box reaches 2 along x and 3 along z, so this ray lands just inside a corner. With the
    // two sizes swapped, z = 2.9 would miss. The mask also proves that the template's layer
    // reached the object.
    EXPECT_EQ(physics::Raycast(world, Down(1.9f, 2.9f), LayerMask::Of({"Buildings"}))->collider, c);
}

} // namespace
