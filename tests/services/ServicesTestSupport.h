#pragma once
// Shared pieces of the service tests: a transport that records requests and answers as told, and a
// fixture with loaded save records, a desktop host with known settings and frame stepping.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/FrameLoop.h"
#include "persistence/SaveTestSupport.h"
#include "platform/host/DesktopHost.h"
#include "platform/json/Json.h"
#include "platform/net/Http.h"
#include "services/AdManager.h"
#include "services/NativeBridgeManager.h"
#include "services/NetworkManager.h"

namespace terminus::testing {

// Records every request; answers with the queued responses (else `fallback`). Runs on the worker.
class FakeTransport : public net::IHttpTransport {
public:
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<net::HttpRequest> requests;
        std::deque<net::HttpResponse> answers;
        net::HttpResponse fallback{200, R"({"busCode":0})", "", 0.01};
        bool hold = false; // while true, exchanges wait (a server that does not answer)
    };
    explicit FakeTransport(std::shared_ptr<Shared> shared) : _shared(std::move(shared)) {}
    net::HttpResponse Post(const net::HttpRequest& request, const std::atomic<bool>& cancel) override {
        std::unique_lock lock(_shared->mutex);
        _shared->requests.push_back(request);
        _shared->changed.notify_all();
        while (_shared->hold && !cancel) _shared->changed.wait_for(lock, std::chrono::milliseconds(5));
        if (cancel) return net::HttpResponse{0, "", "cancelled", 0};
        if (_shared->answers.empty()) return _shared->fallback;
        net::HttpResponse r = _shared->answers.front();
        _shared->answers.pop_front();
        return r;
    }

private:
    std::shared_ptr<Shared> _shared;
};

// Waits (bounded) until `done` holds, calling `pump` between checks.
inline bool WaitFor(const std::function<bool()>& done, const std::function<void()>& pump = {}, int maxMs = 5000) {
    for (int i = 0; i < maxMs; ++i) {
        if (pump) pump();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

class ServicesTest : public SaveTest {
protected:
    ServicesTest() : SaveTest(BuildThroughServices) {}
    void SetUp() override {
        AdManager::GetInstance().InstallFrameHook();
        NetworkManager::GetInstance().InstallFrameHook();
        LoadAll();
        host::DesktopHostSettings settings;
        settings.Version = "0.1.0";
        settings.RewardedUnitId = "reward-unit";
        settings.InterstitialUnitId = "inter-unit";
        settings.AdTimesCondition = 3;
        settings.NewInstallId = [] { return uint64_t{0xabcdef}; };
        NativeBridgeManager::SetHost(std::make_unique<host::DesktopHost>(settings));
    }
    // One frame: clocks, timers, save store, then the services' frame work.
    void Step(float dt = 0.1f) {
        Frame(dt);
        FrameHooks::Get().Run(FramePhase::Input, dt, dt);
    }
    void StepSeconds(double seconds, float dt = 0.1f) {
        for (double t = 0; t < seconds - 1e-6; t += dt) Step(dt);
    }
};

} // namespace terminus::testing
