/*
 * Takes the game from launch to play as a state machine: the loading view opens, the tables and
 * then the save are loaded, the station scene follows, and the last state spawns passengers and
 * taxis. ProcedureManager owns the machine and passes each frame to the current state, which polls
 * for its condition and then moves on. A failure stops these updates, so the machine stays in the
 * state that failed. Timers and event subscriptions belong to the state that made them and are
 * dropped when it is left.
 */
#include "game/Procedures.h"

#include "config/ConfigManager.h"
#include "core/Events.h"
#include "core/GameEvents.h"
#include "core/Global.h"
#include "core/MyGameEntry.h"
#include "core/SceneComponent.h"
#include "core/StationRuntime.h"
#include "core/UIComponent.h"
#include "economy/EconomyStartup.h"
#include "persistence/SaveComponent.h"
#include "platform/context/Context.h"
#include "platform/log/Log.h"

namespace terminus {

namespace {
constexpr const char* kGameScene = "GameScene";
constexpr int kMaxCustomers = 500;
constexpr int kMaxQueuedTaxis = 9;
} // namespace

// ---- ProcedureLaunch ----

void ProcedureLaunch::OnEnter(ProcedureFsm& fsm) {
    log::Debug("进入游戏");
    // The loading view shows until the station's scene has loaded.
    MyGameEntry::UI().OpenUIForm("UIView_Loading", false);
}

void ProcedureLaunch::OnUpdate(ProcedureFsm& fsm, float, float) { ChangeState<ProcedurePreload>(fsm); }

// ---- ProcedurePreload ----

void ProcedurePreload::OnEnter(ProcedureFsm& fsm) {
    // The outcome is not looked at here; OnUpdate polls for errors and completion.
    ConfigDataComponent::Current().PreLoadAllConfig();
    Global::Get().InitIsSaveDate();
}

void ProcedurePreload::OnUpdate(ProcedureFsm& fsm, float, float) {
    ConfigDataComponent& config = ConfigDataComponent::Current();
    if (!config.FirstError().empty()) {
        ProcedureManager::Get().SetFailure(config.FirstError());
        return;
    }
    SaveComponent& save = SaveComponent::Get();
    if (!save.StartFault().empty()) {
        ProcedureManager::Get().SetFailure(save.StartFault());
        return;
    }
    // The save starts loading only once the tables are in. The two save checks keep later updates
    // from starting it again while it is under way or done.
    if (config.IsLoadDone() && !save.IsLoaded() && !save.IsLoading()) {
        EconomyStartup::InitTableData(); // the tables are in: the data built from them alone
        save.LoadSave();
    }
    // Tested after LoadSave, so a save that is ready at once moves on in the same update.
    if (save.IsLoaded()) ChangeState<ProcedureChangeScene>(fsm);
}

// ---- ProcedureChangeScene ----

void ProcedureChangeScene::OnEnter(ProcedureFsm& fsm) {
    _loadRequested = false;
    // The callback uses `this`, which is why OnLeave cancels the timer. Until it fires, OnUpdate
    // does not ask about a scene that nobody has requested.
    MyGameEntry::Timer().After(_timers, 1.0, [this] {
        _loadRequested = true;
        MyGameEntry::Scene().LoadScene(kGameScene);
    });
}

void ProcedureChangeScene::OnUpdate(ProcedureFsm& fsm, float, float) {
    if (!_loadRequested) return;
    SceneComponent& scenes = MyGameEntry::Scene();
    if (scenes.SceneIsLoaded(kGameScene)) {
        ChangeState<ProcedureGame>(fsm);
        return;
    }
    std::string error = scenes.LoadError(kGameScene);
    if (!error.empty()) ProcedureManager::Get().SetFailure(error);
}

void ProcedureChangeScene::OnLeave(ProcedureFsm& fsm, bool isShutdown) { _timers.CancelAll(); }

// ---- ProcedureGame ----

void ProcedureGame::OnEnter(ProcedureFsm& fsm) {
    UIComponent& ui = MyGameEntry::UI();
    // HasUIForm is asked with the asset path, while opening and closing take the short name.
    if (ui.HasUIForm(UIComponent::GetUIFormAssetPath("UIView_Loading"))) ui.CloseUIForm("UIView_Loading");
    ui.OpenUIForm("UITop_TopCurrency", false);
    ui.OpenUIForm("UIView_Main", false);
    // The toast form is loaded now, so the first toasts of the game are not waiting for it.
    ui.OpenUIForm("UITop_Toast", false);
    StationRuntime& station = StationRuntimeSlot::Current();
    station.SetAutoGraphUpdateInterval(-1);
    // Makes the first working update spawn a passenger and a taxi without waiting for an interval.
    _isInit = true;
    _customerTimer = 0;
    _taxiTimer = 0;
    RecomputeCustomerInterval();
    RecomputeTaxiInterval();
    station.InitBuildings();
    EnterGameHooks::Get().Run();
    MyGameEntry::Timer().After(_timers, 1.0, [] { StationRuntimeSlot::Current().PlayMainMusic(); });

    EventPool& events = MyGameEntry::Event();
    // `this` is also the key by which OnLeave unsubscribes. The cast relies on the event id
    // belonging to exactly this argument type.
    events.Subscribe(Event::TransportItemUpdateEventArgs::EventId(), this, [this](void*, const GameEventArgs& e) {
        const auto& args = static_cast<const Event::TransportItemUpdateEventArgs&>(e);
        if (args.RoomId() != static_cast<int>(EnumRoomID::Parking)) return;
        if (args.TransportItem() == static_cast<int>(EnumParkingItem::Taxi)) RecomputeTaxiInterval();
        else if (args.TransportItem() == static_cast<int>(EnumParkingItem::Subway)) RecomputeCustomerInterval();
    });
    events.Subscribe(Event::CustomerAddEventArgs::EventId(), this, [this](void*, const GameEventArgs&) { RecomputeCustomerInterval(); });
}

void ProcedureGame::OnLeave(ProcedureFsm& fsm, bool isShutdown) {
    EventPool& events = MyGameEntry::Event();
    events.Unsubscribe(Event::TransportItemUpdateEventArgs::EventId(), this);
    events.Unsubscribe(Event::CustomerAddEventArgs::EventId(), this);
    _timers.CancelAll();
}

void ProcedureGame::RecomputeCustomerInterval() {
    // The table gives passengers per minute and the timer needs seconds between them: 12 per
    // minute make 5 s. Negative rates and NaN fail the comparison too and get the infinite
    // interval.
    float perMinute = StationRuntimeSlot::Current().SubwayNumWithAdd();
    // A rate of 0 (or a broken table) means no subway passengers rather than a division by zero.
    _customerInterval = perMinute > 0 ? 60.0f / perMinute : std::numeric_limits<float>::infinity();
}

void ProcedureGame::RecomputeTaxiInterval() { _taxiInterval = StationRuntimeSlot::Current().TaxiInterval(); }

void ProcedureGame::OnUpdate(ProcedureFsm& fsm, float elapseSeconds, float) {
    StationRuntime& station = StationRuntimeSlot::Current();
    // Returning before the timers are advanced means that time spent scanning earns no spawns, and
    // the first spawn waits for the finished graph.
    if (station.IsScanning()) {
        log::Debug("正在生成寻路图");
        return;
    }
    if (!station.ArePointsParsed()) station.ParsePoints();

    _customerTimer += elapseSeconds;
    if (_customerTimer > _customerInterval || _isInit) {
        // Reset even when the station is full, so the next attempt comes a whole interval later.
        // Overshoot is dropped, which allows at most one passenger per update.
        _customerTimer = 0;
        if (station.CustomerCount() <= kMaxCustomers - 1) station.SpawnCustomer();
    }
    _taxiTimer += elapseSeconds;
    if (_taxiTimer > _taxiInterval || _isInit) {
        // Cleared only here, after the passenger check has seen it; clearing it earlier would lose
        // the immediate first taxi.
        _isInit = false;
        _taxiTimer = 0;
        // The limit is inclusive: with 9 taxis waiting one more may still come, making 10.
        if (station.TaxiQueueCount() <= kMaxQueuedTaxis) station.SpawnTaxi();
    }
}

// ---- ProcedureManager ----

ProcedureManager::ProcedureManager() : _fsm("Procedure", this) {
    _fsm.AddState<ProcedureLaunch>();
    _fsm.AddState<ProcedurePreload>();
    _fsm.AddState<ProcedureChangeScene>();
    _fsm.AddState<ProcedureGame>();
}

ProcedureManager& ProcedureManager::Get() { return Context::Current().Get<ProcedureManager>(); }

void ProcedureManager::Start() {
    // A second call while running changes nothing.
    if (_started) return;
    _started = true;
    _fsm.Start<ProcedureLaunch>();
}

void ProcedureManager::Update(float elapseSeconds, float realElapseSeconds) {
    if (_started && _failure.empty()) _fsm.Update(elapseSeconds, realElapseSeconds);
}

void ProcedureManager::Shutdown() {
    if (!_started) return;
    _fsm.Shutdown();
    _started = false;
}

void ProcedureManager::SetFailure(std::string message) {
    // Only the first failure is logged and kept, so the root cause is not hidden by later ones.
    if (_failure.empty()) {
        log::Error("Start-up stopped: " + message);
        _failure = std::move(message);
    }
}

std::string ProcedureManager::CurrentName() const {
    // Empty when the machine has no current state. A new state needs its own line below, or its
    // name comes back empty as well.
    const ProcedureBase* current = _fsm.Current();
    if (!current) return {};
    if (dynamic_cast<const ProcedureLaunch*>(current)) return "ProcedureLaunch";
    if (dynamic_cast<const ProcedurePreload*>(current)) return "ProcedurePreload";
    if (dynamic_cast<const ProcedureChangeScene*>(current)) return "ProcedureChangeScene";
    if (dynamic_cast<const ProcedureGame*>(current)) return "ProcedureGame";
    return {};
}

} // namespace terminus
