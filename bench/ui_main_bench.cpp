// The cost of the station's screens: building the UI draw list with the main view and the currency
// bar open over the fully built station, beside a simulation frame of the same station filled with
// passengers (as station_frame_bench times it); and the heap allocations of opening a popup: reading
// its template, its first opening and the later ones.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "StationSupport.h"
#include "agents/AgentStation.h"
#include "core/Enums.h"
#include "core/MyGameEntry.h"
#include "core/UIComponent.h"
#include "game/Game.h"
#include "game/StationNav.h"
#include "persistence/FrequentSaveData.h"
#include "persistence/SaveComponent.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/input/Screen.h"
#include "platform/log/Log.h"
#include "platform/render/Renderer.h"
#include "platform/scene/SceneTemplate.h"
#include "platform/scene/SceneWorld.h"
#include "platform/time/Time.h"
#include "platform/ui/Panels.h"
#include "platform/ui/UiSystem.h"
#include "world/BuildingUtils.h"
#include "world/ItemTransportation.h"

#include "AllocationCounter.h"

using terminus::bench::g_allocations;

namespace {

using namespace terminus;
namespace fs = std::filesystem;

constexpr int kPassengers = 500;
constexpr int kFrames = 1200;

// The benchmarks' full station, its screens open, at a portrait phone's window.
struct StationGame : bench::FullStation {
    StationGame() : FullStation("ui") {
        if (!game) return;
        game->RunScriptStep([] { Screen::Current().SetSize(720, 1280); });
        for (int i = 0; i < 120; ++i) game->Frame(); // screens loaded and shown
    }
    void Fill() { FullStation::Fill(kPassengers); }
};

StationGame& Shared() {
    static StationGame sg;
    return sg;
}

// The simulation frame of the filled station (the reference).
void BM_StationFrame(benchmark::State& state) {
    StationGame& sg = Shared();
    if (!sg.game) return state.SkipWithError(sg.error.c_str());
    sg.Fill();
    for (auto _ : state) {
        sg.game->RunScriptStep([] { StationGame::Attend(); });
        sg.game->Frame();
    }
    ContextScope scope(sg.game->Ctx());
    state.counters["passengers"] = AgentStation::PassengersNow();
}

// Building the UI draw list (layout pass, draw order, the draw elements) with the main view, the
// currency bar and the toast form open; `changing` rewrites one balance each frame (a count running).
void BM_MainUiDrawList(benchmark::State& state) {
    StationGame& sg = Shared();
    if (!sg.game) return state.SkipWithError(sg.error.c_str());
    ContextScope scope(sg.game->Ctx());
    SceneWorld& world = SceneWorld::Current();
    render::RenderFrame frame;
    FrequentSaveData& wallet = *SaveComponent::Get().FindSaveData<FrequentSaveData>();
    UIComponent& ui = MyGameEntry::UI();
    Text* coins = nullptr;
    if (UIForm* bar = ui.GetUIForm("UITop_TopCurrency"))
        if (SceneObject* o = bar->Object().Find("SafeArea/TopPanel/Row1/Coin/TxtMoneyNum")) coins = o->GetComponent<Text>();
    if (!coins || !ui.GetUIForm("UIView_Main")) return state.SkipWithError("the main view and the currency bar are not open");
    const bool changing = state.range(0) != 0;
    uint64_t allocations = 0;
    int n = 0;
    for (auto _ : state) {
        if (changing) coins->SetText(std::to_string(1000000 + n));
        frame.ui.clear();
        const uint64_t before = g_allocations.load(std::memory_order_relaxed);
        render::CollectUi(world, frame);
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
        benchmark::DoNotOptimize(frame.ui.data());
        ++n;
    }
    (void)wallet;
    state.counters["elements"] = static_cast<double>(frame.ui.size());
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / std::max(1, n);
}

// The popups (and views opened over the main view) measured, with the user data their callers give.
struct PopupCase {
    const char* name;
    UserData userData;
};
const std::vector<PopupCase>& PopupCases() {
    static const std::vector<PopupCase> kCases = {
        {"UIPopup_Setting", {}},
        {"UIPopup_Map", {}},
        {"UIPopup_OfflineTime", {}},
        {"UIPopup_Security", {}},
        {"UIPopup_TransportBuilding", UserData(static_cast<int>(EnumRoomID::ShortDistanceBus))},
        {"UIPopup_Task", {}},
        {"UIPopup_Statistics", {}},
        {"UIView_Store", {}},
        {"UIView_Administration", {}},
    };
    return kCases;
}

// Opening a form and running the frames until it is shown, less the same frames without it, in three
// parts: reading its template (the file read, parsed and prepared for instantiation, once per file and
// kept by the asset store), its first opening (the objects made, initialised and shown) and the later
// openings (the kept objects shown again), each also per object of the form.
void BM_PopupOpenAllocations(benchmark::State& state) {
    StationGame& sg = Shared();
    if (!sg.game) return state.SkipWithError(sg.error.c_str());
    const PopupCase& popup = PopupCases()[static_cast<size_t>(state.range(0))];
    const std::string name = popup.name;
    state.SetLabel(name);
    constexpr int kOpenFrames = 40;
    auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) sg.game->Frame();
    };
    auto measure = [&](bool open) {
        frames(5);
        const uint64_t before = g_allocations.load(std::memory_order_relaxed);
        if (open) sg.game->RunScriptStep([&] { MyGameEntry::UI().OpenUIForm(name, false, popup.userData); });
        frames(kOpenFrames);
        return g_allocations.load(std::memory_order_relaxed) - before;
    };
    auto close = [&] {
        sg.game->RunScriptStep([&] { MyGameEntry::UI().CloseUIForm(name); });
        frames(30);
    };
    // The station stands still (the player's pause) and no other popup is open (the start popups, which
    // count down every frame), so that only the measured form's allocations differ between the runs.
    sg.game->SetPaused(true);
    for (int i = 0; i < 10; ++i) {
        bool open = false;
        sg.game->RunScriptStep([&] {
            open = MyGameEntry::UI().HasUIOpen();
            MyGameEntry::UI().CloseAllPopups();
        });
        frames(30);
        if (!open) break;
    }
    double read = 0, first = 0, later = 0, objects = 0;
    int laterCount = 0;
    for (auto _ : state) {
        {
            ContextScope scope(sg.game->Ctx());
            const uint64_t before = g_allocations.load(std::memory_order_relaxed);
            std::string error;
            auto asset = MyGameEntry::Assets().LoadNow(UIComponent::GetUIFormAssetPath(name), AssetKind::Template, &error);
            if (!asset || !SceneTemplate::Shared(*asset, &error)) return state.SkipWithError(error.c_str());
            read = static_cast<double>(g_allocations.load(std::memory_order_relaxed) - before);
        }
        const double baseline = static_cast<double>(measure(false));
        first = static_cast<double>(measure(true)) - baseline;
        {
            ContextScope scope(sg.game->Ctx());
            UIForm* f = MyGameEntry::UI().GetUIForm(name);
            if (!f) return state.SkipWithError("the form did not open");
            std::function<int(const SceneObject&)> count = [&](const SceneObject& o) {
                int c = 1;
                for (size_t i = 0; i < o.ChildCount(); ++i) c += count(*o.Child(i));
                return c;
            };
            objects = count(f->Object());
        }
        close();
        for (int i = 0; i < 5; ++i) {
            const double base = static_cast<double>(measure(false));
            later += static_cast<double>(measure(true)) - base;
            ++laterCount;
            close();
        }
    }
    sg.game->SetPaused(false);
    later /= std::max(1, laterCount);
    state.counters["objects"] = objects;
    state.counters["allocs_read"] = read;
    state.counters["allocs_first"] = first;
    state.counters["allocs_later"] = later;
    state.counters["read_per_obj"] = read / std::max(1.0, objects);
    state.counters["first_per_obj"] = first / std::max(1.0, objects); // goal <= 1
}

BENCHMARK(BM_StationFrame)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MainUiDrawList)->Arg(0)->Arg(1)->ArgName("changing")->Iterations(kFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PopupOpenAllocations)
    ->DenseRange(0, static_cast<int>(PopupCases().size()) - 1)
    ->ArgName("popup")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.PrintRatio("BM_MainUiDrawList/changing:0/iterations:1200", "BM_StationFrame/iterations:1200", " (goal <= 0.2)");
    reporter.PrintRatio("BM_MainUiDrawList/changing:1/iterations:1200", "BM_StationFrame/iterations:1200", " (goal <= 0.2)");
    return 0;
}
