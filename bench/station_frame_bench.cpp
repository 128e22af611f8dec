// One frame of a fully built station (every room and track built, the parking at a high level) once
// about 500 passengers walk it, at time scale 1 and 60 (the station drains at 60: a frame is a game
// second), beside a bare Detour crowd of 500 agents on the station's own mesh in
// the same run; and the fast-forward rate of that station (game seconds per wall second) at the
// normal time scale and at a raised one. Both ratios are printed at the end. A player repairs every
// vehicle that breaks down. Environment: TERMINUS_BENCH_SETTLE=S lets the filled station run S game
// seconds (default 10) before the frames are timed; TERMINUS_ALLOC_TRACE=1 prints where the timed
// frames allocate (allocs_2nd_half counts the second half of them alone); TERMINUS_BENCH_FORM=<form>
// opens that screen over the station first; TERMINUS_DEBUG_OLD=1 lists passengers present for more
// than five minutes. shells_made counts the passenger and taxi shells made during the timed frames
// (made again after their group released them), sound_players the sound players handed out so far.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "StationSupport.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>

#include <execinfo.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "agents/AgentStation.h"
#include "agents/EntityCustomer.h"
#include "agents/EntityGroups.h"
#include "agents/EntityUtils.h"
#include "core/Enums.h"
#include "core/MyGameEntry.h"
#include "core/UIComponent.h"
#include "game/Game.h"
#include "game/StationNav.h"
#include "platform/log/Log.h"
#include "platform/nav/NavWorld.h"
#include "platform/random/Random.h"
#include "platform/time/Time.h"
#include "platform/time/Timers.h"
#include "presentation/AudioManager.h"
#include "tools_map/SceneIndex.h"
#include "world/BuildingUtils.h"
#include "world/ItemTransportation.h"

namespace fs = std::filesystem;
using namespace terminus;

#include "AllocationCounter.h"

// With TERMINUS_ALLOC_TRACE set, the call stacks of the timed frames' allocations are printed too.
namespace {
using terminus::bench::g_allocations;
constexpr int kTraceDepth = 20;
constexpr size_t kTraceMax = 60000;
struct AllocTrace {
    bool on = false;
    bool inside = false;
    size_t count = 0;
    void* frames[kTraceMax][kTraceDepth];
    int depth[kTraceMax];
};
AllocTrace* g_trace = nullptr; // made before the timed frames when asked for
void TraceAllocation() {
    if (g_trace && g_trace->on && !g_trace->inside && g_trace->count < kTraceMax) {
        g_trace->inside = true;
        g_trace->depth[g_trace->count] = backtrace(g_trace->frames[g_trace->count], kTraceDepth);
        ++g_trace->count;
        g_trace->inside = false;
    }
}
} // namespace

