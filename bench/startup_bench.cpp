// Start-up: a new game from its construction to the running station with its navigation ready, on a
// fresh data folder and on one that holds a fully built station (its models load too); beside it a
// bare parse of the JSON files that same start read, and the start with the graphs built from the
// shapes instead of taken from the shipped ones. Counters: frames to the running station, the
// slowest of them, the slowest frame of the first ten game seconds, Start() apart (it runs before the
// first frame), and the JSON the start read.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/MyGameEntry.h"
#include "game/Game.h"
#include "game/Procedures.h"
#include "game/StationNav.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/storage/KvStore.h"

namespace fs = std::filesystem;
using namespace terminus;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::time_point from, Clock::time_point to) { return std::chrono::duration<double, std::milli>(to - from).count(); }

fs::path TempPath(const char* what) {
    std::random_device rd;
    return fs::temp_directory_path() / (std::string("terminus-") + what + "-" + std::to_string(rd()) + std::to_string(rd()));
}

// A copy of the asset folder without the shipped graphs, so that the start builds them (made on first
// use; its files keep their times, so the asset cache holds them as it holds the originals).
fs::path g_assetsCopy;
const fs::path& AssetsWithoutGraphs() {
    if (g_assetsCopy.empty()) {
        g_assetsCopy = TempPath("assets");
        fs::copy(TERMINUS_SOURCE_ASSETS, g_assetsCopy, fs::copy_options::recursive);
        for (const auto& e : fs::recursive_directory_iterator(TERMINUS_SOURCE_ASSETS))
            if (e.is_regular_file())
                fs::last_write_time(g_assetsCopy / fs::relative(e.path(), TERMINUS_SOURCE_ASSETS), e.last_write_time());
        fs::remove(g_assetsCopy / kStationNavAsset);
    }
    return g_assetsCopy;
}

struct StartRun {
    double startMs = 0, totalMs = 0, worstFrameMs = 0;
    double worstFirstTenMs = 0; // the slowest frame of the first ten game seconds, start-up included
    int frames = 0;
    std::vector<std::string> jsonFiles; // what the start read
    std::string error;
};

