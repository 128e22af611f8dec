/*
 * Runs NavWorld and its walkers on small flat floors and checks where they go. The usual path is
 * to load graphs, add cuts, refresh, create a walker with a destination, step the world and look
 * at the trail it left. A cut changes the mesh at RefreshCuts or at the end of a load, not when it
 * is added, and walkers with a destination search again when the mesh or the active graph changes.
 * Further tests cover nearest-point queries, scans spread over steps, meshes stored as bytes, and
 * what survives a refused load. Expected lengths follow from the floor sizes, with tolerances for
 * the 0.1 m cells and the margin kept from walls.
 */
#include <gtest/gtest.h>

#include <DetourNavMesh.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "TestServices.h"
#include "platform/context/Context.h"
#include "platform/nav/NavWorld.h"
#include "platform/random/Random.h"

using namespace terminus;
using namespace terminus::nav;

namespace {

// 32 cells of 0.1 m make tiles of 3.2 m, so even the small floors span many tiles. The tests of
// stepped scans and of cuts across tile borders depend on that.
BuildSettings TestSettings() {
    BuildSettings s;
    s.cellSize = 0.1f;
    s.tileSize = 32;
    return s;
}

// One corner lies at the origin, so positions in the tests read directly as distances from the
// floor's edges.
GraphData Floor(float w = 20, float d = 10) { return GraphData{{WalkableShape::Box(0, 0, w, d)}}; }

// Members are built in this order and torn down in reverse: the world comes after the services and
// lives in ctx, which outlasts the reference.
struct NavTest : ::testing::Test {
    Context ctx;
    ContextScope scope{ctx};
    terminus::testing::BuiltServices services{ctx, BuildPlatformServices};
    NavWorld& world = ctx.Make<NavWorld>(TestSettings());

    // A failed ASSERT leaves only this helper. The test is marked as failed, but its body carries
    // on after the call.
    void LoadOrFail(std::vector<GraphData> graphs, int active = 0) {
        const Status st = world.Load(std::move(graphs), active);
        ASSERT_TRUE(st.ok) << st.message;
    }

    // The destination must be set before the search. With a graph loaded the path is there when
    // SearchPath returns, so tests can read its length without a step. The caller owns the walker,
    // and dropping it takes it out of the world.
    std::unique_ptr<Walker> MakeWalker(Vec3 from, Vec3 to, float speed = 3.0f) {
        auto w = world.CreateWalker(from);
        w->SetMaxSpeed(speed);
        w->SetDestination(to);
        w->SearchPath();
        return w;
    }

