// 500 walkers on a station-sized floor with cuts and a tag-1 area, stepped at 60 Hz: our walkers
// beside a bare Detour crowd of the same size on the same mesh, in the same run.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>

#include <memory>
#include <vector>

#include "platform/nav/NavWorld.h"
#include "platform/random/Random.h"

using namespace terminus;
using namespace terminus::nav;

namespace {

// Times two crowds at the same task: 500 agents walk to random points and get a new one on
// arrival, so the load never runs dry. Each benchmark builds its own floor through MakeStation,
// whose fixed seed gives both the same mesh. Pick supplies starts and goals from a generator
// seeded alike, drawn in the same order during setup, so agent i begins with the same start, speed
// and goal in both. Arrivals and time per frame come out as counters.
constexpr int kAgents = 500;
constexpr int kFrames = 1200; // 20 s of game time per run
constexpr float kDt = 1.0f / 60.0f;

std::unique_ptr<NavWorld> MakeStation() {
    auto world = std::make_unique<NavWorld>();
    GraphData g{{WalkableShape::Box(0, 0, 60, 40), WalkableShape::Box(0, 0, 60, 12, 0, 1)}};
    if (!world->Load({g}).ok) return nullptr;
    Random rng(11);
    for (int i = 0; i < 12; ++i)
        world->AddBoxCut({{rng.RangeF(5, 55), 0, rng.RangeF(14, 36)}, {rng.RangeF(0.5f, 3), 1, rng.RangeF(0.5f, 3)}, rng.RangeF(0, 90)});
    world->RefreshCuts();
    return world;
}

// Stays one unit inside the floor's edges and snaps to the mesh; if Nearest finds nothing, the
// floor's centre is returned unchecked.
Vec3 Pick(NavWorld& world, Random& rng) { return world.Nearest({rng.RangeF(1, 59), 0, rng.RangeF(1, 39)}).value_or(Vec3{30, 0, 20}); }

void BM_NavWalkers(benchmark::State& state) {
    auto world = MakeStation();
    if (!world) return state.SkipWithError("station did not build");
    Random rng(5);
    std::vector<std::unique_ptr<Walker>> walkers;
    for (int i = 0; i < kAgents; ++i) {
        auto w = world->CreateWalker(Pick(*world, rng));
        w->SetMaxSpeed(rng.RangeF(1.5f, 3.0f));
        // Bit n of the mask admits tag n: walkers 0, 3, 6 and so on get 1 (tag 0 only), the others
        // 3 (tags 0 and 1).
        w->SetTagMask(i % 3 == 0 ? 1 : 3);
        w->SetDestination(Pick(*world, rng));
        w->SearchPath();
        walkers.push_back(std::move(w));
    }
    int64_t arrivals = 0;
    for (auto _ : state) {
        world->Step(kDt);
        for (auto& w : walkers)
            if (w->ReachedEndOfPath()) {
                // The new goal and its search lie inside the timed loop, so re-targeting is part
                // of the frame's cost.
                ++arrivals;
                w->SetDestination(Pick(*world, rng));
                w->SearchPath();
            }
    }
    state.counters["arrivals"] = static_cast<double>(arrivals);
    // Iterations as a rate, inverted, give seconds per frame: 1200 frames in 0.6 s give 0.0005.
    state.counters["frame_us"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_BareDetourCrowd(benchmark::State& state) {
    auto world = MakeStation();
    if (!world) return state.SkipWithError("station did not build");
    const bool avoidance = state.range(0) != 0;
    dtCrowd* crowd = dtAllocCrowd();
    crowd->init(kAgents, 0.2f, world->DetourMesh());
    dtQueryFilter* tagZero = crowd->getEditableFilter(1);
    // Filter 1 admits only polygons with flag 1; filter 0 keeps Detour's default, which includes
    // all flags.
    tagZero->setIncludeFlags(1);
    const dtNavMeshQuery* query = crowd->getNavMeshQuery();
    const float ext[3] = {2, 4, 2};
    Random rng(5);
    auto target = [&](int idx, const dtQueryFilter* filter) {
        const Vec3 p = Pick(*world, rng);
        const float pos[3] = {p.x, p.y, p.z};
        dtPolyRef ref = 0;
        float at[3];
        query->findNearestPoly(pos, ext, filter, &ref, at);
        // Without a polygon in reach ref stays 0 and the agent keeps its old target. Otherwise
        // this only files a request; the path is worked out in later updates.
        if (ref) crowd->requestMoveTarget(idx, ref, at);
    };
    std::vector<int> ids;
    for (int i = 0; i < kAgents; ++i) {
        const Vec3 p = Pick(*world, rng);
        const dtCrowdAgentParams ap =
            bench::PassengerAgentParams(rng.RangeF(1.5f, 3.0f), avoidance, static_cast<unsigned char>(i % 3 == 0 ? 1 : 0));
        const float pos[3] = {p.x, p.y, p.z};
        const int idx = crowd->addAgent(pos, &ap);
        ids.push_back(idx);
        if (idx >= 0) target(idx, crowd->getFilter(ap.queryFilterType));
    }
    int64_t arrivals = 0;
    for (auto _ : state) {
        crowd->update(kDt, nullptr);
        for (int idx : ids) {
            if (idx < 0) continue;
            const dtCrowdAgent* ag = crowd->getAgent(idx);
            // A fresh request leaves this state until its path is ready, so an agent is not
            // counted twice for one arrival.
            if (ag->targetState != DT_CROWDAGENT_TARGET_VALID) continue;
            if (dtVdist2D(ag->npos, ag->targetPos) <= 0.2f) {
                ++arrivals;
                target(idx, crowd->getFilter(ag->params.queryFilterType));
            }
        }
    }
    state.counters["arrivals"] = static_cast<double>(arrivals);
    state.counters["frame_us"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The crowd uses the mesh owned by world, so it is freed first.
    dtFreeCrowd(crowd);
}

} // namespace

BENCHMARK(BM_NavWalkers)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareDetourCrowd)->Arg(0)->Arg(1)->ArgName("avoidance")->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
