// Navigation on the station's own mesh (graph 1, every area open), built from the walkable shapes of
// Scenes/GameScene.json. 500 walkers walk a passenger's round (road -> security machine -> hall idle
// point -> a counter or platform -> inside exit -> road), tags 0 and 1 until security and tag 0 after,
// re-targeting on arrival; beside them a bare Detour crowd of 500 agents doing the same on the same
// mesh, and our walker's path search beside raw findPath + findStraightPath on the same pairs.
// The ratios are printed at the end.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "platform/json/Json.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/nav/NavWorld.h"
#include "platform/random/Random.h"
#include "tools_map/SceneIndex.h"

using namespace terminus;
using namespace terminus::nav;

namespace {

// Compares the walkers with plain Detour in two ways, whole crowds in motion and single path
// searches. LoadStation turns the scene file into a NavWorld and lists of points; each benchmark
// loads its own Station and is skipped with the stored error if that fails. The two crowd
// benchmarks send every agent through the stages of Round, while the two path benchmarks work
// through the pairs from QueryPairs. main runs them all through one reporter, then asks it for
// ratios by run name.
constexpr int kAgents = 500;
constexpr int kFrames = 1200; // 20 s of game time per run
constexpr int kQueries = 2000;
constexpr float kDt = 1.0f / 60.0f;
constexpr uint32_t kOutsideTags = 3; // tags 0 and 1
constexpr uint32_t kInsideTags = 1; // tag 0 only

// The station's points a passenger walks between.
struct Station {
    std::unique_ptr<NavWorld> world;
    std::vector<Vec3> starts, security, idle, inside;
    Vec3 exit;
    std::string error;
};

// Negative indices, which stand for references that lead nowhere, are dropped, so the result can
// be shorter than idx.
std::vector<Vec3> Positions(const mapview::SceneIndex& s, const std::vector<int>& idx) {
    std::vector<Vec3> out;
    for (int i : idx)
        if (i >= 0) out.push_back(s.At(i).position);
    return out;
}

// Builds the station's graphs and gathers its points; false with st.error set on any lack.
bool LoadStation(Station& st) {
    std::ifstream in(std::filesystem::path(TERMINUS_SOURCE_ASSETS) / "Scenes/GameScene.json");
    auto data = json::Parse(std::string(std::istreambuf_iterator<char>(in), {}));
    // The comma operator sets the error first and then returns false; the checks below use the
    // same form.
    if (!data) return st.error = "the station scene cannot be read", false;
    auto scene = mapview::SceneIndex::Build(*data, &st.error);
    // Build has already written its own message through the pointer it was given.
    if (!scene) return false;
    st.world = std::make_unique<NavWorld>();
    auto built = st.world->Load(mapview::CollectNavGraphs(*scene, 2), 1);
    if (!built) return st.error = built.message, false;
    auto pp = scene->WithComponent("PublicPoints");
    if (pp.size() != 1) return st.error = "no PublicPoints", false;
    const json::Value& f = *scene->Component(pp[0], "PublicPoints");
    st.starts = Positions(*scene, scene->RefListField(pp[0], f, "customerStartPoints"));
    st.idle = Positions(*scene, scene->RefListField(pp[0], f, "customerIdlePoints"));
    auto exits = Positions(*scene, scene->RefListField(pp[0], f, "insideLeavePoint"));
    // Counted after Positions has dropped dead references, so both exits must resolve; the second
    // is the one used.
    if (exits.size() != 2) return st.error = "no inside exits", false;
    st.exit = exits[1];
    for (const char* kind : {"ItemQueue", "ItemArea"})
        for (int item : scene->WithComponent(kind)) {
            int used = scene->RefField(item, *scene->Component(item, kind), "usedPoint");
            if (used < 0) continue;
            // The room in the object's path sorts its point: Room_13 goes to security, Room_1 is
            // left out and the rest go inside. The closing underscore matters, as without it
            // "/Room_1" would also match Room_13 or Room_10.
            const std::string& path = scene->At(item).path;
            if (path.find("/Room_13_") != std::string::npos) st.security.push_back(scene->At(used).position);
            else if (path.find("/Room_1_") == std::string::npos) st.inside.push_back(scene->At(used).position);
        }
    // Round::Next picks an element from each of these lists without looking at its size, so none
    // may be empty.
    if (st.starts.empty() || st.idle.empty() || st.security.empty() || st.inside.empty())
        return st.error = "the station lacks passenger points", false;
    return true;
}

// One passenger's round: the stage says where it goes next and on which tags.
struct Round {
    int stage = 0; // 0 security, 1 idle, 2 inside, 3 exit, 4 back to the road
    // Gives a point for the current stage without changing it, so a caller moves on with Advance
    // first. The pick relies on Range leaving out its upper bound, or it could index one past the
    // end.
    Vec3 Next(Station& st, Random& rng) {
        auto pick = [&](const std::vector<Vec3>& v) { return v[static_cast<size_t>(rng.Range(0, static_cast<int>(v.size())))]; };
        switch (stage) {
        case 0: return pick(st.security);
        case 1: return pick(st.idle);
        case 2: return pick(st.inside);
        case 3: return st.exit;
        default: return pick(st.starts);
        }
    }
    // The stage names the goal, not the place the passenger is at: heading for security (0) or the
    // road (4) admits both tags, and stages 1 to 3 admit tag 0 only.
    uint32_t Tags() const { return stage == 0 || stage == 4 ? kOutsideTags : kInsideTags; }
    // Stage 4 wraps to 0, so the round repeats for as long as the benchmark runs.
    void Advance() { stage = (stage + 1) % 5; }
};

void BM_StationWalkers(benchmark::State& state) {
    Station st;
    if (!LoadStation(st)) return state.SkipWithError(st.error.c_str());
    NavWorld& world = *st.world;
    Random rng(5);
    std::vector<std::unique_ptr<Walker>> walkers;
    std::vector<Round> rounds(kAgents);
    for (int i = 0; i < kAgents; ++i) {
        // Walkers are dealt out over the start points in turn, with up to 2 units of shift along x
        // so that those sharing a point do not all stand on one spot. With 4 starts, walker 5
        // begins near starts[1].
        auto w = world.CreateWalker(st.starts[static_cast<size_t>(i) % st.starts.size()] + Vec3{rng.RangeF(-2, 2), 0, 0});
        w->SetMaxSpeed(rng.RangeF(1.5f, 3.0f));
        // Mask and destination are both set before SearchPath, so that the search works with the
        // values of this stage.
        w->SetTagMask(rounds[static_cast<size_t>(i)].Tags());
        w->SetDestination(rounds[static_cast<size_t>(i)].Next(st, rng));
        w->SearchPath();
        walkers.push_back(std::move(w));
    }
    int64_t arrivals = 0;
    for (auto _ : state) {
        world.Step(kDt);
        for (size_t i = 0; i < walkers.size(); ++i) {
            Walker& w = *walkers[i];
            // A failed path moves the walker on just as an arrival does, so it does not stay stuck
            // on a goal it cannot reach; the arrivals counter includes these.
            if (!w.ReachedEndOfPath() && !w.PathFailed()) continue;
            ++arrivals;
            rounds[i].Advance();
            w.SetTagMask(rounds[i].Tags());
            w.SetDestination(rounds[i].Next(st, rng));
            w.SearchPath();
        }
    }
    // Destroys the walkers while the world that created them still exists.
    walkers.clear();
    state.counters["arrivals"] = static_cast<double>(arrivals);
}

void BM_StationDetourCrowd(benchmark::State& state) {
    Station st;
    if (!LoadStation(st)) return state.SkipWithError(st.error.c_str());
    const bool avoidance = state.range(0) != 0;
    dtCrowd* crowd = dtAllocCrowd();
    crowd->init(kAgents, 0.2f, st.world->DetourMesh());
    // The tag masks serve directly as Detour polygon flags: filter 0 takes the outside mask and
    // filter 1 the inside one.
    crowd->getEditableFilter(0)->setIncludeFlags(kOutsideTags);
    crowd->getEditableFilter(1)->setIncludeFlags(kInsideTags);
    Random rng(5);
    std::vector<Round> rounds(kAgents);
    auto target = [&](int idx) {
        // The crowd's agent index doubles as the index into rounds; Detour hands out slots from 0
        // to kAgents - 1, so it stays in range.
        Round& r = rounds[static_cast<size_t>(idx)];
        dtCrowdAgent* ag = crowd->getEditableAgent(idx);
        // Set before the move request, since the crowd plans the agent's path with the filter
        // named in its params.
        ag->params.queryFilterType = static_cast<unsigned char>(r.Tags() == kOutsideTags ? 0 : 1);
        bench::MoveAgentTo(*crowd, idx, r.Next(st, rng), ag->params.queryFilterType);
    };
    const std::vector<int> ids = bench::AddPassengerAgents(*crowd, st.starts, kAgents, rng, avoidance, target);
    int64_t arrivals = 0;
    for (auto _ : state) {
        crowd->update(kDt, nullptr);
        for (int idx : ids) {
            // A negative id marks an agent the crowd did not take.
            if (idx < 0) continue;
            if (!bench::AgentArrived(*crowd->getAgent(idx))) continue;
            ++arrivals;
            rounds[static_cast<size_t>(idx)].Advance();
            target(idx);
        }
    }
    state.counters["arrivals"] = static_cast<double>(arrivals);
    dtFreeCrowd(crowd);
}

// The same station point pairs for both path benchmarks.
std::vector<std::pair<Vec3, Vec3>> QueryPairs(Station& st) {
    std::vector<Vec3> all = st.starts;
    for (auto* v : {&st.security, &st.idle, &st.inside}) all.insert(all.end(), v->begin(), v->end());
    all.push_back(st.exit);
    // The fixed seed makes every call return the same 2000 pairs for the same station, so both
    // path benchmarks answer the same questions. A pair may hold the same point twice.
    Random rng(9);
    std::vector<std::pair<Vec3, Vec3>> pairs;
    for (int i = 0; i < kQueries; ++i)
        pairs.emplace_back(all[static_cast<size_t>(rng.Range(0, static_cast<int>(all.size())))],
                           all[static_cast<size_t>(rng.Range(0, static_cast<int>(all.size())))]);
    return pairs;
}

void BM_StationWalkerPath(benchmark::State& state) {
    Station st;
    if (!LoadStation(st)) return state.SkipWithError(st.error.c_str());
    auto pairs = QueryPairs(st);
    auto w = st.world->CreateWalker(pairs[0].first);
    w->SetTagMask(kOutsideTags);
    size_t i = 0;
    int64_t found = 0;
    for (auto _ : state) {
        // Wraps round at the end of the list; with kQueries iterations each pair is used exactly
        // once.
        const auto& [a, b] = pairs[i++ % pairs.size()];
        w->ClearDestination(); // so that the teleport does not search the old destination again
        w->Teleport(a);
        w->SetDestination(b);
        w->SearchPath();
        found += w->HasPath() ? 1 : 0;
    }
    state.counters["found"] = static_cast<double>(found);
}

void BM_StationRawDetourPath(benchmark::State& state) {
    Station st;
    if (!LoadStation(st)) return state.SkipWithError(st.error.c_str());
    auto pairs = QueryPairs(st);
    dtNavMeshQuery* query = dtAllocNavMeshQuery();
    // The second argument caps the search nodes of one query.
    query->init(st.world->DetourMesh(), 4096);
    dtQueryFilter filter;
    filter.setIncludeFlags(kOutsideTags);
    // Half extents: a point snaps to a polygon within 2 units along x and z and 4 along y.
    const float ext[3] = {2, 4, 2};
    std::vector<dtPolyRef> polys(1024);
    // Room for 256 corners of three floats each; the limit passed to findStraightPath must not
    // exceed this.
    std::vector<float> straight(3 * 256);
    size_t i = 0;
    int64_t found = 0;
    for (auto _ : state) {
        const auto& [a, b] = pairs[i++ % pairs.size()];
        const float pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z};
        float na[3], nb[3];
        dtPolyRef ra = 0, rb = 0;
        query->findNearestPoly(pa, ext, &filter, &ra, na);
        query->findNearestPoly(pb, ext, &filter, &rb, nb);
        int n = 0, ns = 0;
        query->findPath(ra, rb, na, nb, &filter, polys.data(), &n, static_cast<int>(polys.size()));
        // If either end found no polygon, its ref is 0, findPath fails and n stays 0. A partial
        // path, which stops short of the goal, still has n above 0 and counts as found.
        if (n > 0) {
            query->findStraightPath(na, nb, polys.data(), n, straight.data(), nullptr, nullptr, &ns, 256);
            ++found;
        }
        // Keeps the compiler from discarding the search as unused work.
        benchmark::DoNotOptimize(ns);
    }
    state.counters["found"] = static_cast<double>(found);
    dtFreeNavMeshQuery(query);
}

// Keeps the real time per iteration of every run to print the ratios after the table.

} // namespace

BENCHMARK(BM_StationWalkers)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StationDetourCrowd)->Arg(0)->Arg(1)->ArgName("avoidance")->Iterations(kFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StationWalkerPath)->Iterations(kQueries)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StationRawDetourPath)->Iterations(kQueries)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has taken out the flags it knows; anything left over ends the program before a
    // benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // These strings must match the names the library builds from the registrations above,
    // including argument and iteration count. If kFrames became 600, they would have to end in
    // iterations:600.
    reporter.PrintRatio("BM_StationWalkers/iterations:1200", "BM_StationDetourCrowd/avoidance:0/iterations:1200");
    reporter.PrintRatio("BM_StationWalkers/iterations:1200", "BM_StationDetourCrowd/avoidance:1/iterations:1200");
    reporter.PrintRatio("BM_StationWalkerPath/iterations:2000", "BM_StationRawDetourPath/iterations:2000");
    return 0;
}