    // Steps until the walker reaches its destination (or the frame budget ends); returns the trail.
    std::vector<Vec3> Walk(Walker& w, int frames, float dt = 1.0f / 60.0f) {
        std::vector<Vec3> trail{w.Position()};
        // Arrival is checked before each step, so a walker that is already there gives a trail of
        // one point.
        for (int i = 0; i < frames && !w.ReachedDestination(); ++i) {
            // This moves the world's other walkers too, not just w.
            world.Step(dt);
            trail.push_back(w.Position());
        }
        return trail;
    }
};

// The comparisons are strict and ignore the height, so a walker sliding exactly along a border
// counts as outside.
bool Inside(const Vec3& p, float minX, float minZ, float maxX, float maxZ) { return p.x > minX && p.x < maxX && p.z > minZ && p.z < maxZ; }

float MaxZ(const std::vector<Vec3>& trail) {
    float m = -1e9f;
    for (const Vec3& p : trail) m = std::max(m, p.z);
    return m;
}

// A wall from the near edge to z = 8 across the middle of the 20 x 10 floor.
constexpr BoxCut kWall{{10, 0, 4}, {0.5f, 1, 4}, 0};

// The cut only counts once RefreshCuts has run, so the refresh has to come before the walker's
// search for the first path to be the detour.
TEST_F(NavTest, PathGoesAroundAnEnabledBoxCutAndNeverThroughIt) {
    LoadOrFail({Floor()});
    world.AddBoxCut(kWall);
    ASSERT_TRUE(world.RefreshCuts().ok);
    auto w = MakeWalker({2, 0, 2}, {18, 0, 2});
    ASSERT_TRUE(w->HasPath());
    // By way of the wall's upper corners: hypot(7.5, 6) = 9.6 up to (9.5, 8), 1 across and 9.6
    // down again, 20.2 in all even without a margin.
    EXPECT_GT(w->RemainingDistance(), 20.0f); // around the wall, not the straight 16
    // 1200 frames are 20 s, or 60 m at 3 m/s, far more than the detour needs.
    auto trail = Walk(*w, 1200);
    EXPECT_TRUE(w->ReachedDestination());
    EXPECT_GT(MaxZ(trail), 8.0f);
    for (const Vec3& p : trail) ASSERT_FALSE(Inside(p, 9.5f, -1, 10.5f, 8.0f)) << p.x << "," << p.z;
}

// Shows the two stages of a cut change: it is first only pending, and walkers stay on their old
// path; the refresh then changes the mesh and its revision, and the walkers get a new path without
// being asked.
TEST_F(NavTest, CutChangesWaitForRefreshThenWalkersRepath) {
    LoadOrFail({Floor()});
    // Added disabled, so the first path runs straight through where the wall will be.
    const CutId cut = world.AddBoxCut(kWall, false);
    auto w = MakeWalker({2, 0, 2}, {18, 0, 2});
    EXPECT_NEAR(w->RemainingDistance(), 16.0f, 0.05f);
    for (int i = 0; i < 60; ++i) world.Step(1.0f / 60.0f); // about 3 m along
    const float straight = w->RemainingDistance();
    EXPECT_NEAR(straight, 13.0f, 0.1f);

    ASSERT_TRUE(world.SetCutEnabled(cut, true));
    EXPECT_TRUE(world.HasPendingCuts());
    world.Step(1.0f / 60.0f);
    EXPECT_LT(w->RemainingDistance(), straight); // still the old straight path
    const uint64_t revision = world.Revision();
    ASSERT_TRUE(world.RefreshCuts().ok);
    EXPECT_FALSE(world.HasPendingCuts());
    EXPECT_NE(world.Revision(), revision);
    // From about x = 5 the way round is hypot(4.5, 6) = 7.5, then 1, then 9.6, so about 18.1
    // against the 13 that were left.
    EXPECT_GT(w->RemainingDistance(), straight + 5.0f);
    auto trail = Walk(*w, 1200);
    EXPECT_TRUE(w->ReachedDestination());
    for (const Vec3& p : trail) ASSERT_FALSE(Inside(p, 9.5f, -1, 10.5f, 8.0f)) << p.x << "," << p.z;

    // Going back around the wall; removing it shortens the path to the straight line again.
    w->SetDestination({2, 0, 2});
    w->SearchPath();
    EXPECT_GT(w->RemainingDistance(), 20.0f);
    // Removal waits for the refresh as well, though the id is dead at once.
    ASSERT_TRUE(world.RemoveCut(cut));
    EXPECT_FALSE(world.SetCutEnabled(cut, true)); // a removed cut is gone
    ASSERT_TRUE(world.RefreshCuts().ok);
    // The tolerance is wider than before because the walker starts from where it stopped, which
    // need not be exactly (18, 2).
    EXPECT_NEAR(w->RemainingDistance(), 16.0f, 0.3f);
}

TEST_F(NavTest, CutsLargerThanTilesAndRotatedCutsAreAppliedWhole) {
    LoadOrFail({Floor(40, 20)});
    world.AddBoxCut({{20, 0, 10}, {15, 1, 6}, 0}); // spans about 10 x 4 tiles of 3.2 m
    world.AddBoxCut({{37, 0, 3}, {1.5f, 1, 1.5f}, 45}); // a diamond
    ASSERT_TRUE(world.RefreshCuts().ok);
    // These points run along the middle of the first cut, x 5 to 35 and z 4 to 16. If the cut
    // reached only the tiles around its border, the ones inside would stay walkable and a query
    // would return the point itself.
    for (float x = 6; x <= 34; x += 2) {
        auto p = world.Nearest({x, 0, 10});
        ASSERT_TRUE(p.has_value());
        EXPECT_FALSE(Inside(*p, 4.9f, 4.0f, 35.1f, 16.0f)) << "x=" << x << " -> " << p->x << "," << p->z;
    }
    // The diamond's sides lie 1.5 from its centre, nearer than its corners, so the closest way out
    // is about 1.5; the check at 1.4 leaves one cell of slack.
    auto p = world.Nearest({37, 0, 3});
    ASSERT_TRUE(p.has_value());
    // The diamond's corners lie 1.5 * sqrt(2) from its centre along the axes.
    EXPECT_GT(std::hypot(p->x - 37, p->z - 3), 1.4f);
    // Just past the corner of the square drawn around the diamond, which ends at x = 39.12 and z =
    // 0.88, so the floor here must be untouched.
    EXPECT_TRUE(world.Nearest({39.5f, 0, 0.6f}).has_value());
    EXPECT_NEAR(world.Nearest({39.5f, 0, 0.6f})->x, 39.5f, 0.05f); // a box corner cell would be cut
}

// The second box lies on top of the first and its tag wins where they overlap. That leaves a strip
// of tag 0 from z = 7 to 10 as the way round.
GraphData FloorWithTagOneBlock() { return GraphData{{WalkableShape::Box(0, 0, 20, 10), WalkableShape::Box(8, 0, 12, 7, 0, 1)}}; }

TEST_F(NavTest, TagMaskKeepsWalkerOutOfTagOneArea) {
    LoadOrFail({FloorWithTagOneBlock()});
    auto restricted = MakeWalker({2, 0, 2}, {18, 0, 2});
    // The mask has one bit per tag: 1 allows tag 0 only, 2 tag 1 only, and 3 both.
    restricted->SetTagMask(1);
    auto free = MakeWalker({2, 0, 2}, {18, 0, 2});
    free->SetTagMask(3);
    std::vector<Vec3> a{restricted->Position()}, b{free->Position()};
    // One step moves both walkers, so they share a loop that runs until the slower one is there.
    for (int i = 0; i < 1500 && !(restricted->ReachedDestination() && free->ReachedDestination()); ++i) {
        world.Step(1.0f / 60.0f);
        a.push_back(restricted->Position());
        b.push_back(free->Position());
    }
    EXPECT_TRUE(restricted->ReachedDestination());
    EXPECT_TRUE(free->ReachedDestination());
    // The forbidden box is shrunk by 0.05 on its sides, since the walker may follow the tag border
    // exactly and rounding can put it a hair inside.
    for (const Vec3& p : a) ASSERT_FALSE(Inside(p, 8.05f, -1, 11.95f, 6.95f)) << p.x << "," << p.z;
    EXPECT_GT(MaxZ(a), 6.99f); // along the tag border: tags are not walls, nothing is eroded there
    EXPECT_LT(MaxZ(b), 2.5f); // tags 0 and 1: straight through

    // Restricting the tags while walking re-paths at once.
    auto w = MakeWalker({2, 0, 2}, {18, 0, 2});
    EXPECT_NEAR(w->RemainingDistance(), 16.0f, 0.05f);
    w->SetTagMask(1);
    // Round the block: hypot(6, 5) = 7.8 to its corner, 4 along the top and 7.8 down, 19.6 in all
    // against 16 straight through.
    EXPECT_GT(w->RemainingDistance(), 19.0f);
}

// The new mask forbids the very ground under the walker. It must still get a path, may cross the
// forbidden tag only to leave it, and from then on has to keep to tag 0.
TEST_F(NavTest, WalkerThatLosesTheTagItStandsOnTakesTheShortestWayOut) {
    // The tag-1 area spans many tiles, so the walker's polygon does not touch tag 0.
    LoadOrFail({GraphData{{WalkableShape::Box(0, 0, 40, 20), WalkableShape::Box(0, 0, 40, 12, 0, 1)}}});
    auto w = MakeWalker({30, 0, 2}, {5, 0, 18});
    w->SetTagMask(1);
    ASSERT_TRUE(w->HasPath());
    auto trail = Walk(*w, 1200);
    EXPECT_TRUE(w->ReachedDestination());
    // Out close to x = 30 (the straight line to the destination would leave at x = 15.6), then never
    // back into tag 1.
    bool out = false;
    for (const Vec3& p : trail) {
        // The first point at or past z = 12 marks the way out; the points before it are free to
        // lie in tag 1.
        if (!out && p.z >= 12.0f) {
            out = true;
            EXPECT_NEAR(p.x, 30.0f, 2.0f);
        }
        if (out) {
            ASSERT_GE(p.z, 11.99f) << p.x << "," << p.z;
        }
    }
    // Without this a walker that never left tag 1 would skip both checks in the loop.
    EXPECT_TRUE(out);
}

// Results depend on the tag mask, the graph mask and the reach together. At the floor's outer edge
// the result stays back from x = 20 by the wall margin, while at a tag border it lies on the
// border itself.
TEST_F(NavTest, NearestWalkablePoint) {
    EXPECT_FALSE(world.Nearest({5, 0, 5}).has_value()); // nothing loaded
    LoadOrFail({FloorWithTagOneBlock(), Floor()});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        Vec3 pos;
        uint32_t tags;
        // One bit per graph. The value 2 allows only graph 1, so nothing is found while graph 0 is
        // active.
        uint32_t graphs;
        // 0 is not a reach of zero: from (25, 5) it still finds the edge about 5 m away. A reach
        // of 10 gives up on (60, 5), some 40 m off.
        float maxDistance;
        std::optional<Vec3> expected;
        float tolerance;
    } cases[] = {
        {"on the mesh", {5, 0, 5}, kAllTags, kAllGraphs, 0, Vec3{5, 0, 5}, 0.01f},
        {"above: horizontal distance only", {5, 3, 5}, kAllTags, kAllGraphs, 0, Vec3{5, 0, 5}, 0.01f},
        {"right of the floor", {25, 0, 5}, kAllTags, kAllGraphs, 0, Vec3{19.8f, 0, 5}, 0.12f},
        {"inside tag 1, tag 0 only", {9, 0, 2}, 1, kAllGraphs, 0, Vec3{8, 0, 2}, 0.12f},
        {"inside tag 1, tag 1 allowed", {9, 0, 2}, 2, kAllGraphs, 0, Vec3{9, 0, 2}, 0.01f},
        {"beyond the reach", {60, 0, 5}, kAllTags, kAllGraphs, 10, std::nullopt, 0},
        {"active graph not in the mask", {5, 0, 5}, kAllTags, 2, 0, std::nullopt, 0},
        {"not a number", {nan, 0, 5}, kAllTags, kAllGraphs, 0, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = world.Nearest(c.pos, c.tags, c.graphs, c.maxDistance);
        ASSERT_EQ(p.has_value(), c.expected.has_value());
        // The assertion above has shown that both are empty, so there is nothing more to compare.
        if (!p) continue;
        EXPECT_NEAR(p->x, c.expected->x, c.tolerance);
        EXPECT_NEAR(p->y, c.expected->y, 0.05f);
        EXPECT_NEAR(p->z, c.expected->z, c.tolerance);
    }
}

// The two rooms of graph 0 have a gap of 4 m between them, so the destination can't be reached
// there. The walker gets a path to the nearest reachable place, and the end of the path and the
// destination become two separate questions.
TEST_F(NavTest, GraphSwapRepathsWalkersAndIgnoresIndexOutOfRange) {
    GraphData split{{WalkableShape::Box(0, 0, 8, 10), WalkableShape::Box(12, 0, 20, 10)}};
    LoadOrFail({split, Floor()});
    ASSERT_EQ(world.GraphCount(), 2);
    EXPECT_EQ(world.ActiveGraph(), 0);
    auto w = MakeWalker({2, 0, 5}, {18, 0, 5});
    EXPECT_TRUE(w->HasPath());
    Walk(*w, 600);
    EXPECT_TRUE(w->ReachedEndOfPath()); // at the edge of the left room
    EXPECT_FALSE(w->ReachedDestination());
    EXPECT_LT(w->Position().x, 8.0f);

    // A refused index returns false and leaves the active graph as it was.
    EXPECT_FALSE(world.SetActiveGraph(2));
    EXPECT_FALSE(world.SetActiveGraph(-1));
    EXPECT_EQ(world.ActiveGraph(), 0);
    ASSERT_TRUE(world.SetActiveGraph(1));
    // Read before any step, so the swap itself must have replaced the finished path.
    EXPECT_FALSE(w->ReachedEndOfPath());
    Walk(*w, 600);
    EXPECT_TRUE(w->ReachedDestination());
    EXPECT_GT(w->Position().x, 17.0f);

    // A walker limited to graph 0 finds no path while graph 1 is active.
    auto only0 = world.CreateWalker({2, 0, 5});
    // Bit 0 stands for graph 0, and graph 1 is the active one here.
    only0->SetGraphMask(1);
    only0->SetDestination({5, 0, 5});
    only0->SearchPath();
    EXPECT_TRUE(only0->PathFailed());
    world.Step(0.1f);
    EXPECT_EQ(only0->Velocity(), Vec3::Zero());
    ASSERT_TRUE(world.SetActiveGraph(0));
    // Swapping back repeats the failed search on its own; the test does not call SearchPath again.
    EXPECT_TRUE(only0->HasPath());
}

// With speed 2 and steps of 0.1 s the walker covers 0.2 m per step, so the step at which it comes
// within 0.5 m of the end can be worked out exactly.
TEST_F(NavTest, ReachedFlagRemainingDistanceAndMayMove) {
    LoadOrFail({Floor()});
    auto w = MakeWalker({2, 0, 5}, {12, 0, 5}, 2.0f);
    w->SetEndReachedDistance(0.5f);
    EXPECT_NEAR(w->RemainingDistance(), 10.0f, 0.01f);
    EXPECT_NEAR(w->DesiredVelocity().x, 2.0f, 1e-3f);

    // This holds the body still but keeps the path, so the desired velocity goes on saying where
    // the walker would head.
    w->SetCanMove(false);
    world.Step(0.1f);
    EXPECT_NEAR(w->Position().x, 2.0f, 1e-4f);
    EXPECT_EQ(w->Velocity(), Vec3::Zero());
    EXPECT_NEAR(w->DesiredVelocity().x, 2.0f, 1e-3f); // still wants to go
    w->SetCanMove(true);

    float last = w->RemainingDistance();
    int steps = 0;
    // 47 steps leave 0.6 m, still outside the reach of 0.5. The limit of 100 ends the loop if the
    // walker never arrives.
    while (!w->ReachedDestination() && steps < 100) {
        world.Step(0.1f);
        ++steps;
        if (!w->ReachedDestination()) {
            EXPECT_NEAR(last - w->RemainingDistance(), 0.2f, 2e-3f) << "step " << steps;
        }
        last = w->RemainingDistance();
    }
    EXPECT_EQ(steps, 48); // 9.6 m at 0.2 m per step leaves 0.4 <= 0.5
    EXPECT_LE(w->RemainingDistance(), 0.5f);
    EXPECT_EQ(w->DesiredVelocity(), Vec3::Zero());
    // One more step after arrival: the walker has to stay where it came within reach and not creep
    // on to the exact point.
    world.Step(0.1f);
    EXPECT_EQ(w->Velocity(), Vec3::Zero()); // stopped
    EXPECT_NEAR(w->Position().x, 11.6f, 0.01f);

    // Without a path: infinite remaining distance, nothing reached.
    auto idle = world.CreateWalker({5, 0, 5});
    EXPECT_FALSE(idle->HasPath());
    // Infinity, not 0, so that a walker without a path can't pass for one that has arrived.
    EXPECT_TRUE(std::isinf(idle->RemainingDistance()));
    EXPECT_FALSE(idle->ReachedDestination());
}

// A jump of 0.5 m along the path just shortens it from 10 to 9.5. One to (15, 8) leaves the old
// path far behind, and the remaining hypot(3, 3) = 4.24 shows a fresh search from the new place.
TEST_F(NavTest, ShortTeleportKeepsThePathAndLongOneSearchesAgain) {
    LoadOrFail({Floor()});
    auto w = MakeWalker({2, 0, 5}, {12, 0, 5});
    w->Teleport({2.5f, 0, 5});
    EXPECT_TRUE(w->HasPath());
    EXPECT_NEAR(w->RemainingDistance(), 9.5f, 0.01f);
    w->Teleport({15, 0, 8});
    EXPECT_TRUE(w->HasPath());
    EXPECT_NEAR(w->RemainingDistance(), std::hypot(3.0f, 3.0f), 0.05f);
    w->Teleport({40, 0, 8}); // off the mesh: lands on its edge
    EXPECT_NEAR(w->Position().x, 19.8f, 0.12f);
}

// Builds its own world and random source, so nothing carries over from one run to the next.
// Walkers that finish draw a new destination, so the order in which they arrive feeds back into
// the random sequence, and a tiny difference grows as the frames go by.
std::vector<Vec3> RunCrowd(uint64_t seed) {
    NavWorld world(TestSettings());
    EXPECT_TRUE(world.Load({Floor(30, 20)}).ok);
    const CutId a = world.AddBoxCut({{10, 0, 10}, {1, 1, 6}, 0});
    world.AddBoxCut({{20, 0, 6}, {2, 1, 1}, 30});
    world.RefreshCuts();
    Random rng(seed);
    // Braces evaluate from left to right, so x is drawn before z with any compiler; arguments of a
    // plain function call would have no fixed order.
    auto pick = [&]() { return Vec3{rng.RangeF(1, 29), 0, rng.RangeF(1, 19)}; };
    std::vector<std::unique_ptr<Walker>> walkers;
    for (int i = 0; i < 40; ++i) {
        auto w = world.CreateWalker(pick());
        w->SetMaxSpeed(rng.RangeF(1, 3));
        // Odd walkers may use tag 0 only, even ones tags 0 and 1.
        w->SetTagMask(i % 2 ? 1 : 3);
        w->SetDestination(pick());
        w->SearchPath();
        walkers.push_back(std::move(w));
    }
    for (int frame = 0; frame < 600; ++frame) {
        // Taking a cut away midway brings the mesh rebuild and the new searches into the
        // comparison as well.
        if (frame == 200) {
            world.SetCutEnabled(a, false);
            world.RefreshCuts();
        }
        world.Step(1.0f / 60.0f);
        for (auto& w : walkers)
            if (w->ReachedEndOfPath()) {
                w->SetDestination(pick());
                w->SearchPath();
            }
    }
    std::vector<Vec3> out;
    for (auto& w : walkers) out.push_back(w->Position());
    return out;
}

// Compares with exact equality and no tolerance, since a simulation that is only nearly the same
// would drift apart in time.
TEST(NavDeterminism, SameInputsGiveSamePositions) {
    Context ctx;
    ContextScope scope{ctx};
    terminus::testing::BuiltServices services{ctx, BuildPlatformServices};
    const auto first = RunCrowd(7);
    const auto second = RunCrowd(7);
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].x, second[i].x) << i;
        EXPECT_EQ(first[i].y, second[i].y) << i;
        EXPECT_EQ(first[i].z, second[i].z) << i;
    }
    EXPECT_NE(first, RunCrowd(8)); // the scenario really depends on its inputs
}