// One start on a fresh data folder (holding the full station when asked) until the running game has
// its navigation.
StartRun RunStart(bool fullStation, const fs::path& assets) {
    StartRun run;
    const fs::path dir = TempPath("start-bench");
    fs::create_directories(dir);
    if (fullStation) {
        KvStore store;
        if (!store.Open((dir / "save.db").string())) return run.error = store.LastError(), run;
        store.Save("BuildingSaveData", bench::FullStationSave());
        store.Save("FrequentSaveData", bench::RichWalletSave());
    }
    {
        GameOptions options;
        options.dataDir = dir.string();
        options.assetsDir = assets.string();
        const auto t0 = Clock::now();
        Game game(options);
        if (!game.Start(run.error)) return run;
        const auto started = Clock::now();
        run.startMs = Ms(t0, started);
        ContextScope scope(game.Ctx());
        for (; run.frames < 100000; ++run.frames) {
            if (ProcedureManager::Get().CurrentName() == "ProcedureGame" && !StationNavIsScanning()) break;
            if (!ProcedureManager::Get().Failure().empty()) return run.error = ProcedureManager::Get().Failure(), run;
            const auto f0 = Clock::now();
            game.Frame();
            run.worstFrameMs = std::max(run.worstFrameMs, Ms(f0, Clock::now()));
        }
        run.totalMs = Ms(t0, Clock::now());
        run.worstFirstTenMs = run.worstFrameMs;
        // The station runs on to ten game seconds after its start (the headless step is 1/60 s).
        for (int frame = run.frames; frame < 600; ++frame) {
            const auto f0 = Clock::now();
            game.Frame();
            run.worstFirstTenMs = std::max(run.worstFirstTenMs, Ms(f0, Clock::now()));
        }
        for (const std::string& file : MyGameEntry::Assets().CachedFiles())
            if (fs::path(file).extension() == ".json") run.jsonFiles.push_back(file);
        game.Quit();
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return run;
}

std::vector<std::string> ReadAll(const std::vector<std::string>& files) {
    std::vector<std::string> texts;
    for (const std::string& file : files) {
        std::ifstream in(file, std::ios::binary);
        texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return texts;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_StartToRunningStation(benchmark::State& state) {
    log::SetLevel(log::Level::Error);
    const bool full = state.range(0) != 0;
    const bool shipped = state.range(1) != 0;
    StartRun worst;
    double slowestFrame = 0, slowestFirstTen = 0, start = 0;
    for (auto _ : state) {
        StartRun run = RunStart(full, shipped ? fs::path(TERMINUS_SOURCE_ASSETS) : AssetsWithoutGraphs());
        if (!run.error.empty()) return state.SkipWithError(run.error.c_str());
        state.SetIterationTime(run.totalMs / 1000);
        slowestFrame = std::max(slowestFrame, run.worstFrameMs);
        slowestFirstTen = std::max(slowestFirstTen, run.worstFirstTenMs);
        start = std::max(start, run.startMs);
        worst = std::move(run);
    }
    state.counters["frames"] = worst.frames;
    state.counters["worst_frame_ms"] = slowestFrame;
    state.counters["worst_frame_10s_ms"] = slowestFirstTen;
    state.counters["start_call_ms"] = start;
    state.counters["json_files"] = static_cast<double>(worst.jsonFiles.size());
}

// A bare parse of the JSON files the same start read, from memory.
void BM_ParseStartJson(benchmark::State& state) {
    log::SetLevel(log::Level::Error);
    StartRun run = RunStart(state.range(0) != 0, TERMINUS_SOURCE_ASSETS);
    if (!run.error.empty()) return state.SkipWithError(run.error.c_str());
    const std::vector<std::string> texts = ReadAll(run.jsonFiles);
    size_t bytes = 0;
    for (const std::string& text : texts) bytes += text.size();
    for (auto _ : state)
        for (const std::string& text : texts) {
            auto value = json::Parse(text);
            benchmark::DoNotOptimize(value);
        }
    state.counters["json_files"] = static_cast<double>(texts.size());
    state.counters["json_kb"] = static_cast<double>(bytes) / 1024;
}

// The goal's ratio: each round a start, then a bare parse of the JSON it read, so that both meet the
// same machine (the start uses loader threads, which a busy machine slows more than one parse); the
// median of the rounds' ratios.
void BM_StartBesideParse(benchmark::State& state) {
    log::SetLevel(log::Level::Error);
    std::vector<double> starts, parses, ratios;
    for (auto _ : state) {
        StartRun run = RunStart(state.range(0) != 0, TERMINUS_SOURCE_ASSETS);
        if (!run.error.empty()) return state.SkipWithError(run.error.c_str());
        const std::vector<std::string> texts = ReadAll(run.jsonFiles);
        const auto t0 = Clock::now();
        for (const std::string& text : texts) {
            auto value = json::Parse(text);
            benchmark::DoNotOptimize(value);
        }
        const double parse = Ms(t0, Clock::now());
        state.SetIterationTime(run.totalMs / 1000);
        starts.push_back(run.totalMs);
        parses.push_back(parse);
        ratios.push_back(run.totalMs / parse);
    }
    state.counters["start_ms"] = Median(starts);
    state.counters["parse_ms"] = Median(parses);
    state.counters["ratio"] = Median(ratios);
}

} // namespace

BENCHMARK(BM_StartToRunningStation)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->ArgNames({"full_station", "shipped_graphs"})
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseStartJson)->Arg(0)->Arg(1)->ArgName("full_station")->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartBesideParse)->Arg(0)->Arg(1)->ArgName("full_station")->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const char* full : {"0", "1"}) {
        const std::string start =
            std::string("BM_StartToRunningStation/full_station:") + full + "/shipped_graphs:1/iterations:10/manual_time";
        const std::string built =
            std::string("BM_StartToRunningStation/full_station:") + full + "/shipped_graphs:0/iterations:10/manual_time";
        const std::string parse = std::string("BM_ParseStartJson/full_station:") + full + "/iterations:50";
        reporter.PrintRatio(start, parse, " (the two measured apart)");
        reporter.PrintRatio(built, start, " (graphs built at start / taken from the shipped ones)");
    }
    for (const char* full : {"0", "1"}) {
        auto run = reporter.counters.find(std::string("BM_StartBesideParse/full_station:") + full + "/iterations:11/manual_time");
        if (run == reporter.counters.end()) continue;
        std::printf(
            "start / bare parse, full_station:%s, each start beside its parse, median of 11 = %.3f (%.1f ms / %.2f ms; goal <= 3)\n", full,
            run->second["ratio"], run->second["start_ms"], run->second["parse_ms"]);
    }
    std::error_code ec;
    if (!g_assetsCopy.empty()) fs::remove_all(g_assetsCopy, ec);
    return 0;
}
