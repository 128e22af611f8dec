// Drawing the fully built station (the same station as station_frame_bench: every room and track built)
// with 500 passengers, offscreen in a hidden 1280x720 window (under Xvfb with Mesa's software renderer
// in CI), beside the simulation frame of that station in the same run. Reports the draw calls of a
// frame (goal <= 64 whatever the passenger count), the CPU time to collect and submit a frame as a
// ratio to the simulation frame (goal <= 0.5), frames per second on this machine's GL, and the peak
// memory of the process (goal <= 200 MB). TERMINUS_BENCH_SAMPLES=N asks for N-times multisampling
// instead of 4.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "StationSupport.h"

#include <epoxy/gl.h>
#include <sys/resource.h>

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

// CPU time to build a frame and submit it: collecting it from the scene, preparing the instance lists
// and UI quads, and issuing the GL calls of the passes. The drawing itself (done by the driver, on the
// software renderer partly on this thread when the frame is resolved) is not part of it.
void BM_RenderFrameCpu(benchmark::State& state) {
    Station& s = Shared();
    if (!s.view) return state.SkipWithError(s.error.c_str());
    render::GlRenderer& r = s.view->GetRenderer();
    double collect = 0, prepare = 0, submit = 0, world = 0, shadows = 0, ui = 0, worldLoop = 0, changed = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        s.view->CollectFrame();
        double c = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        worldLoop += render::LastCollectStats().seconds, changed += static_cast<double>(render::LastCollectStats().changed);
        r.Draw(s.view->LastFrame());
        const render::RenderStats& st = r.LastStats();
        state.SetIterationTime(c + st.prepareSeconds + st.submitSeconds);
        collect += c, prepare += st.prepareSeconds, submit += st.submitSeconds;
        world += st.worldSubmitSeconds, shadows += st.shadowSubmitSeconds, ui += st.uiSubmitSeconds;
        glFinish();
        s.game->Frame(); // the station keeps moving between frames
        bench::FullStation::Attend();
    }
    const double n = static_cast<double>(state.iterations());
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
    state.counters["world_changed"] = changed / n; // drawn records worked out again per frame
    state.counters["prepare_us"] = prepare / n * 1e6;
    state.counters["submit_us"] = submit / n * 1e6;
    state.counters["submit_world_us"] = world / n * 1e6;
    state.counters["submit_shadows_us"] = shadows / n * 1e6;
    state.counters["submit_ui_us"] = ui / n * 1e6;
    const render::RenderStats& stats = r.LastStats();
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["primitives"] = static_cast<double>(stats.instances);
    state.counters["shadows"] = static_cast<double>(stats.shadows);
    state.counters["ui_quads"] = static_cast<double>(stats.uiQuads);
    state.counters["passengers"] = s.Passengers();
}

// Whole frames as the window shows them: collected, drawn, finished and swapped.
void BM_RenderFrameFull(benchmark::State& state) {
    Station& s = Shared();
    if (!s.view) return state.SkipWithError(s.error.c_str());
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        s.view->Render();
        glFinish();
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.counters["fps"] = static_cast<double>(state.iterations()) / seconds;
    state.counters["samples"] = s.view->GetRenderer().Samples();
    state.counters["peak_rss_mb"] = PeakRssMb();
}

} // namespace

BENCHMARK(BM_SimulationFrame)->Iterations(600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderFrameCpu)->Iterations(300)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderFrameFull)->Iterations(120)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.PrintRatio("BM_RenderFrameCpu/iterations:300/manual_time", "BM_SimulationFrame/iterations:600", " (goal <= 0.5)");
    auto counter = [&](const char* run, const char* name) {
        auto r = reporter.counters.find(run);
        if (r == reporter.counters.end()) return -1.0;
        auto c = r->second.find(name);
        return c == r->second.end() ? -1.0 : c->second;
    };
    std::printf("draw calls per frame = %.0f with %.0f passengers (goal <= 64)\n",
                counter("BM_RenderFrameCpu/iterations:300/manual_time", "draw_calls"),
                counter("BM_RenderFrameCpu/iterations:300/manual_time", "passengers"));
    std::printf("frames per second = %.1f at %dx%d, %.0fx multisampling\n", counter("BM_RenderFrameFull/iterations:120", "fps"), kWidth,
                kHeight, counter("BM_RenderFrameFull/iterations:120", "samples"));
    std::printf("peak memory = %.0f MB (goal <= 200); %.0f MB of it before the window opened\n", PeakRssMb(), Shared().simulationPeakMb);
    return 0;
}