// While a scan runs a search is neither done nor failed, just waiting. Queries find nothing and
// walkers stand still, and when the last step finishes the graphs the waiting search is carried
// out.
TEST_F(NavTest, ScanningBuildsOverStepsAndDefersSearches) {
    ASSERT_TRUE(world.BeginScan({Floor(), Floor(20, 5)}).ok);
    EXPECT_TRUE(world.IsScanning());
    EXPECT_FALSE(world.IsReady());
    auto w = MakeWalker({2, 0, 2}, {12, 0, 2});
    EXPECT_FALSE(w->HasPath());
    EXPECT_FALSE(w->PathFailed());
    EXPECT_FALSE(world.Nearest({5, 0, 5}).has_value());
    world.Step(0.5f);
    // The walker has a destination and half a second to move, yet stays put because there is no
    // mesh.
    EXPECT_EQ(w->Position().x, 2.0f);
    int steps = 0;
    while (world.ScanStep(2)) ++steps;
    // Shows that the work was really split up and not done in a single call.
    EXPECT_GT(steps, 3);
    EXPECT_FALSE(world.IsScanning());
    EXPECT_TRUE(w->HasPath());
    EXPECT_NEAR(w->RemainingDistance(), 10.0f, 0.05f);
}

// Load checks the shapes before it gives up the old graphs, so after a refusal the first floor
// must still answer. The message has to name the cause, and for the bad tag also which graph and
// shape it was found in.
TEST_F(NavTest, BadShapesAreRefusedAndKeepTheLoadedGraphs) {
    LoadOrFail({Floor()});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<GraphData> graphs;
        const char* fragment;
    } cases[] = {
        {"no graphs", {}, "no graphs"},
        {"no shapes", {GraphData{}}, "no walkable shapes"},
        {"two points", {GraphData{{WalkableShape{{{0, 0}, {1, 1}}, 0, 0}}}}, "shape 0"},
        {"crossing edges", {GraphData{{WalkableShape{{{0, 0}, {4, 4}, {4, 0}, {0, 4}}, 0, 0}}}}, "crossing"},
        {"tag 16", {Floor(), GraphData{{WalkableShape::Box(0, 0, 5, 5, 0, 16)}}}, "nav graph 1, shape 0: tag 16"},
        {"not a number", {GraphData{{WalkableShape::Box(0, 0, nan, 5)}}}, "finite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Status st = world.Load(c.graphs);
        EXPECT_FALSE(st.ok);
        EXPECT_NE(st.message.find(c.fragment), std::string::npos) << st.message;
        EXPECT_EQ(world.GraphCount(), 1);
        // (5, 5) lies on the floor loaded at the start, which shows that it is still in use and
        // not merely counted.
        EXPECT_TRUE(world.Nearest({5, 0, 5}).has_value());
    }
    // A concave outline is fine: an L-shaped room.
    const Status st = world.Load({GraphData{{WalkableShape{{{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}}, 0, 0}}}});
    ASSERT_TRUE(st.ok) << st.message;
    EXPECT_NEAR(world.Nearest({8, 0, 8})->x, 8.0f, 0.01f); // pulled out of the missing corner...
    EXPECT_LT(world.Nearest({8, 0, 8})->z, 4.0f); // ...onto the lower arm
    EXPECT_NEAR(world.Nearest({2, 0, 8})->z, 8.0f, 0.01f);
}

