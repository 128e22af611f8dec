// The redraws of the manager screens on a fully built station: the room view's list (its first tab,
// four buildings of three cards) as after a manager change, its upgrade markers as after a balance
// change (every ticket sold raises one), and the assignment view of the bus stop with its three
// managers, as once a second while a manager's timer runs.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "StationSupport.h"

#include <filesystem>
#include <memory>
#include <string>

#include "core/MyGameEntry.h"
#include "core/UIComponent.h"
#include "economy/ManagerDataMgr.h"
#include "game/Game.h"
#include "platform/log/Log.h"
#include "ui/manager/ManagerForms.h"

namespace fs = std::filesystem;
using namespace terminus;

namespace {

struct ManagerStation : bench::FullStation {
    std::unique_ptr<ContextScope> scope;

    ManagerStation() : FullStation("manager") {
        if (!game) return;
        scope = std::make_unique<ContextScope>(game->Ctx());
        // The bus stop's three managers hired, one at work.
        ManagerDataMgr& mgr = ManagerDataMgr::instance();
        int id = -1;
        for (int i = 0; i < 3; ++i) mgr.Recruit(2, &id);
        mgr.Assign(id);
        mgr.Activate(id);
    }
    template <class T> T* Open(const std::string& name, UserData data = {}) {
        MyGameEntry::UI().OpenUIForm(name, false, std::move(data));
        for (int i = 0; i < 600 && !MyGameEntry::UI().GetUIForm(name); ++i) game->Frame();
        for (int i = 0; i < 60; ++i) game->Frame();
        return dynamic_cast<T*>(MyGameEntry::UI().GetUIForm(name));
    }
    ~ManagerStation() { scope.reset(); }
};

ManagerStation& Station() {
    static ManagerStation station;
    return station;
}

void BM_ManagerRoomList(benchmark::State& state) {
    ManagerStation& s = Station();
    auto* room = s.game ? s.Open<UIView_ManagerRoom>("UIView_ManagerRoom") : nullptr;
    if (!room) {
        state.SkipWithError(("no manager room: " + s.error).c_str());
        return;
    }
    for (auto _ : state) room->RefreshList();
    MyGameEntry::UI().CloseUIForm(room);
}
BENCHMARK(BM_ManagerRoomList)->Unit(benchmark::kMicrosecond);

void BM_ManagerRoomMarkers(benchmark::State& state) {
    ManagerStation& s = Station();
    auto* room = s.game ? s.Open<UIView_ManagerRoom>("UIView_ManagerRoom") : nullptr;
    if (!room) {
        state.SkipWithError(("no manager room: " + s.error).c_str());
        return;
    }
    for (auto _ : state) room->RefreshTips();
    MyGameEntry::UI().CloseUIForm(room);
}
BENCHMARK(BM_ManagerRoomMarkers)->Unit(benchmark::kMicrosecond);

void BM_AssignView(benchmark::State& state) {
    ManagerStation& s = Station();
    auto* assign = s.game ? s.Open<UIView_ManagerAssign>("UIView_ManagerAssign", 2) : nullptr;
    if (!assign) {
        state.SkipWithError(("no assignment view: " + s.error).c_str());
        return;
    }
    for (auto _ : state) assign->Refresh();
    MyGameEntry::UI().CloseUIForm(assign);
}
BENCHMARK(BM_AssignView)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
