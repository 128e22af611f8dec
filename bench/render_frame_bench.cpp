// Drawing the fully built station (the same station as station_frame_bench: every room and track built)
// with 500 passengers, offscreen in a hidden 1280x720 window (under Xvfb with Mesa's software renderer
// in CI), beside the simulation frame of that station in the same run. Reports the draw calls of a
// frame (goal <= 64 whatever the passenger count), the game thread's CPU time to collect a frame and
// hand it to the render thread as a ratio to the simulation frame (goal <= 0.5), beside it what the
// render thread spends to prepare, submit and show it, frames per second on this machine's GL, and
// the peak memory of the process (goal <= 200 MB). TERMINUS_BENCH_SAMPLES=N asks for N-times multisampling
// instead of 4.
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "BenchSupport.h"
#include "StationSupport.h"

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "agents/AgentStation.h"
#include "core/Enums.h"
#include "core/MyGameEntry.h"
#include "game/Game.h"
#include "game/GameView.h"
#include "game/StationNav.h"
#include "platform/log/Log.h"
#include "platform/render/UiCollect.h"
#include "platform/scene/SceneWorld.h"
#include "platform/time/Time.h"
#include "world/BuildingUtils.h"
#include "world/ItemTransportation.h"

namespace fs = std::filesystem;
using namespace terminus;

namespace {

constexpr int kPassengers = 500;
constexpr int kWidth = 1280, kHeight = 720;

double PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The station filled with passengers and a hidden window over it; made once for all benchmarks.
struct Station : bench::FullStation {
    std::unique_ptr<GameView> view;
    double simulationPeakMb = 0; // the filled station before any window or GL