// The mesh tiles of graph g of both worlds hold the same bytes.
void ExpectSameMesh(NavWorld& a, NavWorld& b, int g) {
    SCOPED_TRACE("graph " + std::to_string(g));
    // DetourMesh is read for the active graph, so both worlds are switched first. They stay on
    // graph g afterwards.
    ASSERT_TRUE(a.SetActiveGraph(g) && b.SetActiveGraph(g));
    const dtNavMesh* ma = a.DetourMesh();
    const dtNavMesh* mb = b.DetourMesh();
    ASSERT_TRUE(ma && mb);
    ASSERT_EQ(ma->getMaxTiles(), mb->getMaxTiles());
    int tiles = 0;
    for (int i = 0; i < ma->getMaxTiles(); ++i) {
        const dtMeshTile* ta = ma->getTile(i);
        const dtMeshTile* tb = mb->getTile(i);
        // Slots are compared by index, so the same tiles in a different order count as a
        // difference too.
        ASSERT_EQ(ta->dataSize, tb->dataSize) << "tile " << i;
        // An unused slot. The sizes were just found equal, so it is empty in both meshes.
        if (ta->dataSize == 0) continue;
        ++tiles;
        EXPECT_EQ(std::memcmp(ta->data, tb->data, static_cast<size_t>(ta->dataSize)), 0) << "tile " << i;
    }
    // Two meshes without tiles would otherwise pass as equal.
    EXPECT_GT(tiles, 0);
}

