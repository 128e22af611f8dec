// Cost over days of play: the fully built station runs 24 game hours at time scale 60 with a player
// who repairs every breakdown as it happens (the repair of a script, not a tap on the label). Prints
// the wall and CPU time (of the game's thread: less swayed by a busy machine) of every game hour,
// hour 24 beside hour 1, and what lives at both ends of the run: overlays, agents, timers and
// tweens. TERMINUS_SOAK_HOURS=H runs H hours instead (at least 2).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "agents/EntityObjBase.h"
#include "agents/EntityUtils.h"
#include "core/MyGameEntry.h"
#include "game/Game.h"
#include "game/StationNav.h"
#include "platform/log/Log.h"
#include "platform/storage/KvStore.h"
#include "platform/time/Timers.h"
#include "platform/tween/TweenService.h"
#include "presentation/HUDManager.h"
#include "world/BuildingUtils.h"
#include "world/ItemTransportation.h"

namespace fs = std::filesystem;
using namespace terminus;

namespace {

struct Census {
    double overlays = 0, passengers = 0, taxis = 0, managers = 0, timers = 0, tweens = 0;
};

Census Count() {
    Census c;
    if (HUDManager* hud = HUDManager::GetInstance()) c.overlays = static_cast<double>(hud->ActiveCount());
    c.passengers = EntityUtils::GetEntityTotalCount(EnumEntity::Customer);
    c.taxis = EntityUtils::GetEntityTotalCount(EnumEntity::Taxi);
    c.managers = EntityUtils::GetEntityTotalCount(EnumEntity::RoleManager);
    c.timers = static_cast<double>(MyGameEntry::Timer().PendingCount());
    c.tweens = static_cast<double>(TweenService::Current().ActiveCount());
    return c;
}

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

bool Attend() {
    if (auto* v = dynamic_cast<ItemTransportation*>(BuildingUtils::GetRepairItemFirst())) v->RepairOk();
    return false;
}

void BM_Soak(benchmark::State& state) {
    log::SetLevel(log::Level::Error);
    const char* hoursEnv = std::getenv("TERMINUS_SOAK_HOURS");
    const int hours = std::max(2, hoursEnv ? std::atoi(hoursEnv) : 24);
    std::random_device rd;
    const fs::path dir = fs::temp_directory_path() / ("terminus-soak-bench-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir);
    {
        KvStore store;
        if (!store.Open((dir / "save.db").string())) return state.SkipWithError(store.LastError().c_str());
        store.Save("BuildingSaveData", bench::FullStationSave());
        store.Save("FrequentSaveData", bench::RichWalletSave());
    }
    std::vector<double> hourSeconds, hourCpu;
    Census first, last;
    for (auto _ : state) {
        GameOptions options;
        options.dataDir = dir.string();
        options.speed = 60;
        Game game(options);
        std::string error;
        if (!game.RunUntilGame(error)) return state.SkipWithError(error.c_str());
        for (int h = 0; h < hours; ++h) {
            const auto t0 = std::chrono::steady_clock::now();
            const double cpu0 = ThreadCpuSeconds();
            if (!game.RunSeconds(3600, error, &Attend)) return state.SkipWithError(error.c_str());
            hourSeconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
            hourCpu.push_back(ThreadCpuSeconds() - cpu0);
            ContextScope scope(game.Ctx());
            if (h == 0) first = Count();
            if (h == hours - 1) last = Count();
        }
        double total = 0;
        for (double s : hourSeconds) total += s;
        state.SetIterationTime(total);
        game.Quit();
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    for (size_t h = 0; h < hourSeconds.size(); ++h) std::printf("hour %2zu: %.3f s wall, %.3f s cpu\n", h + 1, hourSeconds[h], hourCpu[h]);
    std::printf("hour %d / hour 1 = %.3f wall, %.3f cpu (goal <= 1.10)\n", hours, hourSeconds.back() / hourSeconds.front(),
                hourCpu.back() / hourCpu.front());
    std::printf("%-12s %8s %8s\n", "live", "hour 1", "last");
    auto row = [](const char* what, double a, double b) { std::printf("%-12s %8.0f %8.0f\n", what, a, b); };
    row("overlays", first.overlays, last.overlays);
    row("passengers", first.passengers, last.passengers);
    row("taxis", first.taxis, last.taxis);
    row("managers", first.managers, last.managers);
    row("timers", first.timers, last.timers);
    row("tweens", first.tweens, last.tweens);
    state.counters["hour_1_s"] = hourSeconds.front();
    state.counters["hour_last_s"] = hourSeconds.back();
    state.counters["hour_1_cpu_s"] = hourCpu.front();
    state.counters["hour_last_cpu_s"] = hourCpu.back();
    state.counters["overlays_1"] = first.overlays;
    state.counters["overlays_last"] = last.overlays;
}

} // namespace

BENCHMARK(BM_Soak)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
