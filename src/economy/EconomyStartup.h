#pragma once
// Wires the economy into the save records: when the building record has loaded, the facility
// managers are built in their fixed order; the timer record measures the time away through DataTools.
namespace terminus {

class EconomyStartup {
public:
    // Installs SaveHooks::OnBuildingLoaded (TransportBuildingDataMgr, SecurityDataMgr, ParkingDataMgr,
    // SupermarketDataMgr, TransportUpgradeDataMgr), SaveHooks::MeasureOfflineTime and the managers'
    // effect hooks; holds the economy's countdowns until the running game starts, where the time
    // away first shortens the running builds.
    static void InstallSaveHooks();
};

} // namespace terminus