// Bytes from SaveBuilt stand in for a build: they are copied into a new world over several steps,
// and the result must match the built mesh byte for byte. The shapes are still passed along,
// because the bytes are checked against them.
TEST_F(NavTest, StoredTilesGiveTheSameMeshAndTakeTheCuts) {
    const std::vector<GraphData> graphs{Floor(), FloorWithTagOneBlock()};
    NavWorld built(TestSettings());
    ASSERT_TRUE(built.Load(graphs).ok);
    const std::string bytes = built.SaveBuilt();
    ASSERT_FALSE(bytes.empty());

    NavWorld copied(TestSettings());
    ASSERT_TRUE(copied.BeginScanBuilt(graphs, bytes).ok);
    EXPECT_TRUE(copied.ScanCopies());
    EXPECT_TRUE(copied.SaveBuilt().empty()) << "nothing to store while scanning";
    int steps = 0;
    while (copied.ScanStep(2)) ++steps;
    EXPECT_GT(steps, 3) << "the copy runs over steps like a build";
    // The copying state ends with the scan; it does not stay set as a record of where the mesh
    // came from.
    EXPECT_FALSE(copied.ScanCopies());
    for (int g = 0; g < 2; ++g) ExpectSameMesh(built, copied, g);

    // Cuts placed before the copy are applied when it ends; a mesh that holds cuts is not stored.
    world.AddBoxCut(kWall);
    ASSERT_TRUE(world.LoadBuilt(graphs, bytes).ok);
    auto w = MakeWalker({2, 0, 2}, {18, 0, 2});
    // The straight way is 16, so more than 20 means the wall was cut out of the copied tiles
    // without a call to RefreshCuts.
    EXPECT_GT(w->RemainingDistance(), 20.0f);
    EXPECT_TRUE(world.SaveBuilt().empty());
}

