#include "economy/EconomyStartup.h"

#include "core/EnterGameHooks.h"
#include "economy/DataTools.h"
#include "economy/EconomyClock.h"
#include "economy/EconomyHooks.h"
#include "economy/IncomeLedger.h"
#include "economy/ManagerDataMgr.h"
#include "economy/ParkingDataMgr.h"
#include "economy/SecurityDataMgr.h"
#include "economy/StoreDataMgr.h"
#include "economy/SupermarketDataMgr.h"
#include "economy/TransportBuildingDataMgr.h"
#include "economy/TransportUpgradeDataMgr.h"
#include "persistence/SaveHooks.h"
#include "platform/context/Context.h"

namespace terminus {

void BuildEconomyServices(Context& ctx) {
    ContextScope scope(ctx);
    ctx.Make<EconomyClock>();
    ctx.Make<EconomyHooks>();
    ctx.Make<IncomeLedger>();
    ctx.Make<ManagerHooks>();
    DataTools::BuildInstance(ctx);
    TransportBuildingDataMgr::BuildInstance(ctx);
    SecurityDataMgr::BuildInstance(ctx);
    ParkingDataMgr::BuildInstance(ctx);
    SupermarketDataMgr::BuildInstance(ctx);
    TransportUpgradeDataMgr::BuildInstance(ctx);
    StoreDataMgr::BuildInstance(ctx);
    ManagerDataMgr::BuildInstance(ctx);
}

void EconomyStartup::InstallSaveHooks() {
    SaveHooks& hooks = SaveHooks::Get();
    // Countdowns built while the records load start with the running game.
    EconomyClock::Get().HoldUntilGameStarts();
    // Entering the running game: the measured time away shortens the running builds once (coming
    // back from the background does not), then the countdowns start.
    EnterGameHooks::Get().Add([] {
        DataTools::instance().ReduceLeftBuildTimeByOfflineTime();
        EconomyClock::Get().GameStarted();
    });
    hooks.OnBuildingLoaded = [] {
        TransportBuildingDataMgr::instance().InitAllData();
        SecurityDataMgr::instance().InitAllData();
        ParkingDataMgr::instance().InitAllData();
        SupermarketDataMgr::instance().InitAllData();
        TransportUpgradeDataMgr::instance().InitAllData();
    };
    hooks.OnManagerLoaded = [] { ManagerDataMgr::instance().InitAllData(); };
    hooks.MeasureOfflineTime = [] { return DataTools::instance().SetOfflineTimeToInt(false); };
    // Manager effects reach the buildings from the start, before the manager data is first used.
    ManagerDataMgr::InstallHooks();
}

void EconomyStartup::InitTableData() { StoreDataMgr::instance().InitAllData(); }

} // namespace terminus
