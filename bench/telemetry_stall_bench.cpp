// Frame time of the headless game with telemetry off beside telemetry pointed at a dead server (a
// socket that takes connections and never answers). The worst frame must stay as small as without
// telemetry: requests wait on the worker thread, never in a frame.
#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include "game/Game.h"
#include "platform/log/Log.h"

namespace fs = std::filesystem;

namespace {

// A listening socket that never accepts: connections complete in the backlog, then hang.
class DeadServer {
public:
    DeadServer() {
        _fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        bind(_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
        listen(_fd, 64);
        socklen_t len = sizeof(addr);
        getsockname(_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        _port = ntohs(addr.sin_port);
    }
    ~DeadServer() { close(_fd); }
    int Port() const { return _port; }

private:
    int _fd = -1;
    int _port = 0;
};

void RunFrames(benchmark::State& state, const std::string& telemetryUrl) {
    terminus::log::SetLevel(terminus::log::Level::Error);
    std::random_device rd;
    fs::path dir = fs::temp_directory_path() / ("terminus-bench-" + std::to_string(rd()));
    terminus::GameOptions options;
    options.dataDir = dir.string();
    options.speed = 10; // a heartbeat every 2 s of real frames
    options.telemetryUrl = telemetryUrl;
    terminus::Game game(options);
    std::string error;
    if (!game.RunUntilGame(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    terminus::ContextScope scope(game.Ctx());
    double worst = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        game.Frame();
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        worst = std::max(worst, ms);
    }
    state.counters["worst_frame_ms"] = worst;
    game.Quit();
    std::error_code ec;
    fs::remove_all(dir, ec);
}

void BM_FrameTelemetryOff(benchmark::State& state) { RunFrames(state, ""); }
void BM_FrameTelemetryDeadServer(benchmark::State& state) {
    DeadServer server;
    RunFrames(state, "https://127.0.0.1:" + std::to_string(server.Port()));
}

BENCHMARK(BM_FrameTelemetryOff)->Iterations(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameTelemetryDeadServer)->Iterations(20000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
