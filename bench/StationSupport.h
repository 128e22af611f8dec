#pragma once
// The fully built station as the benchmarks play it: a fresh data folder holding the full station's
// buildings and a wallet that buys anything, the game run into the running station with its
// navigation built, and the folder removed at the end.
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "BenchSupport.h"
#include "agents/AgentStation.h"
#include "core/MyGameEntry.h"
#include "game/Game.h"
#include "game/StationNav.h"
#include "platform/log/Log.h"
#include "platform/storage/KvStore.h"
#include "platform/time/Time.h"
#include "world/BuildingUtils.h"
#include "world/ItemTransportation.h"

namespace terminus::bench {

class FullStation {
public:
    std::filesystem::path dir;
    std::unique_ptr<Game> game; // null when the start failed (see error)
    std::string error;
    double navBuildSeconds = 0; // the navigation's one-time build over the first frames

    // `name` tells the folders of the benchmarks apart; the options' data folder is set here.
    explicit FullStation(const std::string& name, GameOptions options = {}) {
        log::SetLevel(log::Level::Error);
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("terminus-" + name + "-bench-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir);
        {
            KvStore store;
            if (!store.Open((dir / "save.db").string())) {
                error = store.LastError();
                return;
            }
            store.Save("BuildingSaveData", FullStationSave());
            store.Save("FrequentSaveData", RichWalletSave());
        }
        options.dataDir = dir.string();
        game = std::make_unique<Game>(options);
        if (!game->RunUntilGame(error)) {
            game.reset();
            return;
        }
        const auto t0 = std::chrono::steady_clock::now();
        for (int guard = 0; guard < 100000 && Scanning(); ++guard) game->Frame();
        navBuildSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    FullStation(const FullStation&) = delete;
    FullStation& operator=(const FullStation&) = delete;
    ~FullStation() {
        if (game) game->Quit();
        game.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    bool Scanning() {
        ContextScope scope(game->Ctx());
        return StationNavIsScanning();
    }
    int Passengers() {
        ContextScope scope(game->Ctx());
        return AgentStation::PassengersNow();
    }
    // The player at the screen: a vehicle that waits for repair is repaired at once (an unattended
    // station stops the lines that break down, and a benchmark would measure which ones did).
    // False, so that it can stand as a run's stop condition.
    static bool Attend() {
        if (auto* v = dynamic_cast<ItemTransportation*>(BuildingUtils::GetRepairItemFirst())) v->RepairOk();
        return false;
    }
    // Fills the station: ten minutes of game time at a raised time scale, then passengers added at
    // the entrance, ten a frame, up to `passengers`, and `settleSeconds` more for them to spread; the
    // time scale is back at 1 at the end.
    void Fill(int passengers, double settleSeconds = 10) {
        SetTimeScale(10);
        game->RunSeconds(600, error, [&] { return Attend() || Passengers() >= passengers; });
        SetTimeScale(1);
        for (int guard = 0; guard < 1000 && Passengers() < passengers; ++guard) {
            game->RunScriptStep([&] {
                Attend();
                for (int i = 0; i < 10 && AgentStation::PassengersNow() < passengers; ++i) game->Station()->SpawnCustomer();
            });
            game->Frame();
        }
        game->RunSeconds(settleSeconds, error, &Attend);
    }
    void SetTimeScale(float scale) {
        ContextScope scope(game->Ctx());
        MyGameEntry::Time().SetTimeScale(scale);
    }
};

} // namespace terminus::bench