// Stored bytes are accepted only for the same shapes and settings and only if intact. Each refusal
// comes from BeginScanBuilt itself, before a scan starts, so the world goes on using what it had.
TEST_F(NavTest, StoredTilesOfOtherShapesOrSettingsAndDamagedOnesAreRefused) {
    NavWorld built(TestSettings());
    ASSERT_TRUE(built.Load({Floor()}).ok);
    const std::string bytes = built.SaveBuilt();
    auto changed = [&](size_t at) {
        std::string b = bytes;
        // Flips a single bit, the smallest damage there can be, and keeps the length the same.
        b[at] = static_cast<char>(b[at] ^ 0x20);
        return b;
    };
    BuildSettings coarser = TestSettings();
    coarser.cellSize = 0.2f;
    struct Case {
        const char* name;
        std::vector<GraphData> graphs;
        BuildSettings settings;
        std::string built;
        const char* fragment;
    } cases[] = {
        {"other shapes", {Floor(20, 9)}, TestSettings(), bytes, "other shapes or settings"},
        {"more graphs", {Floor(), Floor()}, TestSettings(), bytes, "other shapes or settings"},
        {"other settings", {Floor()}, coarser, bytes, "other shapes or settings"},
        {"another format", {Floor()}, TestSettings(), changed(4), "another version"},
        {"a changed tile", {Floor()}, TestSettings(), changed(bytes.size() / 2), "damaged"},
        {"cut short", {Floor()}, TestSettings(), bytes.substr(0, bytes.size() - 1), "damaged"},
        {"no navigation data", {Floor()}, TestSettings(), "{\"objects\": []}", "not navigation data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavWorld target(c.settings);
        // A smaller floor than the stored ones, so that the checks below can tell them apart: (4,
        // 4) lies on it, while (8, 4) would be walkable only if the refused data had been taken.
        ASSERT_TRUE(target.Load({Floor(5, 5)}).ok);
        const Status st = target.BeginScanBuilt(c.graphs, c.built);
        EXPECT_FALSE(st.ok);
        EXPECT_NE(st.message.find(c.fragment), std::string::npos) << st.message;
        EXPECT_FALSE(target.IsScanning());
        EXPECT_TRUE(target.Nearest({4, 0, 4}, kAllTags, kAllGraphs, 0.1f).has_value()) << "the loaded graph stays";
        EXPECT_FALSE(target.Nearest({8, 0, 4}, kAllTags, kAllGraphs, 0.1f).has_value());
    }
}

// A walker that goes first takes itself off the world's list, seen as the count falls from 2 to 1.
// If the world goes first, the walker remains usable, but its searches fail.
TEST(NavLifetime, WalkerAndWorldMayDieInEitherOrder) {
    Context ctx;
    ContextScope scope{ctx};
    terminus::testing::BuiltServices services{ctx, BuildPlatformServices};
    auto world = std::make_unique<NavWorld>(TestSettings());
    ASSERT_TRUE(world->Load({Floor()}).ok);
    auto kept = world->CreateWalker({2, 0, 2});
    {
        auto gone = world->CreateWalker({3, 0, 2});
        EXPECT_EQ(world->WalkerCount(), 2u);
    }
    EXPECT_EQ(world->WalkerCount(), 1u);
    // The walker kept outlives its world from here on, so the calls below must not reach into it.
    world.reset();
    kept->SetDestination({5, 0, 5});
    kept->SearchPath();
    EXPECT_TRUE(kept->PathFailed());
    EXPECT_FALSE(kept->HasPath());
}

} // namespace