    Station() : FullStation("render") {
        if (!game) return;
        Fill(kPassengers);
        simulationPeakMb = PeakRssMb();
        view = std::make_unique<GameView>(*game);
        ViewOptions vo;
        vo.width = kWidth;
        vo.height = kHeight;
        vo.hidden = true;
        vo.vsync = false;
        vo.rememberSize = false;
        if (const char* samples = std::getenv("TERMINUS_BENCH_SAMPLES")) vo.samples = std::atoi(samples);
        if (!view->Open(vo, error)) Fail();
    }
    void Fail() {
        view.reset();
        game.reset();
    }
    ~Station() { view.reset(); }
};

Station& Shared() {
    static Station station;
    return station;
}

// The simulation's frame of the same station, for the ratio.
void BM_SimulationFrame(benchmark::State& state) {
    Station& s = Shared();
    if (!s.view) return state.SkipWithError(s.error.c_str());
    ContextScope scope(s.game->Ctx());
    for (auto _ : state) {
        s.game->Frame();
        bench::FullStation::Attend();
    }
    state.counters["passengers"] = AgentStation::PassengersNow();
}

// Heap allocations made by this thread while counting is on (the render thread's are not counted).
thread_local bool t_counting = false;
thread_local uint64_t t_allocations = 0;
// The render thread's, from its first frame in the benchmark on.
thread_local bool t_renderThread = false;
std::atomic<uint64_t> g_renderAllocations{0};
void CountOnThisThread() {
    if (t_counting) ++t_allocations;
    if (t_renderThread) g_renderAllocations.fetch_add(1, std::memory_order_relaxed);
}

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The game thread's work for a frame, as the window's loop does it after a simulation frame:
// collecting the frame from the scene (with the UI and overlays) and handing it over, in this thread's
// CPU time (a wait for the render thread to finish the frame before is no CPU time and is reported on
// its own). Meanwhile the render thread prepares, submits and swaps the frame before; its figures are
// summed there and taken at the end. With TERMINUS_RENDER_THREAD=0 the hand-off draws on this thread.
void BM_GameThreadFrame(benchmark::State& state) {
    Station& s = Shared();
    if (!s.view) return state.SkipWithError(s.error.c_str());
    // A few frames first, so that both frames' kept storage has grown to the station's size.
    for (int i = 0; i < 60; ++i) {
        s.game->Frame();
        s.view->Render();
    }
    s.view->TakeDrawTotals();
    s.view->TakeWaitSeconds();
    double collect = 0, handOff = 0, worldLoop = 0, uiLoop = 0, changed = 0;
    uint64_t collectAllocations = 0, handOffAllocations = 0;
    bench::g_onAllocation = &CountOnThisThread;
    if (s.view->RenderThreaded()) s.view->onDrawStart = [] { t_renderThread = true; };
    g_renderAllocations = 0;
    for (auto _ : state) {
        s.game->Frame(); // the station keeps moving between frames
        bench::FullStation::Attend();
        t_allocations = 0;
        t_counting = true;
        const double c0 = ThreadCpuSeconds();
        s.view->CollectFrame();
        const double c1 = ThreadCpuSeconds();
        const uint64_t a1 = t_allocations;
        const render::CollectStats& kept = render::LastCollectStats(s.game->Ctx().Get<SceneWorld>());
        worldLoop += kept.seconds, changed += static_cast<double>(kept.changed);
        uiLoop += render::LastUiCollectSeconds();
        s.view->DrawFrame();
        const double c2 = ThreadCpuSeconds();
        t_counting = false;
        state.SetIterationTime(c2 - c0);
        collect += c1 - c0, handOff += c2 - c1;
        collectAllocations += a1, handOffAllocations += t_allocations - a1;
    }
    bench::g_onAllocation = nullptr;
    const double waited = s.view->TakeWaitSeconds();
    const DrawTotals drawn = s.view->TakeDrawTotals();
    s.view->onDrawStart = nullptr;
    const uint64_t renderAllocations = g_renderAllocations.load();
    const double n = static_cast<double>(state.iterations());
    const double frames = static_cast<double>(std::max<uint64_t>(1, drawn.frames));
    {
        // The collection's two parts, once more on their own.
        ContextScope scope(s.game->Ctx());
        render::RenderFrame f;
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 50; ++i) render::CollectRenderFrame(SceneWorld::Current(), nullptr, f);
        auto t1 = std::chrono::steady_clock::now();
        for (int i = 0; i < 50; ++i) {
            f.ui.clear();
            render::CollectUi(SceneWorld::Current(), f);
        }
        auto t2 = std::chrono::steady_clock::now();
        state.counters["world_us"] = std::chrono::duration<double>(t1 - t0).count() / 50 * 1e6;
        auto w0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 50; ++i) render::CollectRenderFrameByWalk(SceneWorld::Current(), nullptr, f);
        state.counters["world_walk_us"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count() / 50 * 1e6;
        size_t objects = 0, components = 0;
        std::function<void(const SceneObject&)> count = [&](const SceneObject& o) {
            ++objects;
            components += o.ComponentCount();
            for (size_t i = 0; i < o.ChildCount(); ++i) count(*o.Child(i));
        };
        for (const SceneObject* root : SceneWorld::Current().AllRoots()) count(*root);
        state.counters["scene_objects"] = static_cast<double>(objects);
        state.counters["components"] = static_cast<double>(components);
        state.counters["ui_us"] = std::chrono::duration<double>(t2 - t1).count() / 50 * 1e6;
    }
    state.counters["collect_us"] = collect / n * 1e6;
    state.counters["world_loop_us"] = worldLoop / n * 1e6; // the world's part of collect_us
    state.counters["ui_loop_us"] = uiLoop / n * 1e6; // the UI's part of collect_us
    state.counters["world_changed"] = changed / n; // drawn records worked out again per frame
    state.counters["hand_off_us"] = handOff / n * 1e6;
    state.counters["wait_us"] = waited / n * 1e6;
    state.counters["collect_allocs"] = static_cast<double>(collectAllocations) / n;
    state.counters["hand_off_allocs"] = static_cast<double>(handOffAllocations) / n;
    state.counters["render_allocs"] = static_cast<double>(renderAllocations) / frames;
    state.counters["render_prepare_us"] = drawn.prepareSeconds / frames * 1e6;
    state.counters["render_submit_us"] = drawn.submitSeconds / frames * 1e6;
    state.counters["render_cpu_us"] = drawn.cpuSeconds / frames * 1e6;
    state.counters["render_world_us"] = drawn.last.worldSubmitSeconds * 1e6;
    state.counters["render_shadows_us"] = drawn.last.shadowSubmitSeconds * 1e6;
    state.counters["render_ui_us"] = drawn.last.uiSubmitSeconds * 1e6;
    state.counters["draw_calls"] = drawn.last.drawCalls;
    state.counters["primitives"] = static_cast<double>(drawn.last.instances);
    state.counters["shadows"] = static_cast<double>(drawn.last.shadows);
    state.counters["ui_quads"] = static_cast<double>(drawn.last.uiQuads);
    state.counters["passengers"] = s.Passengers();
    state.counters["threaded"] = s.view->RenderThreaded() ? 1 : 0;
}