namespace {

constexpr int kPassengers = 500;
constexpr int kFrames = 1200;
constexpr float kDt = 1.0f / 60.0f;

// Prints the most frequent allocation call stacks gathered by the trace, innermost frame first.
void PrintAllocTrace(const AllocTrace& trace, double frames) {
    std::map<std::string, int> stacks;
    for (size_t i = 0; i < trace.count; ++i) {
        char** names = backtrace_symbols(trace.frames[i], trace.depth[i]);
        std::string key;
        for (int d = 1; names && d < trace.depth[i]; ++d) {
            std::string n = names[d];
            const size_t open = n.find('('), plus = n.find('+', open);
            std::string name = open != std::string::npos && plus != std::string::npos ? n.substr(open + 1, plus - open - 1) : n;
            if (name.empty()) name = n.substr(open + 1, n.find(')', open) - open - 1); // a local symbol: its offset
            key += name + " < ";
        }
        std::free(names);
        ++stacks[key];
    }
    std::vector<std::pair<int, std::string>> sorted;
    for (auto& [k, c] : stacks) sorted.emplace_back(c, k);
    std::sort(sorted.rbegin(), sorted.rend());
    for (size_t i = 0; i < sorted.size() && i < 2000; ++i)
        std::fprintf(stderr, "%8.3f/frame %6d  %s\n", sorted[i].first / frames, sorted[i].first, sorted[i].second.c_str());
}

// The benchmarks' full station at a time scale, its taxis counted.
struct StationGame : bench::FullStation {
    explicit StationGame(float speed) : FullStation("frame", Options(speed)) {}
    static GameOptions Options(float speed) {
        GameOptions o;
        o.speed = speed;
        return o;
    }
    int Taxis() {
        ContextScope scope(game->Ctx());
        return EntityUtils::GetEntityTotalCount(EnumEntity::Taxi);
    }
};

void BM_StationFrame(benchmark::State& state) {
    StationGame sg(1);
    if (!sg.game) return state.SkipWithError(sg.error.c_str());
    // Fill the station, then time the frames at the time scale of the argument (1: the normal one).
    const char* settle = std::getenv("TERMINUS_BENCH_SETTLE");
    sg.Fill(kPassengers, settle ? std::atof(settle) : 10);
    ContextScope scope(sg.game->Ctx());
    if (const char* form = std::getenv("TERMINUS_BENCH_FORM")) {
        // The screen open over the station while the frames are timed (forms load on the resource
        // thread: frames with real pauses until it is open, then a second for its show animation).
        MyGameEntry::UI().OpenUIForm(form);
        for (int i = 0; i < 600 && !MyGameEntry::UI().Manager().GetUIFormByShortName(form); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            sg.game->Frame();
        }
        if (!MyGameEntry::UI().Manager().GetUIFormByShortName(form)) return state.SkipWithError("the form did not open");
        sg.game->RunSeconds(1, sg.error, &StationGame::Attend);
    }
    MyGameEntry::Time().SetTimeScale(static_cast<float>(state.range(0)));
    const int before = sg.Passengers();
    double worst = 0;
    state.counters["timers_before"] = static_cast<double>(MyGameEntry::Timer().PendingCount());
    const int shellsBefore = EntityGroupService::Current().CreatedCount();
    std::unique_ptr<AllocTrace> trace;
    if (std::getenv("TERMINUS_ALLOC_TRACE")) {
        trace = std::make_unique<AllocTrace>();
        g_trace = trace.get();
        terminus::bench::g_onAllocation = TraceAllocation;
    }
    const uint64_t allocationsBefore = g_allocations.load();
    if (trace) trace->on = true;
    uint64_t allocationsHalf = allocationsBefore;
    int64_t frame = 0;
    for (auto _ : state) {
        if (frame++ == state.max_iterations / 2) allocationsHalf = g_allocations.load();
        auto t0 = std::chrono::steady_clock::now();
        sg.game->Frame();
        StationGame::Attend();
        worst = std::max(worst, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    const uint64_t all = g_allocations.load() - allocationsBefore; // before the trace's printing allocates
    if (trace) {
        trace->on = false;
        PrintAllocTrace(*trace, static_cast<double>(state.iterations()));
        if (trace->count < all)
            std::fprintf(stderr, "(the trace holds the first %zu of the %llu allocations: the figures above count those only)\n",
                         trace->count, static_cast<unsigned long long>(all));
        g_trace = nullptr;
        terminus::bench::g_onAllocation = nullptr;
    }
    state.counters["allocs_per_frame"] = static_cast<double>(all) / static_cast<double>(state.iterations());
    // The second half alone: what remains once the pools have grown to the station at this speed.
    const double later = static_cast<double>(state.iterations() - state.max_iterations / 2);
    if (later > 0) state.counters["allocs_2nd_half"] = static_cast<double>(allocationsBefore + all - allocationsHalf) / later;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0; // the station at its fullest so far
    state.counters["passengers"] = before;
    state.counters["shells_made"] = EntityGroupService::Current().CreatedCount() - shellsBefore; // rebuilt after release
    state.counters["passengers_end"] = sg.Passengers();
    state.counters["taxis"] = sg.Taxis();
    state.counters["oldest_s"] = AgentStation::OldestPassengerSeconds();
    if (std::getenv("TERMINUS_DEBUG_OLD")) {
        const double now = MyGameEntry::Time().Time();
        for (EntityObjBase* e : EntityGroupService::Current().GetEntities("Customer")) {
            auto* c = static_cast<EntityCustomer*>(e);
            if (now - c->ShownAt() < 300) continue;
            const Vec3 p = c->Object().Position();
            std::fprintf(stderr, "OLD %d age %.0f state %s intent %s pos %.1f %.1f %.1f dest %s\n", c->Id(), now - c->ShownAt(),
                         std::string(c->CurFsmStateName()).c_str(), c->CurIntentName().c_str(), p.x, p.y, p.z,
                         c->CurDestinationPos().c_str());
        }
    }
    state.counters["timers"] = static_cast<double>(MyGameEntry::Timer().PendingCount());
    if (auto* audio = AudioManager::GetInstance()) state.counters["sound_players"] = static_cast<double>(audio->PlayerCount());
    state.counters["filled_at_s"] = sg.game->GameSeconds();
    state.counters["worst_us"] = worst;
}

// The station's mesh and passenger points, as the navigation benchmark gathers them.
struct Mesh {
    std::unique_ptr<nav::NavWorld> world;
    std::vector<Vec3> starts, targets;
    std::string error;
};

bool LoadMesh(Mesh& m) {
    std::ifstream in(fs::path(TERMINUS_SOURCE_ASSETS) / "Scenes/GameScene.json");
    auto data = json::Parse(std::string(std::istreambuf_iterator<char>(in), {}));
    if (!data) return m.error = "the station scene cannot be read", false;
    auto scene = mapview::SceneIndex::Build(*data, &m.error);
    if (!scene) return false;
    m.world = std::make_unique<nav::NavWorld>();
    auto built = m.world->Load(mapview::CollectNavGraphs(*scene, 2), 1);
    if (!built) return m.error = built.message, false;
    auto pp = scene->WithComponent("PublicPoints");
    if (pp.size() != 1) return m.error = "no PublicPoints", false;
    const json::Value& f = *scene->Component(pp[0], "PublicPoints");
    for (int i : scene->RefListField(pp[0], f, "customerStartPoints"))
        if (i >= 0) m.starts.push_back(scene->At(i).position);
    for (const char* kind : {"ItemQueue", "ItemArea"})
        for (int item : scene->WithComponent(kind)) {
            int used = scene->RefField(item, *scene->Component(item, kind), "usedPoint");
            if (used >= 0) m.targets.push_back(scene->At(used).position);
        }
    for (int i : scene->RefListField(pp[0], f, "customerIdlePoints"))
        if (i >= 0) m.targets.push_back(scene->At(i).position);
    if (m.starts.empty() || m.targets.empty()) return m.error = "the station lacks passenger points", false;
    return true;
}

// 500 Detour agents walking between the station's points, re-targeting on arrival.
void BM_StationDetourCrowd(benchmark::State& state) {
    Mesh m;
    if (!LoadMesh(m)) return state.SkipWithError(m.error.c_str());
    const bool avoidance = state.range(0) != 0;
    dtCrowd* crowd = dtAllocCrowd();
    crowd->init(kPassengers, 0.2f, m.world->DetourMesh());
    crowd->getEditableFilter(0)->setIncludeFlags(3);
    Random rng(5);
    auto target = [&](int idx) {
        bench::MoveAgentTo(*crowd, idx, m.targets[static_cast<size_t>(rng.Range(0, static_cast<int>(m.targets.size())))]);
    };
    const std::vector<int> ids = bench::AddPassengerAgents(*crowd, m.starts, kPassengers, rng, avoidance, target);
    for (auto _ : state) {
        crowd->update(kDt, nullptr);
        for (int idx : ids) {
            if (idx < 0) continue;
            if (!bench::AgentArrived(*crowd->getAgent(idx))) continue;
            target(idx);
        }
    }
    dtFreeCrowd(crowd);
}

// Game seconds per wall second from the start of the running game, the station filling as it goes.
void BM_StationFastForward(benchmark::State& state) {
    const float speed = static_cast<float>(state.range(0));
    const double seconds = static_cast<double>(state.range(1));
    double rate = 0;
    for (auto _ : state) {
        StationGame sg(speed);
        if (!sg.game) return state.SkipWithError(sg.error.c_str());
        auto t0 = std::chrono::steady_clock::now();
        sg.game->RunSeconds(seconds, sg.error, &StationGame::Attend);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(wall);
        rate = seconds / wall;
        state.counters["passengers_end"] = sg.Passengers();
        state.counters["nav_build_ms"] = sg.navBuildSeconds * 1000;
    }
    state.counters["game_s_per_wall_s"] = rate;
}

} // namespace

BENCHMARK(BM_StationFrame)->Arg(1)->Arg(60)->ArgName("speed")->Iterations(kFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StationDetourCrowd)->Arg(0)->Arg(1)->ArgName("avoidance")->Iterations(kFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StationFastForward)
    ->Args({1, 600})
    ->Args({60, 3600})
    ->Args({1000, 3600}) // steps of one game second, 17 a frame
    ->ArgNames({"speed", "seconds"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.PrintRatio("BM_StationFrame/speed:1/iterations:1200", "BM_StationDetourCrowd/avoidance:0/iterations:1200", " (goal <= 0.25)");
    reporter.PrintRatio("BM_StationFrame/speed:1/iterations:1200", "BM_StationDetourCrowd/avoidance:1/iterations:1200", " (goal <= 0.25)");
    for (const auto& [name, values] : reporter.counters) {
        auto rate = values.find("game_s_per_wall_s");
        if (rate != values.end())
            std::printf("fast-forward %s = %.0f game s per wall s%s\n", name.c_str(), rate->second,
                        name.find("speed:1/") == std::string::npos ? " (goal >= 5000)" : " (the normal time scale)");
    }
    return 0;
}
