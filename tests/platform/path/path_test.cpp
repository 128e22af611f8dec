/*
 * Checks movement along paths in three layers: a shape that answers questions by distance
 * travelled, a component that drives its scene object along such a shape, and a registry that
 * finds paths by global name. Objects move only when a test updates the world by a chosen number
 * of seconds, so expected positions follow from speed times time. The fixtures set up a context
 * and its services before they take the current world, and components built from JSON need their
 * types registered first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TestServices.h"
#include "platform/context/Context.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/path/Path.h"
#include "platform/path/PathFollower.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneTemplate.h"
#include "platform/scene/SceneWorld.h"

using namespace terminus;

namespace {

// Compares each axis on its own, within 0.001 by default to absorb rounding. A failure is reported
// at these lines, not at the caller's.
void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(PathShapeTest, LinearLengthsPointsAndReverse) {
    // Sides of 3 and 4 give a length of 7. Distance 5 lies 2 units into the second side, at (3, 2,
    // 0); distances outside 0 to 7 clamp to the ends.
    PathShape p({{0, 0, 0}, {3, 0, 0}, {3, 4, 0}});
    EXPECT_FLOAT_EQ(p.Length(), 7);
    EXPECT_FLOAT_EQ(p.DistanceAtWaypoint(1), 3);
    EXPECT_FLOAT_EQ(p.DistanceAtWaypoint(99), 7) << "clamped to the last waypoint";
    ExpectNear(p.PointAt(5), {3, 2, 0});
    ExpectNear(p.PointAt(-1), {0, 0, 0});
    ExpectNear(p.PointAt(100), {3, 4, 0});
    ExpectNear(p.TangentAt(1), {1, 0, 0});
    ExpectNear(p.TangentAt(6), {0, 1, 0});

    PathShape r = p.Reversed();
    EXPECT_FLOAT_EQ(r.Length(), 7);
    ExpectNear(r.PointAt(0), {3, 4, 0});
    // Four units back from the old end is the corner.
    ExpectNear(r.PointAt(4), {3, 0, 0});

    // The three drawn sides make 6, where waypoint 3 lies; the side back to the start adds 2.
    PathShape square({{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}}, PathSmoothing::Linear, true);
    EXPECT_FLOAT_EQ(square.Length(), 8) << "a closed path includes the closing side";
    EXPECT_FLOAT_EQ(square.DistanceAtWaypoint(3), 6);

    EXPECT_EQ(PathShape().Length(), 0);
    EXPECT_EQ(PathShape({{1, 2, 3}}).Length(), 0);
    // With a single waypoint every distance clamps to that point.
    ExpectNear(PathShape({{1, 2, 3}}).PointAt(5), {1, 2, 3});
    // Repeated waypoints give no zero tangent.
    ExpectNear(PathShape({{0, 0, 0}, {0, 0, 0}, {0, 0, 4}}).TangentAt(0), {0, 0, 1});
}

TEST(PathShapeTest, CatmullRomPassesThroughItsWaypointsAndRoundsCorners) {
    std::vector<Vec3> pts{{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {20, 0, 10}};
    PathShape linear(pts), smooth(pts, PathSmoothing::CatmullRom);
    // Waypoint distances are measured along the curve, so they must come from the smooth shape and
    // not from the linear one.
    for (int i = 0; i < 4; ++i) ExpectNear(smooth.PointAt(smooth.DistanceAtWaypoint(i)), pts[static_cast<size_t>(i)]);
    // The straight sides add up to 30, and a curve through the same points can't be shorter. The
    // lower bound leaves room for measuring error, the upper one for the bulge at the corners.
    EXPECT_GT(smooth.Length(), 29.0f);
    EXPECT_LT(smooth.Length(), linear.Length() + 3.0f);
    // The corner at (10, 0, 0) is rounded: half-way along the first side it has left the axis a little
    // but near the corner the tangent already turns.
    Vec3 t = smooth.TangentAt(smooth.DistanceAtWaypoint(1));
    // At the corner the curve heads partly along x and partly along z; a linear path would have
    // only one of the two.
    EXPECT_GT(t.x, 0.1f);
    EXPECT_GT(t.z, 0.1f);

    // Points on one line must stay a straight line, without added length.
    PathShape straight({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}, PathSmoothing::CatmullRom);
    EXPECT_NEAR(straight.Length(), 10, 1e-3);
}

// Members are built in the order they are declared: the context is made current, then the services
// are built, and only then can the world be fetched. Moving a member up breaks this.
struct PathFollowerTest : ::testing::Test {
    Context ctx;
    ContextScope scope{ctx};
    terminus::testing::BuiltServices services{ctx, BuildPlatformServices};
    SceneWorld& world = SceneWorld::Current();
    SceneObject& car = world.CreateObject("Car");
    PathFollower& follower = car.AddComponent<PathFollower>();
    int ends = 0;

    void SetUp() override {
        follower.SetSpeed(2);
        follower.AddEndListener([this] { ++ends; });
    }
    // Runs separate updates of the given length: Step(1, 3) is three frames of one second, not one
    // frame of three.
    void Step(float seconds, int frames = 1) {
        for (int i = 0; i < frames; ++i) world.Update(seconds, seconds);
    }
    // An object faces along its local z axis, so this is the direction the follower has turned it
    // to.
    Vec3 Forward() const { return car.Rotation() * Vec3{0, 0, 1}; }
};

TEST_F(PathFollowerTest, RunsAtItsSpeedAndRaisesOneEndEvent) {
    PathShape line({{0, 0, 0}, {10, 0, 0}});
    // Starts far from the path to show that StartMove itself puts the car on the first waypoint,
    // before any update.
    car.SetPosition({50, 0, 50});
    EXPECT_FALSE(follower.HasMovement());
    follower.StartMove(line);
    ExpectNear(car.Position(), {0, 0, 0});
    EXPECT_TRUE(follower.IsPlaying());
    ExpectNear(Forward(), {1, 0, 0});
    Step(1);
    ExpectNear(car.Position(), {2, 0, 0});
    // Four seconds at speed 2 reach 8 of 10 units, so no end yet. The next step would lead to 11
    // and is cut to 10.
    Step(1, 3);
    EXPECT_EQ(ends, 0);
    Step(1.5f); // overshoots the end: stops on it
    ExpectNear(car.Position(), {10, 0, 0});
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(follower.IsFinished());
    EXPECT_FALSE(follower.IsPlaying());
    // A finished run still counts as a movement; Stop is what clears it.
    EXPECT_TRUE(follower.HasMovement());
    follower.Resume();
    Step(1, 5);
    EXPECT_EQ(ends, 1) << "a finished run neither moves on nor ends again";
    ExpectNear(car.Position(), {10, 0, 0});

    follower.StartMove(line);
    // The path takes five updates; the sixth shows that the event isn't repeated.
    Step(1, 6);
    EXPECT_EQ(ends, 2) << "one event per run";
}

TEST_F(PathFollowerTest, PauseResumeAndSpeedChanges) {
    follower.StartMove(PathShape({{0, 0, 0}, {0, 0, 10}}));
    Step(1);
    follower.Pause();
    EXPECT_TRUE(follower.IsPaused());
    EXPECT_FALSE(follower.IsPlaying()) << "a paused run is not playing";
    EXPECT_TRUE(follower.HasMovement());
    // Paused time is not made up later: the car stays at 2 and goes on from there.
    Step(1, 10);
    ExpectNear(car.Position(), {0, 0, 2});
    follower.Resume();
    follower.SetSpeed(4);
    follower.SetSpeed(-1); // refused
    EXPECT_EQ(follower.Speed(), 4);
    // The refused value leaves speed 4 in force, so the car goes from 2 to 6. The next update
    // lands exactly on 10, which counts as arriving.
    Step(1);
    ExpectNear(car.Position(), {0, 0, 6});
    Step(1);
    EXPECT_EQ(ends, 1);
}

TEST_F(PathFollowerTest, StopEndsARunSilently) {
    PathShape line({{0, 0, 0}, {4, 0, 0}});
    follower.StartMove(line);
    Step(1);
    // Stop leaves the car where it is, at 2, and raises no event.
    follower.Stop();
    EXPECT_FALSE(follower.HasMovement());
    Step(1, 5);
    EXPECT_EQ(ends, 0);
    ExpectNear(car.Position(), {2, 0, 0});
    // A pause without a run must leave no trace, or the next StartMove would begin paused.
    follower.Pause(); // nothing to pause
    follower.StartMove(line);
    EXPECT_TRUE(follower.IsPlaying());
    Step(1, 2);
    EXPECT_EQ(ends, 1);
}

TEST_F(PathFollowerTest, ReverseAndStartIndexCountInTheDirectionOfTravel) {
    PathShape path({{0, 0, 0}, {4, 0, 0}, {4, 0, 4}});
    follower.SetReverse(true);
    follower.StartMove(path);
    ExpectNear(car.Position(), {4, 0, 4});
    ExpectNear(Forward(), {0, 0, -1});
    EXPECT_FLOAT_EQ(follower.CurrentPath().Length(), 8);
    // Both sides together are 8 units, four updates at speed 2.
    Step(1, 4);
    EXPECT_EQ(ends, 1);
    ExpectNear(car.Position(), {0, 0, 0});

    follower.SetReverse(false);
    follower.SetStartIndex(1);
    follower.StartMove(path);
    ExpectNear(car.Position(), {4, 0, 0});
    Step(1);
    EXPECT_EQ(ends, 1);
    Step(1);
    EXPECT_EQ(ends, 2) << "only the 4 units after waypoint 1 are driven";
    ExpectNear(car.Position(), {4, 0, 4});

    follower.SetReverse(true);
    follower.StartMove(path); // index 1 of the reversed path is the same middle point
    ExpectNear(car.Position(), {4, 0, 0});
}

TEST_F(PathFollowerTest, ApproachDrivesToTheStartPointFirst) {
    // The car stands 4 units from the first waypoint. With approach on, StartMove leaves it there
    // instead of moving it to the path.
    car.SetPosition({0, 0, -4});
    follower.SetApproach(true);
    follower.StartMove(PathShape({{0, 0, 0}, {6, 0, 0}}));
    ExpectNear(car.Position(), {0, 0, -4});
    Step(1);
    ExpectNear(car.Position(), {0, 0, -2});
    ExpectNear(Forward(), {0, 0, 1});
    Step(1.5f); // 2 units of approach left, then 1 along the path
    ExpectNear(car.Position(), {1, 0, 0});
    EXPECT_FLOAT_EQ(follower.Distance(), 1);
    ExpectNear(Forward(), {1, 0, 0});
    // Distance goes from 1 to 5 of 6, so one more update is needed for the end.
    Step(1, 2);
    EXPECT_EQ(ends, 0) << "the approach is not part of the path's length";
    Step(1);
    EXPECT_EQ(ends, 1);
}

TEST_F(PathFollowerTest, LookAheadTurnsTowardsAPointFurtherOn) {
    PathShape corner({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}});
    // Look-ahead is a fraction of the path length: 0.5 of 20 units.
    follower.SetLookAhead(0.5f); // 10 units ahead: the corner
    follower.StartMove(corner);
    ExpectNear(Forward(), {1, 0, 0});
    Step(2.5f); // at (5, 0, 0), looking at (10, 0, 5)
    Vec3 f = Forward();
    // From (5, 0, 0) to (10, 0, 5) the direction has equal x and z, about 0.71 each once
    // normalized.
    EXPECT_NEAR(f.x, f.z, 1e-3);
    EXPECT_GT(f.z, 0.5f);
    // Takes effect during the run: the car, now 6 units along the first side, faces along the path
    // again.
    follower.SetLookAhead(0);
    Step(0.5f);
    ExpectNear(Forward(), {1, 0, 0});
}

TEST_F(PathFollowerTest, EmptyPathsEndOnTheNextUpdate) {
    follower.StartMove(PathShape());
    EXPECT_EQ(ends, 0) << "never inside StartMove";
    // An update of zero seconds is enough to end an empty path.
    Step(0);
    EXPECT_EQ(ends, 1);
    follower.StartMove(PathShape({{1, 1, 1}}));
    // Three updates but a single event: a one-point path also ends just once.
    Step(0.1f, 3);
    EXPECT_EQ(ends, 2);
    // Index 1 is the last of two waypoints, which leaves no distance to drive.
    follower.SetStartIndex(1);
    follower.StartMove(PathShape({{0, 0, 0}, {1, 0, 0}}));
    Step(0.1f);
    EXPECT_EQ(ends, 3) << "starting at the last waypoint ends at once";
}

TEST_F(PathFollowerTest, ListenerMayStartTheNextRunAndListenersCanBeRemoved) {
    PathShape a({{0, 0, 0}, {2, 0, 0}}), b({{2, 0, 0}, {2, 0, 2}});
    int second = 0;
    // Starts the second path only on its first call; otherwise the end of that path would start it
    // again.
    uint64_t id = follower.AddEndListener([&] {
        if (++second == 1) follower.StartMove(b);
    });
    follower.StartMove(a);
    Step(1);
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(follower.IsPlaying()) << "the run started by the listener goes on";
    follower.RemoveEndListener(id);
    // The second path is 2 units long, so this update ends it. The fixture's listener counts it,
    // while the removed one stays at 1.
    Step(1);
    EXPECT_EQ(ends, 2);
    EXPECT_EQ(second, 1);
    ExpectNear(car.Position(), {2, 0, 2});
}

TEST_F(PathFollowerTest, InactiveObjectsDoNotMove) {
    follower.StartMove(PathShape({{0, 0, 0}, {10, 0, 0}}));
    car.SetActive(false);
    // Three seconds pass while the car is inactive and are not caught up: it ends at 2, not at 8.
    Step(1, 3);
    car.SetActive(true);
    Step(1);
    ExpectNear(car.Position(), {2, 0, 0});
}

struct PathRegistryTest : ::testing::Test {
    Context ctx;
    ContextScope scope{ctx};
    terminus::testing::BuiltServices services{ctx, BuildPlatformServices};
    SceneWorld& world = SceneWorld::Current();
    // The path component types must be known before Make creates objects that name them.
    void SetUp() override { RegisterPathComponents(ComponentRegistry::Current()); }
    // Goes from text to JSON to template to a scene object, and the text must be valid at each
    // stage. The checks are EXPECT because gtest's ASSERT can't be used in a function that returns
    // a value.
    SceneObject& Make(const char* text) {
        auto data = json::Parse(text);
        EXPECT_TRUE(data.has_value());
        std::string error;
        auto tmpl = SceneTemplate::FromJson(*data, &error);
        EXPECT_TRUE(tmpl.has_value()) << error;
        return world.Instantiate(*tmpl);
    }
};

TEST_F(PathRegistryTest, AuthoredPathsRegisterTheirGlobalNameWhileTheyLive) {
    // The children lie 6 and then 8 units apart, 14 in all. The parent's offset of 10 shifts the
    // first one to (10, 0, 0) in world space.
    SceneObject& road = Make(R"({"name": "Road", "transform": {"position": [10, 0, 0]},
        "components": [{"type": "Path", "fields": {"globalName": "TaxiStartPath"}}],
        "children": [{"name": "P0", "transform": {"position": [0, 0, 0]}},
                     {"name": "P1", "transform": {"position": [0, 0, 6]}},
                     {"name": "P2", "transform": {"position": [8, 0, 6]}}]})");
    // This path lists its points in a field instead of using children.
    Make(R"({"name": "Leave", "components": [{"type": "Path",
        "fields": {"globalName": "TaxiLeavePath", "points": [[0, 0, 0], [0, 0, 3]], "smoothing": "CatmullRom"}}]})");
    auto& reg = PathRegistry::Current();
    const PathShape* start = reg.Find("TaxiStartPath");
    ASSERT_NE(start, nullptr);
    EXPECT_FLOAT_EQ(start->Length(), 14);
    ExpectNear(start->Waypoints()[0], {10, 0, 0}); // waypoints are the children, in world space
    ASSERT_NE(reg.Find("TaxiLeavePath"), nullptr);
    EXPECT_NEAR(reg.Find("TaxiLeavePath")->Length(), 3, 1e-3);
    EXPECT_EQ(reg.Find("Nope"), nullptr);

    // Moving the path object moves the path.
    road.SetPosition({0, 0, 0});
    // Looks the path up again after the move instead of relying on the pointer fetched earlier.
    ExpectNear(reg.Find("TaxiStartPath")->Waypoints()[0], {0, 0, 0});

    // A follower keeps its copy when the path goes away.
    SceneObject& taxi = world.CreateObject("Taxi");
    auto& follower = taxi.AddComponent<PathFollower>();
    follower.SetSpeed(7);
    follower.StartMove(*reg.FindComponent("TaxiStartPath"));
    // Destroy alone must already hide the name, although the object is only removed by
    // FlushDestroyed.
    road.Destroy();
    EXPECT_EQ(reg.Find("TaxiStartPath"), nullptr) << "a path being destroyed is not found";
    world.FlushDestroyed();
    EXPECT_EQ(reg.Find("TaxiStartPath"), nullptr);
    int ends = 0;
    follower.AddEndListener([&] { ++ends; });
    // At speed 7 the 14 units take two updates. The run began after the road had moved to the
    // origin, so it ends at (8, 0, 6).
    world.Update(1, 1);
    world.Update(1, 1);
    EXPECT_EQ(ends, 1);
    ExpectNear(taxi.Position(), {8, 0, 6});
}

TEST_F(PathRegistryTest, DuplicateNamesKeepTheFirstPathAndCodePathsCanBeAdded) {
    // Must exist before the first Make, so that the error about the repeated name is recorded.
    log::Capture capture;
    Make(R"({"name": "A", "components": [{"type": "Path", "fields": {"globalName": "Loop", "points": [[0,0,0],[1,0,0]]}}]})");
    Make(R"({"name": "B", "components": [{"type": "Path", "fields": {"globalName": "Loop", "points": [[0,0,0],[5,0,0]]}}]})");
    EXPECT_EQ(capture.Count(log::Level::Error, "Loop"), 1);
    ASSERT_NE(PathRegistry::Current().Find("Loop"), nullptr);
    // Length 1 belongs to the first path; the second would give 5.
    EXPECT_FLOAT_EQ(PathRegistry::Current().Find("Loop")->Length(), 1);

    // A shape can be registered by name without any scene object.
    PathRegistry::Current().Register("Patrol", PathShape({{0, 0, 0}, {0, 0, 9}}));
    EXPECT_FLOAT_EQ(PathRegistry::Current().Find("Patrol")->Length(), 9);
    PathRegistry::Current().Unregister("Patrol");
    EXPECT_FALSE(PathRegistry::Current().Has("Patrol"));

    // Unknown or unusable authored fields are refused.
    Make(R"({"name": "C", "components": [{"type": "Path", "fields": {"smoothing": "Bezier", "points": [[0, 0]]}}]})");
    // One warning is expected for the unknown smoothing and one for the point with two numbers;
    // further warnings don't fail the test.
    EXPECT_GE(capture.Count(log::Level::Warning), 2);
}

TEST_F(PathRegistryTest, FollowerFieldsComeFromData) {
    // No path is started here: the authored values must be readable from the component before any
    // run.
    SceneObject& o = Make(R"({"name": "Bus", "components": [{"type": "PathFollower",
        "fields": {"speed": 3.5, "approach": true, "reverse": true, "startIndex": 2, "lookAhead": 0.2}}]})");
    auto* f = o.GetComponent<PathFollower>();
    ASSERT_NE(f, nullptr);
    EXPECT_FLOAT_EQ(f->Speed(), 3.5f);
    EXPECT_TRUE(f->Approach());
    EXPECT_TRUE(f->Reverse());
    EXPECT_EQ(f->StartIndex(), 2);
    EXPECT_FLOAT_EQ(f->LookAhead(), 0.2f);
}

} // namespace
