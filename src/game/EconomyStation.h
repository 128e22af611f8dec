#pragma once
// The station as the economy sees it, before the world of rooms and agents is built: the arrival rates
// come from the parking lot's tracks; there are no agents to count or spawn.
#include "core/StationRuntime.h"
#include "game/StationNav.h"

namespace terminus {

class EconomyStation : public StationRuntime {
public:
    float SubwayNumWithAdd() override;
    float TaxiInterval() override;
    void InitBuildings() override {}
    bool IsScanning() override { return StationNavIsScanning(); }
    void SetAutoGraphUpdateInterval(float) override {}
    bool ArePointsParsed() override { return true; }
    void ParsePoints() override {}
    int CustomerCount() override { return 0; }
    int TaxiQueueCount() override { return 0; }
    void SpawnCustomer() override { ++_customerSpawns; }
    void SpawnTaxi() override { ++_taxiSpawns; }
    void PlayMainMusic() override {}

    // Arrivals the running game asked for.
    int CustomerSpawns() const { return _customerSpawns; }
    int TaxiSpawns() const { return _taxiSpawns; }

private:
    int _customerSpawns = 0;
    int _taxiSpawns = 0;
};

} // namespace terminus
