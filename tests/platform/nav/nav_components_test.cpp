// Walkable shapes and box cuts authored on scene objects.
#include <gtest/gtest.h>

#include "TestServices.h"
#include "platform/context/Context.h"
#include "platform/log/Log.h"
#include "platform/nav/NavComponents.h"
#include "platform/nav/NavWorld.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneWorld.h"

namespace terminus {
namespace {

// The reference to the scene world is fetched last, once the context is current and the services
// are built; moved further up it would look for a world too early.
struct NavComponentsTest : ::testing::Test {
    Context ctx;
    ContextScope scope{ctx};
    terminus::testing::BuiltServices services{ctx, BuildPlatformServices};
    SceneWorld& world = SceneWorld::Current();

    // The component types must be registered before a scene is loaded, since the scene text names
    // them by string.
    void SetUp() override { RegisterNavComponents(ComponentRegistry::Current()); }

    // Uses EXPECT because ASSERT needs a function that returns void. The result is the first root;
    // at() throws if the scene has none.
    SceneObject& Load(const char* text) {
        std::string error;
        EXPECT_TRUE(world.LoadScene("S", json::Parse(text).value(), &error)) << error;
        return *world.Roots("S").at(0);
    }
    // A point counts as walkable if the mesh lies within 0.05 of it, which allows for rounding but
    // not for a point well inside a cut.
    bool Walkable(nav::NavWorld& nav, const Vec3& p) { return nav.Nearest(p, nav::kAllTags, nav::kAllGraphs, 0.05f).has_value(); }
};

TEST_F(NavComponentsTest, ShapesFollowTheirObjectsIntoTheirGraphs) {
    // Created before the load, so that the warnings counted at the end are caught whichever step
    // gives them.
    log::Capture capture;
    Load(R"({"name": "S", "objects": [{"name": "Root", "transform": {"position": [10, 0, 0]}, "children": [
        {"name": "Box", "transform": {"position": [0, 2, 5], "rotation": [0, 90, 0]},
         "components": [{"type": "NavShape", "fields": {"graphs": [1], "tag": 1, "size": [4, 2]}}]},
        {"name": "Poly", "active": false,
         "components": [{"type": "NavShape", "fields": {"graphs": [0, 2], "outline": [[0, 0], [1, 0], [0, 1]]}}]},
        {"name": "Bad", "components": [{"type": "NavShape", "fields": {"graphs": [0, 40], "tag": 16, "size": [0, 2]}}]}
    ]}]})");
    auto graphs = CollectNavGraphs(world.Roots("S"), 2);
    ASSERT_EQ(graphs.size(), 3u);
    ASSERT_EQ(graphs[1].shapes.size(), 1u);
    const nav::WalkableShape& box = graphs[1].shapes[0];
    EXPECT_EQ(box.tag, 1);
    // The height comes from the object's world position, 0 from Root plus 2 from Box.
    EXPECT_FLOAT_EQ(box.y, 2);
    // 4 wide along local x, turned 90 degrees: 4 deep along world z around (10, 5).
    float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
    for (auto p : box.outline) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
    }
    EXPECT_NEAR(minX, 9, 1e-4);
    EXPECT_NEAR(maxX, 11, 1e-4);
    EXPECT_NEAR(minZ, 3, 1e-4);
    EXPECT_NEAR(maxZ, 7, 1e-4);
    // The inactive outline counts (membership is data); the shape with refused fields has no size.
    ASSERT_EQ(graphs[0].shapes.size(), 1u);
    EXPECT_EQ(graphs[2].shapes.size(), 1u);
    // Outline point (1, 0) plus Root's x of 10.
    EXPECT_NEAR(graphs[0].shapes[0].outline[1].x, 11, 1e-4);
    // One warning for each refused field: graph 40, tag 16 and the size with a zero side.
    EXPECT_EQ(capture.Count(log::Level::Warning, "of component 'NavShape' on 'Bad'"), 3);
}

TEST_F(NavComponentsTest, ACutTakesPartWhileActiveFollowsItsObjectAndLeavesWithIt) {
    SceneObject& root = Load(R"({"name": "S", "objects": [{"name": "Root", "children": [
        {"name": "Cut", "transform": {"position": [5, 0, 5], "scale": [2, 1, 1]},
         "components": [{"type": "NavBoxCut", "fields": {"size": [2, 2, 2]}}]}]}]})");
    SceneObject& cutObj = *root.Find("Cut");
    auto* cut = cutObj.GetComponent<NavBoxCut>();
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->CutId(), 0u) << "no NavWorld yet";
    // Size 2 gives a half extent of 1, doubled by the x scale. On the ground the cut covers x 3 to
    // 7 and z 4 to 6.
    EXPECT_FLOAT_EQ(cut->WorldBox().halfExtents.x, 2);

    // A NavWorld made after the cut was enabled gets it at the next update.
    nav::NavWorld& nav = ctx.Make<nav::NavWorld>();
    ASSERT_TRUE(nav.Load({nav::GraphData{{nav::WalkableShape::Box(-20, -20, 20, 20)}}}));
    world.Update(0.1f, 0.1f);
    // An id of 0 means not registered. The update hands the cut to the NavWorld, but the mesh
    // changes only at the refresh.
    EXPECT_NE(cut->CutId(), 0u);
    EXPECT_TRUE(Walkable(nav, {5, 0, 5})) << "cuts wait for the refresh";
    ASSERT_TRUE(nav.RefreshCuts());
    EXPECT_FALSE(Walkable(nav, {5, 0, 5}));
    EXPECT_FALSE(Walkable(nav, {6.5f, 0, 5})) << "scaled along x";
    EXPECT_TRUE(Walkable(nav, {5, 0, 6.8f}));

    cutObj.SetPosition({-5, 0, -5});
    // A move needs both steps: the update passes on the new box, then the refresh cuts it out and
    // restores the old place.
    world.Update(0.1f, 0.1f);
    ASSERT_TRUE(nav.RefreshCuts());
    EXPECT_TRUE(Walkable(nav, {5, 0, 5}));
    EXPECT_FALSE(Walkable(nav, {-5, 0, -5}));

    cutObj.SetActive(false);
    // No world update here: switching the object off or on reaches the NavWorld directly, and only
    // the refresh is needed.
    ASSERT_TRUE(nav.RefreshCuts());
    EXPECT_TRUE(Walkable(nav, {-5, 0, -5}));
    cutObj.SetActive(true);
    ASSERT_TRUE(nav.RefreshCuts());
    EXPECT_FALSE(Walkable(nav, {-5, 0, -5}));

    // A rescan keeps the cut.
    ASSERT_TRUE(nav.Load({nav::GraphData{{nav::WalkableShape::Box(-20, -20, 20, 20)}}}));
    // No refresh in between, so Load itself must have applied the registered cut.
    EXPECT_FALSE(Walkable(nav, {-5, 0, -5}));

    cutObj.Destroy();
    // Destroy only marks the object; the cut leaves the NavWorld once the destroyed objects are
    // flushed.
    world.FlushDestroyed();
    ASSERT_TRUE(nav.RefreshCuts());
    EXPECT_TRUE(Walkable(nav, {-5, 0, -5}));
}

} // namespace
} // namespace terminus
