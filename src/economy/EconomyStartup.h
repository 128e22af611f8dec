#pragma once
// The economy's services, and its wiring into the start-up: the store catalogue is built once the
// tables have loaded; when the building record has loaded, the facility managers build their data in
// their fixed order, and the managers' data when the manager record has; the timer record measures
// the time away through DataTools.
namespace terminus {

class Context;

// Builds the economy's services (after the task system's).
void BuildEconomyServices(Context& ctx);

class EconomyStartup {
public:
    // Installs SaveHooks::OnBuildingLoaded (TransportBuildingDataMgr, SecurityDataMgr, ParkingDataMgr,
    // SupermarketDataMgr, TransportUpgradeDataMgr), SaveHooks::OnManagerLoaded (ManagerDataMgr),
    // SaveHooks::MeasureOfflineTime and the managers' effect hooks; holds the economy's countdowns
    // until the running game starts, where the time away first shortens the running builds.
    static void InstallSaveHooks();
    // The data built from the tables alone (the store catalogue); called once the tables have loaded.
    static void InitTableData();
};

} // namespace terminus
