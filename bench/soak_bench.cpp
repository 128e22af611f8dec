// Cost over days of play: the fully built station runs 24 game hours at time scale 60 with a player
// who repairs every breakdown as it happens (the repair of a script, not a tap on the label). Prints
// the wall and CPU time (of the game's thread: less swayed by a busy machine) of every game hour,
// hour 24 beside hour 1 of a new station timed in turn with it, and what lives at both ends: overlays,
// agents, timers and tweens. TERMINUS_SOAK_HOURS=H runs H hours instead (at least 2).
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

// A fresh data folder holding the full station.
fs::path StationFolder(const char* name, std::string& error) {
    std::random_device rd;
    const fs::path dir =
        fs::temp_directory_path() / (std::string("terminus-soak-") + name + "-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir);
    KvStore store;
    if (!store.Open((dir / "save.db").string())) error = store.LastError();
    store.Save("BuildingSaveData", bench::FullStationSave());
    store.Save("FrequentSaveData", bench::RichWalletSave());
    return dir;
}

struct Cost {
    double wall = 0, cpu = 0;
};

// Runs `seconds` of game time and adds what it cost to `cost`.
bool Timed(Game& game, double seconds, Cost& cost, std::string& error) {
    const auto t0 = std::chrono::steady_clock::now();
    const double cpu0 = ThreadCpuSeconds();
    const bool ok = game.RunSeconds(seconds, error, &Attend);
    cost.wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    cost.cpu += ThreadCpuSeconds() - cpu0;
    return ok;
}

// Two stations: the old one runs its first hours, then its last hour is timed minute by minute in
// turn with the first hour of a new one, so that both hours meet the same machine (a busy machine
// sways hours measured apart by more than the goal's 10 %).
void BM_Soak(benchmark::State& state) {
    log::SetLevel(log::Level::Error);
    const char* hoursEnv = std::getenv("TERMINUS_SOAK_HOURS");
    const int hours = std::max(2, hoursEnv ? std::atoi(hoursEnv) : 24);
    std::string error;
    const fs::path oldDir = StationFolder("old", error), newDir = StationFolder("new", error);
    if (!error.empty()) return state.SkipWithError(error.c_str());
    std::vector<Cost> hourCost;
    Cost firstHour, lastHour;
    Census first, last;
    for (auto _ : state) {
        GameOptions options;
        options.speed = 60;
        options.dataDir = oldDir.string();
        Game old(options);
        options.dataDir = newDir.string();
        Game fresh(options);
        if (!old.RunUntilGame(error) || !fresh.RunUntilGame(error)) return state.SkipWithError(error.c_str());
        for (int h = 0; h + 1 < hours; ++h) {
            hourCost.emplace_back();
            if (!Timed(old, 3600, hourCost.back(), error)) return state.SkipWithError(error.c_str());
        }
        for (int minute = 0; minute < 60; ++minute) {
            // Each goes first every other minute, so neither always finds the caches the other left.
            bool ok = minute % 2 == 0 ? Timed(fresh, 60, firstHour, error) && Timed(old, 60, lastHour, error)
                                      : Timed(old, 60, lastHour, error) && Timed(fresh, 60, firstHour, error);
            if (!ok) return state.SkipWithError(error.c_str());
        }
        hourCost.push_back(lastHour);
        {
            ContextScope scope(fresh.Ctx());
            first = Count();
        }
        {
            ContextScope scope(old.Ctx());
            last = Count();
        }
        state.SetIterationTime(firstHour.wall + lastHour.wall);
        old.Quit();
        fresh.Quit();
    }
    std::error_code ec;
    fs::remove_all(oldDir, ec);
    fs::remove_all(newDir, ec);
    for (size_t h = 0; h < hourCost.size(); ++h)
        std::printf("hour %2zu: %.3f s wall, %.3f s cpu%s\n", h + 1, hourCost[h].wall, hourCost[h].cpu,
                    h + 1 == hourCost.size() ? " (timed in turn with a new station's hour 1)" : "");
    std::printf("a new station's hour 1: %.3f s wall, %.3f s cpu\n", firstHour.wall, firstHour.cpu);
    std::printf("hour %d / hour 1 = %.3f wall, %.3f cpu (goal <= 1.10)\n", hours, lastHour.wall / firstHour.wall,
                lastHour.cpu / firstHour.cpu);
    std::printf("%-12s %8s %8s\n", "live", "hour 1", "last");
    auto row = [](const char* what, double a, double b) { std::printf("%-12s %8.0f %8.0f\n", what, a, b); };
    row("overlays", first.overlays, last.overlays);
    row("passengers", first.passengers, last.passengers);
    row("taxis", first.taxis, last.taxis);
    row("managers", first.managers, last.managers);
    row("timers", first.timers, last.timers);
    row("tweens", first.tweens, last.tweens);
    state.counters["hour_1_s"] = firstHour.wall;
    state.counters["hour_last_s"] = lastHour.wall;
    state.counters["hour_1_cpu_s"] = firstHour.cpu;
    state.counters["hour_last_cpu_s"] = lastHour.cpu;
    state.counters["overlays_1"] = first.overlays;
    state.counters["overlays_last"] = last.overlays;
}

} // namespace

BENCHMARK(BM_Soak)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