// Whole frames as the window shows them, one after the other as fast as they go: collected and handed
// over on this thread, drawn and swapped on the render thread (the two overlap), until the last one
// is shown.
void BM_RenderFrameFull(benchmark::State& state) {
    Station& s = Shared();
    if (!s.view) return state.SkipWithError(s.error.c_str());
    s.view->WaitForFrame();
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) s.view->Render();
    s.view->WaitForFrame();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.counters["fps"] = static_cast<double>(state.iterations()) / seconds;
    state.counters["samples"] = s.view->Samples();
    state.counters["peak_rss_mb"] = PeakRssMb();
}

} // namespace

BENCHMARK(BM_SimulationFrame)->Iterations(600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameThreadFrame)->Iterations(300)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderFrameFull)->Iterations(120)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const char* game = "BM_GameThreadFrame/iterations:300/manual_time";
    auto counter = [&](const char* run, const char* name) {
        auto r = reporter.counters.find(run);
        if (r == reporter.counters.end()) return -1.0;
        auto c = r->second.find(name);
        return c == r->second.end() ? -1.0 : c->second;
    };
    const bool threaded = counter(game, "threaded") > 0;
    std::printf("drawing on %s\n", threaded ? "the render thread" : "the game thread (TERMINUS_RENDER_THREAD=0)");
    reporter.PrintRatio(game, "BM_SimulationFrame/iterations:600", " (game thread CPU to collect and hand over a frame; goal <= 0.5)");
    std::printf("game thread per frame: collect %.0f us + hand-off %.0f us CPU; %.0f us waited for the render thread (no CPU)\n",
                counter(game, "collect_us"), counter(game, "hand_off_us"), counter(game, "wait_us"));
    std::printf("game thread heap allocations per frame: collect %.2f, hand-off %.2f\n", counter(game, "collect_allocs"),
                counter(game, "hand_off_allocs"));
    std::printf("%s per frame: prepare %.0f us, submit %.0f us; %.0f us CPU with resolve and swap\n",
                threaded ? "render thread" : "game thread, drawing", counter(game, "render_prepare_us"), counter(game, "render_submit_us"),
                counter(game, "render_cpu_us"));
    if (threaded) std::printf("render thread heap allocations per frame: %.2f\n", counter(game, "render_allocs"));
    std::printf("draw calls per frame = %.0f with %.0f passengers (goal <= 64)\n", counter(game, "draw_calls"),
                counter(game, "passengers"));
    std::printf("frames per second = %.1f at %dx%d, %.0fx multisampling (whole frames: collected, drawn and shown)\n",
                counter("BM_RenderFrameFull/iterations:120", "fps"), kWidth, kHeight,
                counter("BM_RenderFrameFull/iterations:120", "samples"));
    std::printf("peak memory = %.0f MB (goal <= 200); %.0f MB of it before the window opened\n", PeakRssMb(), Shared().simulationPeakMb);
    return 0;
}
